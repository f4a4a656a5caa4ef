// The IPX driver: one socket on the real-mode IPX driver (reached through DPMI's real-mode
// interrupt service), 63 listens always posted, and a queue of received datagrams handed out
// lowest sequence number first. Every control block and packet lives in DOS memory.
#pragma once

#include <cstdint>

// One packet in DOS memory as the driver uses it: the event control block (0-41), the IPX
// header (42-71, big-endian), the sender's datagram sequence number (72-75, little-endian) and
// up to 542 data bytes.
struct IpxPacket {
  static constexpr int BYTES = 618;
  static constexpr int IN_USE = 8, CODE = 9, SOCKET = 10, IMMEDIATE = 28, FRAGMENTS = 34, FRAG_OFFSET = 36,
                       FRAG_SEGMENT = 38, FRAG_SIZE = 40;
  static constexpr int HEADER = 42;  // the fragment starts here
  static constexpr int CHECKSUM = 42, LENGTH = 44, TYPE = 47, DEST_NETWORK = 48, DEST_NODE = 52, DEST_SOCKET = 58,
                       SRC_NETWORK = 60, SRC_NODE = 64, SRC_SOCKET = 70;
  static constexpr int SEQUENCE = 72, DATA = 76;
  static constexpr int DATA_BYTES = 542;
  static constexpr int FRAGMENT_BYTES = 576;
};

constexpr int16_t ipx_packet_count = 64;  // packet 0 sends, 1..63 listen
constexpr int IPX_QUEUE_SLOTS = 128;
// The longest datagram the message layer can take (its receive buffer holds 512 bytes).
constexpr int IPX_MAX_RECEIVED = 511;

// Status of ipx_init.
constexpr int IPX_OK = 0, IPX_NOT_INSTALLED = 3, IPX_SOCKET_OPEN = -1, IPX_TABLE_FULL = -2, IPX_LOW_MEMORY = -4,
              IPX_NO_ADDRESS = -5;

// Allocates the packets in DOS memory once (a second call does nothing): 0, or -5 when DOS
// memory is short.
int ipx_alloc_packets();
int ipx_init(int socket);
// The text for a status of ipx_init ("no error", "IPX not installed", ...).
const char* ipx_status_text(int status);
// Polls the listens, then copies the queued datagram with the lowest sequence number into
// `destination` (room for 511 bytes) and returns its length; 0 when none is queued.
// `source_node` (when given) gets the node the datagram came from.
int ipx_get_packet(uint8_t* destination, uint8_t* source_node = nullptr);
// Sends one datagram to a node on the own network and socket; a length of 542 or more, or a
// failed previous send, ends the program with exit code 1.
void ipx_send_packet(const uint8_t* data, int length, const uint8_t* node);
void ipx_send_broadcast(const uint8_t* data, int length);
// Closes the socket once (also registered as an exit handler).
void ipx_close_socket();
bool ipx_socket_is_open();
const uint8_t* ipx_get_my_node_address();
const uint8_t* ipx_get_my_network_number();
void ipx_copy_address(uint8_t* destination, const uint8_t* source);

// Packet i of the array in DOS memory (null before the allocation), for tests and fuzzing.
uint8_t* ipx_packet_bytes(int index);

// Back to the start state (tests): the socket closed, the packets given back, the queue empty.
void ipx_reset();
