// The real program, headless on the virtual clock, on the aircraft mission in place of world 1's
// first mission: the player starts on the south side behind the own craft, facing north across
// them to the ridge and the other side's craft; it watches the landing craft come down and the
// others fly their scripts in the low resolution, then in the high one, and leaves with ESC
// twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/air_mission.h"
#include "tests/support/watch_run.h"

namespace {

using namespace programrun;

class AirRun : public WatchRun {};

// The launch starts the mission at 7.28 s of machine time; the script's times follow from that.
TEST_F(AirRun, AircraftFlyLandAndTakeOffAtBothResolutions) {
  // Every start slot south of the own craft, facing north across them to the ridge.
  ASSERT_NO_FATAL_FAILURE(
      install(airmission::mission(), "Watch the aircraft.", {250, 207, airmission::NORTH}));
  // The landing craft are down 4 s into the mission and take off again after 6 s.
  const std::string script = watch_then_leave(
      "11.8 capture air_landed_320\n"
      "12 key F9 down\n12.1 key F9 up\n"
      "14.8 capture air_flying_640\n",
      15);
  EXPECT_EQ(run(script, 45), 0);
  // The mission ran past the landings' wait, to 0:07 in the cockpit.
  expect_left_unwon("0:07");

  expect_capture("air_landed_320", 320, 200);
  expect_capture("air_flying_640", 640, 480);
}

}  // namespace
