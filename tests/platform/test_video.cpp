/*
 * Checks the video layer by drawing into `frame_memory`, presenting it, and reading back what the
 * headless machine shows, either through a PNG capture mapped back to palette indices or through
 * the VGA DAC and registers. The `Video` fixture resets the low-resolution drawing state before
 * each test, and restores the globals the tests change afterwards. Mode tests cover 320x200,
 * banked 640x480, a card that refuses mode 0x101, a card with no VESA BIOS, and the unchained
 * 400-line mode used for line-interleaved stereo. The `Fade` fixture fixes `time_step` at 1024 and
 * follows palette fades frame by frame through the DAC.
 */
#include "platform/video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/vga.h"
#include "media/sound.h"
#include "platform/fade.h"
#include "tests/support/png_read.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A palette whose 256 colours all differ, so a captured RGB pixel names its index.
std::array<uint8_t, 768> distinct_palette() {
  // Entry i is (i & 63, i >> 2, 63 - (i & 63)), every component within the DAC's 6-bit range. Two
  // indices with the same i >> 2 differ only in their low two bits, so their first components
  // differ. Example: i = 70 gives (6, 17, 57).
  std::array<uint8_t, 768> p{};
  for (int i = 0; i < 256; ++i) {
    p[i * 3] = static_cast<uint8_t>(i & 63);
    p[i * 3 + 1] = static_cast<uint8_t>(i >> 2);
    p[i * 3 + 2] = static_cast<uint8_t>(63 - (i & 63));
  }
  return p;
}

// The same seed always gives the same bytes; each byte is the low 8 bits of one 32-bit draw.
std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Writing 0 to the DAC read-index port starts reading at entry 0. Each read of 0x3C9 returns the
// next component, red, green, blue, entry after entry, for all 768.
std::array<uint8_t, 768> read_dac() {
  std::array<uint8_t, 768> d{};
  outp(0x3C7, 0);
  for (auto& c : d) c = inp(0x3C9);
  return d;
}

// `capture` is a per-process PNG path, removed in TearDown.
class Video : public testing::Test {
 protected:
  // The machine restarts for each test. The frame starts all zero, with no second eye, a 320x200
  // window and hi-res unlocked.
  void SetUp() override {
    start_headless_machine();
    dpmi_host_reset();
    svga_mode = 0;
    frame_buffer = frame_memory;
    second_eye_buffer = nullptr;
    clip_window = {0, 319, 0, 198};
    hi_res_locked = 0;
    std::memset(frame_memory, 0, FRAME_BYTES);
    graphics_init();
    capture = fs::temp_directory_path() / ("vd_video_" + std::to_string(::getpid()) + ".png");
  }
  // These globals are reset because tests change them, and later tests expect low resolution.
  void TearDown() override {
    svga_mode = 0;
    second_eye_buffer = nullptr;
    hi_res_locked = 0;
    fs::remove(capture);
  }

  // The displayed picture as palette indices, through a headless capture.
  std::vector<uint8_t> captured(int& width, int& height) {
    // Each 6-bit component c is widened to 8 bits as c << 2 | c >> 4, so 63 becomes 255 and 30
    // becomes 121. The three results are packed into a 24-bit key for the lookup.
    std::map<uint32_t, uint8_t> index_of;
    auto pal = distinct_palette();
    for (int i = 0; i < 256; ++i) {
      uint32_t key = 0;
      for (int c = 0; c < 3; ++c) key = key << 8 | uint32_t(pal[i * 3 + c] << 2 | pal[i * 3 + c] >> 4);
      index_of[key] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> rgb, out;
    EXPECT_TRUE(machine_capture(capture.string()));
    EXPECT_TRUE(read_png_rgb(capture.string(), width, height, rgb));
    // The loop stops at the first colour outside the palette, so `out` comes back short, and the
    // callers' size and equality checks fail as well.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      auto it = index_of.find(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
      out.push_back(it == index_of.end() ? 0 : it->second);
      if (it == index_of.end()) ADD_FAILURE() << "colour not in the palette at " << i / 3;
      if (it == index_of.end()) break;
    }
    return out;
  }

  fs::path capture;
};

}  // namespace

// Spot values of the table, including row 0, where each entry equals n, and a negative entry at
// [1][200].
TEST_F(Video, DivTableEntries) {
  struct Case {
    int d, n, value;
  } cases[] = {{0, 0, 0}, {0, 200, 200}, {0, 255, 255}, {3, 255, 21760}, {7, 100, 3657}, {319, 1, 0}, {1, 200, -14336},
               {1, 127, 32512}, {2, 255, 32640}, {319, 255, 204}};
  for (auto& c : cases) EXPECT_EQ(div_table[c.d][c.n], c.value) << c.d << "," << c.n;
}

// With the window {0, 319, 0, 198}, pixels on its edges are not drawn; only pixels strictly inside
// are.
TEST_F(Video, PutPixelDrawsOnlyStrictlyInsideTheWindow) {
  struct Case {
    int32_t x, y;
    bool drawn;
  } cases[] = {{0, 100, false}, {319, 100, false}, {100, 0, false}, {100, 198, false}, {-5, 50, false},
               {1, 1, true},    {318, 197, true},  {160, 100, true}};
  for (auto& c : cases) {
    std::memset(frame_memory, 0, FRAME_BYTES);
    put_pixel(c.x, c.y, 9);
    std::vector<uint8_t> expected(FRAME_BYTES, 0);
    if (c.drawn) expected[c.y * 320 + c.x] = 9;
    EXPECT_EQ(std::memcmp(frame_memory, expected.data(), FRAME_BYTES), 0) << c.x << "," << c.y;
  }

  // In SVGA mode the low-resolution point (160, 100) must set exactly one byte, at row 239, column
  // 320 of the 640-wide frame.
  svga_mode = 1;
  std::memset(frame_memory, 0, FRAME_BYTES);
  put_pixel(160, 100, 9);
  std::vector<uint8_t> expected(FRAME_BYTES, 0);
  expected[239 * 640 + 320] = 9;  // one pixel, not a scaled block
  EXPECT_EQ(std::memcmp(frame_memory, expected.data(), FRAME_BYTES), 0);

  // A window wider than the screen still keeps pixels on it.
  ClipWindow saved = clip_window;
  // Even under a window far larger than the screen, coordinates off the screen must leave memory
  // untouched.
  clip_window = {-1000, 1000, -1000, 1000};
  std::memset(frame_memory, 0, FRAME_BYTES);
  for (int32_t x : {-1, 320, 999}) put_pixel(x, 100, 9);
  for (int32_t y : {-1, 200, 999}) put_pixel(100, y, 9);
  expected.assign(FRAME_BYTES, 0);
  EXPECT_EQ(std::memcmp(frame_memory, expected.data(), FRAME_BYTES), 0);
  clip_window = saved;
}

TEST_F(Video, Mode13hCaptureEqualsTheFrame) {
  set_graphics_mode(0);
  auto pal = distinct_palette();
  set_palette(pal.data());
  auto frame = random_bytes(64000, 11);
  std::memcpy(frame_memory, frame.data(), frame.size());
  present_frame();

  int w = 0, h = 0;
  auto shown = captured(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_TRUE(shown == frame);
}

// 640x480 at 8 bits is 307200 bytes: four full 65536-byte banks and a fifth of 45056 bytes. Each
// bank is compared on its own, so a failure names the bank. Moving `frame_buffer` shows that this
// path presents `frame_memory` whatever `frame_buffer` points at.
TEST_F(Video, Mode101hCaptureEqualsTheFrameInAllFiveBanks) {
  svga_mode = 1;
  set_graphics_mode(1);
  EXPECT_EQ(vesa_state.width, 640);
  EXPECT_EQ(vesa_state.height, 480);
  EXPECT_EQ(vesa_state.bits_per_pixel, 8);
  EXPECT_EQ(vesa_state.info_linear, 0u);  // the controller block lives only during the switch

  auto pal = distinct_palette();
  set_palette(pal.data());
  auto frame = random_bytes(FRAME_BYTES, 12);
  std::memcpy(frame_memory, frame.data(), frame.size());
  frame_buffer = frame_memory + 65536;  // the 640x480 path always shows frame_memory
  present_frame();
  frame_buffer = frame_memory;

  int w = 0, h = 0;
  auto shown = captured(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  ASSERT_EQ(shown.size(), frame.size());
  for (size_t bank = 0; bank < 5; ++bank) {
    size_t first = bank * 65536, last = std::min<size_t>(first + 65536, frame.size());
    EXPECT_TRUE(std::equal(shown.begin() + first, shown.begin() + last, frame.begin() + first)) << "bank " << bank;
  }
}

// The blit is given an 800x600 size but must copy only `FRAME_BYTES`; setting the low bit on every
// source byte makes any untouched zero byte stand out. VESA function 0x4F05 with BH = 1 reads back
// the position of window BL, and both windows must be left on bank 4, the last of the five.
TEST_F(Video, Blit640CopiesTheFrameWhateverTheModeSize) {
  svga_mode = 1;
  set_graphics_mode(1);
  auto source = random_bytes(FRAME_BYTES, 13);
  for (auto& b : source) b |= 1;  // no zero byte, so untouched memory stands out
  vesa_blit640(source.data(), 800, 600, 1);

  EXPECT_EQ(std::memcmp(vga_vram(), source.data(), FRAME_BYTES), 0);
  for (uint32_t i = FRAME_BYTES; i < VGA_VRAM_BYTES; ++i) ASSERT_EQ(vga_vram()[i], 0) << i;
  EXPECT_EQ(vesa_state.window, 4);
  for (uint32_t which = 0; which < 2; ++which) {
    CpuRegs r;
    r.eax = 0x4F05;
    r.ebx = 0x0100 | which;
    int386x(0x10, r);
    EXPECT_EQ(r.edx & 0xFFFF, 4u) << "window " << which;
  }
}

// Two attempts show that each refusal prints the message, forces `svga_mode` to 0 and sets
// `hi_res_locked`. Afterwards BIOS function 0x0F must report mode 0x13 in AL, and a present must
// behave as plain 320x200.
TEST_F(Video, RefusedMode101hFallsBackTo320x200) {
  vga_set_vesa_bios(VesaBios::Without101h);
  svga_mode = 1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    testing::internal::CaptureStdout();
    set_graphics_mode(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR : VESA mode 0x101 not supported by your card.\n");
    EXPECT_EQ(svga_mode, 0);
    EXPECT_EQ(hi_res_locked, 1);
  }
  CpuRegs r;
  r.eax = 0x0F00;
  int386x(0x10, r);
  EXPECT_EQ(r.eax & 0xFF, 0x13u);

  auto pal = distinct_palette();
  set_palette(pal.data());
  auto frame = random_bytes(64000, 14);
  std::memcpy(frame_memory, frame.data(), frame.size());
  present_frame();
  int w = 0, h = 0;
  auto shown = captured(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_TRUE(shown == frame);
}

// The death test matches its pattern against stderr, so stdout is redirected there first.
TEST_F(Video, NoVesaBiosEndsTheProgramWithCodeOne) {
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the console goes where the death test looks
        vga_set_vesa_bios(VesaBios::Absent);
        svga_mode = 1;
        set_graphics_mode(1);
      },
      testing::ExitedWithCode(1), "ERROR : VESA driver not present.\nPlease see the README.TXT\n");
}

// Clearing chain-4 in the sequencer memory mode register (0x06) lets the fill reach the planes the
// way an unchained program would; 0x0E then restores chain-4. `set_unchained_400` must set the
// listed registers, with the map mask 0x0F enabling all planes, and zero all `VGA_PLANAR_BYTES`.
TEST_F(Video, UnchainedModeRegistersAndClearedPlanes) {
  set_graphics_mode(0);
  // Fill all four planes first, as an unchained program could have left them.
  outp(0x3C4, 0x04);
  outp(0x3C5, 0x06);
  vga_mem_fill(video_memory, 0xAA, 65536);
  outp(0x3C5, 0x0E);

  set_unchained_400();
  struct Case {
    uint16_t port;
    uint8_t index, value;
  } cases[] = {{0x3C4, 0x04, 0x06}, {0x3CE, 0x05, 0x40}, {0x3CE, 0x06, 0x05}, {0x3D4, 0x09, 0x40},
               {0x3D4, 0x14, 0x00}, {0x3D4, 0x17, 0xE3}, {0x3D4, 0x13, 0x28}, {0x3C4, 0x02, 0x0F}};
  for (auto& c : cases) EXPECT_EQ(read_reg(c.port, c.index), c.value) << std::hex << c.port << ":" << int(c.index);
  for (uint32_t i = 0; i < VGA_PLANAR_BYTES; ++i) ASSERT_EQ(vga_vram()[i], 0) << i;
}

TEST_F(Video, InterleavedPresentShowsOneEyeOnEachLineParity) {
  for (bool identical : {true, false}) {
    set_graphics_mode(0);
    set_unchained_400();
    auto pal = distinct_palette();
    set_palette(pal.data());
    second_eye_buffer = frame_memory + 65536;
    auto left = random_bytes(64000, 15);
    auto right = identical ? left : random_bytes(64000, 16);
    std::memcpy(frame_memory, left.data(), left.size());
    std::memcpy(second_eye_buffer, right.data(), right.size());
    present_line_interleaved();

    int w = 0, h = 0;
    auto shown = captured(w, h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 400);
    ASSERT_EQ(shown.size(), 128000u);
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(std::equal(shown.begin() + 2 * i * 320, shown.begin() + (2 * i + 1) * 320, left.begin() + i * 320))
          << "even line " << 2 * i;
      ASSERT_TRUE(std::equal(shown.begin() + (2 * i + 1) * 320, shown.begin() + (2 * i + 2) * 320,
                             right.begin() + i * 320))
          << "odd line " << 2 * i + 1;
    }
  }
}

// `REFRESH_HZ` presents must advance machine time by exactly one second, so each present waits one
// refresh period.
TEST_F(Video, PresentPacesToTheRefresh) {
  set_graphics_mode(0);
  int64_t before = machine_time_us();
  for (int i = 0; i < REFRESH_HZ; ++i) present_frame();
  EXPECT_EQ(machine_time_us() - before, 1000000);
}

// The pixel mask is zeroed first to show that `set_palette` sets it back to 0xFF. Entry 7 starts
// at DAC byte 21, which is 7 × 3.
TEST_F(Video, SetPaletteLoadsTheDac) {
  auto pal = distinct_palette();
  outp(0x3C6, 0x00);
  set_palette(pal.data());
  EXPECT_EQ(inp(0x3C6), 0xFF);
  EXPECT_TRUE(read_dac() == pal);
  set_dac_color(7, 1, 2, 3);
  auto dac = read_dac();
  EXPECT_EQ(dac[21], 1);
  EXPECT_EQ(dac[22], 2);
  EXPECT_EQ(dac[23], 3);
}

// ---------------------------------------------------------------------------------------------
// Palette fades, frame by frame as the DAC shows them.

class Fade : public Video {
 protected:
  // `time_step` is set to 1024 per frame for these tests, and TearDown puts it back to 512. Both
  // palettes start black.
  void SetUp() override {
    Video::SetUp();
    time_step = 1024;
    fade_time = 0;
    std::memset(palette, 0, sizeof palette);
    std::memset(fade_palette, 0, sizeof fade_palette);
  }
  void TearDown() override {
    time_step = 512;
    fade_time = 0;
    Video::TearDown();
  }
};

// Fade time starts at 80 × 1024 and drops 2048 per step, so it reaches 0 after 40 steps. Only then
// is every entry exactly its target; entries already at 62 and 63 hold there from frame 1.
TEST_F(Fade, WhiteFlashRunsBackToThePalette) {
  // Entry i has all three components at targets[i].
  const int targets[] = {0, 30, 61, 62, 63};
  for (int i = 0; i < 5; ++i) std::memset(palette + i * 3, targets[i], 3);
  struct Row {
    int frame;
    int values[5];
  } rows[] = {{1, {61, 61, 61, 63, 63}},  {15, {33, 33, 61, 63, 63}}, {16, {31, 31, 61, 63, 63}},
              {31, {1, 31, 61, 63, 63}},  {39, {1, 31, 61, 63, 63}},  {40, {0, 30, 61, 62, 63}}};
  palette_fade_white(80);
  EXPECT_EQ(fade_time, 80 * 1024);
  int frame = 0;
  for (auto& row : rows) {
    while (frame < row.frame) {
      palette_fade_step();
      ++frame;
    }
    auto dac = read_dac();
    for (int i = 0; i < 5; ++i) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(dac[i * 3 + c], row.values[i]) << "frame " << frame << " entry " << i;
    }
    EXPECT_EQ(fade_time, frame < 40 ? (40 - frame) * 2048 : 0) << frame;
  }
}

// Only the first component of each entry is checked. 0x4000 falling 2048 per step gives the 8
// frames, and the last frame equals the base palette.
TEST_F(Fade, TintLastsEightFrames) {
  const int base[] = {10, 47, 60, 63};
  for (int i = 0; i < 4; ++i) std::memset(palette + i * 3, base[i], 3);
  const int expected[8][4] = {{24, 61, 61, 63}, {22, 59, 61, 63}, {20, 57, 61, 63}, {18, 55, 61, 63},
                              {16, 53, 61, 63}, {14, 51, 61, 63}, {12, 49, 61, 63}, {10, 47, 60, 63}};
  palette_fade_tint();
  EXPECT_EQ(fade_time, 0x4000);
  for (int frame = 0; frame < 8; ++frame) {
    palette_fade_step();
    auto dac = read_dac();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dac[i * 3], expected[frame][i]) << "frame " << frame + 1 << " entry " << i;
  }
  EXPECT_EQ(fade_time, 0);
}

// 0x5000 falling 2048 per step gives 10 frames. Entry 1 shows the same value on every one of them.
TEST_F(Fade, BrightenStartsFromTheLastFadedPalette) {
  // Entry 0: no fade ever ran, so its faded colour is black. Entry 1 starts from a left-over
  // faded colour and is already where the fade goes.
  std::memset(palette, 20, 3);
  fade_palette[3] = 50;
  fade_palette[4] = 10;
  fade_palette[5] = 7;
  palette[3] = 56;  // 50 + (63 - 50) / 2
  palette[4] = 23;  // 10 + (63 - 10) / 4
  palette[5] = 7;
  const int entry0[10][3] = {{29, 17, 2},  {27, 19, 4},  {25, 19, 6},  {23, 19, 8},  {21, 19, 10},
                             {21, 19, 12}, {21, 19, 14}, {21, 19, 16}, {21, 19, 18}, {20, 20, 20}};
  palette_fade_brighten();
  EXPECT_EQ(fade_time, 0x5000);
  for (int frame = 0; frame < 10; ++frame) {
    palette_fade_step();
    auto dac = read_dac();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dac[c], entry0[frame][c]) << "frame " << frame + 1;
    EXPECT_EQ(dac[3], 56);
    EXPECT_EQ(dac[4], 23);
    EXPECT_EQ(dac[5], 7);
  }
  EXPECT_EQ(fade_time, 0);
}

// A negative fade time is clamped to 0, and the DAC keeps the colour set before.
TEST_F(Fade, StepWithoutAFadeLoadsNothing) {
  set_dac_color(0, 5, 6, 7);
  fade_time = -3;
  palette_fade_step();
  EXPECT_EQ(fade_time, 0);
  auto dac = read_dac();
  EXPECT_EQ(dac[0], 5);
  EXPECT_EQ(dac[1], 6);
  EXPECT_EQ(dac[2], 7);
}

// With `time_step` 0, each step still moves the colour on by 2, while `fade_time` stays at 0x4000.
TEST_F(Fade, PausedGameMovesColoursButNotTime) {
  std::memset(palette, 10, 3);
  time_step = 0;
  palette_fade_tint();
  for (int expected : {24, 22, 20}) {
    palette_fade_step();
    EXPECT_EQ(read_dac()[0], expected);
    EXPECT_EQ(fade_time, 0x4000);
  }
}
