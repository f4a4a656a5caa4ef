// Every starter mission folder loads, holds what a mission needs, and each of its event rows
// does what its line says when fired at the layout's points.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "objects/pickup.h"
#include "tests/mission/mission_fixture.h"
#include "tools/campaign_writer.h"
#include "tools/mission_writer.h"

namespace {

using missiontest::MissionTest;

class StarterMissions : public MissionTest {
 protected:
  static int count_of_type(int32_t type) {
    int n = 0;
    for (Bot* b : units()) n += b->type == type;
    return n;
  }

  static size_t building_count() {
    return listed(LIST_PLAYER_BUILDINGS).size() + listed(LIST_ENEMY_BUILDINGS).size();
  }

  static int pickups_of(int32_t item) {
    int n = 0;
    for (GameObject* o : listed(LIST_EFFECTS))
      if (auto* p = dynamic_cast<WeaponPickup*>(o)) n += p->item == item;
    return n;
  }

  void load(int world, int mission) {
    SCOPED_TRACE("world " + std::to_string(world) + " mission " + std::to_string(mission));
    Free_World_Lists();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    reset_tables();
    const std::filesystem::path folder = dir_ / ("w" + std::to_string(world) + "m" + std::to_string(mission));
    ASSERT_TRUE(datagen::write_mission_folder(folder.string(), datagen::starter_mission(world, mission)));
    ASSERT_EQ(dos_chdir(folder.c_str()), 0);
    current_world = world;
    current_mission = mission;
    Load_Cues();
    Load_Mission_Data();
    ASSERT_TRUE(Load_Mission_Layout());
  }
};

TEST_F(StarterMissions, EveryFolderHoldsAPlayableMission) {
  for (int world : datagen::STARTER_WORLDS) {
    const int count = datagen::starter_mission_count(world);
    EXPECT_EQ(count, world == 1 ? 24 : world == 2 ? 27 : count);
    for (int mission = 1; mission <= count; ++mission) {
      SCOPED_TRACE("world " + std::to_string(world) + " mission " + std::to_string(mission));
      load(world, mission);
      for (int i = 0; i < MAX_START_SLOTS; ++i) {
        EXPECT_GE(std::min(start_slot_x[i], start_slot_y[i]), 16);
        EXPECT_LE(std::max(start_slot_x[i], start_slot_y[i]), 511 - 16);
      }
      EXPECT_GE(sky_number, 0);
      EXPECT_LE(sky_number, 3);
      EXPECT_GE(cue_count, 1);

      // Enemies (team 1) with scripts that walk the layout's waypoints.
      int waypoint_count = 0;
      while (waypoint_count < MAX_WAYPOINTS && waypoints[waypoint_count].x != 0) ++waypoint_count;
      ASSERT_GE(waypoint_count, 2);
      const std::vector<Bot*> enemies = units();
      ASSERT_FALSE(enemies.empty());
      std::set<int32_t> death_rows;
      for (Bot* b : enemies) {
        EXPECT_EQ(b->team, 1);
        death_rows.insert(b->death_event_1);
        death_rows.insert(b->death_event_2);
        bool walks = false;
        for (int line = 1; line < MAX_SCRIPT_LINES; ++line) {
          const BotScriptLine& l = bot_scripts[line * NUM_BOT_SCRIPTS + b->script_slot];
          if (l.command == 0 && (l.a != 0 || line == 1)) {
            EXPECT_LT(l.a, waypoint_count);
            walks = true;
          }
        }
        EXPECT_TRUE(walks) << "script slot " << b->script_slot;
      }
      EXPECT_GE(building_count(), 1u);
      EXPECT_GE(pickup_point_count, 1);

      // Objectives raised by death rows; a win and a lose row; timed rows that show cue texts.
      bool objective_row = false, counter_row = false, win = false, lose = false;
      for (int32_t row : death_rows) {
        objective_row |= event_rows[row].type == EVENT_OBJECTIVE;
        counter_row |= event_rows[row].type == EVENT_COUNTER;
      }
      for (const EventRow& r : event_rows) {
        win |= r.type == EVENT_WIN && r.limit > 0;
        lose |= r.type == EVENT_LOSE && r.limit > 0;
      }
      EXPECT_TRUE(objective_row && counter_row && win && lose);
      bool timed_cue = false;
      for (int i = 0; i < timed_event_count; ++i) {
        const EventRow& r = event_rows[timed_events[i].row];
        timed_cue |= r.type == EVENT_CUE && r.a >= 1 && r.a <= cue_count;
      }
      EXPECT_TRUE(timed_cue);
      EXPECT_GE(objective_count, 1);
      EXPECT_EQ(Check_Mission_Outcome(), 0);
    }
  }
}

TEST_F(StarterMissions, TheFirstMissionIsWonTwelveCellsAheadOfSlotZero) {
  load(1, 1);
  bool found = false;
  for (int i = 0; i < trigger_zone_count; ++i) {
    const TriggerZone& z = trigger_zones[i];
    if (event_rows[z.row].type != EVENT_WIN) continue;
    // Heading 0 faces +y.
    EXPECT_EQ(start_slot_heading[0], 0);
    EXPECT_EQ(z.x, start_slot_x[0]);
    EXPECT_EQ(z.y, start_slot_y[0] + 12);
    found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(StarterMissions, EveryRowDoesWhatItsLineSays) {
  for (int world : datagen::STARTER_WORLDS) {
    const int count = datagen::starter_mission_count(world);
    for (int mission = 1; mission <= count; ++mission) {
      SCOPED_TRACE("world " + std::to_string(world) + " mission " + std::to_string(mission));
      load(world, mission);
      for (int32_t row = 1; row < CONSOLE_EVENT_ROW; ++row) {
        const EventRow before = event_rows[row];
        if (before.limit == 0) continue;
        SCOPED_TRACE("row " + std::to_string(row));
        const Waypoint& at = waypoints[row % 2];
        int32_t counters[MAX_COUNTERS];
        std::copy(std::begin(mission_counters), std::end(mission_counters), counters);
        const int32_t current = before.type == EVENT_OBJECTIVE ? objectives[before.a].current : 0;
        const int units_before = before.type == EVENT_SPAWN_BOT ? count_of_type(before.a) : 0;
        const size_t buildings_before = building_count();
        const size_t effects_before = listed(LIST_EFFECTS).size();
        const int pickups_before = before.type == EVENT_SPAWN_DEBRIS ? pickups_of(before.a - 200) : 0;
        message_text[0] = 0;
        Run_Event(at.x, at.y, row);
        EXPECT_EQ(event_rows[row].count, 1);
        switch (before.type) {
          case EVENT_SPAWN_BOT:
            EXPECT_GT(count_of_type(before.a), units_before);
            break;
          case EVENT_SPAWN_BUILDING: EXPECT_EQ(building_count(), buildings_before + 1); break;
          case EVENT_SPAWN_DEBRIS: EXPECT_EQ(pickups_of(before.a - 200), pickups_before + 1); break;
          case EVENT_COUNTER: EXPECT_EQ(mission_counters[before.a], counters[before.a] + before.b); break;
          case EVENT_OBJECTIVE:
            EXPECT_EQ(objectives[before.a].current, current + (before.b ? -before.c : before.c));
            break;
          case EVENT_CUE:
            ASSERT_NE(cue_texts[before.a], nullptr);
            EXPECT_STREQ(message_text, cue_texts[before.a]);
            break;
          case EVENT_WIN: EXPECT_NE(mission_outcome, 0); break;
          case EVENT_LOSE: EXPECT_EQ(mission_outcome, -1); break;
          case EVENT_LIGHTNING: EXPECT_EQ(listed(LIST_EFFECTS).size(), effects_before + 1); break;
          default:
            EXPECT_EQ(before.type, EVENT_NOTHING);
            EXPECT_TRUE(std::equal(std::begin(counters), std::end(counters), mission_counters));
            break;
        }
        // Rows placed near the firer keep a point within 512 of it.
        if (before.x == 0 && before.y == 0 &&
            (before.type <= EVENT_SPAWN_DEBRIS || before.type == EVENT_LIGHTNING)) {
          EXPECT_LE(std::abs(event_rows[row].x - at.x), 512);
          EXPECT_LE(std::abs(event_rows[row].y - at.y), 512);
        }
      }
    }
  }
}

}  // namespace
