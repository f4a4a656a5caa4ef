// seeds:
// A completed listen's packet, header and all, as the network card wrote it.
#include "fuzz/net_link_setup.h"

FUZZ_BYTES(data, size) {
  if (!fuzz_ipx_link()) return;
  fuzz_complete_listen(data, size);
  uint8_t out[IpxPacket::DATA_BYTES];
  for (int i = 0; i < IPX_QUEUE_SLOTS + 1 && ipx_get_packet(out) > 0; ++i) {
  }
}
