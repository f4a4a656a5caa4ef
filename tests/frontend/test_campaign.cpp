// The mission graphs' moves on wins and losses, rewards, mission selection and the launch
// caption.
#include "tests/frontend/frontend_fixture.h"

namespace {

class CampaignTest : public FrontEndTest {
 protected:
  // Only worlds 1, 2, 4 and 5 have a setup call here, so any other number builds no table;
  // New_Game runs after the setup in every case.
  void world(int32_t w) {
    current_world = w;
    if (w == 1) Setup_World_1();
    if (w == 2) Setup_World_2();
    if (w == 4) Setup_World_4();
    if (w == 5) Setup_World_5();
    New_Game();
  }
  // The mission ends with its outcome forced, as a win or lose event forces it.
  void finish(int32_t mission, int32_t result) {
    current_mission = mission;
    // Result and outcome get the same value here; NetworkTeamGames sets only mission_outcome to
    // show how the two can differ.
    mission_result = result;
    mission_outcome = result;
    Apply_Mission_Outcome();
  }
};

TEST_F(CampaignTest, WorldOneStartsWithMissionOneOnly) {
  Start_Campaign();
  EXPECT_EQ(current_world, 1);
  EXPECT_EQ(current_mission, 1);
  EXPECT_EQ(mission_count, 24);
  EXPECT_EQ(final_mission, 19);
  // The check runs through slot 31, past the 24 missions of world 1, so the slots beyond the count
  // must read closed too.
  for (int m = 1; m <= 31; ++m) EXPECT_EQ(Mission_State(m), m == 1 ? MISSION_AVAILABLE : MISSION_CLOSED) << m;
  EXPECT_EQ(squad[1].chassis, 1);
}

// A win of 9 opens 10 and 23 with 9 as their parent, closes 11, and pays item 50.
TEST_F(CampaignTest, WinningWorldOneMissionNine) {
  world(1);
  // Mission 11 is made available first, so that its closing by the win can be seen.
  mission_table[9].state = MISSION_AVAILABLE;
  mission_table[11].state = MISSION_AVAILABLE;
  finish(9, 1);
  EXPECT_EQ(Mission_State(9), MISSION_COMPLETED);
  EXPECT_EQ(Mission_State(10), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_State(23), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_State(11), MISSION_CLOSED);
  EXPECT_EQ(mission_parent[10], 9);
  EXPECT_EQ(mission_parent[23], 9);
  EXPECT_EQ(inventory[50].count, 1);  // its reward
}

TEST_F(CampaignTest, AnOpenedMissionIsNotReopenedAndKeepsItsParent) {
  world(1);
  // 12 is opened by 11, 23 and 24; the first win records the parent.
  finish(11, 1);
  EXPECT_EQ(mission_parent[12], 11);
  EXPECT_EQ(Mission_State(12), MISSION_AVAILABLE);
  finish(23, 1);
  EXPECT_EQ(mission_parent[12], 11);
  // 12 is marked completed by hand, so the win of 24, which would open it, must leave a completed
  // mission as it is.
  mission_table[12].state = MISSION_COMPLETED;
  finish(24, 1);
  EXPECT_EQ(Mission_State(12), MISSION_COMPLETED);
  EXPECT_EQ(mission_parent[12], 11);
}

// A loss of 4 is the one loss here that moves the graph: it opens 5 with 4 as its parent, closes 4
// itself and 20, and pays nothing.
TEST_F(CampaignTest, LosingWorldOneMissions) {
  world(1);
  mission_table[4].state = MISSION_AVAILABLE;
  mission_table[20].state = MISSION_AVAILABLE;
  finish(4, -1);
  EXPECT_EQ(Mission_State(5), MISSION_AVAILABLE);
  EXPECT_EQ(mission_parent[5], 4);
  EXPECT_EQ(Mission_State(4), MISSION_CLOSED);  // closed, not completed
  EXPECT_EQ(Mission_State(20), MISSION_CLOSED);
  for (int id = 0; id < NUM_ITEMS; ++id) EXPECT_EQ(inventory[id].count, 0) << id;

  // Any other loss changes nothing.
  for (int32_t m = 1; m <= 24; ++m) {
    if (m == 4) continue;
    SCOPED_TRACE(m);
    // The world is rebuilt on each round, so no earlier loss carries into the next.
    world(1);
    mission_table[m].state = MISSION_AVAILABLE;
    // The whole table is copied before the loss and compared state by state afterwards.
    MissionRecord before[MAX_MISSIONS];
    std::copy(std::begin(mission_table), std::end(mission_table), before);
    finish(m, -1);
    for (int32_t k = 1; k <= 31; ++k) EXPECT_EQ(Mission_State(k), before[k].state) << k;
  }
}

TEST_F(CampaignTest, WorldTwoRewardsAndMissionTwentySix) {
  world(2);
  EXPECT_EQ(mission_count, 27);
  EXPECT_EQ(final_mission, 27);
  finish(21, 1);  // 53, 56, 56
  EXPECT_EQ(inventory[53].count, 1);
  EXPECT_EQ(inventory[56].count, 2);
  EXPECT_EQ(Mission_State(23), MISSION_AVAILABLE);
  EXPECT_EQ(Mission_State(25), MISSION_AVAILABLE);

  // 26 stays closed after wins of 23 and 25 and opens only on the win of 24, which becomes its
  // parent.
  finish(23, 1);
  finish(25, 1);
  EXPECT_EQ(Mission_State(26), MISSION_CLOSED);
  finish(24, 1);
  EXPECT_EQ(Mission_State(26), MISSION_AVAILABLE);
  EXPECT_EQ(mission_parent[26], 24);
}

TEST_F(CampaignTest, OnlyRewardsWhereTheGraphMustNotMove) {
  // In each case mission 1 is given item 66 twice and an open mask for mission 2; the win must pay
  // both copies (count 2) while 1 stays available and 2 stays closed.
  struct Case {
    const char* name;
    int32_t world, ammo, invulnerable;
  } cases[] = {{"world 5", 5, 0, 0},
               {"world 6", 6, 0, 0},
               {"unlimited ammunition", 1, 1, 0},
               {"invulnerable", 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // world() has no setup for 6, so world 5's table is built and current_world is set to 6
    // afterwards.
    world(c.world == 6 ? 5 : c.world);
    current_world = c.world;
    unlimited_ammo = c.ammo;
    invulnerable = c.invulnerable;
    mission_table[1].reward[0] = 66;
    mission_table[1].reward[1] = 66;
    mission_table[1].open_on_win = 1u << 2;
    mission_table[2].state = MISSION_CLOSED;
    finish(1, 1);
    EXPECT_EQ(Mission_State(1), MISSION_AVAILABLE);
    EXPECT_EQ(Mission_State(2), MISSION_CLOSED);
    EXPECT_EQ(inventory[66].count, 2);
  }
}

TEST_F(CampaignTest, ChassisRewards) {
  world(1);
  // A free place takes the chassis with the default equipment.
  mission_table[1].reward[0] = 204;
  finish(1, 1);
  EXPECT_EQ(squad[3].chassis, 4);
  EXPECT_EQ(squad[3].gun, 0);
  EXPECT_EQ(squad[3].shield, 100);
  EXPECT_EQ(squad[3].reactor, 103);
  EXPECT_EQ(types_seen[134], 1);

  // Four bots 1, 1, 4, 3: a type-2 chassis replaces bot 1, whose seven items go to the stock.
  squad[4].chassis = 3;
  mission_table[1].reward[0] = 202;
  finish(1, 1);
  EXPECT_EQ(squad[1].chassis, 2);
  EXPECT_EQ(squad[1].gun, 0);
  EXPECT_EQ(squad[1].mount[0], 0);
  EXPECT_EQ(squad[2].chassis, 1);
  // Bot 1's seven items: one each of 1, 51, 100 and 103 plus three of 0, so 1 + 1 + 3 + 1 + 1 = 7.
  EXPECT_EQ(inventory[1].count, 1);
  EXPECT_EQ(inventory[51].count, 1);
  EXPECT_EQ(inventory[0].count, 3);
  EXPECT_EQ(inventory[100].count, 1);
  EXPECT_EQ(inventory[103].count, 1);

  // Bots 2, 1, 4, 3: a type-1 chassis gives nothing.
  mission_table[1].reward[0] = 201;
  finish(1, 1);
  // Slot 0 is a filler, so the index matches the bot number.
  const uint8_t chassis[] = {0, 2, 1, 4, 3};
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(squad[b].chassis, chassis[b]) << b;
}

TEST_F(CampaignTest, RewardCodesWithoutAnItemOrChassisAreIgnored) {
  world(1);
  const InventoryItem before = inventory[0];
  // These tested codes fall either side of the accepted ones: 149 pays item 149 below, while 150,
  // 199, 200, 208, 255 and -5 pay nothing.
  for (int32_t code : {0, 150, 199, 200, 208, 255, -5}) {
    SCOPED_TRACE(code);
    mission_table[1].reward[0] = code;
    finish(1, 1);
    // Bots 1 and 2 keep chassis 1, and 3 and 4 stay empty, as the world starts.
    for (int b = 1; b <= 4; ++b) EXPECT_EQ(squad[b].chassis, b <= 2 ? 1 : 0);
    // Item 0 is left out here because it is not empty at the start; it is compared with its
    // snapshot after the loop.
    for (int id = 1; id < NUM_ITEMS; ++id) EXPECT_EQ(inventory[id].count, 0) << id;
  }
  EXPECT_EQ(inventory[0].count, before.count);
  mission_table[1].reward[0] = 149;
  finish(1, 1);
  EXPECT_EQ(inventory[149].count, 1);
}

TEST_F(CampaignTest, NoRewardsForALostOrAbortedMission) {
  world(1);
  // Left with an objective still open: the outcome is not a win.
  objective_count = 1;
  objectives[1].current = 0;
  objectives[1].target = 2;
  finish(1, 0);
  finish(1, -1);
  // Item 51 is what a win of mission 1 pays, as NetworkTeamGames shows.
  EXPECT_EQ(inventory[51].count, 0);
  EXPECT_EQ(Mission_State(1), MISSION_AVAILABLE);
}

TEST_F(CampaignTest, SelectNextMission) {
  world(1);
  // Nothing available: the final mission, ready to launch.
  mission_table[1].state = MISSION_COMPLETED;
  current_mission = 3;
  launch_ready = 0;
  Select_Next_Mission();
  EXPECT_EQ(current_mission, 19);
  EXPECT_EQ(launch_ready, 1);

  // The search wraps past the count back to 1.
  mission_table[2].state = MISSION_AVAILABLE;
  // The search from 20 finds nothing up to the count of 24, wraps to 1, which is completed, and
  // stops at 2.
  current_mission = 20;
  Select_Next_Mission();
  EXPECT_EQ(current_mission, 2);

  // An out-of-range start begins at 1.
  mission_table[7].state = MISSION_AVAILABLE;
  current_mission = 50;
  Select_Next_Mission();
  // 7 is available too, but the search from 1 meets 2 first.
  EXPECT_EQ(current_mission, 2);
  EXPECT_EQ(launch_ready, 0);  // two to choose from
  EXPECT_STREQ(launch_caption[0], "Please Select");
  EXPECT_STREQ(launch_caption[1], "A Mission");
}

// As seen here, -1 readies the launch only if the current mission is available, -2 only if a
// single mission is available, and 1 readies it outright.
TEST_F(CampaignTest, LaunchLabel) {
  world(1);
  for (int32_t m : {2, 5}) mission_table[m].state = MISSION_AVAILABLE;  // 1, 2 and 5
  current_mission = 2;
  Set_Launch_Label(-1);
  EXPECT_EQ(launch_ready, 1);
  EXPECT_STREQ(launch_caption[0], "Launch");
  EXPECT_STREQ(launch_caption[1], "Mission");
  Set_Launch_Label(-2);
  EXPECT_EQ(launch_ready, 0);
  current_mission = 3;  // not available: a choice is still to be made
  Set_Launch_Label(-1);
  EXPECT_EQ(launch_ready, 0);
  Set_Launch_Label(1);
  EXPECT_EQ(launch_ready, 1);
  mission_table[2].state = mission_table[5].state = MISSION_CLOSED;
  Set_Launch_Label(-2);  // one mission only
  EXPECT_EQ(launch_ready, 1);
}

TEST_F(CampaignTest, WorldFourFiveAndSixTables) {
  world(1);
  mission_table[12].state = MISSION_AVAILABLE;
  // Setup_World_4 changes the final mission and the states (1 to 5 open), but keeps world 1's
  // mission count and chassis table.
  Setup_World_4();
  EXPECT_EQ(mission_count, 24);  // unchanged
  EXPECT_EQ(final_mission, 50);
  for (int m = 1; m <= 31; ++m) EXPECT_EQ(Mission_State(m), m <= 5 ? MISSION_AVAILABLE : MISSION_CLOSED) << m;
  EXPECT_EQ(Mission_Record(4).x, 50);
  EXPECT_EQ(Mission_Record(4).y, 128);
  EXPECT_EQ(Max_Chassis(12), 3);  // still world 1's

  // Setup_World_5 sets its own count of 20 and its own positions and rewards, checked below at
  // four missions.
  Setup_World_5();
  EXPECT_EQ(mission_count, 20);
  struct Spot {
    int m, x, y, r0, r3;
  } spots[] = {{1, 250, 96, 202, 64}, {5, 150, 96, 204, 54}, {9, 50, 128, 204, 65}, {20, 150, 192, 203, 57}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.m);
    EXPECT_EQ(Mission_Record(s.m).x, s.x);
    EXPECT_EQ(Mission_Record(s.m).y, s.y);
    EXPECT_EQ(Mission_Record(s.m).reward[0], s.r0);
    EXPECT_EQ(Mission_Record(s.m).reward[3], s.r3);
  }
  EXPECT_EQ(Max_Chassis(24), 7);
  EXPECT_EQ(Max_Chassis(25), 0);
}

TEST_F(CampaignTest, LookupsOutsideTheTable) {
  world(1);
  for (int32_t n : {0, 32, 50, -1, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Mission_State(n), MISSION_CLOSED);
    EXPECT_EQ(Mission_Record(n).description, nullptr);
    EXPECT_EQ(Mission_Record(n).reward[0], 0);
  }
  // Winning the final mission 50 of a graph without one changes nothing and gives nothing.
  world(5);
  // current_world is set back to 1 after building world 5, so the graph would move on a win if
  // mission 50 had a record.
  current_world = 1;
  finish(50, 1);
  for (int id = 0; id < NUM_ITEMS; ++id) EXPECT_EQ(inventory[id].count, 0) << id;

  // The maximum-chassis table has 28 entries; later missions take the last.
  world(2);
  EXPECT_EQ(Max_Chassis(0), 0);
  EXPECT_EQ(Max_Chassis(22), 6);
  EXPECT_EQ(Max_Chassis(27), 7);
  EXPECT_EQ(Max_Chassis(31), 7);
  // World 1's table gives 3 at 24 and 0 at 31.
  world(1);
  EXPECT_EQ(Max_Chassis(24), 3);
  EXPECT_EQ(Max_Chassis(31), 0);
}

TEST_F(CampaignTest, MaskBitsOutsideTheSetAreIgnored) {
  // Of the bit numbers passed, only 31 lies inside a 32-bit mask, so open_on_win gets bit 31 alone
  // and close_on_win stays empty.
  Add_Mission(3, 0, 0, 31, 32, -1, 40, 0, 0, 0, 0, 0);
  EXPECT_EQ(mission_table[3].open_on_win, 1u << 31);
  EXPECT_EQ(mission_table[3].close_on_win, 0u);
}

TEST_F(CampaignTest, TooManyMissionsStopsTheProgram) {
  // Mission numbers 32 and 40 lie past the last slot, 31, and both adders end the process with
  // code 1 and this message.
  EXPECT_EXIT(Add_Mission(32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), testing::ExitedWithCode(1),
              "Too many missions, limit is MAX_MISSIONS");
  EXPECT_EXIT(Add_Mission_Masks(40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), testing::ExitedWithCode(1),
              "Too many missions, limit is MAX_MISSIONS");
}

TEST_F(CampaignTest, NetworkTeamGames) {
  world(1);
  play_mode = 1;
  team_game = 1;
  // A lost outcome seen from the evil side is a win of the evil side: a team win all the same.
  local_team = 1;
  mission_outcome = -1;  // the good side lost: a win seen from this player's side
  current_mission = 1;
  Apply_Mission_Outcome();
  // mission_result keeps -1, yet the graph moves as for a win and team 1's score counts it.
  EXPECT_EQ(mission_result, -1);
  EXPECT_EQ(team_score[1], 1);
  EXPECT_EQ(team_score[0], 0);
  EXPECT_EQ(Mission_State(1), MISSION_COMPLETED);
  EXPECT_EQ(Mission_State(22), MISSION_AVAILABLE);
  EXPECT_EQ(inventory[51].count, 1);
  // The test itself puts local_team back to 0, so that later tests start on the good side.
  local_team = 0;
}

// After a lost bot in a network game, bots 1 and 2 get chassis 1 back, the same as a new campaign
// gives, and bot 3 stays empty.
TEST_F(CampaignTest, ALostBotInANetworkGameGetsTheDefaultsBack) {
  world(1);
  for (int b = 1; b <= 4; ++b) squad[b].chassis = 0;
  bot_lost = 1;
  play_mode = 1;
  finish(1, -1);
  EXPECT_EQ(squad[1].chassis, 1);
  EXPECT_EQ(squad[2].chassis, 1);
  EXPECT_EQ(squad[3].chassis, 0);
}

}  // namespace
