// Every mission of worlds 1 and 2, loaded as the mission run loads it (cues, tables, terrain,
// layout, with the starter models and unit and building plans) and played on the virtual clock by
// a pilot who does nothing for two minutes, without drawing: the world runs on without a fault, a
// raid on an undefended base is lost in that time, a mission that sends nothing against the base
// is not, and a loss comes only after a warning of its cause ("Warning: ...") on the message line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "machine/machine.h"
#include "mission/cues.h"
#include "mission/events.h"
#include "mission/frame.h"
#include "mission/terrain_load.h"
#include "tests/mission/player_fixture.h"
#include "tests/support/idle_outcome.h"
#include "tools/building_writer.h"
#include "tools/campaign_writer.h"
#include "tools/mission_design.h"
#include "tools/ebt_writer.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/poly_writer.h"
#include "tools/terrain_writer.h"

namespace playertest {
namespace {

namespace fs = std::filesystem;

constexpr int FRAMES_PER_SECOND = 70;
constexpr int IDLE_SECONDS = 120;

class CampaignIdle : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The starter models, the unit and building plans, and the worlds' folders on their terrains.
    const std::string data = dir_.string();
    ASSERT_TRUE(datagen::write_poly_library((dir_ / "polys" / "world1.pol").string(), datagen::starter_poly_library()));
    ASSERT_TRUE(datagen::write_starter_buildings(data));
    ASSERT_TRUE(datagen::write_starter_unit_layouts(data));
    ASSERT_TRUE(datagen::write_starter_terrains(data));
    ASSERT_TRUE(datagen::write_starter_missions(data));
    ASSERT_EQ(dos_chdir((dir_ / "polys").c_str()), 0);
    load_poly_library("world1.pol");
    saved_cue_dir_ = data_dirs[18];
    data_dirs[18] = datagen::dos_name_of_host_path(data);
  }
  void TearDown() override {
    data_dirs[18] = saved_cue_dir_;
    PlayerTest::TearDown();
  }

  struct Outcome {
    int lost_frame = 0;    // the first frame the mission was failed or the bot destroyed; 0: never
    int warned_frame = 0;  // the first frame a "Warning:" stood on the message line; 0: never
  };

  // The mission loaded as the run loads it, then `seconds` idle seconds of its world, frame by
  // frame; `meet` first sets the pilot's bot down 12 cells from the enemy's first unit.
  Outcome play_idle(int world, int mission, int seconds = IDLE_SECONDS, bool meet = false) {
    Free_World_Lists();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    events_reset();
    scripts_reset();
    layout_reset();
    Clear_Cues();
    frame_reset();
    rtl_srand(0);  // as the program seeds it on the virtual clock
    current_world = world;
    current_mission = mission;
    const fs::path folder = dir_ / ("world_" + std::to_string(world)) / ("miss" + std::to_string(mission));
    EXPECT_EQ(dos_chdir(folder.c_str()), 0);
    Load_Cues();
    Load_Mission_Data();
    Load_Terrain_Maps();
    EXPECT_TRUE(Load_Mission_Layout());
    Outcome out;
    if (!local_player) {
      ADD_FAILURE() << "no bot to fly";
      return out;
    }
    if (meet) {
      const GameObject* foe = nullptr;
      for (ObjectListNode* n = world_lists[1]; n && !foe; n = n->next) foe = n->object;
      if (!foe) {
        ADD_FAILURE() << "no enemy to meet";
        return out;
      }
      // On the way from the foe to the start, as a pilot walking out meets it.
      const double dx = local_player->position.x - foe->position.x, dy = local_player->position.y - foe->position.y;
      const double d = std::max(1.0, std::sqrt(dx * dx + dy * dy));
      local_player->position.x = foe->position.x + static_cast<int32_t>(dx / d * 12 * 1024);
      local_player->position.y = foe->position.y + static_cast<int32_t>(dy / d * 12 * 1024);
    }
    message_timer = 0;
    message_text[0] = 0;
    building_grid_dirty = 1;
    time_step = 512;
    mission_start_clock = last_measure_clock = frame_clock = rtl_clock();
    for (int frame = 1; frame <= seconds * FRAMES_PER_SECOND; ++frame) {
      machine_advance_us(1000000 / FRAMES_PER_SECOND);
      frame_clock = rtl_clock();
      Measure_Time_Step();
      Simulate_World();
      Run_Timed_Events();
      if (message_timer > 0) message_timer -= time_step;
      if (out.warned_frame == 0 && message_timer > 0 && std::strncmp(message_text, "Warning:", 8) == 0)
        out.warned_frame = frame;
      const auto* p = dynamic_cast<Player*>(local_player);
      if (Check_Mission_Outcome() < 0 || !p || p->dying_time != 0) {
        out.lost_frame = frame;
        break;
      }
    }
    return out;
  }

  // Two idle minutes of every mission of the world come to what its design says
  // (tests/support/idle_outcome.h).
  void play_world(int world) {
    for (int mission = 1; mission <= datagen::starter_mission_count(world); ++mission) {
      SCOPED_TRACE("world " + std::to_string(world) + " mission " + std::to_string(mission));
      const datagen::MissionDesign* d = datagen::mission_design(world, mission);
      ASSERT_NE(d, nullptr);
      const Outcome o = play_idle(world, mission);
      const idlerun::Idle e = idlerun::expected(*d);
      if (e == idlerun::Idle::Held) {
        EXPECT_EQ(o.lost_frame, 0) << "lost " << o.lost_frame / FRAMES_PER_SECOND << " s in";
        continue;
      }
      if (e == idlerun::Idle::Lost) {
        EXPECT_GT(o.lost_frame, 0) << "a raid that nobody stops was not lost";
      }
      if (o.lost_frame == 0) continue;
      EXPECT_GT(o.warned_frame, 0) << "lost without a warning, " << o.lost_frame / FRAMES_PER_SECOND << " s in";
      EXPECT_LT(o.warned_frame, o.lost_frame);
    }
  }

  std::string saved_cue_dir_;
};

TEST_F(CampaignIdle, WorldOneEndsTwoIdleMinutesOnlyInALossThatWasWarnedOf) { play_world(1); }
TEST_F(CampaignIdle, WorldTwoEndsTwoIdleMinutesOnlyInALossThatWasWarnedOf) { play_world(2); }

// The first contacts of world 1 (the light walker, the four-legged walker, the turret) give a
// new pilot time to learn: his bot, standing still 12 cells from the enemy, is shot at and
// still stands after twenty seconds.
TEST_F(CampaignIdle, AStandingBotLivesTwentySecondsAgainstEachFirstContact) {
  for (int mission : {22, 2, 3}) {
    SCOPED_TRACE("world 1 mission " + std::to_string(mission));
    const Outcome o = play_idle(1, mission, 20, true);
    EXPECT_EQ(o.lost_frame, 0) << "destroyed " << o.lost_frame / FRAMES_PER_SECOND << " s in";
    ASSERT_NE(local_player, nullptr);
    EXPECT_NE(local_player->last_attacker, 0) << "never shot at";
  }
}

}  // namespace
}  // namespace playertest
