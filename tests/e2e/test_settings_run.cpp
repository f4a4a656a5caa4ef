// The real program's settings screens played as a player would: the options screen from the
// station, its bars, buttons and toggles, the settings kept over a restart.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
