// The serial link (see net/serial.h).
#include "net/serial.h"

#include <cstring>

#include "machine/comkit.h"
#include "machine/machine.h"

int32_t serial_com_index = -1;
int32_t serial_baud = -1;
int32_t serial_custom_index = -1;
int32_t serial_custom_base = -1;
int32_t serial_custom_line = -1;
int32_t serial_uart_kind = -1;
int32_t modem_connect_rate = -1;

uint8_t serial_port_open = 0;
ComKitPort* serial_port = nullptr;
uint8_t carrier_seen = 0;
uint8_t port_opened_by_login = 0;

namespace {

constexpr uint8_t FIFO_TRIGGER = 0x41;
constexpr uint8_t LOOP_ALL_OUTPUTS = 0x1F;
constexpr uint8_t LOOP_ANSWER = 0x30;
constexpr int NO_BYTE = -1;  // nothing waiting yet
constexpr int NO_PORT = -3;
constexpr int END_OF_FRAME = 0x100;

uint8_t send_sequence = 0;
uint8_t last_received_sequence = 255;
uint8_t frame_buffer[SERIAL_FRAME_BUFFER];
int frame_fill = 0;
uint8_t escape_pending = 0;
uint8_t passing_over = 0;  // the rest of a frame cut short is dropped, up to its end marker

bool custom_port() { return serial_custom_index >= 0 && serial_com_index == serial_custom_index; }

// The next byte of the frame stream: a data byte, END_OF_FRAME, NO_BYTE or NO_PORT.
int read_unescaped() {
  if (!serial_port) return NO_PORT;
  int b = 0;
  if (!escape_pending) {
    b = comkit_read(serial_port);
    if (b < 0) return NO_BYTE;
    if (b != SERIAL_ESCAPE) return b;
  }
  const int next = comkit_read(serial_port);
  if (next < 0) {
    escape_pending = 1;
    return NO_BYTE;
  }
  escape_pending = 0;
  return next == SERIAL_ESCAPE ? SERIAL_ESCAPE : END_OF_FRAME;
}

// A bad frame empties the receive queue, so that the next frame starts clean. When the queue
// ended inside a frame (its first part went with the bad one), the rest of that frame is still
// to come: it is passed over up to its end marker, or it would spoil the frame it runs into and
// empty the queue with the first part of the next, frame after frame, as long as the far end
// kept the line busy.
void drop_queued(bool ended_at_marker) {
  bool at_marker = ended_at_marker;
  for (int b = read_unescaped(); b >= 0; b = read_unescaped()) at_marker = b == END_OF_FRAME;
  passing_over = at_marker ? 0 : 1;
}

void put_escaped(uint8_t b) {
  comkit_write(serial_port, b);
  if (b == SERIAL_ESCAPE) comkit_write(serial_port, b);
}

}  // namespace

int uart_probe(uint16_t base) {
  const uint16_t mcr = uint16_t(base + 4), msr = uint16_t(base + 6), scr = uint16_t(base + 7),
                 fcr = uint16_t(base + 2);
  const uint8_t saved_mcr = inp(mcr);
  outp(mcr, LOOP_ALL_OUTPUTS);
  rtl_delay(1);
  machine_disable_interrupts();
  inp(msr);  // the first read still carries the changes the loop-back made
  const uint8_t lines = inp(msr);
  machine_enable_interrupts();
  if ((lines & 0x3F) != LOOP_ANSWER) return 0;
  outp(mcr, saved_mcr);
  rtl_delay(1);
  const uint8_t saved_scratch = inp(scr);
  outp(scr, 0x55);
  rtl_delay(1);
  const bool first = inp(scr) == 0x55;
  outp(scr, 0xAA);
  rtl_delay(1);
  const bool second = inp(scr) == 0xAA;
  outp(scr, saved_scratch);
  rtl_delay(1);
  if (!first || !second) return 1;
  outp(fcr, 0x01);
  rtl_delay(1);
  const uint8_t iir = inp(fcr);
  outp(fcr, 0x00);
  rtl_delay(1);
  if (!(iir & 0x80)) return 2;
  return (iir & 0x40) ? 4 : 3;
}

int uart_type() {
  if (serial_com_index < 0 || serial_com_index > 3) return -1;
  const int32_t base = custom_port() ? serial_custom_base : SERIAL_STANDARD_BASES[serial_com_index];
  const int found = uart_probe(static_cast<uint16_t>(base));
  if (found == 4) return 16550;
  return found >= 1 ? 16450 : -1;
}

int serial_open() {
  if (serial_port_open) return 0;
  last_received_sequence = 255;
  send_sequence = 0;
  serial_uart_kind = uart_type();
  const int index = serial_com_index;
  int line = 0;
  if (custom_port()) {
    line = serial_custom_line;
  } else {
    line = (index == 1 || index == 3) ? 3 : 4;
  }
  if (comkit_select_line(line) != COMKIT_OK) return -1;
  if (custom_port() && comkit_set_port(index, static_cast<uint16_t>(serial_custom_base), serial_custom_line) != COMKIT_OK)
    return -1;
  if (serial_uart_kind == 16550) {
    comkit_set_fifo_trigger(index, FIFO_TRIGGER);
    comkit_use_fifo(1);
  }
  comkit_prepare(index);
  ComKitPort* port = comkit_open(index, serial_baud, 'N', 8, 1);
  if (!port || port->status != COMKIT_OK) return -1;
  serial_port = port;
  comkit_set_write_wait(port, 1);
  comkit_set_flow_control(port, 0);
  frame_fill = 0;
  escape_pending = 0;
  passing_over = 0;
  serial_port_open = 1;
  return 0;
}

void serial_close() {
  if (serial_port) {
    const int index = serial_port->index;
    comkit_close(serial_port);
    comkit_restore_uart(index);
    if (custom_port() && index >= 0 && index < 4)
      comkit_set_port(index, static_cast<uint16_t>(SERIAL_STANDARD_BASES[index]), SERIAL_STANDARD_LINES[index]);
  }
  serial_port = nullptr;
  serial_port_open = 0;
}

uint16_t serial_checksum(const uint8_t* bytes, int count) {
  uint32_t s1 = 0, s2 = 0;
  for (int i = 0; i < count; ++i) {
    s1 = (s1 + bytes[i]) % 255;
    s2 = (s2 + s1) % 255;
  }
  return static_cast<uint16_t>(s1 * 256 + s2);
}

void serial_send_frame(const uint8_t* payload, int length, int repeats) {
  if (!serial_port || length < 0 || length > SERIAL_FRAME_PAYLOAD_MAX) return;
  send_sequence = static_cast<uint8_t>(send_sequence + 1);
  uint8_t body[SERIAL_FRAME_BUFFER];
  std::memcpy(body, payload, size_t(length));
  body[length] = send_sequence;
  const uint16_t k = serial_checksum(body, length + 1);
  body[length + 1] = static_cast<uint8_t>(k);
  body[length + 2] = static_cast<uint8_t>(k >> 8);
  for (int copy = 0; copy <= repeats; ++copy) {
    for (int i = 0; i < length + 3; ++i) put_escaped(body[i]);
    comkit_write(serial_port, SERIAL_ESCAPE);
    comkit_write(serial_port, 0x00);
  }
}

int serial_receive_frame(uint8_t* destination) {
  if (!serial_port) return -4;
  if (carrier_seen && !comkit_carrier(serial_port)) {
    serial_close();
    return -2;
  }
  bool end = false;
  while (frame_fill < SERIAL_FRAME_BUFFER) {
    const int b = read_unescaped();
    if (b < 0) break;
    if (passing_over) {
      if (b == END_OF_FRAME) passing_over = 0;
      continue;
    }
    if (b == END_OF_FRAME) {
      end = true;
      break;
    }
    frame_buffer[frame_fill++] = static_cast<uint8_t>(b);
  }
  if (!end && frame_fill < SERIAL_FRAME_BUFFER) {
    if (serial_port_open) return 0;
    serial_close();
    return -2;
  }
  const int k = frame_fill;
  frame_fill = 0;
  // An end marker alone is what follows a frame that filled the buffer: nothing is lost.
  if (end && k == 0) return -1;
  if (k <= 3) {
    drop_queued(end);
    return -1;
  }
  if (frame_buffer[k - 3] == last_received_sequence) return -1;
  const uint16_t stored = static_cast<uint16_t>(frame_buffer[k - 2] | frame_buffer[k - 1] << 8);
  if (serial_checksum(frame_buffer, k - 2) != stored) {
    drop_queued(end);
    return -1;
  }
  last_received_sequence = frame_buffer[k - 3];
  std::memcpy(destination, frame_buffer, size_t(k - 3));
  return k - 3;
}

void serial_reset() {
  serial_close();
  serial_com_index = serial_baud = -1;
  serial_custom_index = serial_custom_base = serial_custom_line = -1;
  serial_uart_kind = modem_connect_rate = -1;
  carrier_seen = 0;
  port_opened_by_login = 0;
  send_sequence = 0;
  last_received_sequence = 255;
  frame_fill = 0;
  escape_pending = 0;
  passing_over = 0;
}
