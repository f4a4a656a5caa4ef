// The serial link under the message layer: the UART check, the port through the serial kit,
// and frames. A frame is the payload, a sequence byte and the 16-bit checksum of both (low
// byte first), every AAh of them doubled, then the end marker AAh 00h.
#pragma once

#include <cstdint>

struct ComKitPort;

// The serial settings, -1 meaning unset: the COM index 0..3 and the rate, copied from the
// login screen's link settings by whoever opens the port; a custom port index with its own
// address and line (unset in every use); the UART found (16450, 16550 or -1); the modem's
// connection rate.
extern int32_t serial_com_index;
extern int32_t serial_baud;
extern int32_t serial_custom_index;
extern int32_t serial_custom_base;
extern int32_t serial_custom_line;
extern int32_t serial_uart_kind;
extern int32_t modem_connect_rate;

constexpr int32_t SERIAL_STANDARD_BASES[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int32_t SERIAL_STANDARD_LINES[4] = {4, 3, 4, 3};
constexpr int SERIAL_FRAME_BUFFER = 129;
constexpr int SERIAL_FRAME_PAYLOAD_MAX = 126;
constexpr uint8_t SERIAL_ESCAPE = 0xAA;

// Link state: the port is open (the kit's handle below); the modem dialogue saw a carrier; the
// port was opened by the serial login (Close_Network closes only that one).
extern uint8_t serial_port_open;
extern ComKitPort* serial_port;
extern uint8_t carrier_seen;
extern uint8_t port_opened_by_login;

// 0 no UART answers, 1 no scratch register, 2 no FIFO, 3 a FIFO that does not work, 4 16550A.
int uart_probe(uint16_t base);
// -1 for a COM index outside 0..3 or no UART; 16450 or 16550.
int uart_type();
// 0 open (or already open), -1 it cannot be.
int serial_open();
void serial_close();
// One frame (and `repeats` more copies of it); nothing without a port.
void serial_send_frame(const uint8_t* payload, int length, int repeats);
// A good frame's payload length (copied to `destination`, room for 129 bytes); 0 while one is
// still coming; -1 a bad or repeated frame; -2 the port went away; -4 without a port.
int serial_receive_frame(uint8_t* destination);
uint16_t serial_checksum(const uint8_t* bytes, int count);
// Back to the start state, the port closed (tests).
void serial_reset();
