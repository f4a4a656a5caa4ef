// The real program, headless on the virtual clock, on the aircraft mission in place of world 1's
// first mission: the player starts on the south side behind the own craft, facing north across
// them to the ridge and the other side's craft; it watches the landing craft come down and the
// others fly their scripts in the low resolution, then in the high one, and leaves with ESC
// twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/air_mission.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

using namespace programrun;

class AirRun : public ProgramRun {};

// The launch starts the mission at 7.28 s of machine time; the script's times follow from that.
TEST_F(AirRun, AircraftFlyLandAndTakeOffAtBothResolutions) {
  datagen::MissionFolder m = airmission::mission();
  // One objective that nothing in the mission meets, so that it runs until left.
  m.objectives = {{0, 1, 0, "Watch the aircraft."}};
  // Every start slot south of the own craft, facing north across them to the ridge.
  for (datagen::LayoutSlot& slot : m.layout.slots) slot = {250, 207, airmission::NORTH};
  const fs::path folder = start_ / "GAMEDATA" / "world_1" / "miss1";
  ASSERT_TRUE(datagen::write_terrain(folder.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                     datagen::sky_palette(m.sky)));
  ASSERT_TRUE(datagen::write_mission_folder(folder.string(), m));

  // The landing craft are down 4 s into the mission and take off again after 6 s.
  const std::string script =
      std::string(LAUNCH_FIRST_MISSION) +
      "11.8 capture air_landed_320\n"
      "12 key F9 down\n12.1 key F9 up\n"
      "14.8 capture air_flying_640\n"
      "15 key Escape down\n15.1 key Escape up\n"
      "16 key Escape down\n16.1 key Escape up\n" +
      walk_out_from_results(18);
  EXPECT_EQ(run(script, 45), 0);
  EXPECT_NE(console_.find("Closing Graphics"), std::string::npos) << console_;

  const std::vector<LoggedText> log = text_log();
  // The mission ran past the landings' wait: its clock reached 0:07 in the cockpit.
  EXPECT_FALSE(frames_at(log, 157, 2, 252, "0:07").empty());
  // Left, not won or lost: the hint after the first ESC, and no mission-complete line.
  EXPECT_FALSE(frames_at(log, 12, 2, 252, "Hit ESC Again to Exit").empty());
  EXPECT_TRUE(frames_at(log, 12, 2, 252, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
  EXPECT_FALSE(frames_of(log, "MISSION ABORTED").empty());  // the results screen's verdict

  expect_capture("air_landed_320", 320, 200);
  expect_capture("air_flying_640", 640, 480);
}

}  // namespace
