// seeds:
// A received datagram's data (behind the sequence number) as the message layer reads it.
#include "fuzz/net_link_setup.h"

FUZZ_BYTES(data, size) {
  if (!fuzz_ipx_link()) return;
  uint8_t fragment[IpxPacket::FRAGMENT_BYTES] = {};
  const size_t n = std::min<size_t>(size, IpxPacket::FRAGMENT_BYTES - 34);
  const int length = static_cast<int>(34 + n);
  fragment[2] = static_cast<uint8_t>(length >> 8);
  fragment[3] = static_cast<uint8_t>(length);
  fragment[22] = 9;  // another node
  std::memcpy(fragment + 34, data, n);
  fuzz_complete_listen(fragment, sizeof fragment);
  uint8_t message[NET_BUFFER_BYTES];
  for (int i = 0; i < 300 && net_receive(message) > 0; ++i) {
  }
}
