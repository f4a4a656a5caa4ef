// The IPX driver over the real-mode driver's int 7Ah.
#include "net/ipx.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "net/net.h"
#include "platform/bytes.h"
#include "platform/dpmi.h"

// Index 0 counts listen packets returned with a non-zero code and polls that found no listen
// packet still pending. Index 1 counts packets dropped on a full queue. Index 2 counts bad lengths
// and negative sequences.
int32_t ipx_error_counts[3] = {0, 0, 0};

namespace {

constexpr uint8_t PACKET_TYPE_EXCHANGE = 4;
constexpr int SEQUENCE_BYTES = 4;
constexpr int ADDRESS_BYTES = 10;  // network, then node
// IPX lengths that carry at least one data byte and no more than the message layer holds.
constexpr int MIN_IPX_LENGTH = IPX_HEADER_BYTES + SEQUENCE_BYTES + 1;
constexpr int MAX_IPX_LENGTH = IPX_HEADER_BYTES + SEQUENCE_BYTES + IPX_MAX_RECEIVED;
// The send packet completes at once on the stand-in card; a real one within a few ticks.
constexpr int32_t SEND_WAIT_TICKS = 100;

// Holds received packets until ipx_get_packet hands them out. A sequence of -1 marks a free slot,
// and free_slots is a stack of free indices. highest is the topmost used slot, which bounds the
// search.
struct Queue {
  int32_t sequence[IPX_QUEUE_SLOTS];
  uint16_t length[IPX_QUEUE_SLOTS];
  uint8_t source[IPX_QUEUE_SLOTS][6];
  uint8_t data[IPX_QUEUE_SLOTS][IpxPacket::DATA_BYTES];
  int free_slots[IPX_QUEUE_SLOTS];
  int free_count = 0;
  int highest = -1;
};

// The single driver state. Packet 0 is the send packet, and 1..ipx_packet_count-1 are listen
// packets.
struct Driver {
  uint32_t packets = 0;  // linear address of the packet array, 0 until allocated
  uint16_t packets_selector = 0;
  bool locked = false;
  uint16_t socket = 0;
  bool socket_open = false;
  uint8_t network[4] = {};
  uint8_t node[6] = {};
  int32_t send_sequence = 0;
  bool exit_registered = false;
  Queue queue;
};

Driver& driver() {
  static Driver d;
  return d;
}

// The socket number goes to the driver with its two bytes swapped, as in ipx_init and
// ipx_close_socket.
uint16_t swapped(uint16_t v) { return static_cast<uint16_t>(v >> 8 | v << 8); }
uint32_t array_bytes() { return uint32_t(ipx_packet_count) * IpxPacket::BYTES; }
uint32_t packet_linear(int i) { return driver().packets + uint32_t(i) * IpxPacket::BYTES; }
uint8_t* packet(int i) { return conv_ptr(packet_linear(i), IpxPacket::BYTES); }

// Splits a linear address into segment and offset. For example, 0x12345 gives es 0x1234 and esi 5.
void call_driver(uint16_t function, uint32_t linear) {
  RealModeRegs r{};
  r.ebx = function;
  r.es = static_cast<uint16_t>(linear >> 4);
  r.esi = linear & 15;
  dpmi_real_int(0x7A, &r);
}

// Free slots are stacked in reverse, so popping from the end takes slot 0 first and keeps highest
// low.
void reset_queue() {
  Queue& q = driver().queue;
  for (int i = 0; i < IPX_QUEUE_SLOTS; ++i) {
    q.sequence[i] = -1;
    q.length[i] = 0;
    q.free_slots[i] = IPX_QUEUE_SLOTS - 1 - i;  // slot 0 is taken first
  }
  q.free_count = IPX_QUEUE_SLOTS;
  q.highest = -1;
}

// Each packet has one fragment, starting at its own header and addressed by the same
// segment:offset split as call_driver.
void set_fragment(uint8_t* p, int i, uint16_t size) {
  const uint32_t header = packet_linear(i) + IpxPacket::HEADER;
  le::store_u16(p + IpxPacket::FRAGMENTS, 1);
  le::store_u16(p + IpxPacket::FRAG_OFFSET, static_cast<uint16_t>(header & 15));
  le::store_u16(p + IpxPacket::FRAG_SEGMENT, static_cast<uint16_t>(header >> 4));
  le::store_u16(p + IpxPacket::FRAG_SIZE, size);
}

// The checks run in order. A packet from our own node is dropped without counting, while the other
// rejects are counted. The length is big-endian in the header, and what remains after the header
// and sequence is queued as data.
void harvest(const uint8_t* p) {
  Driver& d = driver();
  if (p[IpxPacket::CODE] != 0) {
    ++ipx_error_counts[0];
    return;
  }
  if (std::memcmp(p + IpxPacket::SRC_NODE, d.node, 6) == 0) return;  // our own broadcast
  const int length = p[IpxPacket::LENGTH] << 8 | p[IpxPacket::LENGTH + 1];
  if (length < MIN_IPX_LENGTH || length > MAX_IPX_LENGTH) {
    ++ipx_error_counts[2];
    return;
  }
  Queue& q = d.queue;
  if (q.free_count == 0) {
    ++ipx_error_counts[1];
    return;
  }
  const int32_t sequence = le::get_i32(p + IpxPacket::SEQUENCE);
  // A negative sequence is rejected because -1 marks a free queue slot.
  if (sequence < 0) {
    ++ipx_error_counts[2];
    return;
  }
  const int slot = q.free_slots[--q.free_count];
  q.highest = std::max(q.highest, slot);
  q.sequence[slot] = sequence;
  q.length[slot] = static_cast<uint16_t>(length - IPX_HEADER_BYTES - SEQUENCE_BYTES);
  std::memcpy(q.data[slot], p + IpxPacket::DATA, q.length[slot]);
  std::memcpy(q.source[slot], p + IpxPacket::SRC_NODE, 6);
}

// Each listen packet the driver no longer marks in use is harvested and re-armed at once with the
// same call ipx_init uses. If none was still pending, error count 0 grows.
void poll_listens() {
  bool pending = false;
  for (int i = 1; i < ipx_packet_count; ++i) {
    uint8_t* p = packet(i);
    if (p[IpxPacket::IN_USE] != 0) {
      pending = true;
      continue;
    }
    harvest(p);
    call_driver(4, packet_linear(i));
  }
  if (!pending) ++ipx_error_counts[0];
}

}  // namespace

// Allocates only once: a second call returns 0 without allocating again. A failure is reported as
// IPX_NO_ADDRESS, which ipx_init turns into IPX_LOW_MEMORY.
int ipx_alloc_packets() {
  Driver& d = driver();
  if (d.packets) return 0;
  uint16_t segment = 0;
  d.packets = dpmi_alloc_dos_seg(array_bytes(), &segment, &d.packets_selector);
  return d.packets ? 0 : IPX_NO_ADDRESS;
}

int ipx_init(int socket) {
  Driver& d = driver();
  // Registered once: a retry after a failure must not stack handlers.
  if (!d.exit_registered) rtl_atexit(ipx_close_socket);
  d.exit_registered = true;
  d.send_sequence = 0;
  reset_queue();

  RealModeRegs r{};
  r.eax = 0x7A00;
  dpmi_real_int(0x2F, &r);
  // The multiplex call must return 0xFF in the low byte of eax.
  if ((r.eax & 0xFF) != 0xFF) return IPX_NOT_INSTALLED;

  d.socket = static_cast<uint16_t>(socket);
  r = RealModeRegs{};
  r.ebx = 0;
  r.eax = 0;  // open until closed
  r.edx = swapped(d.socket);
  dpmi_real_int(0x7A, &r);
  const uint8_t answer = static_cast<uint8_t>(r.eax);
  // Returns before socket_open is set, so there is no socket to close here.
  if (answer == 0xFF) return IPX_SOCKET_OPEN;
  if (answer != 0) return IPX_TABLE_FULL;
  d.socket_open = true;

  // From here a failure closes the socket again, so that a retry does not find it open.
  auto fail = [](int status) {
    ipx_close_socket();
    return status;
  };
  uint8_t* address = dpmi_get_dos_buffer(ADDRESS_BYTES);
  if (!address) return fail(IPX_LOW_MEMORY);
  std::memset(address, 0, ADDRESS_BYTES);
  r = RealModeRegs{};
  r.ebx = 9;
  r.es = static_cast<uint16_t>(dpmi_dos_buffer >> 4);
  r.esi = dpmi_dos_buffer & 15;
  if (dpmi_real_int(0x7A, &r) != 0x0300) return fail(IPX_NO_ADDRESS);
  std::memcpy(d.network, address, 4);
  std::memcpy(d.node, address + 4, 6);

  if (ipx_alloc_packets() != 0) return fail(IPX_LOW_MEMORY);
  // The lock survives a failed init, so a retry does not lock the region twice.
  if (!d.locked) {
    if (!dpmi_lock_region(conv_ptr(d.packets, array_bytes()), array_bytes())) {
      con_printf("Couldn't lock real memory for %d packets\n", ipx_packet_count);
      return fail(IPX_LOW_MEMORY);
    }
    d.locked = true;
  }

  // Zeroing clears every in-use byte before the listens are armed. The send packet keeps a zero
  // fragment size until a send sets it, and its destination network is our own.
  std::memset(conv_ptr(d.packets, array_bytes()), 0, array_bytes());
  for (int i = 1; i < ipx_packet_count; ++i) {
    uint8_t* p = packet(i);
    put_be16(p + IpxPacket::SOCKET, d.socket);
    set_fragment(p, i, IpxPacket::FRAGMENT_BYTES);
    call_driver(4, packet_linear(i));
  }
  uint8_t* s = packet(0);
  put_be16(s + IpxPacket::SOCKET, d.socket);
  set_fragment(s, 0, 0);
  s[IpxPacket::TYPE] = PACKET_TYPE_EXCHANGE;
  put_be16(s + IpxPacket::DEST_SOCKET, d.socket);
  std::memcpy(s + IpxPacket::DEST_NETWORK, d.network, 4);
  return IPX_OK;
}

const char* ipx_status_text(int status) {
  // Negative statuses read like their positive counterparts. Unknown ones give an empty string.
  switch (status < 0 ? -status : status) {
    case 0: return "no error";
    case 1: return "socket already open";
    case 2: return "socket table full";
    case 3: return "IPX not installed";
    case 4: return "insufficient low memory";
    case 5: return "error getting address";
    default: return "";
  }
}

// Polls first, then returns the queued packet with the lowest sequence rather than the earliest
// arrival, or 0 when the queue is empty. destination must hold the packet's data length.
int ipx_get_packet(uint8_t* destination, uint8_t* source_node) {
  Driver& d = driver();
  if (d.socket_open && d.packets) poll_listens();
  Queue& q = d.queue;
  int best = -1;
  for (int i = 0; i <= q.highest; ++i)
    if (q.sequence[i] >= 0 && (best < 0 || q.sequence[i] < q.sequence[best])) best = i;
  if (best < 0) return 0;
  const int length = q.length[best];
  std::memcpy(destination, q.data[best], size_t(length));
  if (source_node) std::memcpy(source_node, q.source[best], 6);
  q.sequence[best] = -1;
  q.free_slots[q.free_count++] = best;
  while (q.highest >= 0 && q.sequence[q.highest] < 0) --q.highest;
  return length;
}

// The length must be 0..DATA_BYTES-1, or the program exits. Before a socket is open, sends are
// dropped silently. The call waits up to SEND_WAIT_TICKS for the previous send, and exits if it is
// still busy or failed.
void ipx_send_packet(const uint8_t* data, int length, const uint8_t* node) {
  Driver& d = driver();
  if (length >= IpxPacket::DATA_BYTES || length < 0) rtl_exit(1);
  if (!d.socket_open || !d.packets) return;
  uint8_t* p = packet(0);
  const int32_t start = rtl_clock();
  while (p[IpxPacket::IN_USE] != 0 && rtl_clock() - start < SEND_WAIT_TICKS) rtl_delay(1);
  if (p[IpxPacket::IN_USE] != 0 || p[IpxPacket::CODE] != 0) rtl_exit(1);
  std::memcpy(p + IpxPacket::DEST_NODE, node, 6);
  std::memcpy(p + IpxPacket::IMMEDIATE, node, 6);
  le::store_u32(p + IpxPacket::SEQUENCE, static_cast<uint32_t>(d.send_sequence++));
  // The fragment covers the sequence field and the data bytes.
  le::store_u16(p + IpxPacket::FRAG_SIZE, static_cast<uint16_t>(length + IpxPacket::DATA - IpxPacket::HEADER));
  if (length > 0) std::memcpy(p + IpxPacket::DATA, data, size_t(length));
  call_driver(3, packet_linear(0));
}

void ipx_send_broadcast(const uint8_t* data, int length) {
  static const uint8_t everyone[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ipx_send_packet(data, length, everyone);
}

void ipx_close_socket() {
  Driver& d = driver();
  // socket_open is cleared first, so the exit handler and ipx_init's fail path close the socket
  // only once.
  if (!d.socket_open) return;
  d.socket_open = false;
  RealModeRegs r{};
  r.ebx = 1;
  r.edx = swapped(d.socket);
  dpmi_real_int(0x7A, &r);
}

uint8_t* ipx_packet_bytes(int index) {
  if (!driver().packets || index < 0 || index >= ipx_packet_count) return nullptr;
  return packet(index);
}

bool ipx_socket_is_open() { return driver().socket_open; }
const uint8_t* ipx_get_my_node_address() { return driver().node; }
const uint8_t* ipx_get_my_network_number() { return driver().network; }
void ipx_copy_address(uint8_t* destination, const uint8_t* source) { std::memcpy(destination, source, 6); }

void ipx_reset() {
  Driver& d = driver();
  ipx_close_socket();
  if (d.locked && d.packets) dpmi_unlock_region(conv_ptr(d.packets, array_bytes()), array_bytes());
  if (d.packets) dpmi_free_dos_seg(d.packets_selector);
  // exit_registered survives the reset, so a later ipx_init does not register ipx_close_socket
  // again.
  const bool registered = d.exit_registered;
  d = Driver{};
  d.exit_registered = registered;
  reset_queue();
  std::fill(std::begin(ipx_error_counts), std::end(ipx_error_counts), 0);
}
