// The real-time clock's periodic interrupt and the interrupt controllers' masks.
#include "machine/rtc.h"

#include "machine/devices.h"
#include "machine/machine.h"

namespace {

constexpr int64_t US_PER_SECOND = 1000000;
constexpr uint8_t PERIODIC_ENABLE = 0x40;  // register B
constexpr uint8_t PERIODIC_FLAG = 0x40;    // register C
constexpr uint8_t REQUEST_FLAG = 0x80;     // register C
constexpr uint8_t UPDATE_IN_PROGRESS = 0x80;  // register A, read-only
constexpr uint8_t VALID_RAM = 0x80;        // register D
constexpr uint8_t EOI_MASK = 0xE0, NONSPECIFIC_EOI = 0x20, SPECIFIC_EOI = 0x60;

struct Rtc {
  uint8_t index = 0;
  uint8_t cmos[128] = {};
  uint8_t master_mask = PIC1_POWER_ON_MASK;
  uint8_t slave_mask = PIC2_POWER_ON_MASK;
  bool request = false;     // IRQ 8 raised and not yet handed to a handler
  bool in_service = false;  // handed to the handler and not yet ended at port A0h
  int32_t rate_hz = 0;      // 0: no periodic ticks
  int64_t next_tick = 0;    // index of the next period, counted from machine time 0
  int64_t delivered = 0;
};

Rtc& rtc() {
  static Rtc r;
  return r;
}

int32_t rate_of(uint8_t a) {
  if (((a >> 4) & 7) != 2) return 0;  // the divider holds the clock
  int rate = a & 0x0F;
  if (rate == 0) return 0;
  if (rate <= 2) return rate == 1 ? 256 : 128;
  return 32768 >> (rate - 1);
}

int64_t tick_time(int64_t k) { return k * US_PER_SECOND / rtc().rate_hz; }

bool periodic_running() {
  const Rtc& r = rtc();
  return r.rate_hz > 0 && (r.cmos[RTC_REGISTER_B] & PERIODIC_ENABLE);
}

// The first period after the present moment.
void next_tick_after_now() {
  Rtc& r = rtc();
  int64_t now = machine_time_us();
  r.next_tick = now * r.rate_hz / US_PER_SECOND;
  while (tick_time(r.next_tick) <= now) ++r.next_tick;
}

void schedule_from_now() {
  Rtc& r = rtc();
  r.rate_hz = rate_of(r.cmos[RTC_REGISTER_A]);
  if (r.rate_hz > 0) next_tick_after_now();
}

bool deliverable() {
  const Rtc& r = rtc();
  return machine_interrupts_enabled() && !(r.slave_mask & 0x01) && !(r.master_mask & 0x04) && !r.in_service;
}

void try_deliver() {
  Rtc& r = rtc();
  if (!r.request || !deliverable()) return;
  r.request = false;
  if (!machine_get_pm_vector(RTC_VECTOR)) {
    // The BIOS's handler acknowledges the clock and ends the interrupt.
    r.cmos[RTC_REGISTER_C] = 0;
    return;
  }
  r.in_service = true;
  ++r.delivered;
  machine_raise_interrupt(RTC_VECTOR);
}

int64_t due() {
  const Rtc& r = rtc();
  if (r.request && deliverable()) return machine_time_us();
  return periodic_running() ? tick_time(r.next_tick) : -1;
}

void run() {
  Rtc& r = rtc();
  int64_t now = machine_time_us();
  if (periodic_running() && tick_time(r.next_tick) <= now) {
    uint8_t& c = r.cmos[RTC_REGISTER_C];
    c |= PERIODIC_FLAG;
    if (!(c & REQUEST_FLAG)) {
      c |= REQUEST_FLAG;
      r.request = true;
    }
    // Periods missed while nobody looked are gone: the clock has one flag, not a count.
    next_tick_after_now();
  }
  try_deliver();
}

uint8_t read_port(uint16_t port) {
  Rtc& r = rtc();
  switch (port) {
    case RTC_DATA_PORT: {
      uint8_t v = r.cmos[r.index];
      if (r.index == RTC_REGISTER_C) {
        r.cmos[RTC_REGISTER_C] = 0;
        r.request = false;  // the line drops: a request not yet taken is withdrawn
      }
      return v;
    }
    case PIC1_MASK_PORT: return r.master_mask;
    case PIC2_MASK_PORT: return r.slave_mask;
    default: return 0x00;
  }
}

void write_port(uint16_t port, uint8_t value) {
  Rtc& r = rtc();
  switch (port) {
    case RTC_INDEX_PORT:
      r.index = value & 0x7F;  // bit 7 masks NMI
      break;
    case RTC_DATA_PORT:
      if (r.index == RTC_REGISTER_A) {
        r.cmos[RTC_REGISTER_A] = value & static_cast<uint8_t>(~UPDATE_IN_PROGRESS);
        schedule_from_now();
      } else if (r.index == RTC_REGISTER_B) {
        bool was_running = periodic_running();
        r.cmos[RTC_REGISTER_B] = value;
        if (!was_running) schedule_from_now();
      } else if (r.index != RTC_REGISTER_C && r.index != RTC_REGISTER_D) {
        r.cmos[r.index] = value;
      }
      break;
    case PIC1_MASK_PORT:
      r.master_mask = value;
      try_deliver();
      break;
    case PIC2_MASK_PORT:
      r.slave_mask = value;
      try_deliver();
      break;
    case PIC2_COMMAND_PORT:
      if ((value & EOI_MASK) == NONSPECIFIC_EOI || value == SPECIFIC_EOI) {
        r.in_service = false;
        try_deliver();
      }
      break;
    default:
      break;
  }
}

}  // namespace

int64_t rtc_interrupts_delivered() { return rtc().delivered; }

void rtc_attach() {
  Rtc& r = rtc();
  r = Rtc{};
  r.cmos[RTC_REGISTER_A] = RTC_POWER_ON_A;
  r.cmos[RTC_REGISTER_B] = RTC_POWER_ON_B;
  r.cmos[RTC_REGISTER_D] = VALID_RAM;
  r.rate_hz = rate_of(RTC_POWER_ON_A);
  machine_claim_ports(RTC_INDEX_PORT, RTC_DATA_PORT, read_port, write_port);
  machine_claim_ports(PIC1_MASK_PORT, PIC1_MASK_PORT, read_port, write_port);
  machine_claim_ports(PIC2_COMMAND_PORT, PIC2_COMMAND_PORT, read_port, write_port);
  machine_claim_ports(PIC2_MASK_PORT, PIC2_MASK_PORT, read_port, write_port);
  machine_set_pm_vector(RTC_VECTOR, nullptr);
  machine_add_timer(due, run);
}
