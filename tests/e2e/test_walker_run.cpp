// The real program, headless, on the walkers' mission in place of world 1's first mission: the
// player starts between the tanks and the walkers' row, facing the walkers as they come on,
// watches for a few seconds in both resolutions and leaves with ESC twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tests/support/walker_mission.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

using namespace programrun;

class WalkerRun : public ProgramRun {};

// The launch starts the mission at 7.28 s of machine time; the script's times follow from that.
TEST_F(WalkerRun, WalkersComeOnAndFightAtBothResolutions) {
  datagen::MissionFolder m = walkermission::mission();
  // One objective that nothing in the mission meets, so that it runs until left.
  m.objectives = {{0, 1, 0, "Hold the line."}};
  // Every start slot behind the tank in the middle, between two buildings, facing north over
  // them toward the walkers.
  for (datagen::LayoutSlot& slot : m.layout.slots) slot = {195, 306, 0};
  const fs::path folder = start_ / "GAMEDATA" / "world_1" / "miss1";
  ASSERT_TRUE(datagen::write_terrain(folder.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                     datagen::sky_palette(m.sky)));
  ASSERT_TRUE(datagen::write_mission_folder(folder.string(), m));

  const std::string script =
      std::string(LAUNCH_FIRST_MISSION) +
      "10 capture walkers_320\n"
      "10.5 key F9 down\n10.6 key F9 up\n12.5 capture walkers_640\n"
      "14.5 capture walkers_640_late\n"
      "15 key Escape down\n15.1 key Escape up\n"
      "16 key Escape down\n16.1 key Escape up\n" +
      walk_out_from_results(18);
  EXPECT_EQ(run(script, 40), 0);
  EXPECT_NE(console_.find("Closing Graphics"), std::string::npos) << console_;

  const std::vector<LoggedText> log = text_log();
  // The mission ran: its clock reached 0:07 in the cockpit, the last capture's second.
  EXPECT_FALSE(frames_at(log, 157, 2, 252, "0:07").empty());
  // Left, not won: the hint after the first ESC, and no mission-complete line.
  EXPECT_FALSE(frames_at(log, 12, 2, 252, "Hit ESC Again to Exit").empty());
  EXPECT_TRUE(frames_at(log, 12, 2, 252, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
  EXPECT_FALSE(frames_of(log, "MISSION ABORTED").empty());  // the results screen's verdict
  EXPECT_FALSE(frames_of(log, "Hold the line.").empty());   // and the mission's own objective

  expect_capture("walkers_320", 320, 200);
  expect_capture("walkers_640", 640, 480);
  expect_capture("walkers_640_late", 640, 480);
}

}  // namespace
