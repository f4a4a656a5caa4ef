// A fixed patrol mission in world 1's first folder, on the first landscape: three patrols on a
// ring of waypoints, installations to destroy, a command post to keep, timed cues and
// reinforcements. The tests that walk the program through a mission's views, its cockpit, an
// ejection or the console install it, so that their pictures and timings stay as reviewed
// whatever the campaign's own first mission holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace patrolmission {

// Rows of every starter mission's event table.
enum StarterRow {
  ROW_KILL_COUNT = 1,   // counter 0 += 1, fired by every enemy's death
  ROW_UNIT_DOWN = 2,    // objective 1 += 1
  ROW_BUILDING_DOWN = 3,  // objective 2 += 1
  ROW_CUE_START = 4,    // cue 1
  ROW_CUE_REINFORCE = 5,  // cue 2
  ROW_WIN = 6,
  ROW_LOSE = 7,
  ROW_REINFORCE = 8,    // two more enemies at the last waypoint
  ROW_LIGHTNING = 9,
  ROW_SUPPLIES = 10,    // a pickup near whoever fires it
  ROW_OUTPOST = 11,     // a building near whoever fires it
  ROW_CUE_WARNING = 12,  // cue 3
  ROW_BASE_LOST = 13,   // objective 3 -= 1 (the base must hold)
  ROW_NOTHING = 14,
};

inline constexpr int32_t ENEMY_TYPES[] = {0, 1, 2, 3, 4, 5, 15, 16, 18, 19, 20, 28};
inline constexpr int32_t PICKUP_ITEMS[] = {1, 2, 4, 50, 51, 61};

inline uint32_t mix(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

inline datagen::MissionFolder mission() {
  const int world = 1, mission = 1;
  datagen::MissionFolder m;
  uint32_t seed = mix(static_cast<uint32_t>(world * 100 + mission));
  auto next = [&seed](uint32_t n) {
    seed = mix(seed + 0x9e3779b9U);
    return static_cast<int32_t>(seed % n);
  };
  const int landscape = 1;
  const datagen::StarterTerrain& terrain = datagen::starter_terrains()[static_cast<size_t>(landscape - 1)];
  m.sky = terrain.sky;
  m.layout.fog_mode = terrain.sky == datagen::SKY_OVERCAST ? 4 : mission % 3;

  // The players start in a block around (64, 64); every slot is at least 16 cells from an edge.
  const int32_t base_x = 56 + next(16), base_y = 56 + next(16);
  for (int i = 0; i < 16; ++i) m.layout.slots[i] = {base_x + (i % 4) * 6, base_y + (i / 4) * 6, 0};

  // Waypoints on a loop across the map's middle.
  const int32_t waypoint_count = 6 + next(3);
  for (int32_t i = 0; i < waypoint_count; ++i) {
    static const int32_t ring_x[8] = {256, 360, 420, 360, 256, 150, 110, 150};
    static const int32_t ring_y[8] = {120, 170, 256, 350, 400, 350, 256, 170};
    m.layout.waypoints.push_back({ring_x[i] + next(20) - 10, ring_y[i] + next(20) - 10});
  }

  // Enemies on the waypoints: the first patrols, the second waits and then wanders, the third
  // heads for the players' start and calls the loss when it gets there.
  const int32_t enemies = 3 + mission % 4;
  for (int32_t i = 0; i < enemies; ++i) {
    const datagen::LayoutWaypoint& w = m.layout.waypoints[static_cast<size_t>(i % waypoint_count)];
    const int32_t type = ENEMY_TYPES[next(sizeof ENEMY_TYPES / sizeof ENEMY_TYPES[0])];
    const int32_t script = i == 2 ? 2 : i % 2;
    m.layout.bots.push_back({type, w.x + 4, w.y + 4, script, ROW_KILL_COUNT, ROW_UNIT_DOWN, next(4096)});
  }
  const int32_t buildings = 2 + next(2);
  for (int32_t i = 0; i < buildings; ++i)
    m.layout.buildings.push_back({1 + next(5), 240 + i * 12, 240 + next(24), ROW_BUILDING_DOWN, 0, next(4096)});
  // A building at the players' start that must stand.
  m.layout.buildings.push_back({6, base_x + 10, base_y - 8, ROW_BASE_LOST, 0, 0});
  for (int32_t i = 0; i < 4; ++i)
    m.layout.objects.push_back({200 + PICKUP_ITEMS[next(6)], base_x + 30 + i * 20, base_y + 30 + next(40)});
  m.layout.objects.push_back({305, 300 + next(40), 300 + next(40)});
  m.layout.objects.push_back({100, 200, 200});  // below 200: not placed

  // A zone at the far waypoint brings reinforcements; in the first mission a zone 12 cells
  // ahead of slot 0 wins at once.
  const datagen::LayoutWaypoint& far = m.layout.waypoints[static_cast<size_t>(waypoint_count / 2)];
  m.layout.zones.push_back({ROW_REINFORCE, far.x, far.y, 6});
  if (world == 1 && mission == 1) m.layout.zones.push_back({ROW_WIN, base_x, base_y + 12, 3});

  const bool has_voice = world == 1 && mission <= 5;
  const int32_t reinforcement = ENEMY_TYPES[next(sizeof ENEMY_TYPES / sizeof ENEMY_TYPES[0])];
  m.events = {
      {"counter", 0, 1, 0, 0, 0, 99, 0, 0, ""},
      {"mission", 1, 0, 1, 0, 0, 99, 0, 0, ""},
      {"mission", 2, 0, 1, 0, 0, 99, 0, 0, ""},
      {"text", 1, has_voice ? 1 : 0, 0, 0, 0, 1, 0, 0, ""},
      {"text", 2, has_voice ? 2 : 0, 0, 0, 0, 1, 0, 0, ""},
      {"win", 0, 0, 0, 0, 0, 99, 0, 0, "The area is secure. Mission complete."},
      {"lose", 0, 0, 0, 0, 0, 99, 0, 0, "The enemy reached the base. Mission failed."},
      {"spawn_bot", reinforcement, 0, ROW_KILL_COUNT, 0, 0, 2, far.x, far.y, ""},
      {"effect", 20 + next(20), 0, 0, 0, 0, 3, 0, 0, ""},
      {"spawn_debris", 200 + PICKUP_ITEMS[next(6)], 0, 0, 0, 0, 4, 0, 0, ""},
      {"spawn_building", 1 + next(5), 0, 0, next(999), 0, 1, 0, 0, ""},
      {"text", 3, has_voice ? 3 : 0, 0, 0, 0, 1, 0, 0, ""},
      {"mission", 3, 1, 1, 0, 0, 1, 0, 0, ""},
      {"void", 0, 0, 0, 0, 0, 99, 0, 0, ""},
  };
  // Reinforcements count toward the kill counter only, so the first objective stays reachable.
  m.timed = {{1, ROW_CUE_START}, {2, ROW_CUE_REINFORCE}, {3, ROW_REINFORCE}, {4, ROW_LIGHTNING}, {5, ROW_SUPPLIES}};
  m.objectives = {
      {0, enemies, 0, "Destroy the patrolling units."},
      {0, buildings, 0, "Destroy the enemy installations."},
      {1, 1, 1, "Keep the command post standing."},
  };
  m.scripts = {
      // 0: patrol the loop.
      {{'G', 0, -1}, {'G', 1, -1}, {'G', 2, -1}, {'G', 3, -1}, {'L', 1, -1}},
      // 1: wait, wander, and close in once the kill counter passes 10.
      {{'W', 60, -1}, {'R', 30, -1}, {'C', 5, 0}, {'L', 1, -1}, {'G', 1, -1}, {'P', 20, -1}, {'L', 5, -1}},
      // 2: a long wait, a warning, then the run on the base.
      {{'W', 999, -1}, {'T', ROW_CUE_WARNING, -1}, {'G', static_cast<int32_t>(waypoint_count - 1), -1},
       {'T', ROW_LOSE, -1}, {'D', 0, -1}},
  };
  char first[80];
  std::snprintf(first, sizeof first, "World %d, mission %d: destroy the patrols and their installations.", world,
                mission);
  m.cues = {first, "Enemy reinforcements are on their way.", "A raider is heading for the command post."};
  return m;
}

// Puts the mission in place of world 1's first mission of a start directory.
inline bool install(const std::filesystem::path& start) {
  return datagen::write_mission_folder((start / "GAMEDATA" / "world_1" / "miss1").string(), mission());
}

}  // namespace patrolmission
