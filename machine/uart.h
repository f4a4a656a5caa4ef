// The stand-in PC's serial ports: a 16550A UART at 3F8h, 2F8h, 3E8h and 2E8h (IRQ 4, 3, 4, 3)
// for each of COM1..COM4 that VD_COM1..VD_COM4 names; the ports of the others stay unclaimed
// and read FFh. Registers: data / divisor low (0), interrupt enable / divisor high (1),
// interrupt identification (read) and FIFO control (write) (2), line control (3), modem
// control (4), line status (5), modem status (6), scratch (7). In loop-back (modem control
// bit 4) the transmitter feeds the receiver and CTS, DSR, RI and DCD follow RTS, DTR, OUT1 and
// OUT2; the status deltas are cleared when read.
//
// A byte takes ten bit times at the divisor's rate (115200 / divisor) to leave, and bytes
// arrive no faster; they move when the machine pumps. The far end (machine/comwire.h) is
//   listen:[<address>:]<port>   a null-modem cable: waits for the other end's connection;
//   connect:<host>:<port>       a null-modem cable: connects, trying again every second;
//   modem:[<address>:]<port>    a Hayes modem that takes calls there.
// A cable raises DSR, CTS and DCD while its two ends are joined. The modem answers commands
// in words without echo; "D", "DT", "DP" call the number's entry of VD_PHONEBOOK (unlisted:
// "NO CARRIER"; refused or in a call: "BUSY"; eight rings unanswered: "NO ANSWER"); the called
// modem says "RING" every two machine seconds until "A"; both then say "CONNECT <rate>" (the
// lower of the two VD_MODEM_RATEs) and carry data; "S0=n" makes it answer by itself on the
// n-th ring. A byte from the caller's side while it
// dials, DTR dropped, "H" or "Z" hang up; the far end then says "NO CARRIER" and drops DCD.
// VD_COM<n>_NOISE flips that many bits per million of the data bits received from the far end
// (drawn from a generator seeded by the port).
//
// Every byte and event carries the sender's machine time; under VD_NET_SYNC it takes effect
// VD_NET_LATENCY_MS after it, so the lockstep runs repeat. Every serial peer of a synced run
// must be one of the synced machines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

constexpr int COM_PORTS = 4;
constexpr uint16_t COM_BASES[COM_PORTS] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int COM_IRQS[COM_PORTS] = {4, 3, 4, 3};
constexpr uint32_t UART_CLOCK = 115200;  // the rate at divisor 1
constexpr int DEFAULT_MODEM_RATE = 14400;

enum UartRegister : uint16_t {
  UART_DATA = 0,
  UART_IER = 1,
  UART_IIR = 2,  // FIFO control when written
  UART_LCR = 3,
  UART_MCR = 4,
  UART_LSR = 5,
  UART_MSR = 6,
  UART_SCR = 7,
};
constexpr uint8_t MCR_DTR = 0x01, MCR_RTS = 0x02, MCR_OUT1 = 0x04, MCR_OUT2 = 0x08, MCR_LOOP = 0x10;
constexpr uint8_t MSR_CTS = 0x10, MSR_DSR = 0x20, MSR_RI = 0x40, MSR_DCD = 0x80;
constexpr uint8_t LSR_DATA = 0x01, LSR_OVERRUN = 0x02, LSR_THR_EMPTY = 0x20, LSR_IDLE = 0x40;
constexpr uint8_t LCR_DLAB = 0x80;

// For the serial kit's interrupt handler: the port (0..3) whose UART sits at `base`, or -1.
int uart_at(uint16_t base);
// Each byte the receiver takes, while receive interrupts are enabled and OUT2 is set, goes to
// the port's handler (the one installed on its interrupt line) instead of the receive FIFO.
void uart_set_receiver(int port, std::function<void(uint8_t)> receiver);
// Bytes written to the transmitter that have not left yet.
int uart_tx_pending(int port);

// Puts bytes into a port's receiver as if they had just come over the line (tests, fuzzing).
void uart_receive_now(int port, const uint8_t* bytes, size_t count);

// Called by the machine.
void uart_attach();
void uart_detach();
void uart_pump();
// Reads what the far ends have sent even when the machine time has not moved since the last
// look: under the lockstep, what a peer's time report promises is on the socket already.
void uart_pump_fresh();
