// The real program's settings screens played as a player would: the options screen from the
// station, its bars, buttons and toggles, the settings kept over a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"

namespace {

using namespace programrun;
namespace fs = std::filesystem;

// The intro skipped; from the corner (10, 10) to the station's options console (190, 220), and
// a click.
constexpr const char* TO_OPTIONS = VD_SKIP_INTRO
                                   "1.5 mouse move -2000 -2000\n"
                                   "2.5 mouse move 360 420\n"
                                   "3 mouse left down\n3.1 mouse left up\n";

class SettingsRun : public ProgramRun {};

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

TEST_F(SettingsRun, QuickNetworkStartSearchesOnceThenTheLoginLeadsBackToTheStation) {
  for (const char* option : {"-ipxgame", "-netgame"}) {
    SCOPED_TRACE(option);
    std::ofstream(start_ / "vdrake.ini") << option << "\n-handle ACE\n";
    fs::remove(start_ / "text.log");
    console_.clear();
    ASSERT_EQ(run(std::string(VD_SKIP_INTRO) + "6 key Escape down\n6.1 key Escape up\n", 9), 0) << console_;
    size_t searches = 0;
    for (size_t at = console_.find("Screen 6 (Network search)"); at != std::string::npos;
         at = console_.find("Screen 6 (Network search)", at + 1))
      ++searches;
    EXPECT_EQ(searches, 1u) << console_;
    const auto log = text_log();
    for (const char* label : {"Login to Network Game", "Login to Serial Game", "Dial Modem", "Answer Modem",
                              "Options", "Change Callsign", "Single Player Game"})
      EXPECT_FALSE(frames_of(log, label).empty()) << label;
    EXPECT_FALSE(frames_of(log, "Version#").empty());  // the station after ESC
  }
}

TEST_F(SettingsRun, AKeyBoundOnTheControlsScreenIsKeptOverARestart) {
  const std::string script = std::string(TO_OPTIONS) +
                             "4.5 mouse move 260 300\n"  // (320, 370): "Controls"
                             "5 mouse left down\n5.1 mouse left up\n"
                             "6 mouse move -440 -182\n"  // (100, 279): row 4, "Target"
                             "6.5 mouse left down\n6.6 mouse left up\n"
                             "7 key K down\n7.1 key K up\n"
                             "8 capture controls\n"
                             "8.5 key Escape down\n8.6 key Escape up\n"  // the options screen
                             "9.5 key Escape down\n9.6 key Escape up\n";  // the station
  ASSERT_EQ(run(script, 12), 0) << console_;
  EXPECT_FALSE(frames_at(text_log(), 165, 273, 72, "K").empty());
  expect_capture("controls", 640, 480);
  // "player.cfg": binding 4 at 116 + 4 x 5, a key (3) with scan code 37.
  std::ifstream in(start_ / "player.cfg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 141u);
  EXPECT_EQ(bytes[136], 3);
  EXPECT_EQ(bytes[137], 37);
}

TEST_F(SettingsRun, GraphicsScreenWritesItsWordsAndRefusesGlassesWithoutTheirBios) {
  // The station's graphics console (200, 290), from (10, 10); the LCD button (400, 230).
  const std::string script = std::string(VD_SKIP_INTRO) +
                             "1.5 mouse move -2000 -2000\n"
                             "2.5 mouse move 380 560\n"
                             "3 mouse left down\n3.1 mouse left up\n"
                             "4.5 mouse move 400 -120\n"
                             "5 mouse left down\n5.1 mouse left up\n"
                             "8 mouse move 180 132\n"  // (490, 296): difficulty 3
                             "8.5 mouse left down\n8.6 mouse left up\n"
                             "9 capture graphics\n"
                             "9.5 key Escape down\n9.6 key Escape up\n";
  ASSERT_EQ(run(script, 12), 0) << console_;
  EXPECT_FALSE(frames_at(text_log(), 200, 250, 255, "LCDBios is not installed").empty());
  EXPECT_EQ(fs::file_size(start_ / "graphix.cfg"), 76u);
  std::ifstream in(start_ / "graphix.cfg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes[16 * 4], 3);  // difficulty
  EXPECT_EQ(bytes[8 * 4], 0);   // the display device kept
  expect_capture("graphics", 640, 480);
}

}  // namespace
