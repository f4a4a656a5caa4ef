// The arming bay: its read-outs and speed, dragging items on and off, the leaving check, the
// bots' arrows, full stock, the design files, the squads of anarchy games and of custom
// missions (and a custom mission's damaged equipment), and a squad without a bot.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/arming.h"
#include "frontend/campaign.h"
#include "frontend/savegame.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "tests/frontend/station_fixture.h"
#include "tests/support/hands.h"
#include "tools/save_writer.h"
#include "tools/squad_pictures.h"

namespace {

namespace fs = std::filesystem;

// Chassis 1's slots, the leave door and the racks' places on the screen.
constexpr int GUN_X = 178, GUN_Y = 254, REACTOR_X = 186, REACTOR_Y = 205, MOUNT_X = 212, MOUNT_Y = 158;
constexpr int LEAVE_X = 313, LEAVE_Y = 13, PAGE3_X = 497, PAGE3_Y = 409, PAGE1_X = 500, PAGE1_Y = 460;
constexpr int REACTOR1_RACK_X = 415, REACTOR1_RACK_Y = 229;
constexpr int AWAY_X = 300, AWAY_Y = 320;

class ArmingTest : public StationScreensTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(datagen::write_arming_pictures((data_folder() / "SCREENS").string())); }

  // A new game's squad in world 1 unless the test set its own.
  void fresh_game() {
    Start_Campaign();
    current_bot = 1;
  }

  // The bay's whole visit on a script, the machine quitting at `seconds`.
  void visit(const std::string& script, double seconds) {
    start(script, seconds);
    fresh_game();
    run_bay();
  }
  // The design files' messages logged so far.
  size_t count_messages() const {
    size_t n = 0;
    const std::string log = text_log();
    for (size_t at = log.find(" 389 95 "); at != std::string::npos; at = log.find(" 389 95 ", at + 1)) ++n;
    return n;
  }
  // The cursor starts mid-screen.
  void run_bay() {
    Init_Chassis_Layouts();
    cursor_x = 320;
    cursor_y = 240;
    current_screen = SCREEN_ARMING_BAY;
    arming_bay_screen.Enter();
    arming_bay_screen.Run();
    arming_bay_screen.Leave();
  }
};

TEST_F(ArmingTest, ReadOutsOfTheDefaultBot) {
  visit("", 0.3);
  EXPECT_TRUE(logged(81, 351, 101, "Bot Number : 1")) << text_log();
  EXPECT_TRUE(logged(81, 366, 101, "Max Weight : 4500 kg"));
  EXPECT_TRUE(logged(81, 381, 101, "Weight : 3300 kg"));
  // ((9000 + 4000) x 1024 / 7800) / 2 = 853; 853 x 10000 / 150 / 1024 = 55.
  EXPECT_TRUE(logged(81, 396, 101, "Max Speed : 55 km/hr"));
}

TEST_F(ArmingTest, SpeedFollowsReactorWeightAndChassis) {
  struct Case {
    int chassis, reactor, weight, max_weight, speed, kmh;
  } cases[] = {
      {1, 103, 3300, 4500, 853, 55},
      {7, 105, 4000, 25000, 1165, 45},  // ((50000 + 16000) x 1024 / 29000) / 2
      {5, 104, 9000, 9000, 768, 76},    // ((18000 + 8000) x 1024 / 18000) / 2 = 739? see below
      {3, 0, 2000, 6000, 0, 0},
  };
  // Case 3 worked by hand: 26000 x 1024 = 26624000; / 18000 = 1479; / 2 = 739; 739 x 10000 / 100
  // / 1024 = 72.
  cases[2].speed = 739;
  cases[2].kmh = 72;
  for (const Case& c : cases) {
    BotLoadout bot;
    bot.chassis = static_cast<uint8_t>(c.chassis);
    bot.reactor = c.reactor;
    bot.weight = c.weight;
    bot.max_weight = c.max_weight;
    EXPECT_EQ(ArmingBayScreen::Bot_Speed(bot), c.speed) << c.chassis;
    EXPECT_EQ(ArmingBayScreen::Speed_Kmh(bot), c.kmh) << c.chassis;
  }
}

TEST_F(ArmingTest, TakingTheGunOffLightensTheBot) {
  Hands h;
  h.drag(0.3, GUN_X, GUN_Y, AWAY_X, AWAY_Y);
  visit(h.lines, 1.5);
  EXPECT_EQ(squad[1].gun, 0);
  EXPECT_EQ(inventory[1].count, 1);
  EXPECT_EQ(arming_bay_screen.carrying, 0);
  EXPECT_TRUE(logged(81, 381, 101, "Weight : 2800 kg")) << text_log();
}

TEST_F(ArmingTest, WithoutAReactorTheBotCannotLeaveUntilOneIsFitted) {
  Hands h;
  h.drag(0.3, REACTOR_X, REACTOR_Y, AWAY_X, AWAY_Y)  // the reactor slot answers on any page
      .click(1.0, LEAVE_X, LEAVE_Y)
      .click(2.6, PAGE3_X, PAGE3_Y)
      .drag(3.0, REACTOR1_RACK_X, REACTOR1_RACK_Y, REACTOR_X, REACTOR_Y)
      .click(3.8, LEAVE_X, LEAVE_Y);
  visit(h.lines, 6);
  EXPECT_TRUE(logged(75, 100, 255, "Chassis needs reactor mounted before proceeding")) << text_log();
  EXPECT_TRUE(logged(81, 396, 101, "Max Speed : 0 km/hr"));
  EXPECT_EQ(squad[1].reactor, 103);
  EXPECT_EQ(inventory[103].count, 0);
  EXPECT_EQ(current_screen, SCREEN_SHIP_ROOM);
  EXPECT_EQ(arming_bay_screen.done, 1);
}

TEST_F(ArmingTest, DropsThatDoNotFitKeepOrLetGoOfTheItem) {
  struct Case {
    const char* name;
    int to_x, to_y;
    bool still_carrying;
    int32_t gun, mount0;
  } cases[] = {
      {"a launcher on the gun slot", GUN_X, GUN_Y, true, 1, 51},
      {"a launcher on the reactor slot", REACTOR_X, REACTOR_Y, false, 1, 51},
      {"a launcher on the mount", MOUNT_X, MOUNT_Y, false, 1, 50},
      {"a launcher anywhere else", AWAY_X, AWAY_Y, false, 1, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hands h;
    h.click(0.3, PAGE1_X, PAGE1_Y).drag(0.8, 395, 290, c.to_x, c.to_y);  // the 8 pack's rack
    start(h.lines, 1.8);
    fresh_game();
    inventory[50].count = 1;
    run_bay();
    EXPECT_EQ(arming_bay_screen.carrying != 0, c.still_carrying);
    EXPECT_EQ(squad[1].gun, c.gun);
    EXPECT_EQ(squad[1].mount[0], c.mount0);
    EXPECT_EQ(inventory[50].count, c.mount0 == 50 ? 0 : 1);
    EXPECT_EQ(inventory[51].count, c.mount0 == 50 ? 1 : 0);
  }
}

TEST_F(ArmingTest, AFullStockRefusesToTakeMore) {
  Hands h;
  h.drag(0.3, GUN_X, GUN_Y, AWAY_X, AWAY_Y).drag(1.0, 443, 218, GUN_X, GUN_Y);  // the combat laser's rack
  start(h.lines, 2);
  fresh_game();
  inventory[1].count = 255;  // one more would wrap to none
  inventory[2].count = 1;
  run_bay();
  EXPECT_EQ(squad[1].gun, 1);
  EXPECT_EQ(inventory[1].count, 255);
  EXPECT_EQ(inventory[2].count, 1);
}

TEST_F(ArmingTest, TheArrowsSkipBotsWithoutAChassis) {
  struct Case {
    int chassis[4];
    int start, button_x, expected;
  } cases[] = {
      {{1, 0, 3, 0}, 1, 165, 3},  // next
      {{1, 0, 3, 0}, 3, 165, 1},  // next wraps
      {{1, 0, 3, 0}, 1, 96, 3},   // previous wraps
      {{0, 2, 0, 0}, 2, 165, 2},  // a single bot stays
      {{0, 2, 0, 0}, 2, 96, 2},
  };
  for (const Case& c : cases) {
    Hands h;
    h.click(0.3, c.button_x, 455);
    start(h.lines, 1);
    fresh_game();
    for (int b = 0; b < 4; ++b) squad[b + 1].chassis = static_cast<uint8_t>(c.chassis[b]);
    current_bot = c.start;
    run_bay();
    EXPECT_EQ(current_bot, c.expected) << c.start << " " << c.button_x;
  }
}

TEST_F(ArmingTest, ABayWithoutABotGoesToTheDefeatFilm) {
  start("", 1);
  fresh_game();
  squad[1].chassis = squad[2].chassis = 0;
  bot_lost = 0;
  run_bay();
  EXPECT_EQ(current_screen, SCREEN_DEFEAT_FILM);
  EXPECT_EQ(bot_lost, 1);
  // In a network game the first two bots come back instead.
  start("", 0.3);
  fresh_game();
  squad[1].chassis = squad[2].chassis = 0;
  play_mode = 1;
  game_mode = 1;
  current_screen = SCREEN_ARMING_BAY;
  run_bay();
  EXPECT_EQ(current_bot, 1);
  EXPECT_EQ(squad[1].chassis, 1);
  EXPECT_EQ(squad[2].chassis, 1);
  play_mode = 0;
}

TEST_F(ArmingTest, AnarchySquadsComeFromTheGameOptions) {
  struct Case {
    int32_t chassis_class, weapon_class, mode;
    uint8_t chassis[4];
    int counts[4];  // items 1 (size 1), 2 (size 2), 3 (size 3), 104
  } cases[] = {
      {0, 0, 1, {1, 2, 3, 0}, {1, 0, 0, 0}},
      {1, 1, 1, {2, 3, 4, 5}, {2, 1, 0, 1}},
      {2, 2, 1, {4, 5, 6, 7}, {3, 2, 1, 2}},
      {7, -1, 1, {1, 2, 3, 0}, {1, 0, 0, 0}},  // outside 0..2: light and class 0
      {2, 1, 2, {4, 5, 6, 7}, {0, 0, 0, 1}},   // joining in progress: reactors and shields only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chassis_class * 10 + c.weapon_class);
    start("", 0.3);
    fresh_game();
    play_mode = c.mode;
    game_mode = 2;
    chassis_class = c.chassis_class;
    weapon_class = c.weapon_class;
    run_bay();
    EXPECT_EQ(current_bot, 1);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(squad[b + 1].chassis, c.chassis[b]) << b;
    EXPECT_EQ(inventory[1].count, c.counts[0]);
    EXPECT_EQ(inventory[2].count, c.counts[1]);
    EXPECT_EQ(inventory[3].count, c.counts[2]);
    EXPECT_EQ(inventory[104].count, c.counts[3]);
    EXPECT_TRUE(logged(387, 174, 255, "load"));
    play_mode = 0;
    game_mode = 1;
  }
}

TEST_F(ArmingTest, CustomMissionsBringTheirOwnSquad) {
  fs::create_directories(data_folder() / "world_6" / "miss2");
  const int32_t chassis[4] = {5, 0, 0x107, 2};  // 0 is no bot; 0x107 reads 7
  std::vector<int32_t> counts(150, 0);
  counts[0] = 3;
  counts[4] = 0x102;  // the low byte
  counts[101] = 1;
  ASSERT_TRUE(
      datagen::write_equipment_file((data_folder() / "world_6" / "miss2" / "equip.dat").string(), chassis, counts));
  start("", 0.3);
  fresh_game();
  current_world = 6;
  current_mission = 2;
  inventory[51].count = 9;
  run_bay();
  EXPECT_EQ(squad[1].chassis, 5);
  EXPECT_EQ(squad[2].chassis, 0);
  EXPECT_EQ(squad[3].chassis, 7);
  EXPECT_EQ(squad[4].chassis, 2);
  EXPECT_EQ(squad[3].gun, 1);  // the default design
  EXPECT_EQ(inventory[4].count, 2);
  EXPECT_EQ(inventory[101].count, 1);
  EXPECT_EQ(inventory[51].count, 0);
  EXPECT_EQ(current_bot, 1);
  // Without a file: the new game's squad.
  fs::remove(data_folder() / "world_6" / "miss2" / "equip.dat");
  start("", 0.3);
  fresh_game();
  current_world = 6;
  current_mission = 2;
  squad[3].chassis = 6;
  run_bay();
  EXPECT_EQ(squad[1].chassis, 1);
  EXPECT_EQ(squad[3].chassis, 0);
  EXPECT_EQ(current_screen, SCREEN_ARMING_BAY);
}

// A custom mission's equipment that cannot be read as its squad is named and the player told:
// the bay does not open, the mission does not launch, and the campaign in memory stays as it
// was, neither replaced by a new game's nor lost.
TEST_F(ArmingTest, ADamagedCustomEquipmentFileChangesNothingAndLaunchesNothing) {
  const fs::path file = data_folder() / "world_6" / "miss2" / "equip.dat";
  fs::create_directories(file.parent_path());
  const int32_t chassis[4] = {5, 0, 7, 2};
  ASSERT_TRUE(datagen::write_equipment_file(file.string(), chassis, std::vector<int32_t>(150, 1)));
  const std::string good = read_file(file);
  ASSERT_EQ(good.size(), 616u);  // 4 chassis and 150 counts of four bytes
  std::string random(616, '\0');
  uint32_t state = 12345;
  for (char& c : random) c = char((state = state * 1664525u + 1013904223u) >> 24);
  random[0] = char(200);  // a chassis that is none, whatever else the bytes give
  std::string no_chassis = good;
  no_chassis[4] = 9;  // bot 2
  struct Case {
    const char* what;
    std::string bytes;
    const char* named;  // what the console says after the file's path
  } cases[] = {
      {"random bytes", random, " gives bot 1 chassis 200\n"},
      {"zeros", std::string(616, '\0'), " gives the squad no bot\n"},
      {"too long", good + std::string(4, '\1'), " is longer than 616 bytes\n"},
      {"short", good.substr(0, 615), " holds 615 bytes, not 616\n"},
      {"a chassis that is none", no_chassis, " gives bot 2 chassis 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file, c.bytes);
    start("", 3);
    fresh_game();
    current_world = 6;
    current_mission = 2;
    mission_table[2].state = MISSION_AVAILABLE;
    squad[3].chassis = 6;
    inventory[51].count = 9;
    bot_lost = 0;
    const std::vector<uint8_t> before = Save_Game_Bytes();
    const std::string path = data_dirs[17] + "\\world_6\\miss2\\equip.dat";
    testing::internal::CaptureStdout();
    run_bay();
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(path + c.named), std::string::npos) << said;
    EXPECT_TRUE(logged(60, 250, 255, "Could not read " + path)) << text_log();
    EXPECT_EQ(current_screen, SCREEN_SHIP_ROOM);
    EXPECT_EQ(bot_lost, 0);
    EXPECT_FALSE(logged(81, 351, 101, "Bot Number : 1"));
    EXPECT_EQ(Save_Game_Bytes(), before);
    // The launch is refused too, saying so.
    launch_ready = 1;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Launch_Allowed());
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(path + c.named), std::string::npos) << said;
    EXPECT_EQ(Save_Game_Bytes(), before);
  }
  // The file mended, the launch goes ahead.
  write_file(file, good);
  EXPECT_TRUE(Launch_Allowed());
  fs::remove(file);
}

TEST_F(ArmingTest, DesignFiles) {
  datagen::DesignRecord light{1, {51, 0, 0, 0}, 100, 103, 1};
  fresh_game();
  // Bad names touch no file.
  for (const char* name : {"..\\a", "a/b", "c:d", "", "ninechars"}) {
    SCOPED_TRACE(name);
    start("", 0);
    fresh_game();
    std::snprintf(design_name, sizeof design_name, "%s", name);
    arming_bay_screen.Save_Chassis();
    EXPECT_TRUE(logged(389, 95, 101, "bad name")) << text_log();
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir_))
    EXPECT_TRUE(entry.path().filename() == "script.txt" || entry.path().filename() == "texts.log") << entry.path();

  start("", 0);
  fresh_game();
  current_bot = 1;
  std::snprintf(design_name, sizeof design_name, "light");
  arming_bay_screen.Save_Chassis();
  EXPECT_EQ(read_file(dir_ / "light.chs"), datagen::encode_design_file(light));

  struct Case {
    const char* name;
    std::string file;
    const char* message;  // null: loaded
  };
  datagen::DesignRecord heavy{10, {56, 0, 0, 0}, 102, 105, 7};
  datagen::DesignRecord rich{2, {54, 0, 0, 0}, 101, 104, 1};
  datagen::DesignRecord broken{2, {100, 0, 0, 0}, 101, 104, 1};
  const Case cases[] = {
      {"missing", "", "file not found"},
      {"short", datagen::encode_design_file(rich).substr(0, 28), "file not found"},
      {"another chassis", datagen::encode_design_file(heavy), "Wrong Chassis"},
      {"more than the stock", datagen::encode_design_file(rich), "insufficient resources for bot"},
      {"a shield in a mount", datagen::encode_design_file(broken), "file damaged"},
      {"the stock has it", datagen::encode_design_file(rich), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("", 0);
    fresh_game();
    current_bot = 1;
    if (c.message == nullptr) inventory[2].count = inventory[54].count = inventory[101].count = inventory[104].count = 1;
    fs::remove(dir_ / "x.chs");
    if (!c.file.empty()) write_file(dir_ / "x.chs", c.file);
    std::snprintf(design_name, sizeof design_name, "x");
    const BotLoadout before = squad[1];
    uint8_t stock_before[NUM_ITEMS];
    for (int i = 0; i < NUM_ITEMS; ++i) stock_before[i] = inventory[i].count;
    const size_t messages_before = count_messages();
    arming_bay_screen.Load_Chassis();
    if (c.message) {
      EXPECT_TRUE(logged(389, 95, 101, c.message)) << text_log();
      EXPECT_EQ(squad[1].gun, before.gun);
      EXPECT_EQ(squad[1].mount[0], before.mount[0]);
      for (int i = 0; i < NUM_ITEMS; ++i) EXPECT_EQ(inventory[i].count, stock_before[i]) << i;
    } else {
      EXPECT_EQ(squad[1].gun, 2);
      EXPECT_EQ(squad[1].mount[0], 54);
      EXPECT_EQ(squad[1].shield, 101);
      EXPECT_EQ(squad[1].reactor, 104);
      EXPECT_EQ(inventory[1].count, 1);   // the old items back in stock
      EXPECT_EQ(inventory[51].count, 1);
      EXPECT_EQ(inventory[2].count, 0);
      EXPECT_EQ(inventory[54].count, 0);
      EXPECT_EQ(count_messages(), messages_before) << text_log();
    }
  }
}

}  // namespace
