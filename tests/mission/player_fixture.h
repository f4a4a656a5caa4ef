// Shared by the player's bot tests: the units' test world (headless machine, cube models, empty
// world lists) with the starter walk animations loaded, a fresh squad and controls at rest.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/squad.h"
#include "media/sound.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/objects.h"
#include "platform/controls.h"
#include "platform/startup.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"

namespace playertest {

class PlayerTest : public unittest::UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    saved_dirs_[0] = data_dirs[0];
    saved_dirs_[1] = data_dirs[1];
    ASSERT_TRUE(datagen::write_starter_animations(dir_.string()));
    data_dirs[1] = datagen::dos_name_of_host_path(dir_.string());
    data_dirs[0] = data_dirs[1];
    Load_Animations();
    New_Game();
    player_reset();
    layout_reset();
    controls = Controls{};
    game_mode = 1;
    roster_count = 0;
    own_index = 0;
  }
  void TearDown() override {
    Free_World_Lists();
    Free_Animations();
    data_dirs[0] = saved_dirs_[0];
    data_dirs[1] = saved_dirs_[1];
    New_Game();
    player_reset();
    layout_reset();
    controls = Controls{};
    net_reset();
    UnitsTest::TearDown();
  }

  // A Player in team list 0 (so that the world lists own it).
  static Player* add(Player* p, FixVector at = {200 * 1024, 200 * 1024, 0}) {
    p->position = at;
    p->team = 0;
    Team_List_Add(p, &world_lists[0]);
    return p;
  }

  std::string saved_dirs_[2];
};

}  // namespace playertest
