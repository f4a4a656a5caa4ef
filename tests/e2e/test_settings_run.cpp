// The real program's settings screens played as a player would: the options screen from the
// station, its bars, buttons and toggles, the settings kept over a restart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/sound_files.h"
#include "tests/support/audio_capture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tests/support/program_run.h"
#include "tools/mission_design.h"
#include "tools/settings_pictures.h"
#include "tools/sound_writer.h"

namespace {

using namespace programrun;
namespace fs = std::filesystem;

// The intro skipped; from the corner (10, 10) to the station's options console (190, 220), and
// a click.
constexpr const char* TO_OPTIONS = VD_SKIP_INTRO
                                   "1.5 mouse move -2000 -2000\n"
                                   "2.5 mouse move 360 420\n"
                                   "3 mouse left down\n3.1 mouse left up\n";
// The same to the graphics console (200, 290).
constexpr const char* TO_GRAPHICS = VD_SKIP_INTRO
                                    "1.5 mouse move -2000 -2000\n"
                                    "2.5 mouse move 380 560\n"
                                    "3 mouse left down\n3.1 mouse left up\n";

class SettingsRun : public ProgramRun {
 protected:
  std::string file(const char* name) const {
    std::ifstream in(start_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Word `n` of a settings file (little-endian int32).
  int32_t word(const char* name, int n) const {
    const std::string bytes = file(name);
    if (bytes.size() < size_t(n + 1) * 4) return INT32_MIN;
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | uint8_t(bytes[size_t(n) * 4 + size_t(k)]);
    return int32_t(v);
  }
};

TEST_F(SettingsRun, OptionsBarsTogglesAndTheFileKeptOverARestart) {
  const std::string script = std::string(TO_OPTIONS) +
                             "4.5 mouse move 304 -64\n"  // (342, 188): the effects bar
                             "5 mouse left down\n5.1 mouse left up\n"
                             "5.5 mouse move 134 0\n"  // (409, 188): effects +
                             "6 mouse left down\n8 mouse left up\n"
                             "8.5 mouse move -212 -228\n"  // (303, 74): reverse stereo
                             "9 mouse left down\n9.1 mouse left up\n"
                             "9.5 mouse move 308 0\n"  // (457, 74): voice cues
                             "10 mouse left down\n10.1 mouse left up\n"
                             "10.5 capture options\n"
                             "11 key Escape down\n11.1 key Escape up\n";
  ASSERT_EQ(run(script, 14), 0) << console_;
  const auto log = text_log();
  EXPECT_FALSE(frames_at(log, 429, 184, 252, "50").empty());
  for (int v = 51; v <= 100; ++v) EXPECT_FALSE(frames_at(log, 429, 184, 252, std::to_string(v)).empty()) << v;
  EXPECT_TRUE(frames_at(log, 429, 184, 252, "101").empty());
  EXPECT_FALSE(frames_at(log, 300, 69, 252, "Y").empty());
  EXPECT_FALSE(frames_at(log, 447, 69, 252, "Off").empty());
  EXPECT_EQ(fs::file_size(start_ / "options.cfg"), 36u);
  expect_capture("options", 640, 480);

  // Restarted, the options screen shows what was left.
  fs::remove(start_ / "text.log");
  ASSERT_EQ(run(std::string(TO_OPTIONS) + "4 key Escape down\n4.1 key Escape up\n", 6), 0);
  const auto again = text_log();
  EXPECT_FALSE(frames_at(again, 429, 184, 252, "100").empty());
  EXPECT_FALSE(frames_at(again, 300, 69, 252, "Y").empty());
  EXPECT_FALSE(frames_at(again, 447, 69, 252, "Off").empty());
}

// Without an IPX driver a search gives up at once and says why.
constexpr const char* NO_IPX = "IPX initialization failed: IPX not installed";

TEST_F(SettingsRun, QuickNetworkStartSearchesOnceThenTheLoginLeadsBackToTheStation) {
  ScopedEnv no_ipx("VD_IPX", "off");
  for (const char* option : {"-ipxgame", "-netgame"}) {
    SCOPED_TRACE(option);
    vd_test::write_fixture(start_ / "vdrake.ini", std::string(option) + "\n-handle ACE\n");
    fs::remove(start_ / "text.log");
    console_.clear();
    // ESC leaves the one login, the left exit (40, 200) the other.
    const std::string leave = std::string(option) == "-ipxgame"
                                  ? "6 key Escape down\n6.1 key Escape up\n"
                                  : "5.5 mouse move -2000 -2000\n5.7 mouse move 60 380\n6 mouse left down\n6.1 mouse left up\n";
    ASSERT_EQ(run(std::string(VD_SKIP_INTRO) + leave, 9), 0) << console_;
    const auto log = text_log();
    EXPECT_EQ(frames_at(log, 160, 350, 47, NO_IPX).size(), 1u) << console_;
    for (const char* label : {"Login to Network Game", "Login to Serial Game", "Dial Modem", "Answer Modem",
                              "Options", "Change Callsign", "Single Player Game"})
      EXPECT_FALSE(frames_of(log, label).empty()) << label;
    EXPECT_FALSE(frames_of(log, "Version#").empty());  // the station
  }
}

TEST_F(SettingsRun, AKeyBoundOnTheControlsScreenIsKeptOverARestart) {
  std::string script = std::string(TO_OPTIONS) +
                       "4.5 mouse move 260 300\n"  // (320, 370): "Controls"
                       "5 mouse left down\n5.1 mouse left up\n"
                       "6 mouse move -440 -182\n"  // (100, 279): row 4, "Target"
                       "6.5 mouse left down\n6.6 mouse left up\n"
                       "7 key K down\n7.1 key K up\n"
                       "8 capture controls\n"
                       "8.2 mouse move 180 -334\n";  // (190, 112): axis 2's source
  // Eleven clicks take the starter's source 8 to "None" (19).
  for (int i = 0; i < 11; ++i) {
    const double t = 8.5 + 0.2 * i;
    script += std::to_string(t) + " mouse left down\n" + std::to_string(t + 0.1) + " mouse left up\n";
  }
  script += "11.5 key Escape down\n11.6 key Escape up\n"  // the options screen
            "12.5 key Escape down\n12.6 key Escape up\n";  // the station
  ASSERT_EQ(run(script, 14), 0) << console_;
  const auto log = text_log();
  EXPECT_FALSE(frames_at(log, 165, 273, 72, "K").empty());
  EXPECT_FALSE(frames_at(log, 154, 107, 72, " None").empty());
  expect_capture("controls", 640, 480);
  // "player.cfg": axis 2's source at 80 + 9; binding 4 at 116 + 4 x 5, a key (3) with scan
  // code 37.
  std::string bytes = file("player.cfg");
  ASSERT_EQ(bytes.size(), 339u);
  EXPECT_EQ(bytes[89], 19);
  EXPECT_EQ(bytes[136], 3);
  EXPECT_EQ(bytes[137], 37);

  // Restarted, in the first mission: the console's "help" lists row 4 with the key, and
  // "command 4" takes L for it.
  fs::remove(start_ / "text.log");
  ASSERT_EQ(run(std::string(LAUNCH_FIRST_MISSION) +
                    "9 key Return down\n9.1 key Return up\n9.5 type help\n10 key Return down\n10.1 key Return up\n"
                    "12 key Return down\n12.1 key Return up\n12.5 type command 4\n"
                    "13 key Return down\n13.1 key Return up\n14 key L down\n14.1 key L up\n",
                16),
            0)
      << console_;
  const auto mission = text_log();
  EXPECT_FALSE(frames_at(mission, 40, 49, 255, "4: Target").empty());
  EXPECT_FALSE(frames_at(mission, 120, 49, 255, "K").empty());
  EXPECT_FALSE(frames_at(mission, 12, 2, 252, "KEY L ASSIGNED").empty());
  bytes = file("player.cfg");
  ASSERT_EQ(bytes.size(), 339u);
  EXPECT_EQ(bytes[89], 19);
  EXPECT_EQ(bytes[137], 38);
}

TEST_F(SettingsRun, GraphicsScreenWritesItsWordsAndRefusesGlassesWithoutTheirBios) {
  // The LCD button (400, 230).
  const std::string script = std::string(TO_GRAPHICS) +
                             "4.5 mouse move 400 -120\n"
                             "5 mouse left down\n5.1 mouse left up\n"
                             "8 mouse move 180 132\n"  // (490, 296): difficulty 3
                             "8.5 mouse left down\n8.6 mouse left up\n"
                             "9 capture graphics\n"
                             "9.5 key Escape down\n9.6 key Escape up\n";
  ASSERT_EQ(run(script, 12), 0) << console_;
  EXPECT_FALSE(frames_at(text_log(), 200, 250, 255, "LCDBios is not installed").empty());
  EXPECT_EQ(fs::file_size(start_ / "graphix.cfg"), 76u);
  EXPECT_EQ(word("graphix.cfg", 16), 3);  // difficulty
  EXPECT_EQ(word("graphix.cfg", 8), 0);   // the display device kept
  expect_capture("graphics", 640, 480);
}

TEST_F(SettingsRun, DetailPresetsWithAndWithout640x480) {
  // From the graphics console (200, 290): preset 3 (456, 155) or preset 4 (494, 155), then out.
  auto preset = [](const char* move) {
    return std::string(TO_GRAPHICS) + "4 mouse move " + move + "\n4.5 mouse left down\n4.6 mouse left up\n5.5 key Escape down\n5.6 key Escape up\n";
  };
  struct Case {
    const char* ini;
    const char* move;
    std::vector<int32_t> words;  // 0, 1, 2, 3, 4, 5, 6, 7, 15, 17, 18
  } cases[] = {
      {"", "512 -270", {0xC000, 1, 1, 48, 1, 1, 0, 1, 3, 344, 312}},
      {"-no640\n", "588 -270", {0xFC00, 1, 1, 63, 1, 1, 1, 0, 4, 368, 368}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    vd_test::write_fixture(start_ / "vdrake.ini", c.ini);
    ASSERT_EQ(run(preset(c.move), 7), 0) << console_;
    const int index[] = {0, 1, 2, 3, 4, 5, 6, 7, 15, 17, 18};
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(word("graphix.cfg", index[i]), c.words[i]) << index[i];
  }
}

TEST_F(SettingsRun, BrightnessAtItsExtremesAndTheWordsKeptOverARestart) {
  // Brightness -4 (352, 183), then +8 (511, 184).
  const std::string script = std::string(TO_GRAPHICS) +
                             "4.5 mouse move 304 -214\n"
                             "5 mouse left down\n5.1 mouse left up\n"
                             "5.5 capture brightness_low\n"
                             "6 mouse move 318 2\n"
                             "6.5 mouse left down\n6.6 mouse left up\n"
                             "7 capture brightness_high\n"
                             "7.5 key Escape down\n7.6 key Escape up\n";
  ASSERT_EQ(run(script, 9), 0) << console_;
  expect_capture("brightness_low", 640, 480);
  expect_capture("brightness_high", 640, 480);
  // The offsets are in the palette's 0..63 steps: 12 steps apart, about 48 of 255 on the panel
  // at (300, 400).
  int w = 0, h = 0;
  std::vector<uint8_t> low, high;
  ASSERT_TRUE(read_png_rgb((start_ / "captures" / "brightness_low.png").string(), w, h, low));
  ASSERT_TRUE(read_png_rgb((start_ / "captures" / "brightness_high.png").string(), w, h, high));
  const size_t at = (size_t(400) * 640 + 300) * 3;
  EXPECT_NEAR(int(high[at]) - int(low[at]), 48, 2);
  EXPECT_EQ(word("graphix.cfg", 9), 8);
  const std::string written = file("graphix.cfg");
  ASSERT_EQ(written.size(), 76u);

  // Restarted, the screen is visited and left: it read the words back, so it writes them again.
  ASSERT_EQ(run(std::string(TO_GRAPHICS) + "4.5 key Escape down\n4.6 key Escape up\n", 6), 0) << console_;
  EXPECT_EQ(file("graphix.cfg"), written);
}

TEST_F(SettingsRun, TheLoginsButtonsLeaveForTheirScreensAndComeBack) {
  ScopedEnv no_ipx("VD_IPX", "off");
  vd_test::write_fixture(start_ / "vdrake.ini", "-ipxgame\n-handle ACE\n");
  // From (10, 10) each time: network (311, 112), serial (311, 146), setup (10, 30), above the
  // left exit that covers the rest of its strip, and single player (311, 321); ESC leaves each
  // setup screen.
  const std::string script = std::string(VD_SKIP_INTRO) +
                             "4 mouse move -2000 -2000\n4.5 mouse move 602 204\n5 mouse left down\n5.1 mouse left up\n"
                             "7 mouse move -2000 -2000\n7.5 mouse move 602 272\n8 mouse left down\n8.1 mouse left up\n"
                             "10 mouse move -2000 -2000\n10.5 mouse move 0 40\n11 mouse left down\n11.1 mouse left up\n"
                             "12 key Escape down\n12.1 key Escape up\n"
                             "13 mouse move -2000 -2000\n13.5 mouse move 602 622\n14 mouse left down\n14.1 mouse left up\n"
                             "16.5 key Escape down\n16.6 key Escape up\n";
  ASSERT_EQ(run(script, 18), 0) << console_;
  // The quick start's search, then one screen a button, each back to the login: two searches
  // that find no driver, the serial login, the setup without a game (it counts down at once)
  // and the single-player game that needs no driver and hosts.
  const auto log = text_log();
  EXPECT_EQ(frames_at(log, 160, 350, 47, NO_IPX).size(), 2u) << console_;
  EXPECT_EQ(frames_at(log, 160, 350, 47, "Starting game..").size(), 1u) << console_;
  EXPECT_FALSE(frames_at(log, 231, 432, 255, "FINAL").empty());
  EXPECT_FALSE(frames_at(log, 231, 432, 255, "CURRENT").empty());
  std::vector<std::string> screens;
  for (size_t at = console_.find("Screen "); at != std::string::npos; at = console_.find("Screen ", at + 1))
    screens.push_back(console_.substr(at, console_.find('\n', at) - at));
  EXPECT_TRUE(screens.empty()) << console_;
  // The serial login finds no UART on COM1.
  EXPECT_EQ(frames_at(log, 160, 350, 252, "Serial initialization failed").size(), 1u) << console_;
  // The login drawn in five spells, one after each of those screens.
  const std::vector<int> login = frames_of(text_log(), "Login to Network Game");
  ASSERT_FALSE(login.empty());
  int spells = 1;
  for (size_t i = 1; i < login.size(); ++i)
    if (login[i] != login[i - 1] + 1) ++spells;
  EXPECT_EQ(spells, 5);
}

TEST_F(SettingsRun, EscAtTheFirstCallsignPromptKeepsBlankSoThePromptReturns) {
  // The communications terminal (329, 212) twice; ESC answers the prompt, a second ESC leaves
  // the login.
  const std::string script = std::string(VD_SKIP_INTRO) +
                             "1.5 mouse move -2000 -2000\n2.5 mouse move 638 404\n3 mouse left down\n3.1 mouse left up\n"
                             "4 key Escape down\n4.1 key Escape up\n"
                             "5 key Escape down\n5.1 key Escape up\n"
                             "6 mouse left down\n6.1 mouse left up\n"
                             "7 key Escape down\n7.1 key Escape up\n";
  ASSERT_EQ(run(script, 9), 0) << console_;
  const auto log = text_log();
  const std::vector<int> prompts = frames_at(log, 275, 186, 252, "Enter Callsign");
  ASSERT_EQ(prompts.size(), 2u);
  bool station_between = false;
  for (int frame : frames_of(log, "Version#"))
    if (frame > prompts[0] && frame < prompts[1]) station_between = true;
  EXPECT_TRUE(station_between);
}

TEST_F(SettingsRun, TypeTypesDoubledLettersAndDigitsAsTheyStand) {
  // The callsign box, first from the communications terminal (329, 212), then each time from
  // "Change Callsign" (311, 287): a text typed, Enter.
  const char* const texts[] = {"chas99", "AAron", "keeper", "1001", "x--y", "ll OO"};
  std::string script = std::string(VD_SKIP_INTRO) +
                       "1.5 mouse move -2000 -2000\n2.5 mouse move 638 404\n3 mouse left down\n3.1 mouse left up\n";
  double t = 4;
  for (const char* text : texts) {
    char lines[256];
    if (t > 4) {
      std::snprintf(lines, sizeof lines, "%g mouse left down\n%g mouse left up\n", t - 1, t - 0.9);
      script += lines;
    }
    std::snprintf(lines, sizeof lines, "%g type %s\n%g key Return down\n%g key Return up\n", t, text, t + 2, t + 2.1);
    script += lines;
    if (t == 4) script += "6.5 mouse move -36 150\n";
    t += 4;
  }
  ASSERT_EQ(run(script, int(t)), 0) << console_;
  // What the box showed last before each Enter: the text and its cursor.
  std::vector<std::string> shown;
  std::string last;
  for (const LoggedText& e : text_log()) {
    if (e.x != 275 || e.y != 206 || e.colour != 252) continue;
    if (e.text == "_" && !last.empty() && last != "_") shown.push_back(last);  // a box opened again
    last = e.text;
  }
  shown.push_back(last);
  ASSERT_EQ(shown.size(), std::size(texts)) << console_;
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(shown[i], std::string(texts[i]) + "_");
}

TEST_F(SettingsRun, AJoystickPresetAsksForCalibrationAndTheMousePresetDoesNot) {
  ScopedEnv joystick("VD_JOYSTICK", "on");
  // The stick's axes read from the start; "Joy + Keys" (200, 328), the three prompts answered
  // with button 1 at the corners and the centre, then "Mouse" (200, 310). Clicks are held a
  // while: each frame reads the game port, which slows the frames.
  const std::string script = std::string(VD_SKIP_INTRO) +
                             "1.5 mouse move -2000 -2000\n2.5 mouse move 360 420\n"
                             "3 mouse left down\n3.4 mouse left up\n"
                             "4 joystick axis 1 0\n4 joystick axis 2 0\n"
                             "4.5 mouse move 20 216\n5 mouse left down\n5.4 mouse left up\n"
                             "5.5 joystick axis 1 -100\n5.5 joystick axis 2 -100\n"
                             "6 joystick button 1 down\n6.4 joystick button 1 up\n"
                             "6.5 joystick axis 1 100\n6.5 joystick axis 2 100\n"
                             "7 joystick button 1 down\n7.4 joystick button 1 up\n"
                             "7.5 joystick axis 1 0\n7.5 joystick axis 2 0\n"
                             "8 joystick button 1 down\n8.4 joystick button 1 up\n"
                             "9 mouse move 0 -36\n9.5 mouse left down\n9.9 mouse left up\n"
                             "10.5 key Escape down\n10.9 key Escape up\n";
  ASSERT_EQ(run(script, 12), 0) << console_;
  const auto log = text_log();
  EXPECT_EQ(frames_at(log, 20, 20, 255, "MOVE JOYSTICK TO UPPER LEFT AND PRESS BUTTON 1").size(), 1u);
  EXPECT_EQ(frames_at(log, 20, 30, 255, "MOVE JOYSTICK TO BOTTOM RIGHT AND PRESS BUTTON 1").size(), 1u);
  EXPECT_EQ(frames_at(log, 20, 40, 255, "MOVE JOYSTICK TO CENTER AND PRESS BUTTON 1").size(), 1u);
  EXPECT_EQ(word("options.cfg", 1), 1);  // the mouse preset, taken last
}

// A rectangle's edge in a 640x480 capture: whether every pixel of it is one colour, and which.
struct RgbOutline {
  bool even = false;
  std::array<uint8_t, 3> colour{};
};
RgbOutline outline_of(const std::vector<uint8_t>& rgb, int x1, int y1, int x2, int y2) {
  auto at = [&](int x, int y) {
    const size_t i = (size_t(y) * 640 + size_t(x)) * 3;
    return std::array<uint8_t, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  RgbOutline o{true, at(x1, y1)};
  for (int x = x1; x <= x2; ++x) o.even = o.even && at(x, y1) == o.colour && at(x, y2) == o.colour;
  for (int y = y1; y <= y2; ++y) o.even = o.even && at(x1, y) == o.colour && at(x2, y) == o.colour;
  return o;
}
// Colour i of the options screen's palette as a capture shows it: six-bit components widened.
std::array<uint8_t, 3> palette_rgb(int i) {
  const datagen::Palette p = datagen::options_palette();
  std::array<uint8_t, 3> out{};
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(p[i * 3 + k] << 2 | p[i * 3 + k] >> 4);
  return out;
}

// An "options.cfg" of another length beside the starter's "player.cfg", which holds the mouse
// preset: the screen outlines "Mouse" (162, 303)-(266, 318), not "Joy + Keys" below it, with the
// calibration box (259, 383)-(387, 400) outlined for a keyboard or mouse preset; pitch shift
// (298, 93) switched off then writes the mouse preset, 1.
TEST_F(SettingsRun, TheOptionsScreenShowsAndWritesThePresetTheControlsHold) {
  vd_test::write_fixture(start_ / "options.cfg", std::string(20, '\x07'));
  ASSERT_EQ(run(std::string(TO_OPTIONS) + "4.5 capture preset\n"
                                          "5 mouse move 216 -254\n5.5 mouse left down\n5.6 mouse left up\n"
                                          "6.5 key Escape down\n6.6 key Escape up\n",
                8),
            0);
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = capture_rgb("preset", &w, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  const RgbOutline mouse = outline_of(rgb, 162, 303, 266, 318);
  const RgbOutline joy_keys = outline_of(rgb, 162, 321, 266, 336);
  const RgbOutline calibrate = outline_of(rgb, 259, 383, 387, 400);
  EXPECT_TRUE(mouse.even && mouse.colour == palette_rgb(255)) << "Mouse is not outlined";
  EXPECT_FALSE(joy_keys.even && joy_keys.colour == palette_rgb(255)) << "Joy + Keys is outlined";
  EXPECT_TRUE(calibrate.even && calibrate.colour == palette_rgb(80)) << "the calibration box is not outlined";
  EXPECT_FALSE(frames_at(text_log(), 288, 88, 252, "Off").empty());
  ASSERT_EQ(fs::file_size(start_ / "options.cfg"), 36u);
  EXPECT_EQ(word("options.cfg", 1), 1);
  EXPECT_EQ(word("options.cfg", 4), 0);  // pitch shift
}

// The ammunition figures of the weapons display: the laser's at (94, 147), the missiles' at
// (74, 170). The first mission launched, the laser fired for 3 s and the missiles for 1 s, won
// at the console; then out to the holoprojector, which shows the mission the campaign is at.
constexpr int LASER_X = 94, LASER_Y = 147, PACK_X = 74, PACK_Y = 170, HUD = 254;
const std::string FIRE_AND_WIN = std::string(LAUNCH_FIRST_MISSION) +
                                 "9 mouse left down\n12 mouse left up\n12.5 mouse right down\n13.5 mouse right up\n"
                                 "15 key Return down\n15.1 key Return up\n16 type byebyeglomp\n"
                                 "18 key Return down\n18.1 key Return up\n"
                                 "25 key Escape down\n25.1 key Escape up\n"  // the mission ends
                                 "27 key Escape down\n27.1 key Escape up\n"  // the results
                                 "28 key Escape down\n28.1 key Escape up\n";  // the debriefing

std::vector<std::string> texts_at(const std::vector<LoggedText>& log, int x, int y, int colour) {
  std::vector<std::string> out;
  for (const LoggedText& t : log)
    if (t.x == x && t.y == y && t.colour == colour) out.push_back(t.text);
  return out;
}

bool holo_shows_mission(const std::vector<LoggedText>& log, int mission) {
  // The line begins with the mission's title.
  const std::string prefix = std::string(datagen::mission_design(1, mission)->name) + ":";
  for (const std::string& t : texts_at(log, 94, 123, 252))
    if (t.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(SettingsRun, WithUnlimitedAmmunitionAMissionSpendsNoneAndItsWinLeavesTheCampaign) {
  // As the starter leaves it: the figures fall and the win opens mission 22.
  ASSERT_EQ(run(FIRE_AND_WIN, 31), 0) << console_;
  auto log = text_log();
  const auto lasers = texts_at(log, LASER_X, LASER_Y, HUD), packs = texts_at(log, PACK_X, PACK_Y, HUD);
  ASSERT_FALSE(lasers.empty());
  ASSERT_FALSE(packs.empty());
  EXPECT_EQ(lasers.front(), "50");
  EXPECT_EQ(packs.front(), "18");
  EXPECT_LT(std::stoi(lasers.back()), 50);
  EXPECT_LT(std::stoi(packs.back()), 18);
  EXPECT_TRUE(holo_shows_mission(log, 22));

  // "Full ammo" switched on at the graphics console: (200, 290), then (212, 298).
  fs::remove_all(start_);
  ASSERT_TRUE(vd_test::install_starter_data(start_.string()));
  fs::create_directories(start_ / "captures");
  ASSERT_EQ(run(std::string(TO_GRAPHICS) +
                    "4 mouse move 24 16\n4.5 mouse left down\n4.6 mouse left up\n"
                    "5.5 key Escape down\n5.6 key Escape up\n",
                7),
            0);
  ASSERT_EQ(word("graphix.cfg", 11), 1);

  // The same play: every figure stays full, and the campaign stays at mission 1.
  fs::remove(start_ / "text.log");
  ASSERT_EQ(run(FIRE_AND_WIN, 31), 0) << console_;
  log = text_log();
  EXPECT_FALSE(frames_of(log, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
  const auto kept_lasers = texts_at(log, LASER_X, LASER_Y, HUD), kept_packs = texts_at(log, PACK_X, PACK_Y, HUD);
  ASSERT_FALSE(kept_lasers.empty());
  ASSERT_FALSE(kept_packs.empty());
  for (const std::string& t : kept_lasers) EXPECT_EQ(t, "50");
  for (const std::string& t : kept_packs) EXPECT_EQ(t, "18");
  EXPECT_TRUE(holo_shows_mission(log, 1));
  EXPECT_FALSE(holo_shows_mission(log, 22));
}

// The lengths, in tenths of a second, of the spells of a captured WAV's left channel (22050 Hz,
// 16-bit stereo) that are mostly a tone of `hz`.
std::vector<int> tone_spells(const fs::path& wav, double hz) {
  const std::vector<int16_t> left = captured_left(wav);
  if (left.empty()) return {-1};
  const size_t window = 2205;
  const double c = 2 * std::cos(2 * M_PI * hz / 22050);
  std::vector<int> spells;
  bool in_spell = false;
  for (size_t start = 0; start + window <= left.size(); start += window) {
    double s1 = 0, s2 = 0, energy = 1e-9;
    for (size_t i = start; i < start + window; ++i) {
      const double s0 = left[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
      energy += left[i] * left[i];
    }
    const bool tone = (s1 * s1 + s2 * s2 - c * s1 * s2) * 2 / double(window) / energy > 0.5;
    if (tone && !in_spell) spells.push_back(0);
    if (tone) ++spells.back();
    in_spell = tone;
  }
  return spells;
}

// A 4 kHz tone, which nothing the starter plays holds, of `seconds`.
datagen::Pcm tone_of(double seconds) {
  datagen::Pcm tone;
  tone.rate = 22050;
  tone.bits = 16;
  for (int i = 0; i < int(seconds * 22050); ++i)
    tone.values.push_back(int16_t(30000 * std::sin(2 * M_PI * 4000 * i / 22050.0)));
  return tone;
}

TEST_F(SettingsRun, TheTestSoundPlaysOncePerPressHoweverLongItIsHeld) {
  ASSERT_TRUE(datagen::write_wav((start_ / "GAMEDATA" / "SOUND8" / EFFECT_SOUND_FILES[52]).string(), tone_of(0.2)));
  // "Test" (467, 198) held for a second and a half, then pressed once more.
  ScopedEnv audio("VD_AUDIO_CAPTURE", "test.wav");
  ASSERT_EQ(run(std::string(TO_OPTIONS) + "4.5 mouse move 554 -44\n5 mouse left down\n6.5 mouse left up\n"
                                          "7.5 mouse left down\n7.6 mouse left up\n",
                9),
            0);
  // Two plays of the fifth of a second, not one sound restarted through the hold.
  const std::vector<int> spells = tone_spells(start_ / "test.wav", 4000);
  ASSERT_EQ(spells.size(), 2u);
  for (int tenths : spells) EXPECT_LE(tenths, 3);
}

// Settings files an earlier version left, 20 bytes each: both are ignored with a console line,
// the sound starts at the starter's full volumes (the station's click is heard), and neither
// file is written until a setting changes.
TEST_F(SettingsRun, SettingsFilesOfAnotherLengthAreIgnoredAndLeftUntilASettingChanges) {
  const std::string old_file(20, '\x07');
  vd_test::write_fixture(start_ / "options.cfg", old_file);
  vd_test::write_fixture(start_ / "graphix.cfg", old_file);
  ASSERT_TRUE(datagen::write_wav((start_ / "GAMEDATA" / "SOUND8" / EFFECT_SOUND_FILES[79]).string(), tone_of(0.2)));
  {
    // The options console clicked, ESC back; the graphics console clicked, ESC back.
    ScopedEnv audio("VD_AUDIO_CAPTURE", "heard.wav");
    ASSERT_EQ(run(std::string(TO_OPTIONS) + "4 key Escape down\n4.1 key Escape up\n"
                                            "5 mouse move 20 140\n5.5 mouse left down\n5.6 mouse left up\n"
                                            "7 key Escape down\n7.1 key Escape up\n",
                  9),
              0);
  }
  EXPECT_NE(console_.find("options.cfg is not 36 bytes long; ignored\n"), std::string::npos) << console_;
  EXPECT_NE(console_.find("graphix.cfg is not 76 bytes long; ignored\n"), std::string::npos) << console_;
  EXPECT_FALSE(tone_spells(start_ / "heard.wav", 4000).empty()) << "the click is heard";
  const auto log = text_log();
  EXPECT_FALSE(frames_at(log, 429, 184, 252, "100").empty());
  EXPECT_FALSE(frames_at(log, 429, 204, 252, "100").empty());
  EXPECT_EQ(file("options.cfg"), old_file);
  EXPECT_EQ(file("graphix.cfg"), old_file);

  // The effects bar clicked at (342, 188): the options are written, the graphics file stays.
  ASSERT_EQ(run(std::string(TO_OPTIONS) + "4.5 mouse move 304 -64\n5 mouse left down\n5.1 mouse left up\n"
                                          "6 key Escape down\n6.1 key Escape up\n",
                8),
            0);
  EXPECT_EQ(fs::file_size(start_ / "options.cfg"), 36u);
  EXPECT_EQ(word("options.cfg", 2), 50);
  EXPECT_EQ(word("options.cfg", 3), 100);
  EXPECT_EQ(file("graphix.cfg"), old_file);
}

TEST_F(SettingsRun, WithVoiceCuesOffAMissionPlaysNoCue) {
  ASSERT_TRUE(patrolmission::install(start_));
  // Every cue the tone; the console's win plays the mission's win cue.
  for (const auto& entry : fs::directory_iterator(start_ / "GAMEDATA" / "CUES"))
    ASSERT_TRUE(datagen::write_wav(entry.path().string(), tone_of(2)));
  const std::string win = std::string(LAUNCH_FIRST_MISSION) +
                          "9 key Return down\n9.1 key Return up\n10 type byebyeglomp\n"
                          "11 key Return down\n11.1 key Return up\n";
  {
    ScopedEnv audio("VD_AUDIO_CAPTURE", "cues_on.wav");
    ASSERT_EQ(run(win, 16), 0) << console_;
  }
  EXPECT_EQ(tone_spells(start_ / "cues_on.wav", 4000).size(), 1u);

  // "Voice Cues" (457, 74) switched off on the options screen.
  ASSERT_EQ(run(std::string(TO_OPTIONS) + "4.5 mouse move 534 -292\n5 mouse left down\n5.1 mouse left up\n"
                                          "6 key Escape down\n6.1 key Escape up\n",
                8),
            0);
  ASSERT_EQ(word("options.cfg", 6), 0);
  {
    ScopedEnv audio("VD_AUDIO_CAPTURE", "cues_off.wav");
    ASSERT_EQ(run(win, 16), 0) << console_;
  }
  EXPECT_FALSE(frames_of(text_log(), "MISSION COMPLETE PRESS ESC TO EXIT").empty());
  EXPECT_TRUE(tone_spells(start_ / "cues_off.wav", 4000).empty());
}

}  // namespace
