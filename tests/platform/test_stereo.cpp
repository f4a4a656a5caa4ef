#include "platform/stereo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/rtc.h"
#include "machine/vga.h"
#include "platform/stereo_flip.h"
#include "tests/support/test_support.h"
#include "tests/support/fixture_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t BLACK = 0, WHITE = 6;
constexpr uint8_t LEFT_COLOUR = 10, RIGHT_COLOUR = 20;

class Stereo : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dpmi_host_reset();
    stereo_vga = StereoDriverState{};
    stereo_driver = StereoDriverLoad{};
    stereo_driver_active = 0;
    dir = fresh_test_dir("vd_stereo");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    set_bios_mode(0x13);
  }
  void TearDown() override {
    if (stereo_vga.initialised) vga_stereo_shutdown();
    dpmi_host_reset();
    dosfs_init();
    fs::remove_all(dir);
  }

  // The game's start of a page-flipping visual.
  void start_visual(int fast_clock = 1, int phase = 0) {
    ASSERT_EQ(stereo_init(), 1);
    StereoParams p;
    ASSERT_EQ(stereo_get_params(&p), 1);
    p.fast_clock = fast_clock;
    p.phase = phase;
    ASSERT_EQ(stereo_set_params(&p), 1);
    stereo_set_black(BLACK);
    stereo_set_white(WHITE);
    ASSERT_EQ(stereo_set_mode(STEREO_MODE_UNCHAINED), 1);
    ASSERT_EQ(stereo_enable(1), 1);
  }

  // One game frame: both eyes, then the page show.
  void frame(uint8_t left = LEFT_COLOUR, uint8_t right = RIGHT_COLOUR) {
    std::vector<uint8_t> l(320 * 200, left), r(320 * 200, right);
    stereo_blit(0, 0, 0, 320, 200, l.data());
    stereo_blit(1, 0, 0, 320, 200, r.data());
    stereo_show_page();
  }

  void write_driver(const std::vector<uint8_t>& bytes) {
    vd_test::write_fixture(dir / STEREO_DRIVER_FILE, std::string(bytes.begin(), bytes.end()));
  }

  fs::path dir;
};

uint8_t rtc_register(uint8_t reg) {
  outp(RTC_INDEX_PORT, reg);
  return inp(RTC_DATA_PORT);
}

uint16_t crtc_start() { return static_cast<uint16_t>(read_reg(0x3D4, 0x0C) << 8 | read_reg(0x3D4, 0x0D)); }

// A pixel of a VGA page: plane x & 3 at byte start + y * 80 + x / 4.
uint8_t page_pixel(int page, int x, int y) { return vga_vram()[4 * stereo_vga.page_start[page] + y * 320 + x]; }

std::vector<uint8_t> page_row(int page, int y) {
  std::vector<uint8_t> row(320);
  for (int x = 0; x < 320; ++x) row[x] = page_pixel(page, x, y);
  return row;
}

std::vector<uint8_t> sync_row(int white) {
  std::vector<uint8_t> row(320, BLACK);
  std::fill(row.begin(), row.begin() + white, WHITE);
  return row;
}

uint8_t shown_pixel(int x = 0, int y = 0) { return vga_picture().pixels[y * 320 + x]; }

// The start of the first refresh after `now`.
int64_t refresh_after(int64_t now) {
  int64_t k = now * REFRESH_HZ / 1000000;
  while (k * 1000000 / REFRESH_HZ <= now) ++k;
  return k * 1000000 / REFRESH_HZ;
}

// The number of the refresh under way at `t`.
int64_t refresh_number(int64_t t) {
  int64_t k = t * REFRESH_HZ / 1000000;
  while ((k + 1) * 1000000 / REFRESH_HZ <= t) ++k;
  return k;
}

// Machine time runs on to the start of the next refresh.
void next_refresh() { machine_advance_us(refresh_after(machine_time_us()) - machine_time_us()); }

// ---------------------------------------------------------------------------------------------

TEST_F(Stereo, Mode14hRegistersAndClearedMemory) {
  // Refused before the driver starts, and for modes it does not offer.
  EXPECT_EQ(vga_stereo_set_mode(STEREO_MODE_UNCHAINED), 0);
  ASSERT_EQ(vga_stereo_init(), 1);
  EXPECT_EQ(vga_stereo_init(), 0);
  EXPECT_EQ(vga_stereo_set_mode(0x13), 0);

  // Something in video memory and registers that the mode must replace.
  outp(0x3C4, 0x04);
  outp(0x3C5, 0x06);
  vga_mem_fill(VGA_WINDOW, 0x77, 65536);
  outp(0x3D4, 0x0C);
  outp(0x3D5, 0x12);

  ASSERT_EQ(vga_stereo_set_mode(STEREO_MODE_UNCHAINED), 1);
  EXPECT_EQ(read_reg(0x3C4, 0x04), 0x06);
  EXPECT_EQ(read_reg(0x3C4, 0x02), 0x01);  // plane 0 left selected
  EXPECT_EQ(read_reg(0x3D4, 0x09), 0x41);
  EXPECT_EQ(read_reg(0x3D4, 0x14), 0x00);
  EXPECT_EQ(read_reg(0x3D4, 0x17), 0xE3);
  EXPECT_EQ(read_reg(0x3D4, 0x11) & 0x80, 0x80);
  EXPECT_EQ(crtc_start(), 0x0000);
  for (uint32_t i = 0; i < VGA_PLANAR_BYTES; ++i) ASSERT_EQ(vga_vram()[i], 0) << i;
  EXPECT_EQ(vga_picture().width, 320);
  EXPECT_EQ(vga_picture().height, 200);

  EXPECT_EQ(stereo_vga.usable_width, 320);
  EXPECT_EQ(stereo_vga.usable_height, 199);
  EXPECT_EQ(stereo_vga.vesa_active, 0);
  const uint32_t starts[4] = {0x0000, 0x4000, 0x8000, 0xC000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stereo_vga.page_start[i], starts[i]);
  FlipState st = read_flip_state();
  EXPECT_EQ(st.left_start[0], 0x0000);
  EXPECT_EQ(st.right_start[0], 0x4000);
  EXPECT_EQ(st.vesa, 0);
}

TEST_F(Stereo, PagesAlternateAndTheSyncLineStaysOnRow199) {
  start_visual();
  // The sync lines: a quarter white in the left eye's pages, three quarters in the right's.
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(page_row(page, 199), sync_row(page % 2 == 0 ? 80 : 240)) << "page " << page;
  }
  EXPECT_EQ(vga_picture().rgb[WHITE * 3], 255);
  EXPECT_EQ(vga_picture().rgb[BLACK * 3], 0);

  // Frame 1 goes into pages 2 and 3, frame 2 into 0 and 1, frame 3 into 2 and 3 again; the
  // pair on show is never written.
  struct Step {
    uint8_t left, right;
    int left_page, right_page;
  } steps[] = {{11, 21, 2, 3}, {12, 22, 0, 1}, {13, 23, 2, 3}};
  for (const Step& s : steps) {
    std::vector<uint8_t> before_0 = page_row(s.left_page ^ 2, 0), before_1 = page_row(s.right_page ^ 2, 0);
    frame(s.left, s.right);
    EXPECT_EQ(page_pixel(s.left_page, 0, 0), s.left);
    EXPECT_EQ(page_pixel(s.left_page, 319, 198), s.left);
    EXPECT_EQ(page_pixel(s.right_page, 160, 100), s.right);
    EXPECT_EQ(page_row(s.left_page, 199), sync_row(80));
    EXPECT_EQ(page_row(s.right_page, 199), sync_row(240));
    EXPECT_EQ(page_row(s.left_page ^ 2, 0), before_0);
    EXPECT_EQ(page_row(s.right_page ^ 2, 0), before_1);
    FlipState st = read_flip_state();
    EXPECT_EQ(st.left_start[0], stereo_vga.page_start[s.left_page]);
    EXPECT_EQ(st.right_start[0], stereo_vga.page_start[s.right_page]);
  }
}

TEST_F(Stereo, NotFlippingTheLeftPageShowsAtOnce) {
  ASSERT_EQ(vga_stereo_init(), 1);
  ASSERT_EQ(vga_stereo_set_mode(STEREO_MODE_UNCHAINED), 1);
  frame();
  EXPECT_EQ(crtc_start(), 0x8000);
  EXPECT_EQ(shown_pixel(), LEFT_COLOUR);
  frame(LEFT_COLOUR + 1);
  EXPECT_EQ(crtc_start(), 0x0000);
  EXPECT_EQ(shown_pixel(), LEFT_COLOUR + 1);
  // Not flipping: switching off changes nothing and succeeds.
  EXPECT_EQ(vga_stereo_enable(0), 1);
  EXPECT_EQ(crtc_start(), 0x0000);
  EXPECT_EQ(read_flip_state().state, FLIP_IDLE);
}

TEST_F(Stereo, FlipCalibratesOnThe70HzRetraceAndAlternatesTheEyes) {
  start_visual();
  EXPECT_EQ(read_flip_state().state, FLIP_SETTLE);
  EXPECT_EQ(stereo_enable(1), 0);  // already flipping
  uint8_t misc = inp(0x3CC);

  int frames = 0;
  while (read_flip_state().state != FLIP_RUN && frames < 100) {
    frame();
    ++frames;
    if (read_flip_state().state == FLIP_CALIBRATE) {
      EXPECT_EQ(inp(0x3CC) & 0x0C, 0x04) << "second dot clock while flipping";
    }
  }
  // Three retraces to settle and sixty to calibrate, at 256 interrupts a second.
  EXPECT_GE(frames, 61);
  EXPECT_LE(frames, 65);
  FlipState st = read_flip_state();
  ASSERT_EQ(st.state, FLIP_RUN);
  EXPECT_EQ(st.ticks_per_frame, 3);
  EXPECT_EQ(st.tick_sum / 60, 3);
  EXPECT_NEAR(st.tick_sum, 219, 6);
  EXPECT_EQ(st.flip_tick, 2);
  EXPECT_EQ(st.timeout_tick, 6);
  EXPECT_EQ(st.eye_interval, 3);
  EXPECT_EQ(rtc_register(RTC_REGISTER_A) & 0x0F, 8);

  // From here on every refresh shows the other eye: with new pairs every frame (a frame of
  // the game may span two refreshes)...
  std::vector<std::pair<int64_t, uint8_t>> shown;  // refresh number, eye colour shown
  for (int i = 0; i < 12; ++i) {
    frame();
    shown.push_back({refresh_number(machine_time_us()), shown_pixel()});
  }
  // ...and with one pair held on screen while the game draws nothing.
  for (int i = 0; i < 12; ++i) {
    next_refresh();
    shown.push_back({refresh_number(machine_time_us()), shown_pixel()});
  }
  bool left_on_even = (shown[0].first % 2 == 0) == (shown[0].second == LEFT_COLOUR);
  for (const auto& [refresh, colour] : shown) {
    ASSERT_TRUE(colour == LEFT_COLOUR || colour == RIGHT_COLOUR) << refresh;
    EXPECT_EQ(colour, (refresh % 2 == 0) == left_on_even ? LEFT_COLOUR : RIGHT_COLOUR) << "refresh " << refresh;
  }
  EXPECT_GE(shown.back().first - shown.front().first, 22);
  // The glasses' sync line is on the picture's last row.
  int white = 0;
  while (white < 320 && shown_pixel(white, 199) == WHITE) ++white;
  EXPECT_EQ(white, shown_pixel() == LEFT_COLOUR ? 80 : 240);

  // Switching off restores the clock select and the retrace register and shows the left page.
  ASSERT_EQ(stereo_enable(0), 1);
  EXPECT_EQ(inp(0x3CC), misc);
  EXPECT_EQ(read_reg(0x3D4, 0x11), st.saved_crtc11);
  EXPECT_EQ(crtc_start(), read_flip_state().left_start[0]);
  EXPECT_EQ(read_flip_state().state, FLIP_IDLE);
  next_refresh();
  EXPECT_EQ(shown_pixel(), LEFT_COLOUR);
}

TEST_F(Stereo, PhaseLengthensTheEyeIntervalAndSlowClockKeepsTheDotClock) {
  start_visual(0, 2);
  uint8_t misc = inp(0x3CC);
  for (int i = 0; i < 70 && read_flip_state().state != FLIP_RUN; ++i) frame();
  FlipState st = read_flip_state();
  ASSERT_EQ(st.state, FLIP_RUN);
  EXPECT_EQ(st.eye_interval, 5);
  EXPECT_EQ(st.phase, 2);
  EXPECT_EQ(st.fast_clock, 0);
  EXPECT_EQ(inp(0x3CC), misc);
  StereoParams p;
  ASSERT_EQ(stereo_get_params(&p), 1);
  EXPECT_EQ(p.phase, 2);
  EXPECT_EQ(p.fast_clock, 0);
  EXPECT_EQ(p.rate_adjust, -2);
}

TEST_F(Stereo, ParamsChangeTheClockOnlyForANewRateAdjust) {
  start_visual();
  for (int i = 0; i < 70; ++i) frame();
  ASSERT_EQ(read_flip_state().state, FLIP_RUN);
  uint8_t a = rtc_register(RTC_REGISTER_A);

  StereoParams p;
  ASSERT_EQ(stereo_get_params(&p), 1);
  p.wait_retrace = 1;
  ASSERT_EQ(stereo_set_params(&p), 1);
  EXPECT_EQ(rtc_register(RTC_REGISTER_A), a);
  EXPECT_EQ(read_flip_state().state, FLIP_RUN);
  EXPECT_EQ(read_flip_state().wait_retrace, 1);
  frame();  // the eye change waits for the retrace and still ends

  // A new rate: the clock restarts at it and the running flip calibrates again.
  p.rate_adjust = -3;
  ASSERT_EQ(stereo_set_params(&p), 1);
  EXPECT_EQ(rtc_register(RTC_REGISTER_A) & 0x0F, 9);
  EXPECT_EQ(read_flip_state().state, FLIP_SETTLE);
  for (int i = 0; i < 70 && read_flip_state().state != FLIP_RUN; ++i) frame();
  EXPECT_EQ(read_flip_state().state, FLIP_RUN);
  EXPECT_EQ(read_flip_state().ticks_per_frame, 1);  // 128 a second
}

TEST_F(Stereo, TheClockAndTheInterruptControllersAreRestoredOnClose) {
  CpuRegs vector;
  vector.eax = 0x0204;
  vector.ebx = 0x70;
  int386x(0x31, vector);
  uint8_t a = rtc_register(RTC_REGISTER_A), b = rtc_register(RTC_REGISTER_B), mask = inp(PIC2_MASK_PORT);
  uint8_t master = inp(PIC1_MASK_PORT);
  uint32_t dos_free = dpmi_host_dos_free_paragraphs();
  int locks = dpmi_host_lock_count(), descriptors = dpmi_host_descriptor_count();
  CpuRegs mode;
  mode.eax = 0x0F00;
  int386x(0x10, mode);

  start_visual();
  EXPECT_EQ(rtc_register(RTC_REGISTER_A), (a & 0xF0) | 8);
  EXPECT_EQ(rtc_register(RTC_REGISTER_B), b | 0x40);
  EXPECT_EQ(inp(PIC2_MASK_PORT), mask & 0xFE);
  EXPECT_TRUE(machine_get_pm_vector(0x70));
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_GT(rtc_interrupts_delivered(), 30);

  ASSERT_EQ(stereo_enable(0), 1);
  ASSERT_EQ(stereo_shutdown(), 1);
  EXPECT_EQ(rtc_register(RTC_REGISTER_A), a);
  EXPECT_EQ(rtc_register(RTC_REGISTER_B), b);
  EXPECT_EQ(inp(PIC2_MASK_PORT), mask);
  EXPECT_EQ(inp(PIC1_MASK_PORT), master);
  CpuRegs after;
  after.eax = 0x0204;
  after.ebx = 0x70;
  int386x(0x31, after);
  EXPECT_EQ(lo16(after.ecx), lo16(vector.ecx));
  EXPECT_EQ(after.edx, vector.edx);
  EXPECT_FALSE(machine_get_pm_vector(0x70));
  EXPECT_EQ(dpmi_host_dos_free_paragraphs(), dos_free);
  EXPECT_EQ(dpmi_host_lock_count(), locks);
  EXPECT_EQ(dpmi_host_descriptor_count(), descriptors);
  CpuRegs mode_after;
  mode_after.eax = 0x0F00;
  int386x(0x10, mode_after);
  EXPECT_EQ(lo8(mode_after.eax), lo8(mode.eax));
  int64_t delivered = rtc_interrupts_delivered();
  machine_advance_us(100000);
  EXPECT_EQ(rtc_interrupts_delivered(), delivered);
  EXPECT_EQ(vga_stereo_shutdown(), 0);
}

TEST_F(Stereo, BlitsClipToTheUsableArea) {
  ASSERT_EQ(vga_stereo_init(), 1);
  ASSERT_EQ(vga_stereo_set_mode(STEREO_MODE_UNCHAINED), 1);
  std::vector<uint8_t> source(640 * 8);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(1 + i % 251);
  struct Case {
    uint16_t x, y, w, h;
    int32_t result;
    int drawn_w, drawn_h;  // the part of the rectangle that lands
  } cases[] = {
      {0, 0, 320, 8, 1, 320, 8},   {3, 5, 7, 2, 1, 7, 2},   {316, 0, 8, 2, 1, 4, 2}, {0, 196, 9, 8, 1, 9, 3},
      {319, 0, 1, 1, 1, 1, 1},     {320, 0, 8, 1, 0, 0, 0}, {400, 0, 8, 1, 0, 0, 0}, {0, 199, 8, 1, 0, 0, 0},
      {0, 250, 8, 1, 0, 0, 0},     {0, 0, 0, 5, 0, 0, 0},   {0, 0, 5, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    std::vector<uint8_t> page_before(VGA_PLANAR_BYTES);
    std::copy(vga_vram(), vga_vram() + VGA_PLANAR_BYTES, page_before.begin());
    EXPECT_EQ(vga_stereo_blit(0, c.x, c.y, c.w, c.h, source.data()), c.result);
    // Each pixel of the rectangle that fits, from the source rows `w` apart; nothing else.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        bool inside = x >= c.x && x < c.x + c.drawn_w && y >= c.y && y < c.y + c.drawn_h;
        uint8_t want = inside ? source[(y - c.y) * c.w + (x - c.x)] : page_before[4 * 0x8000 + y * 320 + x];
        ASSERT_EQ(page_pixel(2, x, y), want) << x << "," << y;
      }
    }
    outp(0x3C4, 0x02);
    outp(0x3C5, 0x0F);
    vga_mem_fill(VGA_WINDOW, 0, 65536);
  }
  EXPECT_EQ(vga_stereo_blit(0, 0, 0, 8, 8, nullptr), 0);

  // Narrow rectangles take their rows from the source pitch when one is set.
  StereoParams p;
  ASSERT_EQ(vga_stereo_get_params(&p), 1);
  p.source_pitch = 320;
  ASSERT_EQ(vga_stereo_set_params(&p), 1);
  ASSERT_EQ(vga_stereo_blit(1, 10, 10, 5, 3, source.data()), 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(page_pixel(3, 10 + x, 10 + y), source[y * 320 + x]);
  }
}

TEST_F(Stereo, VesaPagesOnAVbe2Card) {
  vga_set_vesa_bios(VesaBios::Vbe2);
  start_visual();
  EXPECT_EQ(stereo_vga.vbe_level, 2);
  ASSERT_EQ(stereo_vga.vesa_active, 1);
  EXPECT_EQ(vga_picture().width, 320);
  EXPECT_EQ(vga_picture().height, 200);
  FlipState st = read_flip_state();
  EXPECT_EQ(st.vesa, 2);
  EXPECT_EQ(st.right_start[1], 200);
  // Pages lie at lines 0, 200, 400 and 600 of banked memory, each with its sync marks.
  for (int page = 0; page < 4; ++page) {
    const uint8_t* row = vga_vram() + (page * 200 + 199) * 320;
    std::vector<uint8_t> got(row, row + 320);
    EXPECT_EQ(got, sync_row(page % 2 == 0 ? 80 : 240)) << "page " << page;
  }
  int frames = 0;
  while (read_flip_state().state != FLIP_RUN && frames < 100) {
    frame();
    ++frames;
  }
  ASSERT_EQ(read_flip_state().state, FLIP_RUN);
  EXPECT_EQ(read_flip_state().flip_tick, 1);  // one tick earlier for the BIOS call
  // Page 1 crosses from bank 0 into bank 1; the images land whole.
  EXPECT_EQ(vga_vram()[200 * 320], RIGHT_COLOUR);
  EXPECT_EQ(vga_vram()[65536 + 100], RIGHT_COLOUR);
  EXPECT_EQ(vga_vram()[(200 + 198) * 320 + 319], RIGHT_COLOUR);
  std::vector<uint8_t> shown;
  for (int i = 0; i < 8; ++i) {
    next_refresh();
    shown.push_back(shown_pixel());
  }
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << i;
}

// ---------------------------------------------------------------------------------------------
// The layer and the driver file.

std::vector<uint8_t> driver_image(size_t size) {
  std::vector<uint8_t> image(size, 0x90);
  std::copy_n(STEREO_DRIVER_SIGNATURE, std::min<size_t>(size, STEREO_SIGNATURE_BYTES), image.begin());
  return image;
}

TEST_F(Stereo, WithoutADriverFileTheBuiltInDriverServesAndTheFileIsNotSoughtAgain) {
  ASSERT_EQ(stereo_init(), 1);
  EXPECT_EQ(stereo_driver_active, 0);
  EXPECT_EQ(stereo_vga.initialised, 1);
  EXPECT_EQ(stereo_driver.no_driver_file, 1);
  ASSERT_EQ(stereo_shutdown(), 1);
  EXPECT_EQ(stereo_vga.initialised, 0);

  // A driver that appears later is not looked at until the program starts again.
  write_driver(driver_image(5000));
  EXPECT_EQ(load_stereo_driver(), -1);
  EXPECT_EQ(stereo_driver.bytes_read, 0u);
  ASSERT_EQ(stereo_init(), 1);
  EXPECT_EQ(stereo_vga.initialised, 1);
}

TEST_F(Stereo, DriverFileChecks) {
  struct Case {
    const char* what;
    size_t size;
    std::vector<size_t> jumps;  // offsets holding E9h
    int bad_signature_at;       // -1: signature intact
    uint16_t block_length;      // 0: refused before placing it
    uint32_t table_base;
  } cases[] = {
      {"5,000 bytes", 5000, {}, -1, 8192, 0x1000},
      {"4,096 bytes", 4096, {}, -1, 8192, 0x1000},
      {"the widest that fits", 61439, {}, -1, 0xF000, 0x1000},
      {"too long for 16 bits", 61440, {}, -1, 0, 0},
      {"8-byte table", 0x2000, {0x1100, 0x1108, 0x1110}, -1, 0x3000, 0x1100},
      {"third mark missing", 0x2000, {0x1100, 0x1108}, -1, 0x3000, 0x1000},
      {"marks beyond the file", 0x1110, {0x1100, 0x1108}, -1, 0x2000, 0x1000},
      {"signature first", 5000, {}, 0, 0, 0},
      {"signature middle", 5000, {}, 7, 0, 0},
      {"signature last", 5000, {}, 15, 0, 0},
      {"shorter than the signature", 10, {}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = driver_image(c.size);
    for (size_t at : c.jumps) image[at] = 0xE9;
    if (c.bad_signature_at >= 0) image[c.bad_signature_at] ^= 0x01;
    write_driver(image);
    stereo_driver = StereoDriverLoad{};
    EXPECT_EQ(load_stereo_driver(), -1);  // checked, but the driver's code cannot run here
    EXPECT_EQ(stereo_driver_loaded(), 0);
    EXPECT_EQ(stereo_driver.file_length, c.size);
    EXPECT_EQ(stereo_driver.block_length, c.block_length);
    EXPECT_EQ(stereo_driver.table_base, c.table_base);
    if (c.table_base) {
      uint32_t step = c.table_base == 0x1100 ? 8 : 5;
      EXPECT_EQ(stereo_driver.slots[0].offset, c.table_base);
      EXPECT_EQ(stereo_driver.slots[31].offset, c.table_base + 31 * step);
      EXPECT_NE(stereo_driver.slots[31].selector, 0);
      // The code segment: its limit ends with the block; 32-bit execute/read code.
      const uint8_t* desc = stereo_driver.code_descriptor;
      EXPECT_EQ(desc[0] | desc[1] << 8 | (desc[6] & 0x0F) << 16, c.block_length - 1);
      EXPECT_EQ(desc[5] & 0x0E, 0x0A);
      EXPECT_EQ(desc[5] & 0xF0, 0xF0);
      EXPECT_EQ(desc[6] & 0x40, 0x40);
    }
    // Whatever the outcome, nothing stays taken.
    EXPECT_EQ(dpmi_host_memory_block_count(), 0);
    EXPECT_EQ(dpmi_host_descriptor_count(), 0);
    EXPECT_EQ(dpmi_host_lock_count(), 0);
  }

  // A driver file that never ends is no file: it is refused unread, with a line on the console.
  fs::remove(dir / STEREO_DRIVER_FILE);
  fs::create_symlink("/dev/zero", dir / STEREO_DRIVER_FILE);
  stereo_driver = StereoDriverLoad{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_stereo_driver(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(STEREO_DRIVER_FILE) + " is not a file\n");
  EXPECT_EQ(dpmi_host_lock_count(), 0);
  fs::remove(dir / STEREO_DRIVER_FILE);
  // One byte more than the 16-bit block it is copied to takes is refused unread too.
  write_driver(std::vector<uint8_t>(0x10000, 0x90));
  stereo_driver = StereoDriverLoad{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_stereo_driver(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(STEREO_DRIVER_FILE) + " is too large for a driver; not loaded\n");
  EXPECT_EQ(dpmi_host_lock_count(), 0);
  fs::remove(dir / STEREO_DRIVER_FILE);

  // An empty file is no driver, and is looked for again next time.
  write_driver({});
  stereo_driver = StereoDriverLoad{};
  EXPECT_EQ(load_stereo_driver(), -1);
  EXPECT_EQ(stereo_driver.no_driver_file, 0);

  // A valid driver still leaves the built-in driver in charge.
  write_driver(driver_image(5000));
  ASSERT_EQ(stereo_init(), 1);
  EXPECT_EQ(stereo_driver_active, 0);
  EXPECT_EQ(stereo_vga.initialised, 1);
}

}  // namespace
