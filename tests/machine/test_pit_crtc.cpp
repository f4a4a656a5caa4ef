// The interval timer's channel 2, the VESA current-mode call, and mode 101h's vertical
// registers: the picture shows as many rows as they display.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/pit.h"
#include "machine/vga.h"
#include "tests/support/test_support.h"

namespace {

class Pit : public testing::Test {
 protected:
  void SetUp() override { start_headless_machine(); }
  void TearDown() override { machine_shutdown(); }
  // Mode 2, count 65536, gate on.
  void start() {
    outp(PIT_GATE_PORT, 0);
    outp(PIT_COMMAND_PORT, 0xB4);
    outp(PIT_CHANNEL2_PORT, 0);
    outp(PIT_CHANNEL2_PORT, 0);
    outp(PIT_GATE_PORT, 1);
  }
  uint16_t latched() {
    outp(PIT_COMMAND_PORT, 0x80);
    uint8_t lo = inp(PIT_CHANNEL2_PORT);
    uint8_t hi = inp(PIT_CHANNEL2_PORT);
    return uint16_t(lo | (hi << 8));
  }
};

CpuRegs int10(uint32_t eax, uint32_t ebx = 0) {
  CpuRegs r;
  r.eax = eax;
  r.ebx = ebx;
  int386x(0x10, r);
  return r;
}

}  // namespace

TEST_F(Pit, Channel2CountsDownAtThePitRate) {
  machine_advance_us(5000);
  start();
  // Started at 5000 us = tick 5965; 100 ms later it is tick 125284: 119319 ticks on.
  machine_advance_us(100000);
  EXPECT_EQ(latched(), uint16_t(65535 - 119319 % 65536));
  // The latch holds while time goes on; its two bytes come low then high. 10 us later:
  // tick 125296, 119331 on.
  machine_advance_us(10);
  outp(PIT_COMMAND_PORT, 0x80);
  uint8_t lo = inp(PIT_CHANNEL2_PORT);
  machine_advance_us(1000);
  uint8_t hi = inp(PIT_CHANNEL2_PORT);
  EXPECT_EQ(uint16_t(lo | (hi << 8)), uint16_t(65535 - 119331 % 65536));
}

TEST_F(Pit, TheGateHoldsTheCountAndRestartsIt) {
  start();
  machine_advance_us(10000);  // 11931 ticks
  uint16_t at = latched();
  EXPECT_EQ(at, 65535 - 11931);
  outp(PIT_GATE_PORT, 0);
  machine_advance_us(10000);
  EXPECT_EQ(latched(), at);
  outp(PIT_GATE_PORT, 1);  // a rising gate starts again from the top
  machine_advance_us(1000);
  uint16_t now = latched();
  EXPECT_GE(now, 65535 - 1194);
  EXPECT_LE(now, 65535 - 1192);
}

TEST_F(Pit, PollingAtOneInstantMovesTheVirtualClockOn) {
  start();
  machine_advance_us(100);
  int64_t t0 = machine_time_us();
  uint16_t first = latched();
  uint16_t second = latched();  // same instant, same count: time moves, by at most 1 ms
  int64_t moved = machine_time_us() - t0;
  EXPECT_GT(moved, 0);
  EXPECT_LE(moved, 1000);
  EXPECT_LT(second, first);
  // A busy wait for 50 ms of counts ends.
  int32_t waited = 0;
  uint16_t last = latched();
  for (int i = 0; i < 100000 && waited < 59659; ++i) {
    uint16_t c = latched();
    waited += uint16_t(last - c);
    last = c;
  }
  EXPECT_GE(waited, 59659);
}

TEST_F(Pit, VesaCurrentModeAnswersTheModeSet) {
  EXPECT_EQ(int10(0x4F02, 0x101).eax & 0xFFFF, 0x004Fu);
  CpuRegs r = int10(0x4F03);
  EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(r.ebx & 0xFFFF, 0x101u);
  int10(0x0013);
  EXPECT_EQ(int10(0x4F03).ebx & 0xFFFF, 0x13u);
}

TEST_F(Pit, Mode101hShowsTheRowsItsVerticalRegistersDisplay) {
  int10(0x4F02, 0x101);
  vga_refresh();
  EXPECT_EQ(vga_picture().height, 480);
  // Registers 0 to 7 are protected after the mode set: the display end's bits 8 and 9 stay.
  write_reg(0x3D4, 0x07, 0x00);  // all but bit 4, the line compare's bit 8
  EXPECT_EQ(read_reg(0x3D4, 0x07), 0x2E);
  write_reg(0x3D4, 0x07, 0x10);
  EXPECT_EQ(read_reg(0x3D4, 0x07), 0x3E);
  write_reg(0x3D4, 0x12, 0x00);
  EXPECT_EQ(read_reg(0x3D4, 0x12), 0x00);  // 10h and up are not protected
  struct Case {
    uint16_t display_end;  // lines - 1
    uint8_t max_scan;
    int rows;
  };
  const Case cases[] = {
      {349, 0x40, 350},  // the 350-line timing
      {479, 0x42, 160},  // each row three times
      {479, 0xC0, 240},  // double scanning
      {399, 0x40, 400},
  };
  for (const Case& c : cases) {
    write_reg(0x3D4, 0x11, read_reg(0x3D4, 0x11) & 0x7F);
    uint8_t overflow = read_reg(0x3D4, 0x07) & ~0x42;
    overflow |= uint8_t(((c.display_end >> 8) & 1) << 1 | ((c.display_end >> 9) & 1) << 6);
    write_reg(0x3D4, 0x07, overflow);
    write_reg(0x3D4, 0x12, uint8_t(c.display_end));
    write_reg(0x3D4, 0x09, c.max_scan);
    write_reg(0x3D4, 0x11, read_reg(0x3D4, 0x11) | 0x80);
    machine_advance_us(30000);  // the monitor takes the new timing at its next refresh
    EXPECT_EQ(vga_picture().width, 640);
    EXPECT_EQ(vga_picture().height, c.rows) << c.display_end << " " << int(c.max_scan);
  }
  // A mode set puts the 480 lines back.
  int10(0x4F02, 0x101);
  EXPECT_EQ(vga_picture().height, 480);
}
