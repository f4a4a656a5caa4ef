// The walkers' mission folder on the test ground: one of every walker kind in a row, facing
// south across open ground toward a row of the player's side's buildings with its tanks in
// front of them. The walkers go for the buildings, the tanks fire back, and within a few
// seconds the walkers walk, turn, shoot, are hit, flinch, fall and die. Shared by the
// object-pass run and the whole program's run of the same mission.
#pragma once

#include <cstdint>
#include <iterator>

#include "tools/mission_writer.h"

namespace walkermission {

// Every walker kind the spawn types name, light to giant.
inline constexpr int32_t WALKER_TYPES[] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 18, 19, 20, 28, 29};
// The player's side's buildings and tanks (types of 100 and above are on the player's side).
inline constexpr int32_t BUILDING_TYPES[] = {104, 161, 162, 100, 101};
inline constexpr int32_t TANK_TYPES[] = {109, 110, 111, 113};

// The walkers' row, 12 cells apart, faces south (angle 2048) across 28 cells of open ground
// to the buildings' row; the tanks stand 6 cells in front of the buildings. The ridge of the
// test ground runs along y = 256, south of everything.
constexpr int32_t WALKER_ROW = 346, BUILDING_ROW = 318, TANK_ROW = 324;
constexpr int32_t WALKER_FIRST_X = 130, WALKER_STEP = 12;
constexpr int32_t BUILDING_FIRST_X = 150, BUILDING_STEP = 30;
constexpr int32_t TANK_FIRST_X = 165, TANK_STEP = 30;
constexpr int32_t FACING_SOUTH = 2048;

struct Spot {
  int32_t x, y;
};

// The giant walker reaches 12 cells round itself: it stands well behind its place in the row,
// clear of its neighbours, and comes on from there.
constexpr int32_t GIANT_TYPE = 20, GIANT_BACK = 32;

inline Spot walker_spot(int index) {
  return {WALKER_FIRST_X + WALKER_STEP * index, WALKER_ROW + (WALKER_TYPES[index] == GIANT_TYPE ? GIANT_BACK : 0)};
}

// The index of a walker type in the row, or -1.
inline int walker_index(int32_t type) {
  for (int i = 0; i < int(std::size(WALKER_TYPES)); ++i)
    if (WALKER_TYPES[i] == type) return i;
  return -1;
}

// The mission's layout; its start slots, sky, events and objectives are left at their defaults.
inline datagen::MissionFolder mission() {
  datagen::MissionFolder m;
  for (int i = 0; i < int(std::size(BUILDING_TYPES)); ++i)
    m.layout.buildings.push_back({BUILDING_TYPES[i], BUILDING_FIRST_X + BUILDING_STEP * i, BUILDING_ROW, 0, 0, 0});
  for (int i = 0; i < int(std::size(TANK_TYPES)); ++i)
    m.layout.bots.push_back({TANK_TYPES[i], TANK_FIRST_X + TANK_STEP * i, TANK_ROW, 0, 0, 0, 0});
  for (int i = 0; i < int(std::size(WALKER_TYPES)); ++i) {
    const Spot s = walker_spot(i);
    m.layout.bots.push_back({WALKER_TYPES[i], s.x, s.y, 0, 0, 0, FACING_SOUTH});
  }
  return m;
}

}  // namespace walkermission
