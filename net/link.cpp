// The message layer over the IPX driver or the serial link, with its debug statistics.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "machine/machine.h"
#include "net/ipx.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/serial.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "machine/dosfs.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/startup.h"
#include "platform/video.h"

uint8_t ipx_socket_open = 0;
uint8_t send_buffer[NET_BUFFER_BYTES] = {};
uint8_t recv_buffer[NET_BUFFER_BYTES] = {};
uint8_t rx_source_node[6] = {};
NetTypeCount net_type_counts[NET_COUNTED_TYPES];
int32_t net_frame_sent = 0;
int32_t net_frame_received = 0;

namespace {

constexpr int ID_BYTES = 2;
constexpr int LENGTH_BYTES = 2;
constexpr int SERIAL_RUN_MAX = 80;
constexpr int STATS_LOGGED_TYPES = 50;

// Datagrams read over IPX since the dispatcher last took the counts, by their senders.
DatagramSources datagram_sources;

// Whether another human of the roster has this node as its send address.
bool member_node(const uint8_t* node) {
  const int humans = std::clamp<int32_t>(human_count, 0, MAX_PLAYERS);
  for (int i = 0; i < humans; ++i)
    if (i != own_index && std::memcmp(roster[i].send_address, node, 6) == 0) return true;
  return false;
}

uint16_t send_position = 1;
uint32_t flushes = 0;
uint8_t send_count = 0;
int recv_length = 0;
int recv_count = 0;
int recv_read = 0;
int recv_position = 1;

void count_sent(uint8_t type) {
  if (debug_mode && type < NET_COUNTED_TYPES) ++net_type_counts[type].sent;
}

void empty_send_buffer() {
  send_position = 1;
  send_count = 0;
  send_buffer[0] = 0;
}

// Writes a message into a datagram at `at` as it travels over IPX: its length with the id, the
// message, the sender's 16-bit id. The position behind it.
int pack_message(uint8_t* datagram, int at, const uint8_t* message, int length) {
  le::store_u16(datagram + at, static_cast<uint16_t>(length + ID_BYTES));
  std::memcpy(datagram + at + LENGTH_BYTES, message, size_t(length));
  le::store_u16(datagram + at + LENGTH_BYTES + length, own_id);
  return at + LENGTH_BYTES + length + ID_BYTES;
}

// Over the serial link a message travels alone in a frame, with the low byte of the sender's
// id, run-length coded. One that is too long for that (above 99 bytes, or coded beyond a
// frame's payload) goes as numbered pieces, each a message of this type of its own:
// [type][message number][piece index][piece count][bytes of the message].
constexpr uint8_t SERIAL_PIECE_TYPE = 100;
constexpr int PIECE_HEADER = 4;
constexpr int PIECE_BYTES_MAX = SERIAL_MESSAGE_MAX - 1 - PIECE_HEADER;
constexpr int PIECES_MAX = 255;

uint8_t piece_message_number = 0;

struct Joining {
  bool active = false;
  uint8_t number = 0, count = 0, next = 0;
  int length = 0;
  uint8_t bytes[NET_BUFFER_BYTES] = {};
};
Joining joining;

// The coded frame of one message and the id byte; 0 when it does not fit one frame.
int code_message(const uint8_t* message, int length, uint8_t* frame) {
  if (length < 1 || length + 1 > SERIAL_MESSAGE_MAX) return 0;
  std::memcpy(frame, message, size_t(length));
  frame[length] = static_cast<uint8_t>(own_id);
  const int coded = net_compress(frame, length + 1);
  return coded > SERIAL_FRAME_PAYLOAD_MAX ? 0 : coded;
}

int send_serial(const uint8_t* buffer, int length, int repeats) {
  uint8_t frame[2 * NET_BUFFER_BYTES];
  if (length < 1) return 0;
  if (const int coded = code_message(buffer, length, frame); coded > 0) {
    serial_send_frame(frame, coded, repeats);
    ++net_frame_sent;
    return 1;
  }
  // The receiver joins at most a buffer's worth, the id byte behind it.
  if (length > NET_BUFFER_BYTES - 1) return 0;
  int starts[PIECES_MAX + 1], sizes[PIECES_MAX + 1], count = 0;
  uint8_t piece[SERIAL_MESSAGE_MAX];
  const uint8_t number = static_cast<uint8_t>(piece_message_number + 1);
  piece[0] = SERIAL_PIECE_TYPE;
  piece[1] = number;
  // The count is not known yet; being never zero, any stand-in for it codes alike.
  piece[3] = PIECES_MAX;
  for (int at = 0; at < length; ++count) {
    if (count >= PIECES_MAX) return 0;
    piece[2] = static_cast<uint8_t>(count);
    int size = std::min(PIECE_BYTES_MAX, length - at);
    // Bytes whose coding grows (zeros between other bytes) make a piece shorter.
    for (;; --size) {
      std::memcpy(piece + PIECE_HEADER, buffer + at, size_t(size));
      if (code_message(piece, PIECE_HEADER + size, frame) > 0 || size == 1) break;
    }
    starts[count] = at;
    sizes[count] = size;
    at += size;
  }
  piece_message_number = number;
  for (int i = 0; i < count; ++i) {
    piece[2] = static_cast<uint8_t>(i);
    piece[3] = static_cast<uint8_t>(count);
    std::memcpy(piece + PIECE_HEADER, buffer + starts[i], size_t(sizes[i]));
    const int coded = code_message(piece, PIECE_HEADER + sizes[i], frame);
    if (coded == 0) return 0;
    serial_send_frame(frame, coded, repeats);
    ++net_frame_sent;
  }
  return 1;
}

// Takes one piece (its `length` bytes without the id byte); the joined message's length once
// the last piece is in (the message then in `out`), else 0. A piece out of order drops what was
// being joined.
int take_piece(const uint8_t* piece, int length, uint8_t* out) {
  if (length < PIECE_HEADER + 1) {
    joining.active = false;
    return 0;
  }
  const uint8_t number = piece[1], index = piece[2], count = piece[3];
  if (count == 0 || index >= count) {
    joining.active = false;
    return 0;
  }
  if (index == 0) {
    joining.active = true;
    joining.number = number;
    joining.count = count;
    joining.next = 0;
    joining.length = 0;
  }
  if (!joining.active || number != joining.number || count != joining.count || index != joining.next) {
    joining.active = false;
    return 0;
  }
  const int size = length - PIECE_HEADER;
  if (joining.length + size > NET_BUFFER_BYTES - 1) {
    joining.active = false;
    return 0;
  }
  std::memcpy(joining.bytes + joining.length, piece + PIECE_HEADER, size_t(size));
  joining.length += size;
  if (++joining.next < joining.count) return 0;
  joining.active = false;
  std::memcpy(out, joining.bytes, size_t(joining.length));
  return joining.length;
}

// A datagram holding one message, sent at once to one node (null: everybody).
int send_alone(const uint8_t* buffer, int length, const uint8_t* node) {
  uint8_t datagram[NET_BUFFER_BYTES];
  const int total = length + ID_BYTES;
  if (length < 1 || 1 + LENGTH_BYTES + total >= NET_BUFFER_BYTES) return 0;
  net_flush();
  datagram[0] = 1;
  pack_message(datagram, 1, buffer, length);
  if (node) {
    ipx_send_packet(datagram, 1 + LENGTH_BYTES + total, node);
  } else {
    ipx_send_broadcast(datagram, 1 + LENGTH_BYTES + total);
  }
  if (debug_mode) {
    count_sent(buffer[0]);
    ++net_frame_sent;
  }
  return 1;
}

// The rest of a datagram whose layout does not hold is dropped, so that one broken sender
// cannot stop every machine.
void drop_datagram() {
  ++ipx_error_counts[2];
  recv_read = recv_count;
}

int receive_serial(uint8_t* buffer) {
  for (;;) {
    const int n = serial_receive_frame(buffer);
    if (n <= 0) return 0;
    const int length = net_expand(buffer, n);
    if (length < 0) return -2;
    if (length < 2) return 0;
    const uint8_t id = buffer[length - 1];
    last_sender_id = id;
    if (buffer[0] != SERIAL_PIECE_TYPE) return length - 1;
    // Only the whole message reaches the pump; the pieces before its last one are read on.
    const int joined = take_piece(buffer, length - 1, buffer);
    if (joined > 0) {
      buffer[joined] = id;
      return joined;
    }
  }
}

}  // namespace

int net_send_all(const uint8_t* buffer, int length, int repeats) {
  if (serial_link) {
    return send_serial(buffer, length, repeats);
  }
  if (!ipx_link || length < 1) return 0;
  const int total = length + ID_BYTES;
  if (total + LENGTH_BYTES + 1 >= NET_BUFFER_BYTES) Show_Fatal_Error("Error filling send_buffer");
  if (send_position + total + LENGTH_BYTES >= NET_BUFFER_BYTES) net_flush();
  send_position = static_cast<uint16_t>(pack_message(send_buffer, send_position, buffer, length));
  send_buffer[0] = ++send_count;
  count_sent(buffer[0]);
  return 1;
}

void net_send_batch_to(const std::vector<std::vector<uint8_t>>& messages, const uint8_t* address) {
  if (serial_link) {
    for (const auto& m : messages) send_serial(m.data(), static_cast<int>(m.size()), 0);
    return;
  }
  if (!ipx_link || !address) return;
  net_flush();
  uint8_t datagram[NET_BUFFER_BYTES];
  int at = 1, count = 0;
  const auto send = [&] {
    if (count == 0) return;
    datagram[0] = static_cast<uint8_t>(count);
    ipx_send_packet(datagram, at, address);
    if (debug_mode) ++net_frame_sent;
    at = 1;
    count = 0;
  };
  for (const auto& m : messages) {
    const int length = static_cast<int>(m.size());
    if (length < 1 || 1 + LENGTH_BYTES + length + ID_BYTES >= NET_BUFFER_BYTES) continue;
    if (at + LENGTH_BYTES + length + ID_BYTES >= NET_BUFFER_BYTES || count == 255) send();
    at = pack_message(datagram, at, m.data(), length);
    ++count;
    count_sent(m[0]);
  }
  send();
}

void net_flush() {
  if (!ipx_link) return;
  ++flushes;
  if (send_count > 0) {
    const int humans = std::clamp<int32_t>(human_count, 0, MAX_PLAYERS);
    for (int i = 0; i < humans; ++i) {
      if (i == own_index) continue;
      ipx_send_packet(send_buffer, send_position, roster[i].send_address);
      if (debug_mode) ++net_frame_sent;
    }
  }
  empty_send_buffer();
}

int net_send_now(const uint8_t* buffer, int length, int repeats) {
  if (serial_link) return send_serial(buffer, length, repeats);
  if (!ipx_link) return 0;
  return send_alone(buffer, length, nullptr);
}

int net_send_to(const uint8_t* buffer, int length, const uint8_t* address, int repeats) {
  net_record_direct(buffer, length, address);
  if (serial_link) return send_serial(buffer, length, repeats);
  if (!ipx_link || !address) return 0;
  return send_alone(buffer, length, address);
}

void Send_To_In_Mission(int length) {
  const int humans = std::clamp<int32_t>(human_count, 0, MAX_PLAYERS);
  for (int i = 0; i < humans; ++i)
    if (i != own_index && roster[i].state == PLAYER_IN_MISSION) net_send_to(net_message, length, roster[i].send_address, 0);
}

int net_receive(uint8_t* buffer) {
  rx_from_ipx = 0;
  if (serial_link) return receive_serial(buffer);
  if (!ipx_link) return 0;
  for (;;) {
    if (recv_read >= recv_count) {
      const int n = ipx_get_packet(recv_buffer, rx_source_node);
      if (n <= 0) return 0;
      if (debug_mode) ++net_frame_received;
      ++(member_node(rx_source_node) ? datagram_sources.members : datagram_sources.strangers);
      recv_length = n;
      recv_count = recv_buffer[0];
      recv_read = 0;
      recv_position = 1;
      continue;
    }
    ++recv_read;
    if (recv_position + LENGTH_BYTES > recv_length) {
      drop_datagram();
      continue;
    }
    const int length = le::get_u16(recv_buffer + recv_position);
    const int at = recv_position + LENGTH_BYTES;
    if (length < 1 + ID_BYTES || at + length > recv_length) {
      drop_datagram();
      continue;
    }
    std::memcpy(buffer, recv_buffer + at, size_t(length));
    recv_position = at + length;
    last_sender_id = le::get_i16(buffer + length - ID_BYTES);
    rx_from_ipx = 1;
    if (debug_mode && buffer[0] < NET_COUNTED_TYPES) ++net_type_counts[buffer[0]].received;
    return length - ID_BYTES;
  }
}

uint32_t net_flushes() { return flushes; }

DatagramSources net_take_datagram_sources() {
  const DatagramSources taken = datagram_sources;
  datagram_sources = {};
  return taken;
}

void net_drain() {
  uint8_t scratch[2 * NET_BUFFER_BYTES];
  if (serial_link) {
    // Bad frames (-1) are dropped too; nothing more waiting (0) or no port (-2 and below) ends it.
    for (int i = 0; i < 1000; ++i) {
      const int n = serial_receive_frame(scratch);
      if (n == 0 || n <= -2) break;
    }
  }
  joining.active = false;
  if (ipx_link) {
    while (ipx_get_packet(scratch) > 0) {
    }
  }
  recv_read = recv_count;
}

void Close_Network() {
  if (ipx_socket_open) ipx_close_socket();
  if (port_opened_by_login) serial_close();
  ipx_socket_open = 0;
  port_opened_by_login = 0;
  play_mode = 0;
  serial_link = 0;
  ipx_link = 0;
}

void Show_Fatal_Error(const char* text) {
  fill_screen(0);
  draw_text(text, 100, 100, 255);
  present_frame();
  rtl_delay(1000);
  graphics_close();
  stop_sound_hook();
  con_printf("%s\n", text);
  rtl_exit(0);
}

int net_compress(uint8_t* buffer, int length) {
  uint8_t coded[SERIAL_CODED_MAX];
  int out = 2;
  uint8_t sum = 0;
  for (int i = 0; i < length;) {
    sum = static_cast<uint8_t>(sum + buffer[i]);
    if (buffer[i] != 0) {
      if (out >= SERIAL_CODED_MAX) return 0;
      coded[out++] = buffer[i++];
      continue;
    }
    int run = 1;
    while (i + run < length && buffer[i + run] == 0 && run < SERIAL_RUN_MAX) ++run;
    if (out + 2 > SERIAL_CODED_MAX) return 0;
    coded[out++] = 0;
    coded[out++] = static_cast<uint8_t>(run);
    i += run;
  }
  coded[0] = static_cast<uint8_t>(out);
  coded[1] = sum;
  std::memcpy(buffer, coded, size_t(out));
  return out;
}

int net_expand(uint8_t* buffer, int length) {
  auto bad = [&] {
    if (length > 0) buffer[0] = 255;
    return -2;
  };
  // The coded length must be the frame's; every step is checked before anything is written.
  if (length < 2 || buffer[0] != length) return bad();
  uint8_t out[SERIAL_MESSAGE_MAX];
  int n = 0;
  for (int at = 2; at < length;) {
    if (buffer[at] != 0) {
      if (n + 1 > SERIAL_MESSAGE_MAX) return bad();
      out[n++] = buffer[at++];
      continue;
    }
    if (at + 1 >= length) return bad();
    const int run = buffer[at + 1];
    if (run > SERIAL_RUN_MAX || n + run > SERIAL_MESSAGE_MAX) return bad();
    std::memset(out + n, 0, size_t(run));
    n += run;
    at += 2;
  }
  uint8_t sum = 0;
  for (int i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + out[i]);
  if (sum != buffer[1]) return bad();
  std::memcpy(buffer, out, size_t(n));
  return n;
}

void clear_net_stats() {
  std::fill(std::begin(net_type_counts), std::end(net_type_counts), NetTypeCount{});
  net_frame_sent = 0;
  net_frame_received = 0;
  net_packet_stats.sent = {};
  net_packet_stats.received = {};
}

void net_end_frame() {
  if (!debug_mode) return;
  auto close = [](PacketCount& c, int32_t& frame) {
    c.sum += frame;
    ++c.samples;
    if (c.min == 0 || frame < c.min) c.min = frame;
    c.max = std::max(c.max, frame);
    frame = 0;
  };
  close(net_packet_stats.received, net_frame_received);
  close(net_packet_stats.sent, net_frame_sent);
  net_packet_stats.errors = ipx_error_counts[0];
}

void write_net_stats() {
  FILE* out = dos_fopen("stats.log", "w");
  if (!out) return;
  std::fprintf(out, "TYPE: SNT RCV\n");
  int sent = 0, received = 0;
  for (int type = 0; type < STATS_LOGGED_TYPES; ++type) {
    std::fprintf(out, "%2d: %2d  %2d\n", type, net_type_counts[type].sent, net_type_counts[type].received);
    sent += net_type_counts[type].sent;
    received += net_type_counts[type].received;
  }
  std::fprintf(out, "TOTAL:  %d %d\n", sent, received);
  const NetPacketStats& s = net_packet_stats;
  std::fprintf(out, "ACTUAL: %d %d\n", s.sent.sum, s.received.sum);
  if (s.sent.samples > 0) {
    std::fprintf(out, "PS - LO: %d  HI: %d  AVG: %d\n", s.sent.min, s.sent.max, s.sent.sum / s.sent.samples);
    std::fprintf(out, "PR - LO: %d  HI: %d  AVG: %d\n", s.received.min, s.received.max,
                 s.received.sum / s.received.samples);
  }
  std::fclose(out);
}

void net_link_reset() {
  ipx_reset();
  ipx_socket_open = 0;
  serial_reset();
  joining.active = false;
  piece_message_number = 0;
  std::memset(send_buffer, 0, sizeof send_buffer);
  std::memset(recv_buffer, 0, sizeof recv_buffer);
  std::memset(rx_source_node, 0, sizeof rx_source_node);
  empty_send_buffer();
  recv_length = recv_count = recv_read = 0;
  recv_position = 1;
  datagram_sources = {};
  clear_net_stats();
  net_packet_stats = NetPacketStats{};
}
