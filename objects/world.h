// The world lists, the sector grid and the per-frame object passes.
//
// Every live world object sits in exactly one of twenty singly linked lists: 0..15 the units
// of each team (head pointer, no dummy node), 16 the buildings of the player's side, 17 the
// enemy's, 18 projectiles, 19 effects, pickups and debris (16..19 start with a dummy node).
// The mission frame runs Remove_Dead_Objects, the grid rebuilds and Update_World_Objects in
// that order; Update_Radar runs in the drawing of each view.
//
// References between objects: an object may point at another (a unit's `target`) only through
// a field that Drop_Dead_References clears. Remove_Dead_Objects calls it before deleting
// anything, so a pointer to an object whose `remove` is set is gone before the object is;
// Free_World_Lists clears every such field. A class that adds such a field adds its clause to
// Drop_Dead_References.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "media/sound.h"
#include "objects/gameobject.h"

class Bot;

struct ObjectListNode {
  GameObject* object;
  ObjectListNode* next;

  // The grid makes and frees nine nodes a unit every frame: they come from blocks kept for the
  // program's life, through a free list, rather than from the heap one by one.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* node, std::size_t size) noexcept;
};

constexpr int WORLD_LIST_COUNT = 20;
constexpr int MAX_TEAMS = 16;
constexpr int LIST_PLAYER_BUILDINGS = 16;
constexpr int LIST_ENEMY_BUILDINGS = 17;
constexpr int LIST_PROJECTILES = 18;
constexpr int LIST_EFFECTS = 19;

extern ObjectListNode* world_lists[WORLD_LIST_COUNT];
extern int32_t team_count;  // team lists 0..team_count-1 are in use
// A player joined team `count` - 1: the team lists in use grow to at least `count`, at most
// MAX_TEAMS; they never shrink here.
void Grow_Team_Lists(int32_t count);

// Mines carry team 16 whatever list they lie in: no side's searches take one as a target.
constexpr uint8_t SIDELESS_TEAM = 16;
inline bool Is_Target_Candidate(const GameObject& o) { return o.team != SIDELESS_TEAM; }

// Two layers of 16 x 16 cells of 32768 units: slot cx * 16 + cy, units in 0..255, buildings in
// 256..511. Each cell is a list with a dummy head; an object is entered in the 3 x 3 block
// around its own cell.
constexpr int GRID_SIDE = 16;
constexpr int GRID_LAYER = GRID_SIDE * GRID_SIDE;
constexpr int GRID_CELL_SHIFT = 15;
// The centre of the 3 x 3 block an object at this coordinate is entered in: its cell, clamped so
// that the block stays on the grid.
inline int block_centre(int32_t coordinate) { return std::clamp(coordinate >> GRID_CELL_SHIFT, 1, GRID_SIDE - 2); }
extern ObjectListNode* sector_grid[2 * GRID_LAYER];
extern int32_t building_grid_dirty;  // rebuild the building layer at the next pass

// The one cell of a point that searches walk (coordinates >> 15 clamped to 0..15).
int Grid_Cell(FixVector position);

struct RadarBlip {
  int32_t x, y;  // offset in the local player's frame (x right, y forward), / 1048576
  int32_t kind;  // 0 own team's unit, 1 other unit, 2 building of list 16, 3 of list 17
};
constexpr int MAX_RADAR_BLIPS = 100;
extern RadarBlip radar_blips[MAX_RADAR_BLIPS];
extern int32_t radar_blip_count;  // filled since the cockpit last reset it
extern uint8_t no_enemy_near;

// The nearest burning ground fire claims the fire loop during the update pass.
extern int32_t nearest_fire_distance;
extern LoopSoundHandle fire_loop;

// Spawn type of the giant walker, which shows no radar blip.
constexpr uint16_t GIANT_WALKER_TYPE = 20;

// Once at start-up: empty team lists, fresh dummy heads for lists 16..19 and the grid cells.
void Init_World_Lists();
// Puts the object at the front of a list with a dummy head (right after the dummy).
void List_Push(GameObject* object, ObjectListNode* list);
// Adds a unit to a team list: the head of an empty list, else second.
void Team_List_Add(Bot* object, ObjectListNode** head);

void Clear_Unit_Grid();
void Clear_Building_Grid();
void Fill_Unit_Grid();
void Fill_Building_Grid();
// Clear_Unit_Grid then Fill_Unit_Grid, the frame's way: when the layer already holds what they
// would put there (most frames no unit enters another block), it is left as it is.
void Refill_Unit_Grid();

void Update_World_Objects();
// Offers every object to the scene list and collects the radar blips.
void Update_Radar();
// Deletes every object whose remove flag is set, announcing units and buildings simulated
// here to the other machines and crediting kills.
void Remove_Dead_Objects();
// End of mission, before the kill counts are read: credits the units whose removal the end
// cuts short (flagged, or in their death sequence), as their removal would have; players'
// bots are not units of this count.
void Credit_Dying_Units();
// End of mission: deletes every object and node. The caller clears the grid.
void Free_World_Lists();
// Units of team lists 0..team_count-1, then buildings of lists 16 and 17; null for NO_NET_ID.
GameObject* Find_Object_By_Id(int32_t id);

// Received message 0: the first unit of the team lists with that id is stamped and takes the
// state; an unknown id is dropped.
void Apply_Bot_State(const uint8_t* message, int length);
// Received message 2: the first building of lists 16 and 17 with that id is stamped and takes
// the part states.
void Apply_Drone_State(const uint8_t* message, int length);
// Received message 33 {object id 4 bytes, team byte}: the first unit of that team's list (list 0
// for a mine's team 16; a higher team names no list) with that id that is a drone and not yet
// dying starts dying.
void Apply_Object_Removed(const uint8_t* message, int length);
// Received message 34: the same for a building of list 17 (team byte non-zero) or 16.
void Apply_Drone_Removed(const uint8_t* message, int length);

// Fires a mission event row at a map position: Run_Event of the mission layer above, set by the
// program; until then it fires nothing.
extern void (*run_event_hook)(int32_t x, int32_t y, int32_t row);
// The object's two death-event rows, each fired once at (x, y); a row is cleared before it fires,
// so that nothing its event does can fire it again.
void Fire_Death_Events(GameObject& object, int32_t x, int32_t y);

// Back to the start state (tests and benchmarks): every object and node freed, dummy heads
// included, so the lists and the grid are as before Init_World_Lists; the grid flag, the radar,
// the fire loop and team_count as at program start.
void world_reset();

// Clears every reference to an object whose remove flag is set (every reference when `all`):
// the units' targets and touched pickups, local_player and fire_target.
void Drop_Dead_References(bool all);
// Clears the references the layers above keep (the player's bot's targets and pickup offer) in
// the same way; set by the program.
extern void (*drop_references_hook)(bool all);
