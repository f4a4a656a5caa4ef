// The card between presents: the monitor's scan-out of a flipped start address, the VBE 2.0
// BIOS with its 320x200 mode, and resident extensions of the video BIOS.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t INFO_LINEAR = 0x20000;

class VgaScanOut : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
  }
};

CpuRegs int10(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
  CpuRegs r;
  r.eax = eax;
  r.ebx = ebx;
  r.ecx = ecx;
  r.edx = edx;
  r.es = static_cast<uint16_t>(INFO_LINEAR >> 4);
  int386x(0x10, r);
  return r;
}

uint8_t first_pixel() { return vga_picture().pixels[0]; }

// The start of the first refresh after `now`.
int64_t refresh_after(int64_t now) {
  int64_t k = now * REFRESH_HZ / 1000000;
  while (k * 1000000 / REFRESH_HZ <= now) ++k;
  return k * 1000000 / REFRESH_HZ;
}

// Machine time runs on to the start of the next refresh.
void next_refresh() { machine_advance_us(refresh_after(machine_time_us()) - machine_time_us()); }

uint16_t word_at(uint32_t linear) {
  const uint8_t* p = conv_ptr(linear, 2);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

TEST_F(VgaScanOut, TheMonitorShowsAFlippedStartFromTheNextRefresh) {
  // Nothing is shown before the program's first picture, however long the machine runs.
  machine_advance_us(100000);
  EXPECT_EQ(vga_picture().width, 0);

  // Unchained 320x200 with a page of colour 1 at 0 and one of colour 2 at 4000h.
  int10(0x0013);
  write_reg(0x3C4, 0x04, 0x06);
  write_reg(0x3D4, 0x09, 0x41);
  write_reg(0x3D4, 0x14, 0x00);
  write_reg(0x3D4, 0x17, 0xE3);
  vga_mem_fill(VGA_WINDOW, 1, 0x4000);
  vga_mem_fill(VGA_WINDOW + 0x4000, 2, 0x4000);
  vga_refresh();
  EXPECT_EQ(vga_picture().height, 200);
  EXPECT_EQ(first_pixel(), 1);

  // Mid-frame the new start waits for the retrace that begins the next refresh.
  machine_advance_us(3000);
  write_reg(0x3D4, 0x0C, 0x40);
  write_reg(0x3D4, 0x0D, 0x00);
  machine_advance_us(refresh_after(machine_time_us()) - 1 - machine_time_us());
  EXPECT_EQ(first_pixel(), 1);
  vga_refresh();  // a present within the frame shows the start the frame began with
  EXPECT_EQ(first_pixel(), 2);

  // Flipping back and forth each refresh shows each page in turn.
  std::vector<uint8_t> shown;
  for (int i = 0; i < 4; ++i) {
    write_reg(0x3D4, 0x0C, i % 2 ? 0x40 : 0x00);
    next_refresh();
    shown.push_back(first_pixel());
  }
  EXPECT_EQ(shown, (std::vector<uint8_t>{1, 2, 1, 2}));
}

TEST_F(VgaScanOut, Vbe2OffersA320x200ModeWithDisplayStart) {
  // The usual BIOS has no such mode.
  EXPECT_EQ(lo16(int10(0x4F01, 0, 0x153).eax), 0x014F);
  vga_set_vesa_bios(VesaBios::Vbe2);
  ASSERT_EQ(lo16(int10(0x4F00).eax), 0x004F);
  EXPECT_EQ(word_at(INFO_LINEAR + 4), 0x0200);
  uint32_t list = uint32_t(word_at(INFO_LINEAR + 0x10)) * 16 + word_at(INFO_LINEAR + 0x0E);
  EXPECT_EQ(word_at(list), 0x101);
  EXPECT_EQ(word_at(list + 2), 0x153);
  EXPECT_EQ(word_at(list + 4), 0xFFFF);

  ASSERT_EQ(lo16(int10(0x4F01, 0, 0x153).eax), 0x004F);
  EXPECT_EQ(word_at(INFO_LINEAR) & 0x80, 0);  // no linear frame buffer
  EXPECT_EQ(word_at(INFO_LINEAR + 0x10), 320);
  EXPECT_EQ(word_at(INFO_LINEAR + 0x12), 320);
  EXPECT_EQ(word_at(INFO_LINEAR + 0x14), 200);

  EXPECT_EQ(lo16(int10(0x4F02, 0x4153).eax), 0x014F);
  ASSERT_EQ(lo16(int10(0x4F02, 0x153).eax), 0x004F);
  EXPECT_EQ(vga_picture().width, 320);
  EXPECT_EQ(vga_picture().height, 200);
  // Four pages one below the other: page 1 starts at line 200, in bank 0 and 1.
  vga_mem_fill(VGA_WINDOW + 64000, 7, 65536 - 64000);
  int10(0x4F05, 0, 0, 1);
  vga_mem_fill(VGA_WINDOW, 7, 64000 - (65536 - 64000));
  vga_refresh();
  EXPECT_EQ(first_pixel(), 0);
  ASSERT_EQ(lo16(int10(0x4F07, 0, 0, 200).eax), 0x004F);
  CpuRegs start = int10(0x4F07, 0x01);
  EXPECT_EQ(lo16(start.ecx), 0);
  EXPECT_EQ(lo16(start.edx), 200);
  next_refresh();
  EXPECT_EQ(first_pixel(), 7);
  EXPECT_EQ(vga_picture().pixels[320 * 200 - 1], 7);
}

TEST_F(VgaScanOut, AResidentExtensionSeesEveryCallFirst) {
  std::vector<uint16_t> seen;
  vga_set_bios_extension([&seen](RealModeRegs& r) {
    seen.push_back(lo16(r.eax));
    if (lo16(r.eax) != 0x4FD3) return false;
    r.eax = (r.eax & 0xFFFF0000u) | 0x004F;
    return true;
  });
  EXPECT_EQ(lo16(int10(0x4FD3).eax), 0x004F);
  EXPECT_EQ(lo8(int10(0x0F00).eax), 0x03);  // the BIOS still answers the rest
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x4FD3, 0x0F00}));

  // A machine start removes it.
  MachineSettings again = machine_settings();
  machine_init(again);
  EXPECT_NE(lo16(int10(0x4FD3).eax), 0x004F);
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
