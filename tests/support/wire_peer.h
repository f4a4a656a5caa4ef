// Another machine on the stand-in network, in the test's own process: a UDP port of one slot
// that sends and receives IPX packets as a peer's card would, byte by byte, so a test can
// feed the IPX driver and the message layer well-formed or hostile traffic and see what they
// send. Loopback only.
#pragma once

#include <cstring>
#include <vector>

#include "machine/netwire.h"
#include "platform/bytes.h"

class WirePeer {
 public:
  WirePeer(int port_base, int slot) : base_(port_base), slot_(slot) { bound_ = port_.bind(port_base + slot); }
  bool bound() const { return bound_; }

  // An IPX packet to `to_slot` (-1: every slot) on `socket` with the sequence number and data;
  // `ipx_length` other than 0 replaces the header's true length.
  void send_ipx(int to_slot, uint16_t socket, int32_t sequence, const std::vector<uint8_t>& data,
                int ipx_length = 0, int source_slot = -1) {
    std::vector<uint8_t> d(NET_ENVELOPE_BYTES + IPX_HEADER_BYTES + 4 + data.size(), 0);
    NetEnvelope e;
    e.slot = slot_;
    net_put_envelope(d.data(), e);
    uint8_t* p = d.data() + NET_ENVELOPE_BYTES;
    const int length = IPX_HEADER_BYTES + 4 + int(data.size());
    put_be16(p + IPX_CHECKSUM, 0xFFFF);
    put_be16(p + IPX_LENGTH, static_cast<uint16_t>(ipx_length ? ipx_length : length));
    p[IPX_TYPE] = 4;
    put_be16(p + IPX_DEST_SOCKET, socket);
    net_slot_node(source_slot >= 0 ? source_slot : slot_, p + IPX_SRC_NODE);
    put_be16(p + IPX_SRC_SOCKET, socket);
    le::store_u32(p + IPX_HEADER_BYTES, static_cast<uint32_t>(sequence));
    if (!data.empty()) std::memcpy(p + IPX_HEADER_BYTES + 4, data.data(), data.size());
    for (int s = 0; s < NET_SLOTS; ++s)
      if (to_slot < 0 || s == to_slot) port_.send("127.0.0.1", base_ + s, d.data(), d.size());
  }

  // The message layer's datagram of these messages, each followed by the sender id.
  static std::vector<uint8_t> datagram(const std::vector<std::vector<uint8_t>>& messages, uint16_t sender_id) {
    std::vector<uint8_t> d{static_cast<uint8_t>(messages.size())};
    for (const auto& m : messages) {
      const size_t length = m.size() + 2;
      d.push_back(static_cast<uint8_t>(length));
      d.push_back(static_cast<uint8_t>(length >> 8));
      d.insert(d.end(), m.begin(), m.end());
      d.push_back(static_cast<uint8_t>(sender_id));
      d.push_back(static_cast<uint8_t>(sender_id >> 8));
    }
    return d;
  }

  // The next packet this slot receives (real time, bounded): its data behind the sequence
  // number, the sequence number and the sender's slot. False when none came.
  bool receive(std::vector<uint8_t>& data, int32_t* sequence = nullptr, int* from = nullptr, int wait_ms = 1000) {
    uint8_t in[NET_ENVELOPE_BYTES + IPX_MAX_PACKET_BYTES];
    for (;;) {
      if (!port_.wait_readable(wait_ms)) return false;
      const long n = port_.receive(in, sizeof in);
      NetEnvelope e;
      if (n < NET_ENVELOPE_BYTES + IPX_HEADER_BYTES + 4 || !net_get_envelope(in, size_t(n), e) ||
          e.kind != NetKind::Packet)
        continue;
      const uint8_t* p = in + NET_ENVELOPE_BYTES;
      if (sequence) *sequence = le::get_i32(p + IPX_HEADER_BYTES);
      if (from) *from = e.slot;
      data.assign(p + IPX_HEADER_BYTES + 4, static_cast<const uint8_t*>(in) + n);
      return true;
    }
  }

  // Sends back what it receives, as its own packets with their sequence numbers: a machine
  // hears its own messages through this peer. How many it passed on.
  int reflect(int to_slot, uint16_t socket, int wait_ms = 1000) {
    std::vector<uint8_t> data;
    int32_t sequence = 0;
    int n = 0;
    while (receive(data, &sequence, nullptr, n == 0 ? wait_ms : 0)) {
      send_ipx(to_slot, socket, sequence, data);
      ++n;
    }
    return n;
  }

 private:
  UdpPort port_;
  int base_ = 0, slot_ = 0;
  bool bound_ = false;
};
