/*
 * Tests the emulated VGA card through its I/O ports, its memory window and the interrupt 10h BIOS.
 * The covered areas are mode sets, register readback, the DAC, chain-4 and unchained planar
 * memory, the VESA BIOS with banking and display start, and retrace timing against the virtual
 * clock. Each test runs on a freshly started headless machine. The `int10` helper points ES:DI at
 * `INFO_LINEAR`, so VESA information blocks land in one place that tests read back with
 * `conv_ptr`.
 */
#include "machine/vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "machine/machine.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t INFO_LINEAR = 0x20000;  // a free spot of conventional memory for BIOS blocks

// Each test starts its own machine, so no mode, palette, VRAM or VESA variant carries over from
// another test.
class Vga : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
  }
};

// Returns the registers as the BIOS left them; callers mask the low word of eax, where VESA calls
// give 0x004F on success and 0x014F on failure, and a missing VESA BIOS leaves AX unchanged.
CpuRegs int10(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
  CpuRegs r;
  r.eax = eax;
  r.ebx = ebx;
  r.ecx = ecx;
  r.edx = edx;
  // 0x20000 >> 4 is segment 0x2000 with offset 0, so ES:DI names exactly `INFO_LINEAR`; this needs
  // the address to be a multiple of 16.
  r.es = static_cast<uint16_t>(INFO_LINEAR >> 4);
  r.edi = 0;
  int386x(0x10, r);
  return r;
}

// Little-endian, as BIOS structures store their words.
uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A fixed seed makes every run produce the same bytes, so failures repeat.
std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> picture_pixels() {
  VgaPicture p = vga_picture();
  // Takes one palette index per pixel, width * height bytes, with the product computed in size_t.
  return std::vector<uint8_t>(p.pixels, p.pixels + size_t(p.width) * p.height);
}

// Unchained 320x400: what a program writes after mode 13h to get four planes and single lines.
void unchain() {
  // Sequencer memory mode 06h turns chain-4 off, so the map mask picks planes.
  write_reg(0x3C4, 0x04, 0x06);
  // Maximum scan line with a line count of 0 shows each row once; `Mode...ReadMap` later writes
  // 41h to double rows.
  write_reg(0x3D4, 0x09, 0x40);
  write_reg(0x3D4, 0x14, 0x00);
  write_reg(0x3D4, 0x17, 0xE3);
}

}  // namespace

// After a re-init with the same settings, the text mode, start address, DAC, VRAM and VESA variant
// must all be back at their power-on state.
TEST_F(Vga, EveryAttachStartsAtPowerOn) {
  EXPECT_EQ(int10(0x0F00).eax & 0xFFFF, 0x5003u);  // 80 columns, mode 3
  int10(0x0013);
  // Non-zero start address and DAC entry 7 give the reset something to undo.
  write_reg(0x3D4, 0x0C, 0x12);
  outp(0x3C8, 7);
  for (int i = 0; i < 3; ++i) outp(0x3C9, 40);
  vga_mem_fill(VGA_WINDOW, 0x55, 100);
  vga_set_vesa_bios(VesaBios::Absent);

  MachineSettings again = machine_settings();
  machine_init(again);
  EXPECT_EQ(int10(0x0F00).eax & 0xFF, 0x03u);
  EXPECT_EQ(read_reg(0x3D4, 0x0C), 0x00);
  outp(0x3C7, 7);
  EXPECT_EQ(inp(0x3C9), 0);
  EXPECT_EQ(vga_vram()[0], 0);
  EXPECT_EQ(int10(0x4F00).eax & 0xFFFF, 0x004Fu);
}

TEST_F(Vga, Mode13hLoadsTheStandardRegisters) {
  // Leave something else in every register first, so the mode set has to load them.
  for (int i = 0; i < 25; ++i) write_reg(0x3D4, static_cast<uint8_t>(i), 0x5A);
  for (int i = 0; i < 9; ++i) write_reg(0x3CE, static_cast<uint8_t>(i), 0x5A);
  for (int i = 0; i < 5; ++i) write_reg(0x3C4, static_cast<uint8_t>(i), 0x5A);
  outp(0x3C2, 0x5A);
  int10(0x0013);

  // Mode 13h values for sequencer, graphics controller and CRTC indexes 0 to 24, compared one by
  // one.
  const uint8_t seq[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
  const uint8_t gc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
  const uint8_t crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read_reg(0x3C4, static_cast<uint8_t>(i)), seq[i]) << "sequencer " << i;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(read_reg(0x3CE, static_cast<uint8_t>(i)), gc[i]) << "graphics " << i;
  for (int i = 0; i < 25; ++i) EXPECT_EQ(read_reg(0x3D4, static_cast<uint8_t>(i)), crtc[i]) << "crtc " << i;
  EXPECT_EQ(inp(0x3CC), 0x63);
  EXPECT_EQ(inp(0x3C6), 0xFF);
  // AH 0x28 is 40 columns, AL 0x13 the mode.
  EXPECT_EQ(int10(0x0F00).eax & 0xFFFF, 0x2813u);  // 40 columns, mode 13h

  // Registers read back what was written, the index registers too.
  write_reg(0x3D4, 0x13, 0x50);
  write_reg(0x3D4, 0x3A, 0x77);  // beyond the standard set
  EXPECT_EQ(read_reg(0x3D4, 0x13), 0x50);
  EXPECT_EQ(read_reg(0x3D4, 0x3A), 0x77);
  // Reading the index port gives back the index last written.
  EXPECT_EQ(inp(0x3D4), 0x3A);
  outp(0x3C2, 0xE3);
  EXPECT_EQ(inp(0x3CC), 0xE3);
}

TEST_F(Vga, DacRoundTripWithAutoIncrement) {
  // Three entries from 254, wrapping to 0; components keep their low six bits.
  const uint8_t written[9] = {1, 2, 3, 62, 63, 0xFF, 10, 0x40 | 20, 30};
  // Writing from 254 fills entries 254, 255 and 0, so the write index ends at 1; 0xFF keeps 63 and
  // 0x40|20 keeps 20.
  const uint8_t expected[9] = {1, 2, 3, 62, 63, 63, 10, 20, 30};
  outp(0x3C8, 254);
  for (uint8_t v : written) outp(0x3C9, v);
  EXPECT_EQ(inp(0x3C8), 1);
  EXPECT_EQ(inp(0x3C7), 0x00);  // write mode

  outp(0x3C7, 254);
  EXPECT_EQ(inp(0x3C7), 0x03);  // read mode
  for (int i = 0; i < 9; ++i) EXPECT_EQ(inp(0x3C9), expected[i]) << i;

  // An entry changes only with its third component.
  outp(0x3C8, 5);
  outp(0x3C9, 11);
  outp(0x3C9, 12);
  outp(0x3C7, 5);
  // After two of three components, entry 5 still reads its old value 0.
  EXPECT_EQ(inp(0x3C9), 0);
  outp(0x3C9, 13);
  outp(0x3C7, 5);
  EXPECT_EQ(inp(0x3C9), 11);
  EXPECT_EQ(inp(0x3C9), 12);
  EXPECT_EQ(inp(0x3C9), 13);
}

TEST_F(Vga, Mode13hShowsChain4MemoryWithTheDacColours) {
  int10(0x0013);
  auto frame = random_bytes(64000, 1);
  vga_mem_write(VGA_WINDOW, frame.data(), frame.size());
  outp(0x3C8, 0);
  // Component i gets i % 64, so every six-bit value is used.
  for (int i = 0; i < 768; ++i) outp(0x3C9, static_cast<uint8_t>(i % 64));
  vga_refresh();

  VgaPicture p = vga_picture();
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 200);
  EXPECT_EQ(picture_pixels(), frame);
  for (int i = 0; i < 768; ++i) {
    int six = i % 64;
    // Six-bit components widen to eight bits by repeating the top two bits: 63 gives 252|3 = 255,
    // 32 gives 128|2 = 130.
    ASSERT_EQ(p.rgb[i], (six << 2) | (six >> 4)) << i;
  }
  // Chain-4 reads give back what was written.
  std::vector<uint8_t> back(64000);
  vga_mem_read(VGA_WINDOW, back.data(), back.size());
  EXPECT_EQ(back, frame);
}

TEST_F(Vga, UnchainedMemoryGoesThroughTheMapMaskAndReadMap) {
  int10(0x0013);
  unchain();
  // With map mask 01h only plane 0 takes the 7; with 0Fh the 9 goes to all four planes.
  write_reg(0x3C4, 0x02, 0x01);
  uint8_t seven = 7, nine = 9;
  vga_mem_write(VGA_WINDOW, &seven, 1);
  write_reg(0x3C4, 0x02, 0x0F);
  vga_mem_write(VGA_WINDOW + 1, &nine, 1);
  const uint8_t* vram = vga_vram();
  // VRAM keeps the planes interleaved, byte address * 4 + plane, which puts address 1 at bytes 4
  // to 7.
  const uint8_t expected[8] = {7, 0, 0, 0, 9, 9, 9, 9};
  EXPECT_EQ(std::memcmp(vram, expected, 8), 0);

  // Read map select 2 reads plane 2, where only address 1 holds data.
  write_reg(0x3CE, 0x04, 0x02);
  uint8_t back[2];
  vga_mem_read(VGA_WINDOW, back, 2);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[1], 9);
  write_reg(0x3CE, 0x04, 0x00);
  vga_mem_read(VGA_WINDOW, back, 1);
  EXPECT_EQ(back[0], 7);

  // 400 single lines of 80 bytes a plane; the start address moves the picture by
  // four pixels a unit, so 80 units are one line.
  auto rows = random_bytes(320 * 401, 2);
  for (int p = 0; p < 4; ++p) {
    write_reg(0x3C4, 0x02, static_cast<uint8_t>(1 << p));
    std::vector<uint8_t> plane(rows.size() / 4);
    // Pixel x of a line lies in plane x % 4 at address x / 4; each plane gets 32080 bytes, inside
    // the 64 KB window.
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = rows[i * 4 + p];
    vga_mem_write(VGA_WINDOW, plane.data(), plane.size());
  }
  write_reg(0x3D4, 0x0C, 0x00);
  // Start address 80 is one line of 80 bytes, so the picture begins with the second line: rows
  // from 320 on.
  write_reg(0x3D4, 0x0D, 80);
  vga_refresh();
  ASSERT_EQ(vga_picture().width, 320);
  ASSERT_EQ(vga_picture().height, 400);
  EXPECT_EQ(picture_pixels(), std::vector<uint8_t>(rows.begin() + 320, rows.end()));

  // Each row twice again: 200 rows.
  write_reg(0x3D4, 0x09, 0x41);
  vga_refresh();
  EXPECT_EQ(vga_picture().height, 200);
}

TEST_F(Vga, VesaControllerAndModeInformation) {
  uint8_t* info = conv_ptr(INFO_LINEAR, 256);
  CpuRegs r = int10(0x4F00);
  EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(std::memcmp(info, "VESA", 4), 0);
  EXPECT_EQ(word_at(info + 4), 0x0102);
  // The mode list is a far pointer, offset at 0Eh and segment at 10h: linear = segment * 16 +
  // offset.
  uint32_t list = uint32_t(word_at(info + 0x10)) * 16 + word_at(info + 0x0E);
  const uint8_t* modes = conv_ptr(list, 4);
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(word_at(modes), 0x101);
  EXPECT_EQ(word_at(modes + 2), 0xFFFF);
  // Memory is counted in 64 KB blocks: 8 * 64 KB = 512 KB.
  EXPECT_EQ(word_at(info + 0x12), 8);  // 512 KB

  // Filling with 0xEE first means each checked field must have been written by the call.
  std::memset(info, 0xEE, 256);
  EXPECT_EQ(int10(0x4F01, 0, 0x101).eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(word_at(info + 0x04), 64);      // granularity
  EXPECT_EQ(word_at(info + 0x08), 0xA000);  // window A
  EXPECT_EQ(word_at(info + 0x10), 640);     // bytes per line
  EXPECT_EQ(word_at(info + 0x12), 640);
  EXPECT_EQ(word_at(info + 0x14), 480);
  // Bits per pixel.
  EXPECT_EQ(info[0x19], 8);
  EXPECT_EQ(info[0x00] & 0x80, 0);  // no linear frame buffer

  EXPECT_EQ(int10(0x4F01, 0, 0x103).eax & 0xFFFF, 0x014Fu);
  EXPECT_EQ(int10(0x4F02, 0x103).eax & 0xFFFF, 0x014Fu);
  // Bit 14 of the mode number asks for the linear buffer, which mode 101h does not have.
  EXPECT_EQ(int10(0x4F02, 0x4101).eax & 0xFFFF, 0x014Fu);  // linear buffer asked for
  EXPECT_EQ(int10(0x4F07).eax & 0xFFFF, 0x034Fu);          // display start outside a VESA mode
}

TEST_F(Vga, VesaBiosVariants) {
  vga_set_vesa_bios(VesaBios::Without101h);
  EXPECT_EQ(int10(0x4F00).eax & 0xFFFF, 0x004Fu);
  // Without 101h, the mode information and the mode set both fail, and the failed set leaves the
  // machine in text mode.
  EXPECT_EQ(int10(0x4F01, 0, 0x101).eax & 0xFFFF, 0x014Fu);
  EXPECT_EQ(int10(0x4F02, 0x101).eax & 0xFFFF, 0x014Fu);
  EXPECT_EQ(int10(0x0F00).eax & 0xFF, 0x03u);  // still text mode

  vga_set_vesa_bios(VesaBios::Absent);
  EXPECT_EQ(int10(0x4F00).eax & 0xFFFF, 0x4F00u);
  EXPECT_EQ(int10(0x4F02, 0x101).eax & 0xFFFF, 0x4F02u);
}

TEST_F(Vga, Mode101hIsBankedByWindowAndShownFromTheDisplayStart) {
  ASSERT_EQ(int10(0x4F02, 0x101).eax & 0xFFFF, 0x004Fu);
  EXPECT_EQ(vga_picture().width, 640);
  EXPECT_EQ(vga_picture().height, 480);

  auto frame = random_bytes(640 * 481, 3);
  // 640 * 481 = 307840 bytes spans banks 0 to 4; bank 4 gets 307840 - 4 * 65536 = 45696 bytes.
  for (uint32_t bank = 0; bank * 65536 < frame.size(); ++bank) {
    // BL 0 is window A and BL 1 window B; DX is the bank, one per 64 KB at this granularity.
    for (uint32_t which = 0; which < 2; ++which) EXPECT_EQ(int10(0x4F05, which, 0, bank).eax & 0xFFFF, 0x004Fu);
    size_t count = std::min<size_t>(65536, frame.size() - bank * 65536);
    vga_mem_write(VGA_WINDOW, frame.data() + bank * 65536, count);
  }
  // BH 1 reads a window's position back in DX.
  EXPECT_EQ(int10(0x4F05, 0x0100).edx & 0xFFFF, 4u);  // window A now at bank 4
  EXPECT_EQ(int10(0x4F05, 0x0101).edx & 0xFFFF, 4u);  // and window B
  EXPECT_EQ(std::memcmp(vga_vram(), frame.data(), frame.size()), 0);

  vga_refresh();
  EXPECT_EQ(picture_pixels(), std::vector<uint8_t>(frame.begin(), frame.begin() + 640 * 480));

  // Display start one line down.
  EXPECT_EQ(int10(0x4F07, 0x00, 0, 1).eax & 0xFFFF, 0x004Fu);
  CpuRegs start = int10(0x4F07, 0x01);
  EXPECT_EQ(start.ecx & 0xFFFF, 0u);
  EXPECT_EQ(start.edx & 0xFFFF, 1u);
  vga_refresh();
  EXPECT_EQ(picture_pixels(), std::vector<uint8_t>(frame.begin() + 640, frame.end()));

  // Only eight banks exist.
  EXPECT_EQ(int10(0x4F05, 0, 0, 8).eax & 0xFFFF, 0x014Fu);
  EXPECT_EQ(int10(0x4F05, 0x0100).edx & 0xFFFF, 4u);
}

TEST_F(Vga, TextModeMapsNoWindow) {
  uint8_t v = 0x42, back = 0;
  vga_mem_write(VGA_WINDOW, &v, 1);
  vga_mem_read(VGA_WINDOW, &back, 1);
  // In text mode the window reads 0xFF and writes leave VRAM unchanged.
  EXPECT_EQ(back, 0xFF);
  EXPECT_EQ(vga_vram()[0], 0);
  // Outside the window in a graphics mode nothing is written either.
  int10(0x0013);
  // The first byte is the last one inside the 64 KB window and the second lies past it.
  vga_mem_fill(VGA_WINDOW + 0xFFFF, 0x42, 2);
  EXPECT_EQ(vga_vram()[0xFFFF], 0x42);
  EXPECT_EQ(vga_vram()[0x10000], 0);
}

TEST_F(Vga, RetraceFollowsThe70HzRefresh) {
  // Frame k starts at k * 1e6 / 70 us with its retrace.
  struct Case {
    int64_t at_us;
    bool retrace;
  } cases[] = {{0, true}, {63, true}, {64, false}, {14284, false}, {14285, true}, {28571, true}, {28635, false}};
  int64_t now = 0;
  for (auto& c : cases) {
    // Machine time is cumulative, so only the difference from the last case is added.
    machine_advance_us(c.at_us - now);
    now = c.at_us;
    // Input status 1 bit 3 is vertical retrace.
    EXPECT_EQ((inp(0x3DA) & 0x08) != 0, c.retrace) << c.at_us;
  }
}

TEST_F(Vga, PollingLoopsEndUnderTheVirtualClock) {
  machine_advance_us(5000);
  int polls = 0;
  while (inp(0x3DA) & 0x08) ++polls;
  while (!(inp(0x3DA) & 0x08)) ++polls;
  EXPECT_EQ(machine_time_us(), 14285);
  // A spin ending exactly at 14285 within three reads requires each read of 3DAh to carry the
  // clock on to the next retrace edge.
  EXPECT_LE(polls, 3);
  // In retrace now: wait for its end, then for the next start.
  while (inp(0x3DA) & 0x08) ++polls;
  EXPECT_EQ(machine_time_us(), 14285 + 64);
  while (!(inp(0x3DA) & 0x08)) ++polls;
  EXPECT_EQ(machine_time_us(), 28571);
}

TEST_F(Vga, RetraceLatchInInputStatus0) {
  int10(0x0013);
  machine_advance_us(100);
  uint8_t r11 = read_reg(0x3D4, 0x11);
  // With the other bits kept by the 0xCF mask, bit 5 alone clears the latch and bit 4 alone arms
  // it.
  write_reg(0x3D4, 0x11, static_cast<uint8_t>((r11 & 0xCF) | 0x20));  // clear
  write_reg(0x3D4, 0x11, static_cast<uint8_t>((r11 & 0xCF) | 0x10));  // arm
  EXPECT_EQ(inp(0x3C2) & 0x80, 0);
  machine_advance_us(14285 - 100);
  // Bit 7 of input status 0 shows the latch, set by the retrace at 14285.
  EXPECT_EQ(inp(0x3C2) & 0x80, 0x80);
  machine_advance_us(1000);  // retrace over: the latch holds
  EXPECT_EQ(inp(0x3C2) & 0x80, 0x80);
  write_reg(0x3D4, 0x11, static_cast<uint8_t>((r11 & 0xCF) | 0x20));
  EXPECT_EQ(inp(0x3C2) & 0x80, 0);

  // Re-armed, a loop polling the latch ends at the next retrace.
  write_reg(0x3D4, 0x11, static_cast<uint8_t>((r11 & 0xCF) | 0x10));
  while (!(inp(0x3C2) & 0x80)) {
  }
  // Armed at 15285, the latch sets at the next retrace, 28571.
  EXPECT_EQ(machine_time_us(), 28571);
}

TEST_F(Vga, RefreshShowsThePictureAndPacesTo70Hz) {
  int10(0x0013);
  std::vector<uint8_t> row(320, 5);
  vga_mem_write(VGA_WINDOW, row.data(), row.size());
  // Each refresh waits for the next frame start, so 70 of them end at 70 * 1e6 / 70 = 1000000 us.
  for (int i = 0; i < REFRESH_HZ; ++i) vga_refresh();
  EXPECT_EQ(machine_time_us(), 1000000);
  // The 320 bytes fill only the first line: pixel 319 is 5, and pixel 320 starts line two at 0.
  EXPECT_EQ(picture_pixels()[319], 5);
  EXPECT_EQ(picture_pixels()[320], 0);
}
