// The real program: one of the side's tanks, left to itself, brings down a starter building of
// the enemy's. The building's fall is the mission's one objective, so the line that the mission
// is complete shows when the last of it has exploded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/watch_run.h"

namespace {

using namespace programrun;

class TankBuildingRun : public WatchRun {};

TEST_F(TankBuildingRun, ATankBringsDownTheRelayStation) {
  // On the test ground south of the ridge: the relay station (type 6) 24 cells north of a tank
  // that faces it; the pilot watches from 30 cells to the side.
  datagen::MissionFolder m;
  m.layout.bots.push_back({109, 256, 176, 0, 0, 0, 0});
  m.layout.buildings.push_back({6, 256, 200, 1, 0, 0});
  m.scripts = {{{'W', 999, -1}, {'L', 1, -1}}};
  m.events = {{"mission", 1, 0, 1, 0, 0, 1, 0, 0, ""}};
  install(m, "Watch the tank bring down the relay station.", {226, 176, 0});

  // Two minutes of machine time in the map view; the mission is complete by then.
  const std::string script = std::string(LAUNCH_FIRST_MISSION) + "8 key F4 down\n8.1 key F4 up\n";
  ASSERT_EQ(run(script, 128), 0);
  const std::vector<LoggedText> log = text_log();
  EXPECT_FALSE(frames_of(log, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
}

}  // namespace
