// The serial kit: interrupt-driven byte transport on the UARTs (machine/uart.h) and the Hayes
// modem routines on top of it, as a program links them.
//
// Port indexes 0..3 are COM1..COM4 at their standard addresses; 4..7 are custom ports that
// comkit_set_port places. A port is prepared, then opened, which gives a handle whose status
// says whether it works. While open, the kit's handler on the selected interrupt line moves
// every received byte into a 4 KB queue (bytes beyond it are lost).
#pragma once

#include <cstdint>

constexpr int COMKIT_PORTS = 8;
constexpr int COMKIT_QUEUE_BYTES = 4096;
constexpr int COMKIT_NO_DATA = -1;  // a read without waiting found nothing
constexpr int COMKIT_TIMEOUT = -2;  // a read with a time limit found nothing in time

enum ComKitStatus : int {
  COMKIT_OK = 0,
  COMKIT_BAD_PORT = -1,      // index outside 0..7, or not prepared
  COMKIT_NO_UART = -2,       // nothing answers at the port's address
  COMKIT_IN_USE = -3,        // already open
  COMKIT_BAD_SETTINGS = -4,  // rate, parity, data or stop bits
  COMKIT_BAD_LINE = -5,      // interrupt line outside 0..7
};

struct ComKitPort {
  int index = -1;
  int status = COMKIT_BAD_PORT;
  uint16_t base = 0;
  int irq = 0;
  int write_wait = 0;    // mode 1: a write waits for room in the transmitter
  int flow_control = 0;  // mode 2: RTS/CTS hand-shaking (the stand-in lines never hold data back)
};

// The interrupt line the kit's handler sits on: COMKIT_OK, or COMKIT_BAD_LINE outside 0..7.
int comkit_select_line(int line);
// Places a port (any index) at an address and interrupt line.
int comkit_set_port(int index, uint16_t base, int irq);
// The FIFO control value an open writes on UARTs with a FIFO, and whether the kit uses it.
void comkit_set_fifo_trigger(int index, uint8_t code);
void comkit_use_fifo(int on);
int comkit_prepare(int index);
// Opens a prepared port at a rate with parity ('N', 'E', 'O', 'M', 'S'), data bits (5..8) and
// stop bits (1, 2). Null only for an index outside 0..7; otherwise a handle whose status says
// why it did not open.
ComKitPort* comkit_open(int index, int32_t baud, char parity, int data_bits, int stop_bits);
void comkit_set_write_wait(ComKitPort* port, int on);
void comkit_set_flow_control(ComKitPort* port, int on);
// COMKIT_OK, or the handle's status.
int comkit_write(ComKitPort* port, uint8_t byte);
// A byte, or COMKIT_NO_DATA.
int comkit_read(ComKitPort* port);
// A byte, or COMKIT_TIMEOUT after `ms` milliseconds of machine time.
int comkit_read_wait(ComKitPort* port, int32_t ms);
int comkit_carrier(ComKitPort* port);
void comkit_flush(ComKitPort* port);
// Closes the port (DTR and the interrupt off); the handle no longer works.
void comkit_close(ComKitPort* port);
// Puts back the UART's registers as the open found them.
void comkit_restore_uart(int index);
// The standard address and line of a port index (custom ports: as set).
uint16_t comkit_port_base(int index);
int comkit_port_line(int index);

// Forgets every port (the machine starting again).
void comkit_reset();

// --- Hayes modem routines ---

constexpr int HAYES_NO_REPLY = 1;   // nothing decisive came within the reply time-out
constexpr int HAYES_ERROR = 2;      // the modem answered "ERROR"
constexpr int HAYES_NO_PORT = 3;    // the port is not open

void hayes_set_timeout(int32_t ms);
// Sends the command and a CR and waits for "OK": 0, or an error number above.
int hayes_command(ComKitPort* port, const char* command);
// Sends the text and then the terminator (none when negative).
int hayes_send(ComKitPort* port, const char* text, int terminator);
int hayes_reset(ComKitPort* port);  // "ATZ"
// "ATDT" and the number; does not wait for the connection.
int hayes_dial(ComKitPort* port, const char* number);
// "ATA"; does not wait for the connection.
int hayes_answer(ComKitPort* port);
// One reply line (blank lines skipped), at most size - 1 characters and a terminator, waiting
// up to `ms` milliseconds: its length, 0 when no whole line came.
int hayes_read_line(ComKitPort* port, char* out, int size, int32_t ms);
