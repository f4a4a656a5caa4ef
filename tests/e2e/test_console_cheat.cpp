// The real program, headless on the starter data: a line typed at the in-mission console wins
// the mission, and the objectives view shows the outcome text the line gave it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tests/support/png_read.h"
#include "tests/support/starter_cache.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

// The first frame of the text log that drew `text` at (x, y) in `colour` (any place when x is
// negative); 0 when none did.
long first_frame(const std::string& log, const std::string& text, int x = -1, int y = 0, int colour = 0) {
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    long frame;
    int lx, ly, lc, used = 0;
    if (std::sscanf(line.c_str(), "%ld %d %d %d %n", &frame, &lx, &ly, &lc, &used) < 4 || used == 0) continue;
    if (line.compare(static_cast<size_t>(used), std::string::npos, text) != 0) continue;
    if (x < 0 || (lx == x && ly == y && lc == colour)) return frame;
  }
  return 0;
}

TEST(ConsoleRun, ATypedLineWinsTheMissionWithItsOutcomeText) {
  const fs::path start = fs::temp_directory_path() / ("vd_e2e_console_" + std::to_string(::getpid()));
  fs::remove_all(start);
  ASSERT_TRUE(vd_test::install_starter_data(start.string()));
  ASSERT_TRUE(patrolmission::install(start));
  // The launch has long started the first mission at 30 s. Enter opens the line, Enter runs it;
  // F5 shows the objectives; ESC goes back to the cockpit and, the mission being decided, one
  // more ESC ends it.
  const std::string script = std::string(LAUNCH_FIRST_MISSION) +
                             "30 key Return down\n30.1 key Return up\n"
                             "31 type byebyeglomp\n"
                             "33 key Return down\n33.1 key Return up\n"
                             "36 key F5 down\n36.1 key F5 up\n"
                             "40 key Escape down\n40.1 key Escape up\n"
                             "41 key Escape down\n41.1 key Escape up\n"
                             "42.5 capture results\n" +
                             walk_out_from_results(43);
  vd_test::write_fixture(start / "script.txt", script);
  fs::create_directories(start / "captures");
  const std::string command = "cd '" + start.string() +
                              "' && VD_DISPLAY=headless VD_CLOCK=virtual VD_QUIT_AFTER=120 VD_INPUT=script.txt "
                              "VD_TEXT_LOG=text.log VD_CAPTURE=captures '" VD_TEST_BINARY_DIR "/vandrake' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string console;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) console.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string log = read_file(start / "text.log");
  const long typed = first_frame(log, "byebyeglomp_", 10, 5, 255);
  const long complete = first_frame(log, "MISSION COMPLETE PRESS ESC TO EXIT");
  const long outcome = first_frame(log, "i love to cheat");
  EXPECT_GT(typed, 0);
  EXPECT_GT(complete, typed);
  EXPECT_GT(outcome, complete);
  // The mission ended as won, before the time limit: the front end went on to the results.
  EXPECT_GT(first_frame(log, "MISSION COMPLETE", 92, 170, 5), outcome);
  EXPECT_GT(first_frame(log, "Mission Debriefing", 40, 60, 252), outcome);
  // The results show the line under the outcome, at (25, 184) of 320x200: its ink in the won
  // colour 5 (bright green, (20, 63, 26) of 63) on the pixel rows 441 to 455 of 640x480,
  // where nothing else of that colour lies.
  EXPECT_GT(first_frame(log, "i love to cheat", 25, 184, 5), 0);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png_rgb((start / "captures" / "results.png").string(), w, h, rgb));
  ASSERT_EQ(w, 640);
  int inked = 0;
  for (int y = 436; y < 470; ++y)
    for (int x = 40; x < 444; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * 640 + x) * 3];
      if (p[0] == 81 && p[1] == 255 && p[2] == 105) {
        ++inked;
        EXPECT_GE(y, 441) << x;
        EXPECT_LE(y, 455) << x;
      }
    }
  EXPECT_GE(inked, 60);
  fs::remove_all(start);
}

}  // namespace
