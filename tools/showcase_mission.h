// The units-and-buildings mission folder on the test ground: every starter building, the other
// side's in one row and the player's side's in another, with the tanks, turrets, tripods, other
// vehicles and the beacon between them and the ridge. Shared by the object-pass run and the
// whole program's run of the same mission.
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

#include "tools/building_writer.h"
#include "tools/mission_writer.h"

namespace showcase {

// The other side's buildings (types below 100) stand in a row at y = 330, 20 cells apart; the
// player's side's in a row at y = 390; the wide type 0 on its own. The ridge of the test ground
// runs along y = 256, south of everything.
constexpr int32_t ENEMY_ROW = 330, OWN_ROW = 390;
constexpr int32_t FIRST_COLUMN = 100, COLUMN_STEP = 20;
constexpr int32_t WIDE_TYPE = 0;
constexpr int32_t WIDE_X = 400, WIDE_Y = 360;

inline constexpr int32_t UNIT_TYPES[] = {15,  16,  17,  32,  106, 107, 108, 109, 110, 111, 113, 114, 115,
                                         116, 117, 121, 122, 123, 124, 125, 126, 127, 128, 139, 140, 141};

struct Spot {
  int32_t x, y;
};

// The tanks 30 cells south of the other side's row, the gun turrets between, the tripods beside
// the tanks, the other vehicles further south, the beacon on its own.
inline Spot unit_spot(int32_t type, int index) {
  if (type >= 15 && type <= 17) return {160 + 40 * (type - 15), 318};
  if (type == 32) return {300, 290};
  if (type >= 106 && type <= 108) return {260 + 15 * (type - 106), 305};
  if (type >= 115 && type <= 128) return {100 + 9 * (index - 12), 280};
  const int tank = index < 12 ? index - 7 : 5 + (index - 23);
  return {150 + 13 * tank, 300};
}

// The mission's layout; its start slots, sky, events and objectives are left at their defaults.
inline datagen::MissionFolder mission() {
  datagen::MissionFolder m;
  int enemy = 0, own = 0;
  for (int32_t type : datagen::starter_building_types()) {
    if (type == WIDE_TYPE) {
      m.layout.buildings.push_back({type, WIDE_X, WIDE_Y, 0, 0, 0});
      continue;
    }
    const bool theirs = type < 100;
    const int32_t column = FIRST_COLUMN + COLUMN_STEP * (theirs ? enemy++ : own++);
    m.layout.buildings.push_back({type, column, theirs ? ENEMY_ROW : OWN_ROW, 0, 0, 0});
  }
  for (int i = 0; i < int(std::size(UNIT_TYPES)); ++i) {
    const Spot s = unit_spot(UNIT_TYPES[i], i);
    m.layout.bots.push_back({UNIT_TYPES[i], s.x, s.y, 0, 0, 0, 0});
  }
  return m;
}

}  // namespace showcase
