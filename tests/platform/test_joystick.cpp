// Joysticks on the stand-in game port and the six-axis controller's block: reading,
// normalisation, dead zone, button combinations and the calibration dialogue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "machine/gameport.h"
#include "machine/machine.h"
#include "machine/sixaxis.h"
#include "platform/font.h"
#include "platform/joystick.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tests/support/fixture_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t SENTINEL = 0xEE;

class Joystick : public testing::Test {
 protected:
  void SetUp() override {
    saved_glyphs_ = font_glyphs;
    saved_cells_ = font_cells;
    std::memcpy(saved_widths_, font_widths, sizeof font_widths);
    // Every character a bar down its first column, 3 wide: the longest prompt ends before
    // column 200, where counts are shown.
    glyphs_.assign(size_t(64) * FONT_CELLS, 0);
    for (size_t cell = 0; cell < FONT_CELLS; ++cell)
      for (int row = 0; row < 8; ++row) glyphs_[cell * 64 + row * 8] = 1;
    font_glyphs = glyphs_.data();
    font_cells = FONT_CELLS;
    for (int c = 0; c < 256; ++c) font_widths[c] = c < FONT_FIRST_CHAR ? 0 : 3;
    svga_mode = 0;
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    std::memset(frame_memory, SENTINEL, FRAME_BYTES);
    start({});
  }
  void TearDown() override {
    machine_shutdown();
    font_glyphs = saved_glyphs_;
    font_cells = saved_cells_;
    std::memcpy(font_widths, saved_widths_, sizeof font_widths);
    ext_control_block = 0;
    if (!script_.empty()) fs::remove(script_);
  }

  // Restarts the machine with these script lines, and the joystick record as after start-up.
  void start(const std::vector<std::string>& lines, bool six_axis = false, double quit_after = -1) {
    MachineSettings s = headless_machine();
    s.six_axis = six_axis;
    s.quit_after = quit_after;
    if (!lines.empty()) {
      script_ = fs::temp_directory_path() / ("vd_joystick_" + std::to_string(::getpid()) + ".txt");
      vd_test::write_fixture_lines(script_, lines);
      s.input_script = script_.string();
    }
    machine_init(s);
    joystick = JoystickState{};
    std::fill(std::begin(joy_axis_absent), std::end(joy_axis_absent), 0);
    joy_dead_zone = 0;
  }

  // A joystick of `model` whose four axes are calibrated low 100, centre 500, high 900.
  static void calibrated(int model) {
    joystick.enabled = 1;
    joystick.model = model;
    joystick.x_low = joystick.y_low = joystick.axis3_low = joystick.axis4_low = 100;
    joystick.x_centre = joystick.y_centre = joystick.axis3_centre = joystick.axis4_centre = 500;
    joystick.x_high = joystick.y_high = joystick.axis3_high = joystick.axis4_high = 900;
  }

  static void set_counts(int32_t x, int32_t y, int32_t a3, int32_t a4) {
    gameport_set_axis(0, x);
    gameport_set_axis(1, y);
    gameport_set_axis(2, a3);
    gameport_set_axis(3, a4);
  }

  static void press(int lines) {
    for (int b = 0; b < 4; ++b) gameport_set_button(b, (lines >> b) & 1);
  }

  // Whether colour 255 was drawn on the text row at y from column x on.
  static bool row_drawn(int y, int x = 0) {
    const uint8_t* row = frame_memory + y * LOW_WIDTH;
    return std::find(row + x, row + LOW_WIDTH, 255) != row + LOW_WIDTH;
  }

  fs::path script_;

 private:
  std::vector<uint8_t> glyphs_;
  uint8_t* saved_glyphs_ = nullptr;
  int32_t saved_cells_ = 0;
  uint8_t saved_widths_[256] = {};
};

}  // namespace

TEST_F(Joystick, ReadAxisCountsPortReads) {
  set_counts(700, GAMEPORT_ABSENT, 1, 1);
  EXPECT_EQ(joy_read_axis(1), 700);
  EXPECT_EQ(joy_read_axis(2), JOY_AXIS_NO_ANSWER);  // not marked absent: it is timed out
  EXPECT_EQ(joy_read_axis(4), 1);
  EXPECT_TRUE(machine_interrupts_enabled());
  joy_axis_absent[0] = 1;
  EXPECT_EQ(joy_read_axis(1), 0);
  EXPECT_EQ(joy_read_axis(3), 0);  // not an axis bit
}

TEST_F(Joystick, NormalisesCountsWithTheCalibration) {
  calibrated(1);
  const struct {
    int32_t count, value;
  } cases[] = {{900, 128}, {700, 64}, {500, 0}, {300, -64}, {100, -128}, {1000, 128}, {50, -128}, {501, 0}};
  for (const auto& c : cases) {
    set_counts(c.count, c.count, c.count, c.count);
    joy_poll(&joystick);
    EXPECT_EQ(joystick.x, c.value) << c.count;
    EXPECT_EQ(joystick.y, c.value) << c.count;
    EXPECT_EQ(joystick.axis3, c.value) << c.count;
    EXPECT_EQ(joystick.axis4, c.value) << c.count;
  }
  // The clamp comes after: 1000 is 160 before it, and model 3's raw hat count is not clamped.
  calibrated(3);
  set_counts(1000, 1000, 1000, 1000);
  joy_poll(&joystick);
  EXPECT_EQ(joystick.x, 128);
  EXPECT_EQ(joystick.axis4, 1000);
}

TEST_F(Joystick, DeadZone) {
  calibrated(1);
  joystick.x_low = 372;  // one count is one step: the value is count - 500
  joystick.x_high = 628;
  const struct {
    int32_t dead_zone, value, result;
  } cases[] = {{10, 5, 0},   {10, 10, 0},    {10, 50, 40},   {10, -50, -40}, {10, -10, 0},  {10, -11, -1},
               {0, 1, 1},    {0, -1, -1},    {64, 100, 72},  {64, 128, 128}, {-5, 3, 3},    {128, 128, 128},
               {128, 126, 0}, {500, -128, -128}};
  for (const auto& c : cases) {
    joy_dead_zone = c.dead_zone;
    set_counts(500 + c.value, 500, 500, 500);
    joy_poll(&joystick);
    EXPECT_EQ(joystick.x, c.result) << "dead zone " << c.dead_zone << ", value " << c.value;
  }
}

TEST_F(Joystick, CalibrationThatCannotPlaceTheCountReadsCentred) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float low, centre, high;
    int32_t count, value;
  } cases[] = {
      {500, 500, 500, 900, 0}, {500, 500, 500, 100, 0}, {100, 500, 500, 900, 0}, {500, 500, 900, 100, 0},
      {100, 500, 500, 300, -64},  // the side in use is sound
      {nan, 500, 900, 700, 0},  {100, nan, 900, 700, 0}, {100, 500, inf, 700, 0},
      {100, 500, 500.001f, 900, 128},  // a sliver of a side: clamped, not overflowed
  };
  calibrated(1);
  for (const auto& c : cases) {
    joystick.x_low = c.low;
    joystick.x_centre = c.centre;
    joystick.x_high = c.high;
    set_counts(c.count, 500, 500, 500);
    joystick.x = 99;
    joy_poll(&joystick);
    EXPECT_EQ(joystick.x, c.value) << c.low << " " << c.centre << " " << c.high << " count " << c.count;
  }
}

TEST_F(Joystick, ButtonLineCombinations) {
  // The pattern of lines a b c d held (1 = pressed) and the one button it makes on models 0
  // to 2, row by row as the joystick documentation lists them; -1: none.
  struct Row {
    const char* abcd;
    int button;
  } rows[] = {
      {"1000", 0},  {"0100", 1}, {"0010", 2},  {"0001", 3},  {"1111", 4},  {"1110", 5},  {"1100", 6}, {"1101", 7},
      {"1010", 8},  {"1001", 9}, {"0111", 10}, {"0110", 11}, {"0101", 12}, {"0011", 13}, {"0000", -1}, {"1011", -1},
  };
  for (int model : {0, 1, 2}) {
    calibrated(model);
    set_counts(500, 500, 500, 500);
    for (const Row& r : rows) {
      for (int line = 0; line < 4; ++line) gameport_set_button(line, r.abcd[line] == '1');
      joy_poll(&joystick);
      for (int b = 0; b < JOYSTICK_BUTTONS; ++b) {
        EXPECT_EQ(joystick.buttons[b], b == r.button ? 1 : 0) << "model " << model << " lines " << r.abcd << " button " << b;
      }
    }
  }
  // Models 3 and 4 take the lines as buttons 0..3.
  for (int model : {3, 4}) {
    calibrated(model);
    press(0x3);
    joy_poll(&joystick);
    EXPECT_EQ(joystick.buttons[0], 1);
    EXPECT_EQ(joystick.buttons[1], 1);
    EXPECT_EQ(joystick.buttons[6], 0);
  }
}

TEST_F(Joystick, AbsentAxes) {
  calibrated(1);
  set_counts(700, GAMEPORT_ABSENT, GAMEPORT_ABSENT, GAMEPORT_ABSENT);
  joy_axis_absent[1] = joy_axis_absent[2] = joy_axis_absent[3] = 1;
  joystick.y = 50;
  joystick.axis3 = 11;
  joystick.axis4 = -12;
  const int64_t before = machine_time_us();
  joy_poll(&joystick);
  EXPECT_EQ(machine_time_us() - before, 8000);  // four 2 ms waits, and no time-outs
  EXPECT_EQ(joystick.x, 64);
  EXPECT_EQ(joystick.y, 0);  // an absent stick axis is centred
  EXPECT_EQ(joystick.axis3, 11);  // the extra axes keep what they had
  EXPECT_EQ(joystick.axis4, -12);
}

TEST_F(Joystick, NotEnabledCentresTheStickAndReleasesTheFirstButtons) {
  joystick.x = joystick.y = 40;
  joystick.buttons[0] = joystick.buttons[1] = joystick.buttons[2] = 1;
  press(0xF);
  joy_poll(&joystick);
  EXPECT_EQ(joystick.x, 0);
  EXPECT_EQ(joystick.y, 0);
  EXPECT_EQ(joystick.buttons[0], 0);
  EXPECT_EQ(joystick.buttons[1], 0);
  EXPECT_EQ(joystick.buttons[2], 1);
}

TEST_F(Joystick, SixAxisControllerBlock) {
  start({}, true);
  ext_control_block = SIXAXIS_BLOCK;
  joystick.enabled = 1;
  joystick.model = JOY_MODEL_SIX_AXIS;
  joy_dead_zone = 10;
  const int16_t values[6] = {-7, 7, 2000, 600, -600, -2001};
  for (int a = 0; a < 6; ++a) sixaxis_set_axis(a, values[a]);
  for (int b : {0, 3, 4, 5}) sixaxis_set_button(b, true);
  joy_poll(&joystick);
  EXPECT_EQ(sixaxis_refresh_count(), 1);
  EXPECT_EQ(joystick.x, 0);  // -1 (toward zero), then the dead zone
  EXPECT_EQ(joystick.y, 0);
  EXPECT_EQ(joystick.orb_z1, 500);   // neither clamped nor dead-zoned
  EXPECT_EQ(joystick.axis3, 118);    // 150 clamped to 128, less the dead zone
  EXPECT_EQ(joystick.axis4, -118);
  EXPECT_EQ(joystick.orb_z2, -500);
  const int buttons[JOYSTICK_BUTTONS] = {1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  for (int b = 0; b < JOYSTICK_BUTTONS; ++b) EXPECT_EQ(joystick.buttons[b], buttons[b]) << b;

  joy_dead_zone = 0;
  sixaxis_set_axis(0, -7);
  sixaxis_set_axis(1, 7);
  joy_poll(&joystick);
  EXPECT_EQ(joystick.x, -1);
  EXPECT_EQ(joystick.y, 1);

  ext_control_block = 0;  // no "-control": nothing to read
  joy_poll(&joystick);
  EXPECT_EQ(joystick.x, 0);
  EXPECT_EQ(joystick.orb_z1, 0);
  EXPECT_EQ(joystick.buttons[8], 0);
  EXPECT_EQ(sixaxis_refresh_count(), 2);
}

TEST_F(Joystick, CalibrationDialogueStoresTheCountsOfEachPrompt) {
  // Counts by position: -100 -> 50, -50 -> 275, 0 -> 500, 50 -> 725, 100 -> 950.
  start({"0 joystick axis 1 -100", "0 joystick axis 2 -50", "0 joystick axis 3 absent", "0 joystick axis 4 0",
         "0.1 joystick button 1 down", "0.2 joystick button 1 up",
         "0.3 joystick axis 1 100", "0.3 joystick axis 2 50", "0.4 joystick button 1 down", "0.5 joystick button 1 up",
         "0.6 joystick axis 1 0", "0.6 joystick axis 2 0", "0.7 joystick button 1 down", "0.8 joystick button 1 up",
         "0.9 joystick axis 4 -100", "1.0 joystick button 1 down", "1.1 joystick button 1 up",
         "1.2 joystick axis 4 100", "1.3 joystick button 1 down", "1.4 joystick button 1 up",
         "1.5 joystick axis 4 50", "1.6 joystick button 1 down", "1.7 joystick button 1 up"});
  joystick.model = JOY_MODEL_FLIGHTSTICK_PRO;
  joystick.axis3_low = 7;
  joy_calibrate(&joystick);
  EXPECT_EQ(joystick.enabled, 1);
  EXPECT_EQ(joy_axis_absent[2], 1);
  EXPECT_EQ(joystick.x_low, 50);
  EXPECT_EQ(joystick.y_low, 275);
  EXPECT_EQ(joystick.x_high, 950);
  EXPECT_EQ(joystick.y_high, 725);
  EXPECT_EQ(joystick.x_centre, 500);
  EXPECT_EQ(joystick.y_centre, 500);
  EXPECT_EQ(joystick.axis4_low, 50);
  EXPECT_EQ(joystick.axis4_high, 950);
  EXPECT_EQ(joystick.axis4_centre, 725);
  EXPECT_EQ(joystick.axis3_low, 7);  // slider 1 is absent: not asked for
  EXPECT_GE(machine_time_us(), 1700000);
  for (int y : {20, 30, 40, 50, 60, 70}) EXPECT_TRUE(row_drawn(y)) << y;
  EXPECT_FALSE(row_drawn(80));
  EXPECT_FALSE(row_drawn(60, 200));  // no count shown for the slider
}

TEST_F(Joystick, CalibrationOfTheHatAndTheShownCounts) {
  std::vector<std::string> script = {"0 joystick axis 1 0", "0 joystick axis 2 0", "0 joystick axis 3 -100",
                                     "0 joystick axis 4 -100"};
  // Eight prompts, each answered by a press and a release; the hat is up for the first one
  // after the stick's three and centred for the next.
  for (int i = 0; i < 8; ++i) {
    double t = 0.1 + 0.2 * i;
    if (i == 4) script.push_back(std::to_string(t - 0.05) + " joystick axis 4 100");
    if (i == 6) script.push_back(std::to_string(t - 0.05) + " joystick axis 3 100");
    if (i == 7) script.push_back(std::to_string(t - 0.05) + " joystick axis 3 0");
    script.push_back(std::to_string(t) + " joystick button 1 down");
    script.push_back(std::to_string(t + 0.1) + " joystick button 1 up");
  }
  start(script);
  joystick.model = JOY_MODEL_THRUST_WINGMAN;
  joy_calibrate(&joystick);
  // Hat up 50, centre 950: r = 900; the record keeps the limits at 1/8, 7/8, 5/8, 3/8.
  EXPECT_EQ(joystick.hat_limits[0], 112);
  EXPECT_EQ(joystick.hat_limits[1], 787);
  EXPECT_EQ(joystick.hat_limits[2], 562);
  EXPECT_EQ(joystick.hat_limits[3], 337);
  // Slider 2 is present, so its prompts overwrite the hat's counts in the axis 3 words.
  EXPECT_EQ(joystick.axis3_low, 50);
  EXPECT_EQ(joystick.axis3_high, 950);
  EXPECT_EQ(joystick.axis3_centre, 500);
  for (int y : {50, 60, 80, 90, 100}) EXPECT_TRUE(row_drawn(y)) << y;
  EXPECT_FALSE(row_drawn(70));
  EXPECT_TRUE(row_drawn(80, 200));  // "MOVE SLIDER2 UP" shows its count
  EXPECT_FALSE(row_drawn(90, 200));
}

TEST_F(Joystick, CalibrationWithoutAStickDisablesItAndShowsNothing) {
  set_counts(GAMEPORT_ABSENT, 500, 500, 500);
  joystick.enabled = 1;
  joystick.model = 1;
  joy_calibrate(&joystick);
  EXPECT_EQ(joystick.enabled, 0);
  EXPECT_EQ(joy_axis_absent[0], 1);
  EXPECT_EQ(joy_axis_absent[1], 0);
  EXPECT_EQ(frame_memory[0], SENTINEL);
  EXPECT_FALSE(row_drawn(20));

  // The six-axis controller needs no calibration.
  set_counts(500, 500, 500, 500);
  joystick.model = JOY_MODEL_SIX_AXIS;
  joy_calibrate(&joystick);
  EXPECT_EQ(joystick.enabled, 0);
  EXPECT_EQ(frame_memory[0], SENTINEL);
}

TEST_F(Joystick, QuittingDuringCalibrationKeepsTheOldCalibration) {
  start({"0 joystick axis 1 -100", "0 joystick axis 2 -100", "0.1 joystick button 1 down",
         "0.2 joystick button 1 up"},
        false, 0.5);
  calibrated(1);
  joy_calibrate(&joystick);
  EXPECT_TRUE(machine_quit_requested());
  EXPECT_EQ(joystick.x_low, 100);
  EXPECT_EQ(joystick.x_centre, 500);
  EXPECT_TRUE(row_drawn(30));  // it got as far as the second prompt
}
