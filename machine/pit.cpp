/*
 * Models channel 2 of the interval timer without stepping it: each read computes the count from
 * machine time, the tick at which the count last restarted, and the reload. Port traffic arrives
 * through the handlers pit_attach claims. The gate in port 61h freezes the count into held. The
 * command port latches the count, and the data port takes the reload low byte first.
 */
#include "machine/pit.h"

#include <algorithm>

#include "machine/machine.h"

namespace {

struct Channel2 {
  uint8_t gate_port = 0;
  // Counts per cycle, 1..65536; the count reads reload - 1 down to 0.
  uint32_t reload = 65536;
  uint8_t write_low = 0;
  // Byte flip-flops for the data port: writes and reads each go low byte, then high byte.
  bool write_high_next = false;
  bool read_high_next = false;
  int64_t start_ticks = 0;    // tick at which the count last started from the top
  uint16_t held = 0;          // the count while the gate is low
  bool latched = false;
  uint16_t latch = 0;
  // The previous latch's machine time and count, to spot a program polling while time stands
  // still.
  int64_t last_latch_us = -1;
  uint16_t last_latch_count = 0;
  // Set while latch itself moves machine time, so a latch made by code run during that advance
  // does not advance again.
  bool advancing = false;
};

Channel2& pit() {
  static Channel2 c;
  return c;
}

int64_t ticks_now() { return machine_time_us() * PIT_INPUT_HZ / 1000000; }

uint16_t count_now() {
  Channel2& c = pit();
  if (!(c.gate_port & 1)) return c.held;
  int64_t elapsed = ticks_now() - c.start_ticks;
  // With reload 1000: 0 ticks elapsed reads 999, 999 reads 0, 1000 reads 999 again.
  return static_cast<uint16_t>(c.reload - 1 - uint32_t(elapsed % c.reload));
}

void latch() {
  Channel2& c = pit();
  int64_t now = machine_time_us();
  uint16_t count = count_now();
  // Not inside an interrupt handler or a section with interrupts off: time must not jump
  // between a program's reading and the handler's.
  if (machine_settings().clock == ClockKind::Virtual && !c.advancing && machine_interrupts_enabled() &&
      now == c.last_latch_us && count == c.last_latch_count) {
    int64_t next = machine_next_timer_us();
    // With the next device event 300 us away the step is 300. With it 5 ms away, or already due,
    // the step is 1000.
    int64_t step = next > now ? std::min<int64_t>(next - now, 1000) : 1000;
    c.advancing = true;
    machine_advance_us(step);
    c.advancing = false;
    now = machine_time_us();
    count = count_now();
  }
  c.last_latch_us = now;
  c.last_latch_count = count;
  c.latch = count;
  c.latched = true;
  c.read_high_next = false;
}

uint8_t read_port(uint16_t port) {
  Channel2& c = pit();
  if (port == PIT_GATE_PORT) return c.gate_port;
  if (port != PIT_CHANNEL2_PORT) return 0xFF;
  uint16_t value = c.latched ? c.latch : count_now();
  uint8_t byte = c.read_high_next ? uint8_t(value >> 8) : uint8_t(value);
  // A latched value stays until its high byte has been read.
  if (c.read_high_next) c.latched = false;
  c.read_high_next = !c.read_high_next;
  return byte;
}

void write_port(uint16_t port, uint8_t value) {
  Channel2& c = pit();
  if (port == PIT_GATE_PORT) {
    bool was = c.gate_port & 1;
    // Lowering the gate freezes the count where it stands.
    if (was && !(value & 1)) c.held = count_now();
    c.gate_port = value & 0x0F;
    // Raising the gate restarts from the top, not from the held count.
    if (!was && (value & 1)) c.start_ticks = ticks_now();
    return;
  }
  if (port == PIT_COMMAND_PORT) {
    // Bits 6-7 select the channel; other channels' commands are ignored.
    if ((value >> 6) != 2) return;  // only channel 2 stands behind this port here
    // Access bits 00 mean a latch. Any other command only resets the flip-flops and drops a latch;
    // its mode bits are not kept.
    if ((value & 0x30) == 0) {
      latch();
    } else {
      c.write_high_next = false;
      c.read_high_next = false;
      c.latched = false;
    }
    return;
  }
  if (port != PIT_CHANNEL2_PORT) return;
  if (!c.write_high_next) {
    c.write_low = value;
    c.write_high_next = true;
    return;
  }
  c.write_high_next = false;
  uint32_t n = c.write_low | (uint32_t(value) << 8);
  // A written 0 means 65536. The new count starts at once, and held shows the top while the gate
  // is low.
  c.reload = n ? n : 65536;
  c.start_ticks = ticks_now();
  c.held = uint16_t(c.reload - 1);
}

}  // namespace

void pit_attach() {
  pit() = Channel2{};
  machine_claim_ports(PIT_CHANNEL2_PORT, PIT_COMMAND_PORT, read_port, write_port);
  machine_claim_ports(PIT_GATE_PORT, PIT_GATE_PORT, read_port, write_port);
}
