// The designer's record of every starter mission: what it is called, the situation a pilot
// meets, what it asks and how it is lost, and the forces and buildings it brings. The mission
// writer builds each folder from its record, and every text a pilot reads about a mission (the
// holoprojector's line, the briefing, the objectives, the cockpit's cues, the debriefing) is
// made here from it, so that they all say the same.
#pragma once

#include <cstdint>
#include <string>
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

// So many units of one spawn type: the enemy's below 100, the side's from 100.
struct Force {
  int32_t type = 0;
  int count = 1;
};

struct MissionDesign {
  int world = 0, mission = 0;
  const char* name = "";
  const char* summary = "";  // the situation, one paragraph
  const char* goal = "";     // the order the mission is won by, as its first objective reads
  const char* lost = "";     // how it is lost
  MissionKind kind = MissionKind::Hunt;
  std::vector<Force> units;
  std::vector<int32_t> buildings;  // building types, the enemy's (below 100) and the side's
  int landscape = 1;               // the starter landscape its terrain comes from, 1..5
  int sky = 0;                     // 0 day, 1 dusk, 2 overcast, 3 night
};

// The roles of the spawn types in the starter missions.
bool is_walker(int32_t type);
bool is_worker(int32_t type);
bool is_turret(int32_t type);
bool is_mine(int32_t type);
bool is_enemy_craft(int32_t type);
bool is_own_craft(int32_t type);
bool is_tank(int32_t type);
bool is_tripod(int32_t type);
bool is_segmented(int32_t type);
bool is_cargo(int32_t type);
bool is_squad_mate(int32_t type);  // a computer-driven bot of the squad

// The record of a starter mission of worlds 1, 2, 4, 5 and 6, or null for any other.
const MissionDesign* mission_design(int world, int mission);

// What an objective counts, which decides the rows that raise it.
enum class ObjectiveRole {
  Marker,     // the pilot reaches the survey marker
  Units,      // the enemy's counted units are destroyed
  Buildings,  // the enemy's buildings are destroyed
  Beacon,     // the beacon is destroyed
  Crossing,   // the pilot reaches the far side of the mine field
  Delivered,  // the cargo reaches the depot
  Post,       // the command post stands (held from the start)
  Convoy,     // a transport of the convoy still runs (held from the start)
  Cargo,      // no cargo vehicle is lost (held from the start)
};
struct DesignObjective {
  ObjectiveRole role;
  std::string text;
  int32_t target = 1;  // how many it counts
  bool must_hold = false;
  int32_t start = 0;  // where it starts: a held one at what stands (and falls below the target)
};

// The mission's objectives in the order the objectives screen lists them.
std::vector<DesignObjective> mission_objectives(const MissionDesign& d);
// The counts of the design's units: of one type, of the enemy's walkers, of its raiding craft.
int force_count(const MissionDesign& d, int32_t type);
int enemy_walker_count(const MissionDesign& d);
int enemy_craft_count(const MissionDesign& d);
// The enemy's buildings the mission brings (types below 100).
int enemy_building_count(const MissionDesign& d);

// The texts a pilot reads about the mission, each made from its record:
// the holoprojector's line ("misdesc.txt"), at most 199 characters, its title first (an
// arena's, read only on the network setup screen, is its title alone);
std::string mission_line(const MissionDesign& d);
// the briefing's spoken pages ("abrief.txt"), page 1 first, and its summary ("info.txt");
std::vector<std::string> briefing_pages(const MissionDesign& d);
std::string briefing_summary(const MissionDesign& d);
// the cockpit's opening cue;
std::string opening_cue(const MissionDesign& d);
// what a pilot sent to destroy buildings is told, in the summary and as the tip, lower case first;
std::string building_advice();
// the debriefings of a win ("winbrief.txt"), which lists the rewards the campaign hands out
// for it, and of a loss ("losbrief.txt").
std::string won_debriefing(const MissionDesign& d);
std::string lost_debriefing(const MissionDesign& d);
// The equipment a win of the mission adds, by the arming bay's names (an item repeated in the
// list is named once, counted: "two Nukes"), and a chassis by its number; empty without rewards.
std::vector<std::string> mission_rewards(const MissionDesign& d);
// A chassis type as the squad knows it: the number the arming bay shows on its picture.
std::string chassis_name(int32_t chassis);
// What a unit type is called in the mission texts, for one and for more.
std::string unit_noun(int32_t type, int count);

// The table of every starter mission: forces, objectives and sky, as tools/MISSIONS.md keeps it.
std::string missions_table();

}  // namespace datagen
