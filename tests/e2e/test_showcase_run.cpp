// The real program, headless, on the units-and-buildings mission in place of world 1's first
// mission: the player starts south of the units and buildings, facing them, watches for a few
// seconds in both resolutions and leaves with ESC twice.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tests/support/showcase_mission.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

using namespace programrun;

class ShowcaseRun : public ProgramRun {
};

// The launch starts the mission at 7.28 s of machine time; the script's times follow from that.
TEST_F(ShowcaseRun, UnitsAndBuildingsInViewAtBothResolutions) {
  datagen::MissionFolder m = showcase::mission();
  // One objective that nothing in the mission meets, so that it runs until left.
  m.objectives = {{0, 1, 0, "Watch the units."}};
  // Every start slot just south of the tanks, facing north toward them and the buildings' rows.
  for (datagen::LayoutSlot& slot : m.layout.slots) slot = {205, 288, 0};
  const fs::path folder = start_ / "GAMEDATA" / "world_1" / "miss1";
  ASSERT_TRUE(datagen::write_terrain(folder.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                     datagen::sky_palette(m.sky)));
  ASSERT_TRUE(datagen::write_mission_folder(folder.string(), m));

  const std::string script =
      std::string(LAUNCH_FIRST_MISSION) +
      "10.5 capture showcase_320\n"
      "11 key F9 down\n11.1 key F9 up\n12.5 capture showcase_640\n"
      "13 key Escape down\n13.1 key Escape up\n"
      "14 key Escape down\n14.1 key Escape up\n" +
      walk_out_from_results(16);
  EXPECT_EQ(run(script, 40), 0);
  EXPECT_NE(console_.find("Closing Graphics"), std::string::npos) << console_;

  const std::vector<LoggedText> log = text_log();
  // The mission ran: its clock reached 0:03 in the cockpit.
  EXPECT_FALSE(frames_at(log, 157, 2, 252, "0:03").empty());
  // Left, not won: the hint after the first ESC, and no mission-complete line.
  EXPECT_FALSE(frames_at(log, 12, 2, 252, "Hit ESC Again to Exit").empty());
  EXPECT_TRUE(frames_at(log, 12, 2, 252, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
  EXPECT_FALSE(frames_of(log, "MISSION ABORTED").empty());  // the results screen's verdict

  expect_capture("showcase_320", 320, 200);
  expect_capture("showcase_640", 640, 480);
}

}  // namespace
