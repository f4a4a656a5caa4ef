#include "machine/readfile.h"

#include <algorithm>

bool read_bounded(FILE* file, size_t limit, std::vector<uint8_t>& bytes) {
  constexpr size_t CHUNK = 65536;
  bytes.clear();
  for (;;) {
    // One byte past the limit tells a file that ends there from one that goes on.
    const size_t wanted = std::min(CHUNK, limit + 1 - bytes.size());
    const size_t at = bytes.size();
    bytes.resize(at + wanted);
    const size_t got = std::fread(bytes.data() + at, 1, wanted, file);
    bytes.resize(at + got);
    if (bytes.size() > limit) return false;
    if (got < wanted) return true;
  }
}
