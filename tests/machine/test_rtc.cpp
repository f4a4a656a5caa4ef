#include "machine/rtc.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "tests/support/test_support.h"

namespace {

class Rtc : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
  }
  void TearDown() override { machine_set_pm_vector(RTC_VECTOR, nullptr); }

  // A handler as a program writes one: it acknowledges the clock and ends the interrupt,
  // unless a test leaves either out.
  void install(bool acknowledge = true, bool end = true) {
    machine_set_pm_vector(RTC_VECTOR, [this, acknowledge, end] {
      at.push_back(machine_time_us());
      flag_during.push_back(machine_interrupts_enabled());
      if (acknowledge) read_register(RTC_REGISTER_C);
      if (end) {
        outp(PIC2_COMMAND_PORT, 0x20);
        outp(0x20, 0x20);
      }
    });
  }

  static uint8_t read_register(uint8_t reg) {
    outp(RTC_INDEX_PORT, reg);
    return inp(RTC_DATA_PORT);
  }
  static void write_register(uint8_t reg, uint8_t value) {
    outp(RTC_INDEX_PORT, reg);
    outp(RTC_DATA_PORT, value);
  }
  // Register A's rate field, the periodic interrupt on and IRQ 8 unmasked.
  static void start_periodic(uint8_t rate) {
    write_register(RTC_REGISTER_A, static_cast<uint8_t>(0x20 | rate));
    write_register(RTC_REGISTER_B, static_cast<uint8_t>(RTC_POWER_ON_B | 0x40));
    outp(PIC2_MASK_PORT, PIC2_POWER_ON_MASK & 0xFE);
  }

  std::vector<int64_t> at;
  std::vector<bool> flag_during;
};

TEST_F(Rtc, PowerOnRegistersAndMasks) {
  EXPECT_EQ(read_register(RTC_REGISTER_A), RTC_POWER_ON_A);
  EXPECT_EQ(read_register(RTC_REGISTER_B), RTC_POWER_ON_B);
  EXPECT_EQ(read_register(RTC_REGISTER_C), 0);
  EXPECT_EQ(read_register(RTC_REGISTER_D), 0x80);
  EXPECT_EQ(inp(PIC1_MASK_PORT), PIC1_POWER_ON_MASK);
  EXPECT_EQ(inp(PIC2_MASK_PORT), PIC2_POWER_ON_MASK);
  // The masks and the registers read back what is written; C and D cannot be written.
  outp(PIC2_MASK_PORT, 0x12);
  write_register(RTC_REGISTER_A, 0x2F);
  write_register(RTC_REGISTER_C, 0xFF);
  write_register(RTC_REGISTER_D, 0x00);
  write_register(0x20, 0x5A);  // plain CMOS memory
  EXPECT_EQ(inp(PIC2_MASK_PORT), 0x12);
  EXPECT_EQ(read_register(RTC_REGISTER_A), 0x2F);
  EXPECT_EQ(read_register(RTC_REGISTER_C), 0);
  EXPECT_EQ(read_register(RTC_REGISTER_D), 0x80);
  EXPECT_EQ(read_register(0x20), 0x5A);
  // Bit 7 of the index masks NMI; the register is the same.
  outp(RTC_INDEX_PORT, 0x80 | RTC_REGISTER_A);
  EXPECT_EQ(inp(RTC_DATA_PORT), 0x2F);

  // With the periodic interrupt on, register C shows the period and the request until read
  // (IRQ 8 masked, so nobody takes it).
  outp(PIC2_MASK_PORT, PIC2_POWER_ON_MASK);
  write_register(RTC_REGISTER_A, 0x28);
  write_register(RTC_REGISTER_B, 0x42);
  machine_advance_us(10000);
  EXPECT_EQ(read_register(RTC_REGISTER_C), 0xC0);
  EXPECT_EQ(read_register(RTC_REGISTER_C), 0x00);

  // Every machine start is a power-on.
  start_periodic(8);
  install();
  MachineSettings again = machine_settings();
  machine_init(again);
  EXPECT_EQ(read_register(RTC_REGISTER_A), RTC_POWER_ON_A);
  EXPECT_EQ(read_register(RTC_REGISTER_B), RTC_POWER_ON_B);
  EXPECT_EQ(inp(PIC2_MASK_PORT), PIC2_POWER_ON_MASK);
  EXPECT_FALSE(machine_get_pm_vector(RTC_VECTOR));
}

TEST_F(Rtc, PeriodicInterruptsAtTheRateOfRegisterA) {
  struct Case {
    uint8_t a;
    int per_second;
  } cases[] = {{0x26, 1024}, {0x28, 256}, {0x23, 8192}, {0x2F, 2}, {0x21, 256}, {0x22, 128},
               {0x20, 0},    {0x06, 0},   {0x76, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register A " << std::hex << int(c.a));
    MachineSettings again = machine_settings();
    machine_init(again);
    at.clear();
    install();
    write_register(RTC_REGISTER_A, c.a);
    write_register(RTC_REGISTER_B, static_cast<uint8_t>(RTC_POWER_ON_B | 0x40));
    outp(PIC2_MASK_PORT, 0x00);
    machine_advance_us(1000000);
    EXPECT_EQ(static_cast<int>(at.size()), c.per_second);
    EXPECT_EQ(rtc_interrupts_delivered(), c.per_second);
  }
}

TEST_F(Rtc, EachTickArrivesAtItsOwnMomentWithInterruptsOff) {
  install();
  start_periodic(8);  // 256 Hz
  // One long step of machine time still delivers each tick at its own moment.
  machine_advance_us(20000);
  ASSERT_EQ(at.size(), 5u);
  for (size_t k = 0; k < at.size(); ++k) EXPECT_EQ(at[k], int64_t(k + 1) * 1000000 / 256);
  for (bool on : flag_during) EXPECT_FALSE(on);
  EXPECT_TRUE(machine_interrupts_enabled());

  // Presented frames advance time through the same ticks.
  at.clear();
  machine_frame_presented();
  EXPECT_EQ(at.size(), 3u);
}

TEST_F(Rtc, RequestsWaitForTheMaskTheFlagAndTheEndOfInterrupt) {
  install();
  write_register(RTC_REGISTER_A, 0x28);
  write_register(RTC_REGISTER_B, static_cast<uint8_t>(RTC_POWER_ON_B | 0x40));
  // IRQ 8 is masked at power-on: the request waits.
  machine_advance_us(105000);
  EXPECT_TRUE(at.empty());
  // Unmasking hands over the held request at once.
  outp(PIC2_MASK_PORT, 0x00);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0], 105000);

  // The cascade masked at the master holds it too.
  outp(PIC1_MASK_PORT, PIC1_POWER_ON_MASK | 0x04);
  machine_advance_us(10000);
  EXPECT_EQ(at.size(), 1u);
  outp(PIC1_MASK_PORT, PIC1_POWER_ON_MASK);
  EXPECT_EQ(at.size(), 2u);

  // With the interrupt flag clear the request waits for it to be set again.
  machine_disable_interrupts();
  machine_advance_us(10000);
  EXPECT_EQ(at.size(), 2u);
  machine_enable_interrupts();
  EXPECT_EQ(at.size(), 3u);
  EXPECT_EQ(at.back(), machine_time_us());
}

TEST_F(Rtc, AHandlerThatDoesNotAcknowledgeGetsNoMore) {
  struct Case {
    bool acknowledge, end;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "acknowledge " << c.acknowledge << ", end " << c.end);
    MachineSettings again = machine_settings();
    machine_init(again);
    at.clear();
    install(c.acknowledge, c.end);
    start_periodic(8);
    machine_advance_us(100000);
    EXPECT_EQ(at.size(), 1u);
  }
  // Ending it late hands over the period that waited.
  outp(PIC2_COMMAND_PORT, 0x20);
  EXPECT_EQ(at.size(), 2u);
}

TEST_F(Rtc, ALongHandlerLosesThePeriodsItSpans) {
  // The handler waits 10 ms; the clock has one flag, so the periods in between are gone.
  machine_set_pm_vector(RTC_VECTOR, [this] {
    at.push_back(machine_time_us());
    if (at.size() == 1) machine_advance_us(10000);
    read_register(RTC_REGISTER_C);
    outp(PIC2_COMMAND_PORT, 0x20);
  });
  start_periodic(8);
  machine_advance_us(20000);
  ASSERT_GE(at.size(), 3u);
  EXPECT_EQ(at[0], 3906);
  EXPECT_EQ(at[1], 15625);  // the first period after the handler returned at 13906
  EXPECT_EQ(at[2], 19531);
}

TEST_F(Rtc, WithoutAHandlerTheBiosTakesTheInterrupt) {
  start_periodic(8);
  machine_advance_us(50000);
  EXPECT_EQ(rtc_interrupts_delivered(), 0);
  // Acknowledged by the BIOS: a handler installed now gets every following period.
  install();
  machine_advance_us(3907);
  EXPECT_EQ(at.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Machine timers.

TEST_F(Rtc, TimersRunAtTheirMomentsInTimeOrder) {
  std::vector<std::pair<char, int64_t>> runs;
  int64_t next_a = 1000, next_b = 2500;
  machine_add_timer([&] { return next_a; },
                    [&] {
                      runs.push_back({'a', machine_time_us()});
                      next_a += 1000;
                    });
  machine_add_timer([&] { return next_b; },
                    [&] {
                      runs.push_back({'b', machine_time_us()});
                      next_b = -1;  // done
                    });
  machine_advance_us(3000);
  std::vector<std::pair<char, int64_t>> expected = {{'a', 1000}, {'a', 2000}, {'b', 2500}, {'a', 3000}};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(machine_time_us(), 3000);

  // A new machine start drops them.
  MachineSettings again = machine_settings();
  machine_init(again);
  runs.clear();
  machine_advance_us(5000);
  EXPECT_TRUE(runs.empty());
}

TEST_F(Rtc, RealClockRunsALateTimerOnce) {
  MachineSettings s = machine_settings();
  s.clock = ClockKind::Real;
  machine_init(s);
  int runs = 0;
  int64_t due = 0;
  machine_add_timer([&] { return due; },
                    [&] {
                      ++runs;
                      due = machine_time_us() + 1000000;
                    });
  machine_advance_us(2000);
  EXPECT_EQ(runs, 1);
}

}  // namespace
