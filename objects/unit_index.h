// An index of the units by position, so that the neighbourhood searches of the update pass
// (target searches, collision avoidance) look at the units near a point instead of every unit.
//
// Fill_Unit_Grid records the units of the team lists in list order, each with the 3 x 3 block
// of the unit layer it entered. Each update pass buckets them by the positions they have at its
// start; a unit that moves further than a bucket's slack during the pass (or is seen beyond it)
// is looked at by every search from then on. A search gets a superset of the units that can
// pass its own distance test, in the order the walk it replaces would meet them, and applies that
// test unchanged: the results are those of walking the lists or the grid cell.
//
// The index answers only inside an update pass whose team lists and unit layer are those the
// last fill saw; otherwise (and outside the pass) the searches walk the lists themselves.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "objects/gameobject.h"
#include "objects/world.h"

class Bot;

// Asks for the lines of an object that the searches read (position, team and radius, remove)
// ahead of reading them, so that the reads of several units overlap.
inline void Prefetch_Unit(const GameObject* o) {
  __builtin_prefetch(&o->team);
  __builtin_prefetch(&o->remove);
}

// A unit offered by a ring walk: its place in the walk of the team lists, and a fast length
// from the centre that it has at least (known without looking at the unit).
struct RingUnit {
  int64_t least;
  int32_t order;
  GameObject* object;
};

// The units of a ring of the walk, valid until the next ring is asked for; every unit still to
// come has a fast length from the centre of at least `bound` (INT64_MAX after the last ring).
struct UnitRing {
  const RingUnit* units;
  size_t count;
  int64_t bound;
};

// Offers the units of team lists other than `skip_list` (and not `self`) in rings of growing
// distance from `centre`, until the caller is done or the rings pass `reach` (the last ring ends
// with an unlimited bound).
class UnitRings {
 public:
  // False when the index cannot answer; the caller then walks the lists.
  bool Start(FixVector centre, int32_t reach, int skip_list, const GameObject* self);
  UnitRing Next();

 private:
  FixVector centre_{};
  int32_t reach_ = 0;
  int skip_list_ = 0;
  const GameObject* self_ = nullptr;
  int cx_ = 0, cy_ = 0, k_ = 0;
};

// A unit offered by a cell search, with where it stands and its radius as the search found them.
struct PlacedUnit {
  GameObject* object;
  FixVector position;
  int32_t radius;
};

// The units of the unit layer's cell `cell` (not `self`) that may lie within `reach` of `centre`
// in x and y, in the cell's list order, a few at a time: a search that stops at the first unit it
// wants mostly looks at only some of them. One search at a time; the units given stay valid until
// the next call.
class CellUnits {
 public:
  // False when the index cannot answer.
  bool Start(int cell, FixVector centre, int32_t reach, const GameObject* self);
  // The next units of the answer; empty once there are no more.
  std::span<GameObject* const> Next();
  // As Next, but may also give units that are now further than the reach in x or y, for a caller
  // whose own test leaves those out: the test it would repeat is skipped.
  std::span<GameObject* const> Next_Loose();
  // As Next, each unit with its place and radius. The unit being updated takes them from the
  // index's own copy, which follows each unit's update: nothing but its own update moves a unit
  // during the pass, and the copy sits in far fewer cache lines than the units. They stay valid
  // until the next call, and while no unit is updated.
  std::span<const PlacedUnit* const> Next_Placed();

  // The unit being updated reads its own list of the units near it a few entries at a time.
  static constexpr int32_t BATCH = 8;

 private:
  FixVector centre_{};
  int32_t reach_ = 0;
  const GameObject* self_ = nullptr;
  int32_t cx_ = 0, cy_ = 0;
  bool own_list_ = false;  // the answer comes from the list below, else it was worked out whole
  bool cell_known_ = false;  // every unit of the list started near enough lies in the cell
  bool whole_given_ = false;
  int32_t next_ = 0, end_ = 0;  // the list's entries still to look at
  // Scratch, written before it is read: not cleared, since a search is set up once per unit.
  GameObject* batch_[BATCH];
  const PlacedUnit* placed_[BATCH];
};

// The whole answer of a CellUnits search into `out`. False when the index cannot answer.
bool Cell_Units_Near(int cell, FixVector centre, int32_t reach, const GameObject* self,
                     std::vector<GameObject*>& out);

// Calls visit(o) for each unit o of the unit layer's cell `cell` (not `self`) that passes
// in_range(o), straight after that test, in the cell's list order, until visit returns true.
// in_range must fail for every unit further than `reach` from `centre` in x or y: the index
// leaves out some of those, and in_range the rest.
template <typename InRange, typename Visit>
void Visit_Cell_Units(int cell, FixVector centre, int64_t reach, const GameObject* self, InRange in_range,
                      Visit visit);

// As Visit_Cell_Units, with in_range(u) and visit(u) given each unit as a PlacedUnit u.
template <typename InRange, typename Visit>
void Visit_Placed_Cell_Units(int cell, FixVector centre, int64_t reach, const GameObject* self, InRange in_range,
                             Visit visit);

// The buildings of a cell of the building layer as the searches see them, in the cell's list
// order: places and radii in blocks of BUILDING_LANES (lanes past `count` hold zeros), so that a
// search can take a block's comparisons at once.
constexpr int32_t BUILDING_LANES = 8;

// True when a place and radius lie within +-2^26, so that differences and sums of a few of them
// fit 32 bits.
constexpr bool Small_For_Lanes(FixVector p, int32_t radius) {
  constexpr int32_t LIMIT = 1 << 26;
  auto in = [](int32_t v) { return v > -LIMIT && v < LIMIT; };
  return in(p.x) && in(p.y) && in(p.z) && in(radius);
}

struct CellBuildings {
  const int32_t* x;
  const int32_t* y;
  const int32_t* z;
  const int32_t* radius;
  GameObject* const* object;
  int32_t count;
  bool small;  // every place and radius lies within +-2^26, where 32-bit sums of them cannot wrap
};

// The buildings of the building layer's cell `cell` (0..GRID_LAYER-1). Inside an update pass
// they come from the index, as the pass first saw the cell (no building moves while the units
// do), else from a walk of the cell. Valid until the next call.
CellBuildings Cell_Buildings(int cell);

// The units of the unit layer's cell `cell` whose net_id was above `floor` when their update
// ended, in the cell's list order, into `out`: after an update pass over the lists the index
// filled, in their order, until the world update that ran it is over (nothing else gives a unit
// a new id meanwhile). False when the index cannot answer.
bool Cell_Units_Id_Above(int cell, int32_t floor, std::vector<GameObject*>& out);

// The largest unit radius the index has seen this pass (0 when it cannot answer).
int32_t Unit_Index_Max_Radius();

#ifdef VD_CHECK_UNIT_INDEX
// A checking build runs every search both ways and stops here when they differ.
[[noreturn]] void unit_index_mismatch(const char* search);
#endif

// Hooks of the world passes.
void Unit_Index_Filled(bool layer_was_empty);  // Fill_Unit_Grid has filled the unit layer
void Unit_Index_Cleared();         // the unit layer was emptied
// True when a fill now would leave the unit layer as it is: the last fill began on an empty
// layer, nothing was put on a cell since, and the team lists hold the same units in the same
// order, each in the block it was entered in. The index then stands as that fill would leave it.
bool Unit_Index_Fill_Stands();
void Building_Index_Filled();      // Fill_Building_Grid has filled the building layer
void Building_Index_Cleared();     // the building layer was emptied
void Unit_Index_Lists_Changed();   // a team list gained, lost or reordered a unit
void Unit_Index_Begin_Pass();      // an update pass starts: bucket the units where they stand
void Unit_Index_Unit_Updated(const GameObject* unit);  // a unit of the team lists was updated
void Unit_Index_End_Pass();
void Unit_Index_World_Updated();   // the world update that ran the pass is over

// Marks the searches of a block of code as running inside an update pass (the unit AI benchmarks,
// which run the AI of every unit as the pass would, without moving the units).
class Unit_Pass_Scope {
 public:
  Unit_Pass_Scope() { Unit_Index_Begin_Pass(); }
  ~Unit_Pass_Scope() { Unit_Index_End_Pass(); }
  Unit_Pass_Scope(const Unit_Pass_Scope&) = delete;
  Unit_Pass_Scope& operator=(const Unit_Pass_Scope&) = delete;
};

template <typename InRange, typename Visit>
void Visit_Cell_Units(int cell, FixVector centre, int64_t reach, const GameObject* self, InRange in_range,
                      Visit visit) {
  const ObjectListNode* head = cell >= 0 && cell < GRID_LAYER ? sector_grid[cell] : nullptr;
  auto walk = [&](auto each) {
    for (const ObjectListNode* n = head ? head->next : nullptr; n; n = n->next)
      if (n->object != self && in_range(n->object) && each(n->object)) return;
  };
  CellUnits search;
  if (reach < 0 || reach > INT32_MAX || !search.Start(cell, centre, static_cast<int32_t>(reach), self)) {
    walk(visit);
    return;
  }
#ifdef VD_CHECK_UNIT_INDEX
  std::vector<GameObject*> near, fast, slow;
  for (auto batch = search.Next(); !batch.empty(); batch = search.Next()) near.insert(near.end(), batch.begin(), batch.end());
  for (GameObject* o : near)
    if (in_range(o)) fast.push_back(o);
  walk([&](GameObject* o) {
    slow.push_back(o);
    return false;
  });
  if (fast != slow) unit_index_mismatch("cell search");
  for (GameObject* o : near)
    if (in_range(o) && visit(o)) return;
#else
  for (auto batch = search.Next_Loose(); !batch.empty(); batch = search.Next_Loose())
    for (GameObject* o : batch)
      if (in_range(o) && visit(o)) return;
#endif
}

template <typename InRange, typename Visit>
void Visit_Placed_Cell_Units(int cell, FixVector centre, int64_t reach, const GameObject* self, InRange in_range,
                             Visit visit) {
  const ObjectListNode* head = cell >= 0 && cell < GRID_LAYER ? sector_grid[cell] : nullptr;
  auto walk = [&](auto each) {
    for (const ObjectListNode* n = head ? head->next : nullptr; n; n = n->next) {
      if (n->object == self) continue;
      const PlacedUnit u{n->object, n->object->position, n->object->radius};
      if (in_range(u) && each(u)) return;
    }
  };
  CellUnits search;
  if (reach < 0 || reach > INT32_MAX || !search.Start(cell, centre, static_cast<int32_t>(reach), self)) {
    walk(visit);
    return;
  }
#ifdef VD_CHECK_UNIT_INDEX
  std::vector<PlacedUnit> near;
  std::vector<GameObject*> fast, slow;
  for (auto batch = search.Next_Placed(); !batch.empty(); batch = search.Next_Placed())
    for (const PlacedUnit* u : batch) near.push_back(*u);
  for (const PlacedUnit& u : near) {
    if (u.position != u.object->position || u.radius != u.object->radius) unit_index_mismatch("placed cell search");
    if (in_range(u)) fast.push_back(u.object);
  }
  walk([&](const PlacedUnit& u) {
    slow.push_back(u.object);
    return false;
  });
  if (fast != slow) unit_index_mismatch("placed cell search");
  for (const PlacedUnit& u : near)
    if (in_range(u) && visit(u)) return;
#else
  for (auto batch = search.Next_Placed(); !batch.empty(); batch = search.Next_Placed())
    for (const PlacedUnit* u : batch)
      if (in_range(*u) && visit(*u)) return;
#endif
}
