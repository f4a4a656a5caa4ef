// The real program, headless, on the units-and-buildings mission in place of world 1's first
// mission: the player starts south of the units and buildings, facing them, watches for a few
// seconds in both resolutions and leaves with ESC twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/showcase_mission.h"
#include "tests/support/watch_run.h"

namespace {

using namespace programrun;

class ShowcaseRun : public WatchRun {};

// The launch starts the mission at 7.28 s of machine time; the script's times follow from that.
TEST_F(ShowcaseRun, UnitsAndBuildingsInViewAtBothResolutions) {
  // Every start slot just south of the tanks, facing north toward them and the buildings' rows.
  ASSERT_NO_FATAL_FAILURE(install(showcase::mission(), "Watch the units.", {205, 288, 0}));
  const std::string script = watch_then_leave(
      "10.5 capture showcase_320\n"
      "11 key F9 down\n11.1 key F9 up\n12.5 capture showcase_640\n",
      13);
  EXPECT_EQ(run(script, 40), 0);
  // The mission ran to 0:03 in the cockpit.
  expect_left_unwon("0:03");

  expect_capture("showcase_320", 320, 200);
  expect_capture("showcase_640", 640, 480);
}

}  // namespace
