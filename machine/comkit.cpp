// The serial kit and its Hayes modem routines (see machine/comkit.h).
#include "machine/comkit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "machine/machine.h"
#include "machine/uart.h"

namespace {

// A write with this many bytes or more still pending in the transmitter either fails at once or
// waits, depending on the handle's write_wait.
constexpr int TX_ROOM = 1024;  // bytes the transmitter holds before a write must wait
// Waiting advances machine time by at most 1000 microseconds at a time, so each wait loop checks
// its queue, its deadline and a quit request again after every millisecond of machine time.
constexpr int64_t WAIT_SLICE_US = 1000;
constexpr int32_t DEFAULT_REPLY_MS = 3000;
constexpr size_t MAX_REPLY_LINE = 256;

// Holds one port index's state. The placement (base, irq, fifo_code) and prepared outlive a close;
// the handle, queue and partial line belong to one open. The handle lives inside the slot, so
// every open of an index hands out the same address.
struct Slot {
  bool prepared = false;
  uint16_t base = 0;
  int irq = 0;
  uint8_t fifo_code = 0;
  ComKitPort handle;
  bool open = false;
  // The receive queue, filled by the interrupt handler.
  uint8_t queue[COMKIT_QUEUE_BYTES] = {};
  // head is the oldest byte's place in queue, and count is how many bytes are held; a new byte
  // goes at (head + count) modulo COMKIT_QUEUE_BYTES.
  int head = 0, count = 0;
  // What the open found in the UART.
  bool saved = false;
  // dll and dlm are the old divisor latch bytes, read with DLAB set through the DATA and IER
  // addresses.
  uint8_t ier = 0, lcr = 0, mcr = 0, dll = 0, dlm = 0;
  // The characters of a reply line collected so far, kept across hayes_read_line calls so a line
  // cut by a timeout is finished later.
  std::string partial_line;
};

struct Kit {
  Slot slots[COMKIT_PORTS];
  // line starts at -1, which matches no irq, so no open installs a receiver until
  // comkit_select_line picks a line.
  int line = -1;
  bool use_fifo = false;
  int32_t reply_ms = DEFAULT_REPLY_MS;
  Kit() {
    for (int i = 0; i < COMKIT_PORTS; ++i) {
      slots[i].base = i < COM_PORTS ? COM_BASES[i] : 0;
      slots[i].irq = i < COM_PORTS ? COM_IRQS[i] : 0;
    }
  }
};

Kit& kit() {
  static Kit k;
  return k;
}

// A handle counts only while its slot is open and it is that slot's own handle object. A copied
// ComKitPort, or a handle whose port was closed or reset, yields null, and every routine below
// then treats it as not open.
Slot* slot_of(ComKitPort* port) {
  if (!port || port->index < 0 || port->index >= COMKIT_PORTS) return nullptr;
  Slot& s = kit().slots[port->index];
  return s.open && &s.handle == port ? &s : nullptr;
}

// The wait is the time left, capped at one slice: 300 µs left advances 300, and 5000 left advances
// 1000.
void wait_a_little(int64_t left_us) { machine_advance_us(std::min(left_us, WAIT_SLICE_US)); }

bool valid_settings(int32_t baud, char parity, int data_bits, int stop_bits) {
  // strchr also matches the string's closing zero, so parity 0 would pass it; the separate parity
  // != 0 test refuses that. Keeping the rate at or below UART_CLOCK makes the divisor at least 1.
  return baud >= 50 && baud <= int32_t(UART_CLOCK) && std::strchr("NEOMS", parity) && parity != 0 && data_bits >= 5 &&
         data_bits <= 8 && (stop_bits == 1 || stop_bits == 2);
}

// Bits 0-1 hold data_bits - 5, bit 2 two stop bits, and bits 3-5 the parity. For example, 8 data
// bits, even parity and 1 stop bit give 3 | 0x18 = 0x1B; 'N' adds nothing.
uint8_t line_control(char parity, int data_bits, int stop_bits) {
  uint8_t v = static_cast<uint8_t>(data_bits - 5);
  if (stop_bits == 2) v |= 0x04;
  switch (parity) {
    case 'O': v |= 0x08; break;
    case 'E': v |= 0x18; break;
    case 'M': v |= 0x28; break;
    case 'S': v |= 0x38; break;
    default: break;
  }
  return v;
}

}  // namespace

int comkit_select_line(int line) {
  if (line < 0 || line > 7) return COMKIT_BAD_LINE;
  kit().line = line;
  return COMKIT_OK;
}

// A slot that is open keeps its placement, because close writes to the base that the open used.
int comkit_set_port(int index, uint16_t base, int irq) {
  if (index < 0 || index >= COMKIT_PORTS) return COMKIT_BAD_PORT;
  if (irq < 0 || irq > 7) return COMKIT_BAD_LINE;
  Slot& s = kit().slots[index];
  if (s.open) return COMKIT_IN_USE;
  s.base = base;
  s.irq = irq;
  return COMKIT_OK;
}

void comkit_set_fifo_trigger(int index, uint8_t code) {
  if (index >= 0 && index < COMKIT_PORTS) kit().slots[index].fifo_code = code;
}

void comkit_use_fifo(int on) { kit().use_fifo = on != 0; }

// Preparing only marks the slot, which stays marked after a close; comkit_open refuses an
// unprepared index with COMKIT_BAD_PORT.
int comkit_prepare(int index) {
  if (index < 0 || index >= COMKIT_PORTS) return COMKIT_BAD_PORT;
  kit().slots[index].prepared = true;
  return COMKIT_OK;
}

ComKitPort* comkit_open(int index, int32_t baud, char parity, int data_bits, int stop_bits) {
  if (index < 0 || index >= COMKIT_PORTS) return nullptr;
  Kit& k = kit();
  Slot& s = k.slots[index];
  // A second open returns the same handle, ignores the new settings and touches no register.
  if (s.open) {
    ComKitPort* busy = &s.handle;
    return busy;  // its status stays OK: the caller holds it already
  }
  // Each open starts a fresh handle, which clears any write_wait or flow_control chosen before.
  s.handle = ComKitPort{};
  s.handle.index = index;
  s.handle.base = s.base;
  s.handle.irq = s.irq;
  // A failure returns the handle with an error status rather than null. The slot stays closed, so
  // slot_of rejects that handle.
  auto refuse = [&](int status) {
    s.handle.status = status;
    return &s.handle;
  };
  if (!s.prepared) return refuse(COMKIT_BAD_PORT);
  if (!valid_settings(baud, parity, data_bits, stop_bits)) return refuse(COMKIT_BAD_SETTINGS);
  const uint16_t b = s.base;
  // Nothing answers where every register reads FFh.
  if (inp(uint16_t(b + UART_IIR)) == 0xFF && inp(uint16_t(b + UART_LSR)) == 0xFF) return refuse(COMKIT_NO_UART);
  // The registers are saved before the first write so comkit_restore_uart can put them back; each
  // open that gets past the probe replaces the saved copy.
  s.ier = inp(uint16_t(b + UART_IER));
  s.lcr = inp(uint16_t(b + UART_LCR));
  s.mcr = inp(uint16_t(b + UART_MCR));
  // With DLAB set, the DATA and IER addresses reach the divisor latch: the next two reads take the
  // old divisor, and the two writes after them set the new one.
  outp(uint16_t(b + UART_LCR), static_cast<uint8_t>(s.lcr | LCR_DLAB));
  s.dll = inp(uint16_t(b + UART_DATA));
  s.dlm = inp(uint16_t(b + UART_IER));
  s.saved = true;
  // Integer division truncates, so a rate that does not divide UART_CLOCK runs at or slightly
  // above the rate asked for.
  const uint32_t divisor = UART_CLOCK / uint32_t(baud);
  outp(uint16_t(b + UART_DATA), static_cast<uint8_t>(divisor));
  outp(uint16_t(b + UART_IER), static_cast<uint8_t>(divisor >> 8));
  // line_control never sets DLAB, so this write also returns DATA and IER to their normal
  // registers.
  outp(uint16_t(b + UART_LCR), line_control(parity, data_bits, stop_bits));
  outp(uint16_t(b + UART_IIR), k.use_fifo ? s.fifo_code : 0);
  s.head = s.count = 0;
  s.partial_line.clear();
  s.open = true;
  // The handler sits on one interrupt line; a UART on another one never reaches it.
  const int uart = uart_at(b);
  if (uart >= 0 && k.line == s.irq) {
    // The lambda captures the index, not the slot, and looks the slot up on each byte. It drops
    // the byte once the slot is closed or the queue is full.
    uart_set_receiver(uart, [index](uint8_t byte) {
      Slot& target = kit().slots[index];
      if (!target.open || target.count >= COMKIT_QUEUE_BYTES) return;
      target.queue[(target.head + target.count) % COMKIT_QUEUE_BYTES] = byte;
      ++target.count;
    });
  }
  // DTR, RTS and OUT2 go up, then an IER of 1 enables only the received-data interrupt.
  outp(uint16_t(b + UART_MCR), MCR_DTR | MCR_RTS | MCR_OUT2);
  outp(uint16_t(b + UART_IER), 0x01);
  s.handle.status = COMKIT_OK;
  return &s.handle;
}

void comkit_set_write_wait(ComKitPort* port, int on) {
  if (slot_of(port)) port->write_wait = on;
}

void comkit_set_flow_control(ComKitPort* port, int on) {
  if (slot_of(port)) port->flow_control = on;
}

int comkit_write(ComKitPort* port, uint8_t byte) {
  Slot* s = slot_of(port);
  // A handle that failed to open reports its own error; a closed handle, whose status close set,
  // or a null one gives COMKIT_BAD_PORT.
  if (!s) return port ? (port->status != COMKIT_OK ? port->status : COMKIT_BAD_PORT) : COMKIT_BAD_PORT;
  const int uart = uart_at(s->base);
  // Without write_wait a full transmitter gives COMKIT_IN_USE. With it, machine time advances
  // until room appears or a quit is requested, and the byte is then written either way.
  if (uart_tx_pending(uart) >= TX_ROOM) {
    if (!port->write_wait) return COMKIT_IN_USE;
    while (uart_tx_pending(uart) >= TX_ROOM && !machine_quit_requested()) wait_a_little(WAIT_SLICE_US);
  }
  outp(uint16_t(s->base + UART_DATA), byte);
  return COMKIT_OK;
}

int comkit_read(ComKitPort* port) {
  Slot* s = slot_of(port);
  if (!s) return COMKIT_NO_DATA;
  // Pumping first lets bytes that are due now reach the queue before it is checked. A byte comes
  // back as 0..255, so negative values stay free for status codes.
  machine_pump();
  if (s->count == 0) return COMKIT_NO_DATA;
  const uint8_t b = s->queue[s->head];
  s->head = (s->head + 1) % COMKIT_QUEUE_BYTES;
  --s->count;
  return b;
}

int comkit_read_wait(ComKitPort* port, int32_t ms) {
  // The deadline is fixed at entry, and a negative ms counts as 0, which gives a single read. The
  // wait also ends early when the port closes or a quit is requested.
  const int64_t end = machine_time_us() + int64_t(std::max(0, ms)) * 1000;
  for (;;) {
    const int b = comkit_read(port);
    if (b >= 0) return b;
    const int64_t left = end - machine_time_us();
    if (left <= 0 || !slot_of(port) || machine_quit_requested()) return COMKIT_TIMEOUT;
    wait_a_little(left);
  }
}

int comkit_carrier(ComKitPort* port) {
  Slot* s = slot_of(port);
  if (!s) return 0;
  return (inp(uint16_t(s->base + UART_MSR)) & MSR_DCD) ? 1 : 0;
}

void comkit_flush(ComKitPort* port) {
  Slot* s = slot_of(port);
  if (!s) return;
  // This drops only the received queue; partial_line and the transmitter are left as they are.
  s->head = s->count = 0;
}

void comkit_close(ComKitPort* port) {
  Slot* s = slot_of(port);
  if (!s) return;
  // Interrupts and modem lines go off and the receiver is removed, but the divisor and line
  // control stay as the open set them until comkit_restore_uart.
  outp(uint16_t(s->base + UART_IER), 0);
  outp(uint16_t(s->base + UART_MCR), 0);
  const int uart = uart_at(s->base);
  if (uart >= 0) uart_set_receiver(uart, nullptr);
  s->open = false;
  s->count = 0;
  port->status = COMKIT_BAD_PORT;
}

void comkit_restore_uart(int index) {
  if (index < 0 || index >= COMKIT_PORTS) return;
  Slot& s = kit().slots[index];
  // This runs only on a closed slot that has a saved copy. Clearing saved afterwards makes a
  // second call do nothing.
  if (!s.saved || s.open) return;
  const uint16_t b = s.base;
  outp(uint16_t(b + UART_LCR), static_cast<uint8_t>(s.lcr | LCR_DLAB));
  outp(uint16_t(b + UART_DATA), s.dll);
  outp(uint16_t(b + UART_IER), s.dlm);
  outp(uint16_t(b + UART_LCR), s.lcr);
  outp(uint16_t(b + UART_IER), s.ier);
  outp(uint16_t(b + UART_MCR), s.mcr);
  s.saved = false;
}

void comkit_reset() {
  Kit& k = kit();
  // The kit is destroyed and rebuilt in place, so placements, the line and the reply time return
  // to their defaults. A receiver still installed then finds its slot closed and drops bytes.
  k.~Kit();
  new (&k) Kit();
}

uint16_t comkit_port_base(int index) { return index >= 0 && index < COMKIT_PORTS ? kit().slots[index].base : 0; }
int comkit_port_line(int index) { return index >= 0 && index < COMKIT_PORTS ? kit().slots[index].irq : -1; }

// A negative time is stored as 0, which makes hayes_command return HAYES_NO_REPLY at its first
// check.
void hayes_set_timeout(int32_t ms) { kit().reply_ms = std::max<int32_t>(0, ms); }

int hayes_send(ComKitPort* port, const char* text, int terminator) {
  if (!slot_of(port)) return HAYES_NO_PORT;
  // A null text sends only the terminator. Any failed write, including a full transmitter without
  // write_wait, becomes HAYES_NO_PORT, and bytes already written stay sent.
  for (const char* c = text; c && *c; ++c)
    if (comkit_write(port, static_cast<uint8_t>(*c)) != COMKIT_OK) return HAYES_NO_PORT;
  if (terminator >= 0 && comkit_write(port, static_cast<uint8_t>(terminator)) != COMKIT_OK) return HAYES_NO_PORT;
  return 0;
}

int hayes_command(ComKitPort* port, const char* command) {
  if (hayes_send(port, command, '\r') != 0) return HAYES_NO_PORT;
  const int64_t end = machine_time_us() + int64_t(kit().reply_ms) * 1000;
  char line[MAX_REPLY_LINE];
  for (;;) {
    // The time left is recomputed in whole milliseconds each round, so less than 1 ms counts as
    // none. Lines other than an exact OK or ERROR, such as an echo, are ignored.
    const int64_t left_ms = (end - machine_time_us()) / 1000;
    if (left_ms <= 0) return HAYES_NO_REPLY;
    if (hayes_read_line(port, line, sizeof line, int32_t(left_ms)) > 0) {
      if (std::strcmp(line, "OK") == 0) return 0;
      if (std::strcmp(line, "ERROR") == 0) return HAYES_ERROR;
    }
    if (!slot_of(port)) return HAYES_NO_PORT;
  }
}

int hayes_reset(ComKitPort* port) { return hayes_command(port, "ATZ"); }

int hayes_dial(ComKitPort* port, const char* number) {
  const int sent = hayes_send(port, "ATDT", -1);
  return sent != 0 ? sent : hayes_send(port, number, '\r');
}

int hayes_answer(ComKitPort* port) { return hayes_send(port, "ATA", '\r'); }

int hayes_read_line(ComKitPort* port, char* out, int size, int32_t ms) {
  if (size <= 0) return 0;
  out[0] = 0;
  Slot* s = slot_of(port);
  if (!s) return 0;
  const int64_t end = machine_time_us() + int64_t(std::max(0, ms)) * 1000;
  for (;;) {
    const int b = comkit_read(port);
    // CR and LF both end a line, and an end byte with nothing collected is skipped, so "OK\r\n"
    // returns 2 and the LF is passed over by the next call. Bytes beyond MAX_REPLY_LINE are
    // dropped, and the copy is cut to size - 1.
    if (b == '\r' || b == '\n') {
      if (s->partial_line.empty()) continue;
      const int n = std::min<int>(int(s->partial_line.size()), size - 1);
      std::memcpy(out, s->partial_line.data(), size_t(n));
      out[n] = 0;
      s->partial_line.clear();
      return n;
    }
    if (b >= 0) {
      if (s->partial_line.size() < MAX_REPLY_LINE) s->partial_line += static_cast<char>(b);
      continue;
    }
    const int64_t left = end - machine_time_us();
    if (left <= 0 || machine_quit_requested()) return 0;
    wait_a_little(left);
    if (!slot_of(port)) return 0;
  }
}
