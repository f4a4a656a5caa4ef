// Reading the rest of a file whose length is not to be trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Reads the rest of `file` into `bytes` (replacing them) and returns true when it holds at
// most `limit` bytes. Otherwise returns false having read no more than limit + 1 bytes, so an
// endless device or a huge file costs no more than its format's largest size. A read error
// ends the data where it happened, as the end of the file would.
bool read_bounded(FILE* file, size_t limit, std::vector<uint8_t>& bytes);
