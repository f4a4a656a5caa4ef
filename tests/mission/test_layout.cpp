// The mission layout "miss.mis": its records into the world and the tables, the checks made
// before anything is placed, the players' start slots, the anarchy host's pickups, and the
// loading order of the folder's tables with the checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "net/net.h"
#include "objects/effects.h"
#include "objects/pickup.h"
#include "tests/mission/mission_fixture.h"
#include "tools/mission_writer.h"

namespace {

using missiontest::MissionTest;

class Layout : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    saved_roster_ = roster_count;
  }
  void TearDown() override {
    roster_count = saved_roster_;
    for (RosterEntry& r : roster) r.team = 0;
    weapon_class = 0;
    MissionTest::TearDown();
  }
  void write(const datagen::MissionLayout& layout) {
    ASSERT_TRUE(datagen::write_mission_layout(path("miss.mis"), layout));
  }
  int32_t saved_roster_ = 0;
};

datagen::MissionLayout sample_layout() {
  datagen::MissionLayout l;
  l.fog_mode = 2;
  for (int i = 0; i < 16; ++i) l.slots[i] = {20 + i, 40 + i, i * 256};
  l.bots = {{1, 100, 110, 2, 5, 6, 1024}, {16, 120, 130, 0, 0, 0, 0}, {3, 140, 150, 1, 0, 7, 0}};
  l.buildings = {{2, 200, 210, 8, 9, 512}};
  l.objects = {{204, 30, 31}, {100, 32, 33}, {305, 34, 35}, {251, 36, 37}};
  l.waypoints = {{10, 11}, {300, 301}};
  l.zones = {{6, 70, 71, 3}};
  return l;
}

TEST_F(Layout, RecordsFillTheWorldAndTheTables) {
  terrain_heights[301 * 512 + 300] = 40;
  write(sample_layout());
  ASSERT_TRUE(Load_Mission_Layout());
  EXPECT_EQ(fog_mode, 2);
  EXPECT_EQ(start_slot_x[15], 35);
  EXPECT_EQ(start_slot_y[15], 55);
  EXPECT_EQ(start_slot_heading[15], 15 * 256);

  // Units get ids 1, 6, 11: the counter steps by 5 per record.
  std::vector<Bot*> bots = units();
  ASSERT_EQ(bots.size(), 3u);
  std::sort(bots.begin(), bots.end(), [](Bot* a, Bot* b) { return a->net_id < b->net_id; });
  EXPECT_EQ(bots[0]->net_id, 1);
  EXPECT_EQ(bots[1]->net_id, 6);
  EXPECT_EQ(bots[2]->net_id, 11);
  EXPECT_EQ(bots[0]->type, 1);
  EXPECT_EQ(bots[0]->script_slot, 2);
  EXPECT_EQ(bots[0]->death_event_1, 5);
  EXPECT_EQ(bots[0]->death_event_2, 6);
  EXPECT_EQ(bots[0]->heading, 1024);
  EXPECT_EQ(bots[2]->death_event_2, 7);
  // The building takes the next id.
  std::vector<GameObject*> buildings = listed(LIST_PLAYER_BUILDINGS);
  for (GameObject* o : listed(LIST_ENEMY_BUILDINGS)) buildings.push_back(o);
  ASSERT_EQ(buildings.size(), 1u);
  EXPECT_EQ(buildings[0]->net_id, 16);
  EXPECT_EQ(buildings[0]->position.x, 200 * 1024);

  // Two pickups are pickup points; the fire is not; type 100 is skipped.
  EXPECT_EQ(pickup_point_count, 2);
  EXPECT_EQ(pickup_point_x[0], 30 * 1024);
  EXPECT_EQ(pickup_point_y[1], 37 * 1024);
  int pickups = 0, others = 0;
  for (GameObject* o : listed(LIST_EFFECTS)) (dynamic_cast<WeaponPickup*>(o) ? pickups : others)++;
  EXPECT_EQ(pickups, 2);

  EXPECT_EQ(waypoints[0].x, 10 * 1024);
  EXPECT_EQ(waypoints[1].y, 301 * 1024);
  EXPECT_EQ(waypoints[1].z, 40 * 64);
  ASSERT_EQ(trigger_zone_count, 1);
  EXPECT_EQ(trigger_zones[0].row, 6);
  EXPECT_EQ(trigger_zones[0].x, 70);
  EXPECT_EQ(trigger_zones[0].y, 71);
  EXPECT_EQ(trigger_zones[0].half_size, 3);
}

TEST_F(Layout, HeaderAndSlotsAloneLoad) {
  datagen::MissionLayout l;
  l.slots[0] = {30, 30, 0};
  write(l);
  ASSERT_TRUE(Load_Mission_Layout());
  EXPECT_EQ(start_slot_x[0], 30);
  EXPECT_EQ(trigger_zone_count, 0);
  EXPECT_EQ(pickup_point_count, 0);
  EXPECT_TRUE(units().empty());
}

TEST_F(Layout, JoiningReadsTheTablesButPlacesNothing) {
  write(sample_layout());
  play_mode = 2;
  object_id_counter = 700;
  ASSERT_TRUE(Load_Mission_Layout());
  play_mode = 0;
  EXPECT_TRUE(units().empty());
  EXPECT_TRUE(listed(LIST_EFFECTS).empty());
  EXPECT_EQ(object_id_counter, 700);
  EXPECT_EQ(pickup_point_count, 2);
  EXPECT_EQ(waypoints[1].x, 300 * 1024);
  EXPECT_EQ(trigger_zone_count, 1);
}

std::string with_i32(std::string bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return bytes;
}

TEST_F(Layout, DamagedLayoutsAreRefusedBeforeAnythingIsPlaced) {
  const std::string good = datagen::encode_mission_layout(sample_layout());
  datagen::MissionLayout sixty;
  sixty.waypoints.resize(60);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"negative unit count", with_i32(good, 0, -1)},
      {"negative zone count", with_i32(good, 16, -5)},
      {"60 waypoints", datagen::encode_mission_layout(sixty)},
      {"51 zones", with_i32(good, 16, 51)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, 24)},
      {"huge unit count", with_i32(good, 0, 0x7FFFFFFF)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "miss.mis", c.bytes);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load_Mission_Layout());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("miss.mis"), std::string::npos) << said;
    EXPECT_TRUE(units().empty());
    EXPECT_TRUE(listed(LIST_EFFECTS).empty());
    EXPECT_EQ(trigger_zone_count, 0);
  }
  std::filesystem::remove(dir_ / "miss.mis");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Load_Mission_Layout());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("miss.mis"), std::string::npos);
}

TEST_F(Layout, ZerosOrADeviceInTheLayoutsPlaceAreRefused) {
  // Zeros give no start slot and nothing placed: a mission that could never end. Past the
  // counts nothing is read, so a sparse file of 4 GiB costs no more than its header.
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* said;
  } cases[] = {
      {"zeros", [&] { write_file(dir_ / "miss.mis", std::string(216, '\0')); }, "miss.mis holds only zeros"},
      {"sparse 4 GiB",
       [&] {
         write_file(dir_ / "miss.mis", "");
         std::filesystem::resize_file(dir_ / "miss.mis", uintmax_t(4) << 30);
       },
       "miss.mis holds only zeros"},
      {"an endless device", [&] { std::filesystem::create_symlink("/dev/zero", dir_ / "miss.mis"); },
       "miss.mis is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ / "miss.mis");
    c.make();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load_Mission_Layout());
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.said), std::string::npos);
    EXPECT_TRUE(units().empty());
  }
  std::filesystem::remove(dir_ / "miss.mis");
}

TEST_F(Layout, EveryPositionIsHeldToTheMapsCells) {
  // Cells outside 0..511 of every kind of record are held to the map's edge as they are read.
  constexpr int32_t BIG = 0x7FFFFFFF, SMALL = -0x7FFFFFFF - 1;
  datagen::MissionLayout l;
  l.slots[0] = {-5, 9999, 0};
  l.bots = {{1, SMALL, BIG, 0, 0, 0, 0}};
  l.buildings = {{2, BIG, -1, 0, 0, 0}};
  l.objects = {{204, BIG, SMALL}, {BIG, 600, 600}};  // a pickup, and a fire of the largest number
  l.waypoints = {{-1, 512}};
  l.zones = {{6, BIG, SMALL, BIG}};
  write(l);
  ASSERT_TRUE(Load_Mission_Layout());
  EXPECT_EQ(start_slot_x[0], 0);
  EXPECT_EQ(start_slot_y[0], 511);
  std::vector<Bot*> bots = units();
  ASSERT_FALSE(bots.empty());
  for (Bot* b : bots) {
    EXPECT_GE(b->position.x, 0);
    EXPECT_GE(b->position.y, 0);
    EXPECT_LT(b->position.x, 512 * 1024 + 4096);  // the copies' scatter lies within 4096
    EXPECT_LT(b->position.y, 512 * 1024 + 4096);
  }
  std::vector<GameObject*> buildings = listed(LIST_ENEMY_BUILDINGS);
  ASSERT_EQ(buildings.size(), 1u);
  EXPECT_EQ(buildings[0]->position.x, 511 * 1024);
  EXPECT_EQ(buildings[0]->position.y, 0);
  ASSERT_EQ(pickup_point_count, 1);
  EXPECT_EQ(pickup_point_x[0], 511 * 1024);
  EXPECT_EQ(pickup_point_y[0], 0);
  int fires = 0;
  for (GameObject* o : listed(LIST_EFFECTS))
    if (auto* f = dynamic_cast<GroundFire*>(o)) {
      ++fires;
      EXPECT_GT(f->body.size, 0);  // the largest fire, not a negative size
      EXPECT_EQ(f->position.x, 511 * 1024);
    }
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(waypoints[0].x, 0);
  EXPECT_EQ(waypoints[0].y, 511 * 1024);
  EXPECT_EQ(trigger_zones[0].x, 511);
  EXPECT_EQ(trigger_zones[0].y, 0);
  EXPECT_EQ(trigger_zones[0].half_size, 511);
}

TEST_F(Layout, CooperativeTeamsFillTheirHalvesAndOverflow) {
  game_mode = 1;
  team_game = 1;
  roster_count = 10;
  for (int i = 0; i < 10; ++i) roster[i].team = i == 9 ? 1 : 0;
  EXPECT_EQ(Choose_Start_Slots(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Team 1 first in the roster: 8, 9, ... and team 0 from 0.
  roster_count = 4;
  roster[0].team = roster[1].team = 1;
  roster[2].team = roster[3].team = 0;
  EXPECT_EQ(Choose_Start_Slots(), (std::vector<int32_t>{8, 9, 0, 1}));
  // Other games: the roster index.
  team_game = 0;
  EXPECT_EQ(Choose_Start_Slots(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(Layout, AnarchyPickupKindsComeFromTheClassRow) {
  struct Case {
    int32_t weapon_class, index, kind;
  };
  const Case cases[] = {{0, 0, 1}, {0, 8, 4}, {0, 9, 1}, {0, 13, 50}, {1, 11, 52}, {2, 3, 56}, {7, 0, 6}, {-3, 2, 51}};
  for (const Case& c : cases) {
    weapon_class = c.weapon_class;
    EXPECT_EQ(Anarchy_Pickup_Kind(c.index), c.kind) << c.weapon_class << " " << c.index;
  }
}

TEST_F(Layout, AnAnarchyHostAddsAPickupForEveryPlayerWithoutAPoint) {
  datagen::MissionLayout l;
  l.objects = {{204, 30, 31}};
  write(l);
  game_mode = 2;
  play_mode = 1;
  own_index = 0;
  roster_count = 4;
  weapon_class = 1;
  ASSERT_TRUE(Load_Mission_Layout());
  play_mode = 0;
  std::vector<int32_t> items;
  for (GameObject* o : listed(LIST_EFFECTS))
    if (auto* p = dynamic_cast<WeaponPickup*>(o)) items.push_back(p->item);
  std::sort(items.begin(), items.end());
  // The layout's pickup (item 4) and the class-1 row's kinds 1, 2 and 3: 4, 8, 50.
  EXPECT_EQ(items, (std::vector<int32_t>{4, 4, 8, 50}));
  int announced = 0;
  for (const auto& m : Queued_Messages()) announced += m[0] == 4;
  EXPECT_EQ(announced, 3);
}

// Every table of a folder over its size at once: it loads, or is refused, inside its tables.
TEST_F(Layout, OversizedFolderStaysInsideItsTables) {
  datagen::MissionLayout l;
  l.waypoints.resize(60, {5, 5});
  write(l);
  // Texts over their fields' sizes; a lose row still within the event table's 119 characters.
  const std::string long_text(120, 't'), lose_text(110, 't');
  std::string events = "LINES: 99\n", timed = "LINES: 99\n", objectives = "LINES: 99\n", script = "LINES: 99\n",
              cues;
  for (int i = 1; i <= 120; ++i) {
    events += i % 2 ? "text,40,40;\n" : "lose," + lose_text + ";\n";
    timed += "0,68;\n";
    objectives += "0,1,1," + long_text + ";\n";
    script += "W,999,999;\n";
    cues += long_text + long_text + "\n";
  }
  text("trig.dat", events);
  text("time.dat", timed);
  text("winc.dat", objectives);
  text("0bot.dat", script);
  text("cues.txt", cues);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Load_Mission_Layout());
  testing::internal::GetCapturedStdout();
  Load_Mission_Data();
  Load_Cues();
  EXPECT_EQ(objective_count, 19);
  EXPECT_EQ(timed_event_count, 50);
  EXPECT_EQ(cue_count, 49);
  EXPECT_EQ(bot_scripts[39 * NUM_BOT_SCRIPTS].a, 999 * 1024);
  // Cue 40's text shows; voice cue 40 would be sound 133, past the last sound: nothing plays.
  Run_Event(0, 0, 1);
  EXPECT_STREQ(message_text, cue_texts[40]);
  for (int s = VOICE_SOUND; s < NUM_SOUNDS; ++s) EXPECT_EQ(sound_requests[s], 0) << s;
  mission_minutes = 1;
  Run_Timed_Events();
  EXPECT_EQ(mission_outcome, -1);
  EXPECT_EQ(std::string(outcome_text), std::string(50, 't'));
  EXPECT_EQ(Check_Mission_Outcome(), -1);
}

TEST_F(Layout, FolderTablesLoadInOrderWithTheChecksum) {
  write_file(dir_ / "miss.mis", std::string("\x01\x02\x03", 3));
  ASSERT_TRUE(datagen::write_event_table(path("trig.dat"), {{"counter", 2, 5, 0, 0, 0, 99, 0, 0, ""}}));
  ASSERT_TRUE(datagen::write_bot_script(path("4bot.dat"), {{'W', 2, -1}}));
  ASSERT_TRUE(datagen::write_objectives(path("winc.dat"), {{0, 3, 0, "Hold"}}, 3));
  ASSERT_TRUE(datagen::write_timed_events(path("time.dat"), {{2, 1}}));
  mission_counters[5] = 9;
  Load_Mission_Data();
  EXPECT_EQ(mission_checksum, 6u);
  EXPECT_EQ(mission_counters[5], 0);
  EXPECT_EQ(event_rows[1].type, EVENT_COUNTER);
  EXPECT_EQ(event_rows[1].b, 5);
  EXPECT_EQ(bot_scripts[1 * NUM_BOT_SCRIPTS + 4].a, 2048);
  EXPECT_EQ(objective_count, 1);
  EXPECT_EQ(objectives[1].target, 3);
  EXPECT_EQ(sky_number, 3);
  EXPECT_EQ(timed_event_count, 1);
  EXPECT_EQ(timed_events[0].minute, 2);
}

// A script the mission's units follow, by the layout's bots or by the bots its events spawn,
// is said when its file is missing; the mission plays on with the slot as it was. One no unit
// follows, or that an event row that never fires (limit 0) names, passes without a word.
TEST_F(Layout, AMissingScriptThatAUnitFollowsIsSaid) {
  datagen::MissionLayout l = sample_layout();  // bots on scripts 2, 0 and 1
  write(l);
  ASSERT_TRUE(datagen::write_event_table(path("trig.dat"), {{"spawn_bot", 1, 7, 0, 0, 0, 1, 0, 0, ""},
                                                            {"spawn_bot", 1, 8, 0, 0, 0, 0, 0, 0, ""}}));
  ASSERT_TRUE(datagen::write_objectives(path("winc.dat"), {{0, 1, 0, "Hold"}}, 3));
  ASSERT_TRUE(datagen::write_timed_events(path("time.dat"), {}));
  for (int slot : {0, 2}) ASSERT_TRUE(datagen::write_bot_script(path(std::to_string(slot) + "bot.dat"), {{'W', 2, -1}}));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Load_Mission_Data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "1bot.dat not found; its units keep the script last read into slot 1\n"
            "7bot.dat not found; its units keep the script last read into slot 7\n");
  EXPECT_EQ(refused_mission_file[0], 0);

  // A layout shorter than its counts names no slot of its own: only the events' is said.
  write_file(dir_ / "miss.mis", std::string(24, '\x01'));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Load_Mission_Data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "7bot.dat not found; its units keep the script last read into slot 7\n");
}

}  // namespace
