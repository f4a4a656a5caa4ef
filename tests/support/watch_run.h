// The real program run on a test mission put in place of world 1's first mission: the player
// watches from a start slot of the test's choosing, and leaves with ESC twice without winning.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixture_file.h"
#include "tests/support/main_road.h"
#include "tests/support/program_run.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace programrun {

class WatchRun : public ProgramRun {
 protected:
  // The mission on the test ground, its one objective one that nothing in it meets, so that it
  // runs until left, and every start slot at `start`.
  void install(datagen::MissionFolder m, const std::string& objective, datagen::LayoutSlot start) {
    m.objectives = {{0, 1, 0, objective}};
    for (datagen::LayoutSlot& slot : m.layout.slots) slot = start;
    const fs::path folder = start_ / "GAMEDATA" / "world_1" / "miss1";
    // The campaign mission's scripts go: slots the test mission leaves empty stay empty.
    for (int slot = 0; slot < 10; ++slot) fs::remove(folder / (std::to_string(slot) + "bot.dat"));
    const datagen::TerrainMaps ground = datagen::make_terrain(datagen::TerrainKind::TestGround);
    vd_test::require_written(datagen::write_terrain(folder.string(), ground, datagen::sky_palette(m.sky)), folder);
    vd_test::require_written(datagen::write_mission_folder(folder.string(), m), folder);
    // The watched scenes play at the settings' start values, as their reviewed views were drawn.
    fs::remove(start_ / "graphix.cfg");
  }

  // The launch, the test's own timed lines, ESC at `leave` seconds and again a second later,
  // and the walk out from the results screen.
  static std::string watch_then_leave(const std::string& lines, int leave) {
    const std::string first = std::to_string(leave), second = std::to_string(leave + 1);
    return std::string(LAUNCH_FIRST_MISSION) + lines + first + " key Escape down\n" + first +
           ".1 key Escape up\n" + second + " key Escape down\n" + second + ".1 key Escape up\n" +
           walk_out_from_results(leave + 3);
  }

  // The run ended cleanly and the mission was left, not won: its clock reached `clock` in the
  // cockpit, the hint came after the first ESC, no mission-complete line, and the results
  // screen's verdict. The text log, for the test's own checks.
  std::vector<LoggedText> expect_left_unwon(const std::string& clock) {
    EXPECT_NE(console_.find("Closing Graphics"), std::string::npos) << console_;
    const std::vector<LoggedText> log = text_log();
    EXPECT_FALSE(frames_at(log, 157, 2, 252, clock).empty()) << clock;
    EXPECT_FALSE(frames_at(log, 12, 2, 252, "Hit ESC Again to Exit").empty());
    EXPECT_TRUE(frames_at(log, 12, 2, 252, "MISSION COMPLETE PRESS ESC TO EXIT").empty());
    EXPECT_FALSE(frames_of(log, "MISSION ABORTED").empty());
    return log;
  }
};

}  // namespace programrun
