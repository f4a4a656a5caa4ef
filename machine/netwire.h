// What the stand-in network cards put on the host's network: every IPX packet travels as one
// UDP datagram to 127.0.0.1 (or the hosts of VD_NET_PEERS), port VD_NET_PORT_BASE + slot,
// behind a 16-byte envelope:
//   0-1  'V' 'N'
//   2    the sender's slot (0..31)
//   3    kind: 0 an IPX packet follows, 1 a time report (nothing follows)
//   4-11 the sender's machine time in microseconds (int64)
//   12-15 time reports: the packets the sender has sent to the receiver so far (uint32)
// An IPX packet is at most 576 bytes, its 30-byte header included. Node n (n = 1..32) is the
// machine of slot n - 1; the node FF FF FF FF FF FF reaches every slot, the sender's too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int NET_SLOTS = 32;
constexpr int NET_ENVELOPE_BYTES = 16;
constexpr int IPX_HEADER_BYTES = 30;
constexpr int IPX_MAX_PACKET_BYTES = 576;
constexpr int NET_DEFAULT_PORT_BASE = 28000;
constexpr uint32_t IPX_STAND_IN_NETWORK = 1;  // the network number every stand-in card reports

enum class NetKind : uint8_t { Packet = 0, Time = 1 };

struct NetEnvelope {
  int slot = 0;
  NetKind kind = NetKind::Packet;
  int64_t time_us = 0;
  uint32_t count = 0;
};

void net_put_envelope(uint8_t* out, const NetEnvelope& e);
// False when the bytes are no envelope (too short, no mark, a slot or kind out of range).
bool net_get_envelope(const uint8_t* in, size_t size, NetEnvelope& e);

// The node address of a slot: (slot + 1, 0, 0, 0, 0, 0). Never all zero, which is a cleared
// address.
void net_slot_node(int slot, uint8_t node[6]);
// The slot a node names, -1 for the broadcast node, -2 for no slot.
int net_node_slot(const uint8_t node[6]);

// IPX header fields (offsets into the packet, big-endian numbers).
constexpr int IPX_CHECKSUM = 0, IPX_LENGTH = 2, IPX_TRANSPORT = 4, IPX_TYPE = 5, IPX_DEST_NETWORK = 6,
              IPX_DEST_NODE = 10, IPX_DEST_SOCKET = 16, IPX_SRC_NETWORK = 18, IPX_SRC_NODE = 22,
              IPX_SRC_SOCKET = 28;

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void put_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void put_be32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Where a datagram came from: a dotted IPv4 address and a port.
struct UdpSender {
  std::string host;
  int port = 0;
};

// One UDP port on this host, non-blocking. Only IPv4 addresses in dotted form are taken.
class UdpPort {
 public:
  UdpPort() = default;
  UdpPort(const UdpPort&) = delete;
  UdpPort& operator=(const UdpPort&) = delete;
  ~UdpPort() { close(); }
  // Binds 127.0.0.1 (or every interface) at the port; false when it is taken.
  bool bind(int port, bool all_interfaces = false);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // Errors are silent loss, as on a network.
  void send(const std::string& host, int port, const uint8_t* data, size_t size);
  // One waiting datagram (its size), or -1 when none waits. At most `room` bytes are kept.
  // `from` (when given) gets the sender's IPv4 address and port.
  long receive(uint8_t* data, size_t room, UdpSender* from = nullptr);
  // Waits up to `ms` milliseconds of real time for a datagram to wait.
  bool wait_readable(int ms);

 private:
  int fd_ = -1;
};

// A host list as VD_NET_PEERS gives it (dotted IPv4 addresses separated by commas or blanks);
// false when one is not such an address.
bool net_parse_hosts(const std::string& text, std::vector<std::string>& hosts);
