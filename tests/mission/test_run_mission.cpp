// Run_Mission's paths that end before play: no design with a chassis, and a mission folder that
// gives no bot to fly; and what a network game's set-up and end change around the mission.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/campaign_state.h"
#include "mission/cues.h"
#include "mission/dispatch.h"
#include "mission/frame.h"
#include "mission/visual.h"
#include "net/net.h"
#include "net/roster.h"
#include "objects/weapons.h"
#include "platform/keyboard.h"
#include "platform/startup.h"
#include "render/terrain.h"
#include "tests/mission/player_fixture.h"
#include "tools/mission_writer.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"
#include "tools/terrain_writer.h"

namespace {

namespace fs = std::filesystem;

class RunMission : public playertest::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    graphics_init();
    frame_reset();
    play_mode = 0;
    current_world = 1;
    current_mission = 1;
    saved_world_dir_ = data_dirs[12];
    data_dirs[12] = datagen::dos_name_of_host_path(dir_.string());
    current_screen = SCREEN_MISSION;
  }
  void TearDown() override {
    data_dirs[12] = saved_world_dir_;
    frame_reset();
    PlayerTest::TearDown();
  }

  static bool world_is_empty() {
    for (int list = 0; list < WORLD_LIST_COUNT; ++list)
      if (!listed(list).empty()) return false;
    return true;
  }

  std::string saved_world_dir_;
};

TEST_F(RunMission, WithoutAChassisTheSinglePlayerGoesToTheCryochamberLoadingNothing) {
  for (int b = 1; b <= NUM_BOTS; ++b) squad[b].chassis = 0;
  svga_mode = 0;
  const int32_t before = rtl_clock();
  Run_Mission();
  EXPECT_EQ(current_screen, SCREEN_CRYOCHAMBER);
  EXPECT_GE(rtl_clock() - before, 100);  // the message stands for a second
  EXPECT_EQ(svga_mode, 1);
  EXPECT_EQ(mission_running, 0);
  EXPECT_EQ(calibrate_allowed, 0);
  EXPECT_EQ(current_visual, NO_VISUAL);
  EXPECT_EQ(local_player, nullptr);
  EXPECT_TRUE(world_is_empty());
  EXPECT_EQ(send_interval, 100);
  EXPECT_EQ(cue_count, 0);  // no cue table was looked for
}

// The mission's terrain and tables, but no layout: there is no bot to fly.
void write_folder_without_bot(const fs::path& folder) {
  datagen::MissionFolder mission;
  mission.objectives = {{0, 1, 0, "Stand"}};
  ASSERT_TRUE(datagen::write_mission_folder(folder.string(), mission));
  fs::remove(folder / "miss.mis");
  const datagen::TerrainMaps maps = datagen::make_terrain(datagen::TerrainKind::TestGround);
  ASSERT_TRUE(datagen::write_terrain(folder.string(), maps, datagen::general_palette()));
}

TEST_F(RunMission, AFolderWithoutABotEndsBeforePlayAndCleansUp) {
  write_folder_without_bot(dir_ / "world_1" / "miss1");
  // A console line left open by the last mission.
  enter_count = 1;
  line_done = 1;
  Run_Mission();
  EXPECT_EQ(current_screen, SCREEN_RESULTS);
  // The results screen names the folder that could not be read.
  EXPECT_NE(std::string(refused_mission_folder).find("world_1\\miss1"), std::string::npos) << refused_mission_folder;
  EXPECT_STREQ(refused_mission_file, "miss.mis");
  EXPECT_EQ(refused_file_missing, 1);
  EXPECT_EQ(enter_count, 0);
  EXPECT_EQ(line_done, 0);
  EXPECT_EQ(mission_result, 0);
  // No visual was started (none is loaded) and everything set for the mission is back.
  EXPECT_EQ(current_visual, NO_VISUAL);
  EXPECT_EQ(sky_image, nullptr);
  EXPECT_EQ(mission_running, 0);
  EXPECT_EQ(calibrate_allowed, 0);
  EXPECT_EQ(send_interval, 100);
  EXPECT_TRUE(world_is_empty());
}

}  // namespace

namespace {

TEST_F(RunMission, ANetworkGameWithoutAChassisFitsTheFirstTwoDesignsAndGoesOn) {
  write_folder_without_bot(dir_ / "world_1" / "miss1");
  for (int b = 1; b <= NUM_BOTS; ++b) squad[b] = BotLoadout{};
  play_mode = 1;
  game_mode = 1;
  own_id = 0x1234;
  kill_counts[0] = 3;
  Clear_Queued_Messages();
  Run_Mission();
  for (int b = 1; b <= 2; ++b) {
    EXPECT_EQ(squad[b].chassis, 1) << b;
    EXPECT_EQ(squad[b].gun, 1) << b;
    EXPECT_EQ(squad[b].mount[0], 51) << b;
  }
  EXPECT_EQ(squad[3].chassis, 0);
  EXPECT_EQ(current_screen, SCREEN_RESULTS);
  // Leaving, the machine tells the others: message 11, its id, and its kill count (cleared
  // with the kill tables at the start).
  ASSERT_FALSE(Queued_Messages().empty());
  const std::vector<uint8_t> expected = {11, 0x34, 0x12, 0};
  EXPECT_EQ(Queued_Messages().back(), expected);
}

}  // namespace

namespace {

// What the mission's last step before its clean-up saw (the design's store runs then).
struct Seen {
  int32_t difficulty = -1;
  int32_t unlimited = -1;
  int32_t ammo_after_shot = -1;
};
Seen seen;

class NetworkSetUp : public RunMission {
 protected:
  void SetUp() override {
    RunMission::SetUp();
    write_folder_without_bot(dir_ / "world_1" / "miss1");
    write_folder_without_bot(dir_ / "world_5" / "miss1");
    saved_world5_dir_ = data_dirs[16];
    data_dirs[16] = data_dirs[12];
    saved_hook_ = store_bot_loadout_hook;
    seen = Seen{};
    store_bot_loadout_hook = [] {
      seen.difficulty = difficulty;
      seen.unlimited = unlimited_ammo;
      WeaponMount gun;
      gun.Set_Type(4);
      gun.orientation = mat_identity;
      gun.position = {100000, 100000, 2000};
      gun.Fire();
      seen.ammo_after_shot = gun.ammo;
    };
  }
  void TearDown() override {
    store_bot_loadout_hook = saved_hook_;
    data_dirs[16] = saved_world5_dir_;
    RunMission::TearDown();
  }
  // Two humans of a cooperative team game, this machine on `team`, the other on the other side
  // and in the mission.
  static void cooperative_teams(uint8_t team) {
    play_mode = 1;
    game_mode = 1;
    team_game = 1;
    roster_count = human_count = 2;
    own_index = 0;
    roster[0].team = team;
    roster[1].team = team ^ 1;
    roster[1].state = 7;
    roster[1].id = 2;
    local_team = team;
  }
  std::string saved_world5_dir_;
  void (*saved_hook_)() = nullptr;
};

TEST_F(NetworkSetUp, ACooperativeMissionPlaysAtTheAgreedDifficultyAndPutsTheSettingBack) {
  struct Case {
    const char* what;
    int32_t play, mode;
    int32_t during;
  } cases[] = {
      {"cooperative", 1, 1, 3},
      {"anarchy", 1, 2, 1},
      {"single player", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    play_mode = c.play;
    game_mode = c.mode;
    difficulty = 1;
    game_options.difficulty = 3;
    Run_Mission();
    EXPECT_EQ(seen.difficulty, c.during);
    EXPECT_EQ(difficulty, 1);
  }
}

TEST_F(NetworkSetUp, TheEndsTeamCheckReadsTheAgreedWorld) {
  struct Case {
    const char* what;
    uint8_t agreed;
    int32_t current;
    int32_t result;  // seen from team 0: team 0 is left and wins
  } cases[] = {
      {"agreed world 5, current 1: the check runs", 5, 1, 1},
      {"agreed world 1, current 5: it does not", 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cooperative_teams(1);
    game_options.world = c.agreed;
    current_world = c.current;
    Clear_Queued_Messages();
    Run_Mission();
    EXPECT_EQ(mission_result, c.result);
    bool victory = false;
    for (const auto& m : Queued_Messages()) victory |= m[0] == PKT_VICTORY;
    EXPECT_EQ(victory, c.result != 0);
  }
}

TEST_F(NetworkSetUp, SinglePlayerAfterAnAnarchyGamesUnlimitedAmmunitionSpends) {
  // The vote screen of an anarchy game left it on; the graphics setting (word 11) is off.
  unlimited_ammo = 1;
  graphics_words[GFX_UNLIMITED_AMMO] = 0;
  play_mode = 0;
  Run_Mission();
  EXPECT_EQ(seen.unlimited, 0);
  EXPECT_EQ(seen.ammo_after_shot, 749);  // a 750-round gun's first shot
}

// Datagrams the lobby lost to a full queue count for nothing in the mission: each mission's load
// starts the overload watch afresh. After the load the send interval is 100 again, so losses in
// frames 10 ticks apart end the game 200 ticks after the mission's own first one.
TEST_F(NetworkSetUp, EachMissionsLoadStartsTheOverloadWatchAfresh) {
  play_mode = 1;
  game_mode = 2;
  dispatch_reset();
  // A flood overran the queue in the lobby, and in a mission before.
  ipx_error_counts[1] = 43;
  Run_Mission();
  // Its frames, as if it had a bot to fly.
  mission_done = net_abort = 0;
  Clear_Queued_Messages();
  const auto frame = [](int lost) {
    ipx_error_counts[1] += lost;
    Process_Messages();
    machine_advance_us(100000);
  };
  frame(0);  // the mission's first frame: nothing lost since its load
  frame(0);
  frame(0);
  frame(0);
  for (int f = 0; f < 20; ++f) frame(1);  // 190 ticks of losses
  EXPECT_EQ(mission_done, 0);
  EXPECT_TRUE(Queued_Messages().empty());
  frame(1);
  EXPECT_EQ(mission_done, 1);
  ASSERT_FALSE(Queued_Messages().empty());
  EXPECT_EQ(Queued_Messages().back()[0], PKT_LEAVE);
  ipx_error_counts[1] = 0;
}

}  // namespace
