// seeds:
// A serial frame's payload as the serial link hands it over.
#include <algorithm>
#include <cstring>

#include "fuzz/harness.h"
#include "net/net.h"

FUZZ_BYTES(data, size) {
  uint8_t frame[256];
  const size_t n = std::min(size, sizeof frame);
  std::memcpy(frame, data, n);
  net_expand(frame, static_cast<int>(n));
}
