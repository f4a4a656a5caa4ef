// Every starter mission folder, read by the game's own loaders, holds what its designer's record
// says: the unit and building types on their sides, a command post of the side's own, objectives
// that the layout can meet, timed rows placed in play, fires that burn, and no row or script
// line that nothing can reach. Over worlds 1 and 2 every spawn type and building type appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "objects/effects.h"
#include "tests/mission/mission_fixture.h"
#include "tools/building_writer.h"
#include "tools/campaign_writer.h"
#include "tools/mission_design.h"
#include "tools/mission_writer.h"

namespace {

using missiontest::MissionTest;

constexpr int32_t CELL = 1024;
constexpr int32_t PLAY_MIN = 16, PLAY_MAX = 511 - 16;

bool in_play(int32_t x, int32_t y) { return x >= PLAY_MIN && x <= PLAY_MAX && y >= PLAY_MIN && y <= PLAY_MAX; }

// The spawn types that make a unit: every row of the factory's table but the empty types 129 and
// 130 and the plain ground units.
std::vector<int32_t> unit_spawn_types() {
  std::vector<int32_t> out;
  for (int32_t t = 0; t <= 5; ++t) out.push_back(t);
  for (int32_t t = 9; t <= 20; ++t) out.push_back(t);
  for (int32_t t = 23; t <= 29; ++t) out.push_back(t);
  out.push_back(32);
  for (int32_t t = 103; t <= 128; ++t) out.push_back(t);
  for (int32_t t = 131; t <= 137; ++t) out.push_back(t);
  for (int32_t t = 139; t <= 141; ++t) out.push_back(t);
  return out;
}

class StarterMissions : public MissionTest {
 protected:
  void load(int world, int mission) {
    Free_World_Lists();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    reset_tables();
    folder_ = dir_ / ("w" + std::to_string(world) + "m" + std::to_string(mission));
    ASSERT_TRUE(datagen::write_mission_folder(folder_.string(), datagen::starter_mission(world, mission)));
    ASSERT_EQ(dos_chdir(folder_.c_str()), 0);
    current_world = world;
    current_mission = mission;
    Load_Cues();
    // Every table whole: no row of the starter data ends early.
    ASSERT_TRUE(Load_Mission_Data()) << refused_mission_file;
    ASSERT_TRUE(Load_Mission_Layout());
  }

  // The count of lines of a script slot's file, 0 without one.
  int script_length(int slot) const {
    std::ifstream in(folder_ / (std::to_string(slot) + "bot.dat"));
    std::string first;
    if (!std::getline(in, first) || first.size() < 9) return 0;
    return std::stoi(first.substr(7, 2));
  }

  // Every unit the layout placed, the squad's computer-driven bots among them, but the pilot's own.
  static std::vector<Bot*> placed_units() {
    std::vector<Bot*> out;
    for (int list = 0; list < 2; ++list)
      for (GameObject* o : listed(list))
        if (o != local_player) out.push_back(static_cast<Bot*>(o));
    return out;
  }

  std::filesystem::path folder_;
};

// The rows that something in the mission fires: timed events, zones, the death rows of what the
// layout and the spawn rows place, and the event lines of the scripts those units run.
struct Reach {
  std::set<int32_t> rows;
  std::set<int> slots;
};

TEST_F(StarterMissions, EveryFolderHoldsWhatItsDesignSays) {
  for (int world : datagen::STARTER_WORLDS) {
    for (int mission = 1; mission <= datagen::starter_mission_count(world); ++mission) {
      SCOPED_TRACE("world " + std::to_string(world) + " mission " + std::to_string(mission));
      const datagen::MissionDesign* d = datagen::mission_design(world, mission);
      ASSERT_NE(d, nullptr);
      EXPECT_FALSE(std::string(d->name).empty());
      EXPECT_FALSE(std::string(d->summary).empty());
      EXPECT_FALSE(std::string(d->goal).empty());
      EXPECT_FALSE(std::string(d->lost).empty());
      load(world, mission);

      // Forces and sides: what stands is what the record brings, as many of each type as it
      // says; the enemy's below 100.
      std::map<int32_t, int> unit_counts;
      std::set<int32_t> building_types;
      Reach reach;
      for (Bot* b : placed_units()) {
        ++unit_counts[b->type];
        // Mines are no one's: they lie in the side's list as team 16.
        const bool mine = b->type >= 25 && b->type <= 27;
        EXPECT_EQ(b->team, mine ? 16 : b->type < 100 ? 1 : 0) << "type " << b->type;
        EXPECT_TRUE(in_play(b->position.x / CELL, b->position.y / CELL)) << "type " << b->type;
        reach.rows.insert(b->death_event_1);
        reach.rows.insert(b->death_event_2);
        reach.slots.insert(b->script_slot);
      }
      int command_posts = 0;
      for (int list : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS})
        for (GameObject* o : listed(list)) {
          auto* b = static_cast<Building*>(o);
          building_types.insert(b->building_type);
          EXPECT_EQ(b->team, b->building_type < 100 ? 1 : 0) << "building " << b->building_type;
          EXPECT_TRUE(in_play(b->position.x / CELL, b->position.y / CELL)) << "building " << b->building_type;
          command_posts += b->building_type == 100;
          if (b->building_type == 100) {
            EXPECT_EQ(list, LIST_PLAYER_BUILDINGS);
          }
          reach.rows.insert(b->death_event_1);
          reach.rows.insert(b->death_event_2);
        }
      // Units that spawn rows bring later count as brought too.
      for (int32_t row = 1; row < CONSOLE_EVENT_ROW; ++row) {
        const EventRow& r = event_rows[row];
        if (r.limit == 0 || r.type != EVENT_SPAWN_BOT) continue;
        ++unit_counts[r.a];
        reach.slots.insert(r.b);
        reach.rows.insert(r.c);
        reach.rows.insert(r.e);
      }
      std::map<int32_t, int> design_counts;
      for (const datagen::Force& f : d->units) design_counts[f.type] += f.count;
      EXPECT_EQ(unit_counts, design_counts);
      EXPECT_EQ(building_types, std::set<int32_t>(d->buildings.begin(), d->buildings.end()));
      if (world == 1 || world == 2 || world == 5) {
        EXPECT_EQ(command_posts, 1);
      }

      // Fires outlive their first update.
      time_step = 1024;
      for (GameObject* o : listed(LIST_EFFECTS))
        if (auto* fire = dynamic_cast<GroundFire*>(o)) {
          fire->Update();
          EXPECT_EQ(fire->remove, 0) << "fire " << fire->type;
        }

      // Timed rows: the opening cue at minute 0; whatever a timed row places is placed in play.
      bool opening = false;
      for (int i = 0; i < timed_event_count; ++i) {
        const EventRow& r = event_rows[timed_events[i].row];
        reach.rows.insert(timed_events[i].row);
        opening |= timed_events[i].minute == 0 && r.type == EVENT_CUE && cue_texts[r.a] != nullptr;
        if (r.type <= EVENT_SPAWN_DEBRIS || r.type == EVENT_LIGHTNING) {
          EXPECT_TRUE(in_play(r.x / CELL, r.y / CELL)) << "timed row " << timed_events[i].row;
        }
      }
      EXPECT_TRUE(opening);
      for (int i = 0; i < trigger_zone_count; ++i) {
        reach.rows.insert(trigger_zones[i].row);
        EXPECT_TRUE(in_play(trigger_zones[i].x, trigger_zones[i].y));
      }

      // Scripts: every line of a slot in use can be reached from its first, every branch is a
      // loop within the script, no line waits on a counter, and what the lines fire is reached.
      int waypoint_count = 0;
      while (waypoint_count < MAX_WAYPOINTS && waypoints[waypoint_count].x != 0) ++waypoint_count;
      for (int i = 0; i < waypoint_count; ++i)
        EXPECT_TRUE(in_play(waypoints[i].x / CELL, waypoints[i].y / CELL)) << "waypoint " << i;
      std::map<int32_t, std::vector<int32_t>> fired_after;  // row -> the rows fired before it
      for (int slot : reach.slots) {
        SCOPED_TRACE("script " + std::to_string(slot));
        const int length = script_length(slot);
        ASSERT_GE(length, 1);
        std::vector<bool> reached(static_cast<size_t>(length) + 1, false);
        std::vector<int32_t> before;
        for (int line = 1; line >= 1 && line <= length && !reached[static_cast<size_t>(line)];) {
          reached[static_cast<size_t>(line)] = true;
          const BotScriptLine& l = bot_scripts[line * NUM_BOT_SCRIPTS + slot];
          EXPECT_NE(l.command, 6) << "line " << line;  // a counter branch
          if (l.command == 0) {
            EXPECT_LT(l.a, waypoint_count) << "line " << line;
          }
          if (l.command == 4) {
            reach.rows.insert(l.a);
            fired_after[l.a] = before;
            before.push_back(l.a);
          }
          if (l.command == 7) break;
          line = l.command == 2 ? l.a : line + 1;
        }
        for (int line = 1; line <= length; ++line) EXPECT_TRUE(reached[static_cast<size_t>(line)]) << "line " << line;
      }

      // Every row is fired by something, and a lose row only after a warning cue.
      for (int32_t row = 1; row < CONSOLE_EVENT_ROW; ++row) {
        const EventRow& r = event_rows[row];
        if (r.limit == 0) continue;
        EXPECT_TRUE(reach.rows.count(row)) << "row " << row << " is never fired";
        if (r.type != EVENT_LOSE) continue;
        bool warned = false;
        for (int32_t earlier : fired_after[row]) {
          const EventRow& w = event_rows[earlier];
          warned |= w.type == EVENT_CUE && cue_texts[w.a] && std::string(cue_texts[w.a]).rfind("Warning:", 0) == 0;
        }
        EXPECT_TRUE(warned) << "lose row " << row;
      }

      // Objectives: each one to be reached has at least as many things raising it as it needs.
      ASSERT_GE(objective_count, 1);
      std::map<int32_t, int> raisers;  // objective -> things that raise it
      std::map<int32_t, int> row_firers;
      for (Bot* b : units()) {
        ++row_firers[b->death_event_1];
        for (int line = 1; line <= script_length(b->script_slot); ++line) {
          const BotScriptLine& l = bot_scripts[line * NUM_BOT_SCRIPTS + b->script_slot];
          if (l.command == 4) ++row_firers[l.a];
        }
      }
      for (int list : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS})
        for (GameObject* o : listed(list)) ++row_firers[static_cast<Building*>(o)->death_event_1];
      for (int i = 0; i < trigger_zone_count; ++i) ++row_firers[trigger_zones[i].row];
      for (int32_t row = 1; row < CONSOLE_EVENT_ROW; ++row) {
        const EventRow& r = event_rows[row];
        if (r.limit == 0 || r.type != EVENT_SPAWN_BOT) continue;
        ++row_firers[r.c];
      }
      for (int32_t row = 1; row < CONSOLE_EVENT_ROW; ++row) {
        const EventRow& r = event_rows[row];
        if (r.limit > 0 && r.type == EVENT_OBJECTIVE && r.b == 0) raisers[r.a] += std::min(row_firers[row], r.limit) * r.c;
      }
      for (int32_t n = 1; n <= objective_count; ++n) {
        const Objective& o = objectives[n];
        if (o.must_hold) {
          EXPECT_GE(o.current, o.target) << "objective " << n << " fails at the start";
          continue;
        }
        EXPECT_GE(o.current + raisers[n], o.target) << "objective " << n << " cannot be met";
      }
      EXPECT_EQ(Check_Mission_Outcome(), 0);
    }
  }
}

TEST_F(StarterMissions, WorldsOneAndTwoBringEveryUnitAndBuildingType) {
  std::set<int32_t> units, buildings;
  for (int world : {1, 2})
    for (int mission = 1; mission <= datagen::starter_mission_count(world); ++mission) {
      const datagen::MissionFolder m = datagen::starter_mission(world, mission);
      for (const datagen::LayoutBot& b : m.layout.bots) units.insert(b.type);
      for (const datagen::EventLine& e : m.events)
        if (e.word == "spawn_bot") units.insert(e.a);
      for (const datagen::LayoutBuilding& b : m.layout.buildings) buildings.insert(b.type);
    }
  std::string missing;
  for (int32_t t : unit_spawn_types())
    if (!units.count(t)) missing += " " + std::to_string(t);
  EXPECT_EQ(missing, "") << "spawn types no mission brings";
  missing.clear();
  for (int32_t t : datagen::starter_building_types())
    if (!buildings.count(t)) missing += " " + std::to_string(t);
  EXPECT_EQ(missing, "") << "building types no mission brings";
}

TEST_F(StarterMissions, TheFirstMissionKeepsEveryEnemyOutOfReachOfTheStart) {
  load(1, 1);
  const int32_t sx = start_slot_x[0] * CELL, sy = start_slot_y[0] * CELL;
  for (Bot* b : units()) {
    if (b->team != 1) continue;
    const int64_t dx = b->position.x - sx, dy = b->position.y - sy;
    EXPECT_GT(dx * dx + dy * dy, int64_t{40 * CELL} * (40 * CELL)) << "type " << b->type;
    // The practice walkers never go looking for a fight: their script only waits, blind.
    const BotScriptLine& first = bot_scripts[1 * NUM_BOT_SCRIPTS + b->script_slot];
    EXPECT_EQ(first.command, 8);
  }
}

// The walkers' show puts the pilot where the show is: the row stands ahead of him within the
// radar's reach (140 cells across, 100 ahead), its nearest walkers within the 63 cells the view
// reaches.
TEST_F(StarterMissions, TheWalkersShowStartsThePilotWithinSightOfTheWalkers) {
  load(6, 2);
  const int32_t sx = start_slot_x[0] * CELL, sy = start_slot_y[0] * CELL;
  EXPECT_EQ(start_slot_heading[0], 0);  // facing +y
  int walkers = 0, in_view = 0;
  for (Bot* b : units()) {
    if (b->team != 1) continue;
    ++walkers;
    const int64_t across = b->position.x - sx, ahead = b->position.y - sy;
    EXPECT_GT(ahead, 0) << "type " << b->type << " stands behind the pilot";
    EXPECT_LT(ahead, 100 * CELL) << "type " << b->type;
    EXPECT_LT(std::abs(across), 140 * CELL) << "type " << b->type;
    in_view += across * across + ahead * ahead < int64_t{63 * CELL} * (63 * CELL);
  }
  EXPECT_EQ(walkers, 14);
  EXPECT_GE(in_view, 3);
}

}  // namespace
