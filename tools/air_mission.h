// The aircraft mission folder on the test ground: every flying spawn type, the other side's
// craft north of the ridge and the player's side's south of it, each side facing the other's
// ground units and buildings across the ridge, and flying bot scripts of waypoints, wanders,
// timed waits (landings) and an attack order. Shared by the object-pass run, the landing test,
// the benchmark and the whole program's run of the same mission.
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

#include "tools/mission_writer.h"
#include "tools/terrain_writer.h"

namespace airmission {

// Headings: 0 faces north (+y), 1024 west, 2048 south.
constexpr int32_t NORTH = 0, WEST = 1024, SOUTH = 2048;

// The test ground's ridge runs along y = 256; the other side holds the north, the player's side
// the south.
constexpr int32_t RIDGE_Y = datagen::TEST_RIDGE_ROW;
constexpr int32_t ENEMY_BUILDING_ROW = 304, OWN_BUILDING_ROW = 200;
constexpr int32_t ENEMY_CRAFT_ROW = 276, OWN_CRAFT_ROW = 236;
// The landing craft wait and fly along these rows, well clear of the ridge on each side.
constexpr int32_t ENEMY_LANDING_ROW = 292, OWN_LANDING_ROW = 220;

// Script slots.
enum Slot : int32_t {
  HOLD = 0,  // the ground units: long waits where they stand
  PATROL = 1,  // back and forth across the ridge
  NORTH_LANDING = 2,  // a timed wait on the ground where it starts, along its own side of the
  SOUTH_LANDING = 3,  // ridge to another spot and another wait, back, round again
  WANDER = 4,  // a timed wander, then over the ridge, round again
  STRIKE = 5,  // over the ridge, an attack order, a wait on the ground, round again
};

// A wait on the ground lasts this many nominal frames: long enough to come down from the
// spawn's height and rest a while.
constexpr int32_t LANDING_FRAMES = 100;

struct Placed {
  int32_t type, x, y, heading, script;
};

// Every flying spawn type once: light hover craft 12..14, gunships 23 and 24 on the other side;
// jets 103..105, the unarmed aircraft 112 and missile gunships 118..120 on the player's side.
inline constexpr Placed AIRCRAFT[] = {
    {12, 210, ENEMY_CRAFT_ROW, SOUTH, PATROL},  {13, 230, ENEMY_LANDING_ROW, WEST, NORTH_LANDING},
    {14, 250, ENEMY_CRAFT_ROW, SOUTH, WANDER},  {23, 270, ENEMY_CRAFT_ROW, SOUTH, STRIKE},
    {24, 290, ENEMY_CRAFT_ROW, SOUTH, STRIKE},  {103, 200, OWN_CRAFT_ROW, NORTH, PATROL},
    {104, 215, OWN_CRAFT_ROW, NORTH, PATROL},   {105, 230, OWN_CRAFT_ROW, NORTH, WANDER},
    {112, 245, OWN_LANDING_ROW, WEST, SOUTH_LANDING},  {118, 260, OWN_CRAFT_ROW, NORTH, WANDER},
    {119, 275, OWN_CRAFT_ROW, NORTH, PATROL},   {120, 290, OWN_LANDING_ROW, WEST, SOUTH_LANDING},
};

// What each side's craft face: gun turrets and buildings in the north, tanks and buildings in
// the south.
inline constexpr Placed GROUND_UNITS[] = {
    {15, 230, 288, SOUTH, HOLD},
    {16, 270, 288, SOUTH, HOLD},
    {109, 230, 228, NORTH, HOLD},
    {110, 270, 228, NORTH, HOLD},
};
inline constexpr int32_t ENEMY_BUILDINGS[] = {1, 2, 3, 4, 5};
inline constexpr int32_t OWN_BUILDINGS[] = {100, 101, 102, 104, 162};
constexpr int32_t FIRST_COLUMN = 200, COLUMN_STEP = 20;

// Waypoints, cells.
inline constexpr datagen::LayoutWaypoint WAYPOINTS[] = {
    {240, 285},  // 0: north of the ridge
    {240, 225},  // 1: south of the ridge
    {300, 256},  // 2: over the ridge's crest
    {110, ENEMY_LANDING_ROW},  // 3, 4: the northern landing spots, on flat ground far apart
    {350, ENEMY_LANDING_ROW},
    {110, OWN_LANDING_ROW},  // 5, 6: the southern ones
    {350, OWN_LANDING_ROW},
};

inline std::vector<datagen::ScriptLine> script(Slot slot) {
  switch (slot) {
    case HOLD: return {{'W', 999}, {'L', 1}};
    case PATROL: return {{'G', 0}, {'G', 1}, {'L', 1}};
    case NORTH_LANDING:
      return {{'W', LANDING_FRAMES}, {'G', 3}, {'W', LANDING_FRAMES}, {'G', 4}, {'L', 1}};
    case SOUTH_LANDING:
      return {{'W', LANDING_FRAMES}, {'G', 5}, {'W', LANDING_FRAMES}, {'G', 6}, {'L', 1}};
    case WANDER: return {{'R', 40}, {'G', 2}, {'L', 1}};
    case STRIKE: return {{'G', 2}, {'S', 1}, {'W', 20}, {'L', 1}};
  }
  return {};
}

// The mission's layout and scripts; its start slots, sky, events and objectives are left at
// their defaults.
inline datagen::MissionFolder mission() {
  datagen::MissionFolder m;
  for (const Placed& p : AIRCRAFT) m.layout.bots.push_back({p.type, p.x, p.y, p.script, 0, 0, p.heading});
  for (const Placed& p : GROUND_UNITS) m.layout.bots.push_back({p.type, p.x, p.y, p.script, 0, 0, p.heading});
  for (size_t i = 0; i < std::size(ENEMY_BUILDINGS); ++i)
    m.layout.buildings.push_back(
        {ENEMY_BUILDINGS[i], FIRST_COLUMN + COLUMN_STEP * int32_t(i), ENEMY_BUILDING_ROW, 0, 0, SOUTH});
  for (size_t i = 0; i < std::size(OWN_BUILDINGS); ++i)
    m.layout.buildings.push_back({OWN_BUILDINGS[i], FIRST_COLUMN + COLUMN_STEP * int32_t(i), OWN_BUILDING_ROW, 0, 0, NORTH});
  m.layout.waypoints.assign(std::begin(WAYPOINTS), std::end(WAYPOINTS));
  m.scripts.resize(STRIKE + 1);
  for (int32_t s = HOLD; s <= STRIKE; ++s) m.scripts[size_t(s)] = script(Slot(s));
  return m;
}

}  // namespace airmission
