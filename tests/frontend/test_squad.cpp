// The squad and stock after a new game, the weight rule, the stock checks and the write-back
// after a mission.
#include "tests/frontend/frontend_fixture.h"

namespace {

using SquadTest = FrontEndTest;

TEST_F(SquadTest, NewGameGivesTwoDefaultBotsAndAnEmptyStock) {
  // State left dirty on purpose, so each expectation below shows that `New_Game` resets it.
  current_bot = 3;
  inventory[51].count = 9;
  types_seen[131] = 1;
  squad[3].chassis = 5;
  New_Game();
  EXPECT_EQ(current_bot, 0);
  for (int b : {1, 2}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(squad[b].chassis, 1);
    EXPECT_EQ(squad[b].gun, 1);
    EXPECT_EQ(squad[b].mount[0], 51);
    EXPECT_EQ(squad[b].mount[1] | squad[b].mount[2] | squad[b].mount[3], 0);
    EXPECT_EQ(squad[b].shield, 100);
    EXPECT_EQ(squad[b].reactor, 103);
    // 500 + 800 + 1000 + 1000, against the first chassis' 4500.
    EXPECT_EQ(squad[b].weight, 3300);
    EXPECT_EQ(squad[b].max_weight, 4500);
  }
  for (int b : {3, 4}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(squad[b].chassis, 0);
    EXPECT_EQ(squad[b].gun, 0);
    EXPECT_EQ(squad[b].shield, 100);
    EXPECT_EQ(squad[b].reactor, 103);
    // No chassis allows nothing; the shield and reactor still weigh.
    EXPECT_EQ(squad[b].weight, 2000);
    EXPECT_EQ(squad[b].max_weight, 0);
  }
  // Every item's stock is cleared, the empty item 0 included.
  for (int id = 0; id < NUM_ITEMS; ++id) EXPECT_EQ(inventory[id].count, 0) << id;
  EXPECT_EQ(types_seen[131], 0);
  EXPECT_EQ(launch_ready, 1);
  EXPECT_STREQ(launch_caption[0], "Launch");
}

// Samples the table after `New_Game`, including the ids 68 and 99, which both have weight 10000
// and picture 0.
TEST_F(SquadTest, ItemTableAfterNewGame) {
  New_Game();
  struct Row {
    int id, weight, picture, size_class;
  } rows[] = {{0, 0, 0, 0},       {1, 500, 1, 1},    {7, 1250, 7, 0},   {9, 2500, 27, 0},
              {10, 3500, 28, 3},  {50, 800, 9, 1},   {56, 4000, 15, 3}, {60, 20000, 19, 0},
              {67, 2000, 26, 2},  {68, 10000, 0, 0}, {99, 10000, 0, 0}, {100, 1000, 29, 1},
              {105, 3000, 34, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(inventory[r.id].weight, r.weight);
    EXPECT_EQ(inventory[r.id].picture, r.picture);
    EXPECT_EQ(inventory[r.id].size_class, r.size_class);
  }
}

// `Update_Bot_Weight` sums the items of the current bot and fits when the weight does not exceed
// the chassis allowance. Chassis 1 carrying 10, 56, 102 and 105 weighs 3500 + 4000 + 3000 + 3000 =
// 13500, which is over 4500; with chassis 0, 0 against 0 still fits.
TEST_F(SquadTest, WeightRuleByChassis) {
  New_Game();
  struct Case {
    uint8_t chassis;
    int gun, mount0, shield, reactor;
    int weight, max;
    bool fits;
  } cases[] = {
      {1, 1, 51, 100, 103, 3300, 4500, true},
      {1, 10, 56, 102, 105, 3500 + 4000 + 3000 + 3000, 4500, false},
      {7, 10, 56, 102, 105, 13500, 25000, true},
      {4, 0, 0, 101, 104, 4000, 9000, true},  // shield and reactor alone still weigh
      {6, 60, 0, 0, 0, 20000, 17000, false},
      {0, 0, 0, 0, 0, 0, 0, true},
      {8, 1, 0, 0, 0, 500, 0, false},         // no such chassis: no allowance
      {1, 150, -3, 100, 103, 2000, 4500, true},  // ids without a record weigh nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.chassis) << " " << c.gun);
    // Reset so that fields a case does not set carry nothing over from the previous case.
    squad[2] = BotLoadout{};
    squad[2].chassis = c.chassis;
    squad[2].gun = c.gun;
    squad[2].mount[0] = c.mount0;
    squad[2].shield = c.shield;
    squad[2].reactor = c.reactor;
    current_bot = 2;
    EXPECT_EQ(Update_Bot_Weight(), c.fits);
    EXPECT_EQ(squad[2].weight, c.weight);
    EXPECT_EQ(squad[2].max_weight, c.max);
  }
}

TEST_F(SquadTest, StockChecksCountEmptyPlacesAndIgnoreUnknownIds) {
  New_Game();
  // With an empty stock, an offset of 0 passes and -1 fails: each place's count plus the offset
  // must not go below zero.
  BotLoadout design = squad[1];  // 1, 51, three empty mounts, 100, 103
  EXPECT_TRUE(Items_In_Stock(design, 0));
  EXPECT_FALSE(Items_In_Stock(design, -1));
  // Each place counts once and the chassis not at all. Gun 1 gives `inventory[1]` exactly 1, and
  // the three empty mounts give item 0 a count of 3.
  Adjust_Item_Stock(design, +1);
  EXPECT_EQ(inventory[1].count, 1);
  EXPECT_EQ(inventory[51].count, 1);
  EXPECT_EQ(inventory[0].count, 3);  // the three empty mounts
  EXPECT_EQ(inventory[100].count, 1);
  EXPECT_TRUE(Items_In_Stock(design, -1));
  inventory[0].count = 0;
  EXPECT_FALSE(Items_In_Stock(design, -1));  // the empty item counts like any other

  // The count wraps as a byte.
  Adjust_Item_Stock(design, -2);
  // 1 minus 2 wraps to 255.
  EXPECT_EQ(inventory[1].count, 255);

  // An id without a record has no stock, and adjusting it touches nothing.
  BotLoadout odd{};
  odd.gun = 150;
  odd.mount[0] = -1;
  for (int id = 0; id < NUM_ITEMS; ++id) inventory[id].count = 5;
  EXPECT_TRUE(Items_In_Stock(odd, 0));
  EXPECT_FALSE(Items_In_Stock(odd, -1));
  Adjust_Item_Stock(odd, +1);
  EXPECT_EQ(inventory[0].count, 10);  // the five empty places only
  EXPECT_EQ(inventory[149].count, 5);
}

// The order is gun, the four mounts, the shield and then the reactor, matching the expectations
// below.
int32_t carried[LOADOUT_ITEMS] = {3, 54, 0, 61, 0, 101, 104};
bool carried_items(int32_t items[LOADOUT_ITEMS]) {
  std::copy(std::begin(carried), std::end(carried), items);
  return true;
}

TEST_F(SquadTest, WriteBackAfterAMission) {
  struct Case {
    const char* name;
    int mission, result, play, teams, mode;
    bool stored;
  } cases[] = {
      {"won", 1, 1, 0, 0, 1, true},
      {"aborted", 1, 0, 0, 0, 1, false},
      {"lost, the loss does not close the mission", 1, -1, 0, 0, 1, false},
      {"lost, the loss closes the mission itself", 4, -1, 0, 0, 1, true},
      {"cooperative team game", 1, 1, 1, 1, 1, false},
      {"anarchy team game", 1, 1, 1, 1, 2, true},
      {"cooperative without teams", 1, 1, 1, 0, 1, true},
  };
  // Stands in for the bot's carried items during the write-back. It is cleared after the loop so
  // other tests do not see it.
  player_bot_items_hook = carried_items;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current_world = 1;
    // The world and a new game are set up for each case, so the bot starts from the default
    // loadout and an unstored case can be told apart from a stored one.
    Setup_World_1();
    New_Game();
    current_bot = 1;
    current_mission = c.mission;
    mission_result = c.result;
    play_mode = c.play;
    team_game = c.teams;
    game_mode = c.mode;
    Store_Bot_Loadout();
    const BotLoadout& bot = squad[1];
    if (c.stored) {
      EXPECT_EQ(bot.gun, 3);
      EXPECT_EQ(bot.mount[0], 54);
      EXPECT_EQ(bot.mount[1], 0);
      EXPECT_EQ(bot.mount[2], 61);
      EXPECT_EQ(bot.shield, 101);
      EXPECT_EQ(bot.reactor, 104);
    } else {
      EXPECT_EQ(bot.gun, 1);
      EXPECT_EQ(bot.mount[0], 51);
      EXPECT_EQ(bot.mount[2], 0);
      EXPECT_EQ(bot.shield, 100);
      EXPECT_EQ(bot.reactor, 103);
    }
    // The chassis is never taken from the carried items.
    EXPECT_EQ(bot.chassis, 1);
  }
  player_bot_items_hook = nullptr;
}

}  // namespace

namespace {

TEST(ItemNames, TheArmingBaysLongNames) {
  struct Case {
    int id;
    const char* name;
  } cases[] = {{1, "Light Laser"},   {10, "Heavy Plasma Gun"}, {50, "8 pack large rockets"},
               {56, "Nukes"},        {67, "Heavy Rapidfire"},  {100, "Lvl 1 Shield Generator"},
               {102, "Lvl 3 Shield Generator"}, {105, "Lvl 3 Reactor"}};
  for (const Case& c : cases) EXPECT_STREQ(item_long_names[c.id], c.name) << c.id;
  // Ids with no long name, the empty item and those between the named ranges among them, hold
  // null.
  for (int id : {0, 11, 49, 68, 99, 106, 149}) EXPECT_EQ(item_long_names[id], nullptr) << id;
}

TEST(PlayerKills, OwnCountWithValuesAbove200Negative) {
  net_reset();
  struct Case {
    uint8_t stored;
    int kills;
  } cases[] = {{0, 0}, {7, 7}, {150, 150}, {200, 200}, {201, -55}, {255, -1}};
  // A stored count above 200 reads as its value minus 256: 201 gives -55 and 255 gives -1.
  for (const Case& c : cases) {
    kill_counts[3] = c.stored;
    kill_matrix[3 * 16] = 9;  // the matrix holds kills, not counts
    EXPECT_EQ(Get_Player_Kills(3), c.kills) << int(c.stored);
  }
  // Indices outside 0 to 15 read as 0.
  EXPECT_EQ(Get_Player_Kills(-1), 0);
  EXPECT_EQ(Get_Player_Kills(16), 0);
  net_reset();
}

}  // namespace
