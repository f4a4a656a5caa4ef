// seeds:
// A received message taken apart into fields: the first two bytes pick the field sizes, the
// rest is the message of that received length.
#include <algorithm>
#include <cstring>

#include "fuzz/harness.h"
#include "net/net.h"

FUZZ_BYTES(data, size) {
  if (size < 2) return;
  const int first = data[0], second = data[1] * 2;
  const size_t n = std::min<size_t>(size - 2, NET_MESSAGE_SIZE);
  std::memcpy(net_message, data + 2, n);
  uint8_t a[256], b[512];
  Parse_Message(static_cast<int>(n), 2, a, first, b, second);
}
