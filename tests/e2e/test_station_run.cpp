// The real program's station: the frames its exit warning presents show the version too, as
// every station frame does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"

namespace {

using namespace programrun;

class StationRun : public ProgramRun {};

TEST_F(StationRun, TheExitWarningsFrameShowsTheVersion) {
  // ESC, then ESC again to leave: the warning frame comes between.
  ASSERT_EQ(run(std::string(SKIP_INTRO) + leave_from_station(3), 8), 0) << console_;
  const std::vector<LoggedText> log = text_log();
  const std::vector<int> warned = frames_at(log, 200, 430, 255, "Warning: ESC exits to DOS");
  ASSERT_FALSE(warned.empty());
  const std::vector<int> version = frames_at(log, 512, 20, 255, "Version#"), number = frames_at(log, 527, 35, 255, "1.14");
  for (int frame : warned) {
    EXPECT_NE(std::find(version.begin(), version.end(), frame), version.end()) << frame;
    EXPECT_NE(std::find(number.begin(), number.end(), frame), number.end()) << frame;
  }
}

}  // namespace
