// Shared by the mission folder tests: the units' world (so events and layouts can spawn), a
// scratch mission folder as the current directory, and the mission tables back at their start.
#pragma once

#include <string>

#include "media/sound.h"
#include "mission/cues.h"
#include "mission/events.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/scripts.h"
#include "tests/units/units_fixture.h"

namespace missiontest {

class MissionTest : public unittest::UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    reset_tables();
    saved_cue_dir_ = data_dirs[18];
    data_dirs[18] = datagen::dos_name_of_host_path(dir_.string());
    game_mode = 1;
    team_game = 0;
    local_team = 0;
    message_timer = 0;
    message_text[0] = 0;
  }
  void TearDown() override {
    reset_tables();
    data_dirs[18] = saved_cue_dir_;
    game_mode = 1;
    local_team = 0;
    UnitsTest::TearDown();
  }
  static void reset_tables() {
    events_reset();
    scripts_reset();
    layout_reset();
    Clear_Cues();
    win_cue = loss_cue = voice_cue_total = voice_cues_preloaded = 0;
    voice_option = 1;
    weapon_class = 0;
    current_world = 1;
    current_mission = 1;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void text(const std::string& name, const std::string& contents) const { write_file(dir_ / name, contents); }

  // Every unit of the two team lists but the players' bots.
  static std::vector<Bot*> units() {
    std::vector<Bot*> out;
    for (int list = 0; list < 2; ++list)
      for (GameObject* o : listed(list))
        if (!dynamic_cast<Player*>(o)) out.push_back(static_cast<Bot*>(o));
    return out;
  }

 private:
  std::string saved_cue_dir_;
};

}  // namespace missiontest
