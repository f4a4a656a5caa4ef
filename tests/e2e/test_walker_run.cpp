// The real program, headless, on the walkers' mission in place of world 1's first mission: the
// player starts between the tanks and the walkers' row, facing the walkers as they come on,
// watches for a few seconds in both resolutions and leaves with ESC twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/walker_mission.h"
#include "tests/support/watch_run.h"

namespace {

using namespace programrun;

class WalkerRun : public WatchRun {};

// The launch starts the mission at 7.28 s of machine time; the script's times follow from that.
TEST_F(WalkerRun, WalkersComeOnAndFightAtBothResolutions) {
  // Every start slot behind the tank in the middle, between two buildings, facing north over
  // them toward the walkers.
  ASSERT_NO_FATAL_FAILURE(install(walkermission::mission(), "Hold the line.", {195, 306, 0}));
  const std::string script = watch_then_leave(
      "10 capture walkers_320\n"
      "10.5 key F9 down\n10.6 key F9 up\n12.5 capture walkers_640\n"
      "14.5 capture walkers_640_late\n",
      15);
  EXPECT_EQ(run(script, 40), 0);
  // The mission ran to 0:07 in the cockpit, the last capture's second.
  const std::vector<LoggedText> log = expect_left_unwon("0:07");
  EXPECT_FALSE(frames_of(log, "Hold the line.").empty());  // the results show the mission's own objective

  expect_capture("walkers_320", 320, 200);
  expect_capture("walkers_640", 640, 480);
  expect_capture("walkers_640_late", 640, 480);
}

}  // namespace
