// The designer's record of every starter mission: what it is called, the situation a pilot
// meets, how it is won and lost, and the unit and building types it brings. The mission writer
// builds each folder from its record, the briefing texts quote it, and the tests check the
// written folders against it.
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

// The kind of mission decides the roles of the enemy's walkers, the objectives and the rows.
enum class MissionKind {
  Training,    // a marker to reach and passive targets to destroy
  Hunt,        // a walker group patrols a valley: destroy it
  Strike,      // destroy an installation and its guards
  Hold,        // raiders set off for the base, each after a warning: stop them
  Convoy,      // the side's segmented convoy drives its loop; interceptors come for it
  Escort,      // unarmed vehicles drive to a depot through an ambush
  AirRaid,     // enemy aircraft strike the base; the side's own aircraft fly with the pilot
  Night,       // a walker group in the dark and the fog
  MineField,   // a field of mines between the base and a signal post to reach and destroy
  TankColumn,  // the side's tanks roll on an installation with the pilot
  Beacon,      // a beacon calls in waves until destroyed
  Arena,       // network worlds: every participant for himself, or all against the enemy
  Showcase,    // the custom world's show missions of every unit and building
};

struct MissionDesign {
  int world = 0, mission = 0;
  const char* name = "";
  const char* summary = "";  // the situation, one paragraph
  const char* won = "";      // how it is won
  const char* lost = "";     // how it is lost
  MissionKind kind = MissionKind::Hunt;
  std::vector<int32_t> units;      // spawn types it brings, the enemy's (below 100) and the side's
  std::vector<int32_t> buildings;  // building types, the enemy's (below 100) and the side's
  int landscape = 1;               // the starter landscape its terrain comes from, 1..5
  int sky = 0;                     // 0 day, 1 dusk, 2 overcast, 3 night
};

// The record of a starter mission of worlds 1, 2, 4, 5 and 6, or null for any other.
const MissionDesign* mission_design(int world, int mission);

}  // namespace datagen
