// The real program on one of the starter campaign's missions: the mission's folder, terrain and
// all, put in place of world 1's first, which the main road launches.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/main_road.h"
#include "tests/support/program_run.h"

namespace programrun {

class CampaignRun : public ProgramRun {
 protected:
  void install_campaign_mission(int world, int mission) {
    const fs::path data = start_ / "GAMEDATA";
    const fs::path from = data / ("world_" + std::to_string(world)) / ("miss" + std::to_string(mission));
    const fs::path to = data / "world_1" / "miss1";
    if (from == to) return;
    fs::remove_all(to);
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
  }

  // The text log's first frame of a line beginning with `prefix`, or 0.
  static int first_frame_starting(const std::vector<LoggedText>& log, const std::string& prefix) {
    for (const LoggedText& t : log)
      if (t.text.rfind(prefix, 0) == 0) return t.frame;
    return 0;
  }
};

}  // namespace programrun
