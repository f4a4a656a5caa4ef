// The units' neighbourhood searches inside the update pass, where they look at the units near
// them through the index instead of walking every list: among a crowd, and with units that move
// during the pass, they find what the walk finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "objects/ai.h"
#include "objects/unit_index.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

// A unit that jumps to a set point when its update comes, as a teleport would.
struct Jumper : GroundBot {
  FixVector to{};
  void Update() override { position = to; }
};

// A unit whose update is only its target search.
struct Searcher : GroundBot {
  void Update() override { Acquire_Target(); }
};

class UnitIndex : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    team_count = 2;
    rtl_srand(7);
  }

  // A lattice of units of team 1 every `step` units across the map, outside the square of
  // half-width `clear` around (200000, 200000): enough that the index buckets them finely.
  void crowd(int32_t step, int32_t clear) {
    for (int32_t x = 8192; x < 0x7E000; x += step)
      for (int32_t y = 8192; y < 0x7E000; y += step)
        if (std::abs(x - 200000) >= clear || std::abs(y - 200000) >= clear) add_unit(1, {x, y, 0});
  }

  // 1200 units of both teams at random in a square of side `spread` from (20000, 20000), bucketed
  // by a pass that has begun; then, as the pass would, each moves (a few 200000 units, out of the
  // square) and is reported in list order.
  std::vector<GameObject*> wander_in_pass(int32_t spread) {
    std::vector<GameObject*> units;
    for (int i = 0; i < 1200; ++i)
      units.push_back(
          add_unit(static_cast<uint8_t>(i & 1), {20000 + (rtl_rand() * 15) % spread, 20000 + (rtl_rand() * 15) % spread, 0}));
    fill();
    Unit_Index_Begin_Pass();
    for (int t = 0; t < 2; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
        GameObject* u = n->object;
        const int32_t jump = (rtl_rand() % 50 == 0) ? 200000 : 3000;
        u->position.x = std::clamp(u->position.x + (rtl_rand() % 3 - 1) * jump, 0, 0x7FFFF);
        u->position.y = std::clamp(u->position.y + (rtl_rand() % 3 - 1) * jump, 0, 0x7FFFF);
        Unit_Index_Unit_Updated(u);
      }
    return units;
  }

  // For units spread over the map, and crowded into a corner of one cell (where the buckets
  // shrink to the crowd and the units that jump land beyond them): probe(unit) for 40 of the
  // units inside the pass wander_in_pass began.
  template <typename Probe>
  void each_spread(Probe probe) {
    for (const int32_t spread : {480000, 12000}) {
      SCOPED_TRACE(spread);
      TearDown();
      SetUp();
      const std::vector<GameObject*> units = wander_in_pass(spread);
      for (size_t i = 0; i < 40; ++i) probe(units[i * 29]);
      Unit_Index_End_Pass();
    }
  }

  static void fill() {
    Clear_Unit_Grid();
    Fill_Unit_Grid();
  }
};

TEST_F(UnitIndex, AmongACrowdTheSearchTakesTheNearestInSightAndTheFirstOfEquals) {
  crowd(12000, 40000);
  GroundBot* u = add_unit(0, {200000, 200000, 0});
  // Each joins its list second, so the list runs: the crowd's first, 43, 41, 42, the crowd.
  add_unit(1, {200000, 230000, 0}, 42);
  GroundBot* first = add_unit(1, {170000, 200000, 0}, 41);  // as near as 42, found first
  GroundBot* hidden = add_unit(1, {200000, 190000, 0}, 43);  // nearest, behind a wall
  // The wall: map row 190 (y 194560..195583), far above the eyes.
  for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[190 * TERRAIN_SIZE + x] = 200;
  fill();
  {
    const Unit_Pass_Scope pass;
    u->Acquire_Target();
  }
  EXPECT_NE(u->target, hidden);
  EXPECT_EQ(u->target, first);
  EXPECT_EQ(u->net_state.target_id, 41);
}

// A searcher in a hollow, its eye (2000 up) below its cell's height: each line of sight that takes
// a whole step along its longer axis ends in that cell's ground, so only a unit under a step away
// can be seen, and only when the offset from it to the searcher along that axis is 0..1023.
TEST_F(UnitIndex, FromAHollowTheSearchSeesOnlyAUnitTheWalkTakesNoWholeStepTo) {
  crowd(12000, 40000);
  GroundBot* u = add_unit(0, {200000, 200000, 0});
  terrain_heights[195 * TERRAIN_SIZE + 195] = 40;  // its cell: 2560 high
  add_unit(1, {200800, 200000, 0}, 41);  // nearest, but -800 >> 10 is -1: one step, then the hollow
  GroundBot* seen = add_unit(1, {199100, 200000, 0}, 42);  // 900 along: no step; its cell 194 is open
  add_unit(1, {197900, 200000, 0}, 43);  // 2100 along: two steps, then the hollow
  fill();
  auto search = [u] {
    u->target = nullptr;
    const Unit_Pass_Scope pass;
    u->Acquire_Target();
    return u->target;
  };
  EXPECT_EQ(search(), seen);
  terrain_heights[195 * TERRAIN_SIZE + 194] = 40;  // now its own eye is in the ground too
  EXPECT_EQ(search(), nullptr);
}

// Among hollows, with units that moved during the pass, the search through the index takes the
// unit that walking the lists takes.
TEST_F(UnitIndex, AmongHollowsTheSearchTakesWhatTheWalkTakes) {
  for (const int32_t spread : {480000, 12000}) {
    SCOPED_TRACE(spread);
    TearDown();
    SetUp();
    // One cell in 16 raised to 2560, above the eye of a unit standing at 0 in it.
    for (int i = 0; i < TERRAIN_CELLS; ++i) terrain_heights[i] = rtl_rand() % 16 == 0 ? 40 : 0;
    const std::vector<GameObject*> units = wander_in_pass(spread);
    std::vector<GameObject*> indexed;
    int found = 0;
    for (size_t i = 0; i < units.size(); i += 7) {
      auto* u = static_cast<Bot*>(units[i]);
      u->target = nullptr;
      Search_Nearest_Target(*u);
      indexed.push_back(u->target);
      found += u->target != nullptr;
    }
    Unit_Index_End_Pass();
    for (size_t i = 0, k = 0; i < units.size(); i += 7, ++k) {
      auto* u = static_cast<Bot*>(units[i]);
      u->target = nullptr;
      Search_Nearest_Target(*u);
      EXPECT_EQ(u->target, indexed[k]) << i;
    }
    EXPECT_GT(found, 10);
  }
}

TEST_F(UnitIndex, AUnitThatJumpsDuringThePassIsFoundWhereItLands) {
  crowd(12000, 80000);
  // Team 0 is updated before team 1: the jumper lands before the searcher looks.
  Jumper* jumper = add_unit<Jumper>(0, {30000, 30000, 0}, 5);
  jumper->to = {200000 + 20000, 200000, 0};
  Searcher* searcher = add_unit<Searcher>(1, {200000, 200000, 0}, 6);
  fill();
  Update_World_Objects();
  EXPECT_EQ(searcher->target, jumper);
  EXPECT_EQ(searcher->destination, (FixVector{200000 + 20000 - 10240, 200000, 0}));
}

TEST_F(UnitIndex, AUnitThatJumpsAwayIsNoLongerFoundWhereItStood) {
  crowd(12000, 80000);
  Jumper* jumper = add_unit<Jumper>(0, {210000, 200000, 0}, 5);
  jumper->to = {30000, 30000, 0};
  Searcher* searcher = add_unit<Searcher>(1, {200000, 200000, 0}, 6);
  fill();
  Update_World_Objects();
  EXPECT_EQ(searcher->target, nullptr);
}

// Pushes come from the units in range of the unit's own cell, the last one in the cell's list
// winning; the cell lists the units filled last first.
TEST_F(UnitIndex, AmongACrowdThePushOfTheLastUnitInRangeInTheCellWins) {
  crowd(12000, 40000);
  GroundBot* mover = add_unit(0, {200000, 200000, 0});
  add_unit(0, {205000, 200000, 0});  // team 0 list: mover, this; filled before team 1
  add_unit(1, {200000, 206000, 0});
  fill();
  Update_World_Objects();
  // The unit 5000 to the east, met last: -(1024, 0, 0) x (0x2800 x 1024 / 5000 = 2097) / 1024.
  EXPECT_EQ(mover->push_force, (FixVector{-2097, 0, 0}));
}

struct Building : SyncedObject {};

// An enemy building of radius 0x800 at `at`, put on its list (the world frees it).
Building* add_building(FixVector at) {
  auto* b = new Building;
  b->position = at;
  b->radius = 0x800;
  List_Push(b, world_lists[LIST_ENEMY_BUILDINGS]);
  return b;
}

// Inside the pass a unit takes its cell's buildings from the index, in the cell's order: the last
// one near enough pushes, one touched pushes and hides those after it, and a building moved
// between passes (the building layer unchanged) pushes from where it stands.
TEST_F(UnitIndex, TheLastBuildingNearEnoughInTheCellPushesFromWhereItStands) {
  GroundBot* mover = add_unit(0, {200000, 200000, 0});
  std::vector<Building*> buildings;
  // The cell lists them in this order; radii 0x800 with the unit's: near below 8 x 4096, touched
  // below 4096.
  for (FixVector at : {FixVector{200000, 220000, 0}, FixVector{200000, 175000, 0}, FixVector{240000, 200000, 0},
                       FixVector{180000, 200000, 0}}) {
    buildings.push_back(add_building(at));
  }
  Fill_Building_Grid();
  fill();
  Update_World_Objects();
  // The fourth, 20000 to the west: (1024, 0, 0) x (0xC800 x 1024 / 20000 = 2621) / 1024.
  EXPECT_EQ(mover->push_force, (FixVector{2621, 0, 0}));
  buildings[1]->position = {200000, 203000, 0};
  mover->position = {200000, 200000, 0};  // back where it stood, no push to come
  mover->push_force = zero_vector;
  fill();
  Update_World_Objects();
  // The second, now 3000 to the north and touched: 0xC800 x 1024 / 3000 = 17476 southward.
  EXPECT_EQ(mover->push_force, (FixVector{0, -17476, 0}));
}

// Nine buildings near enough and a tenth touched, past the first block of lanes the index keeps a
// cell's buildings in; around a unit on the map and one far beyond where 32-bit sums would wrap.
// Inside the pass and out, the touched one pushes.
TEST_F(UnitIndex, ATouchedBuildingPastTheFirstBlockPushesOnTheMapAndFarBeyondIt) {
  for (const FixVector centre : {FixVector{100000, 100000, 0}, FixVector{(1 << 27) + 100000, 100000, 0}}) {
    GroundBot* unit = add_unit(0, centre);
    std::vector<Building*> buildings;
    for (int i = 0; i < 10; ++i) {
      // Radii 0x800 with the unit's: near below 32768, touched below 4096.
      buildings.push_back(add_building(i < 9 ? FixVector{centre.x - 4000 + 1000 * i, centre.y + 20000, 0}
                                             : FixVector{centre.x + 3000, centre.y, 0}));
    }
    Clear_Building_Grid();
    Fill_Building_Grid();
    fill();
    for (const bool in_pass : {false, true}) {
      unit->push_force = zero_vector;
      std::optional<Unit_Pass_Scope> pass;
      if (in_pass) pass.emplace();
      EXPECT_EQ(unit->Avoid_Collisions(), 1) << centre.x << " " << in_pass;
      // 3000 to the east: 0xC800 x 1024 / 3000 = 17476 westward.
      EXPECT_EQ(unit->push_force, (FixVector{-17476, 0, 0})) << centre.x << " " << in_pass;
    }
    unit->remove = 1;
    for (Building* b : buildings) b->remove = 1;
    Remove_Dead_Objects();
  }
}

// Every unit of the other lists within reach is offered before a ring ends with a bound above
// its distance (the last ring's bound is unlimited), with a least distance no larger than its
// fast length, while units wander and some jump across the map during the pass.
void check_rings(FixVector centre, int64_t reach, const std::vector<GameObject*>& due) {
  UnitRings rings;
  ASSERT_TRUE(rings.Start(centre, static_cast<int32_t>(reach), 0, nullptr));
  std::vector<GameObject*> offered;
  for (;;) {
    const UnitRing ring = rings.Next();
    for (size_t i = 0; i < ring.count; ++i) {
      GameObject* u = ring.units[i].object;
      EXPECT_LE(ring.units[i].least, vec_length_fast(vec_sub(u->position, centre)));
      offered.push_back(u);
    }
    for (GameObject* u : due) {
      if (vec_length_fast(vec_sub(u->position, centre)) < std::min(ring.bound, reach)) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), u), offered.end());
      }
    }
    if (ring.bound == INT64_MAX) break;
  }
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(std::adjacent_find(offered.begin(), offered.end()), offered.end()) << "a unit offered twice";
}

TEST_F(UnitIndex, RingsOfferEveryUnitBeforeTheirBoundPassesIt) {
  each_spread([](const GameObject* probe) {
    std::vector<GameObject*> due;
    for (ObjectListNode* n = world_lists[1]; n; n = n->next) due.push_back(n->object);
    check_rings(probe->position, TARGET_RANGE, due);
  });
}

// A cell search gives the units of the cell's list, in its order, that now lie within reach in x
// and y, leaving out the one searching.
TEST_F(UnitIndex, CellSearchGivesTheUnitsOfTheCellWithinReachInListOrder) {
  each_spread([](const GameObject* self) {
    const int cell = Grid_Cell(self->position);
    for (const int32_t reach : {3000, 9000}) {
      std::vector<GameObject*> walked, found;
      for (const ObjectListNode* n = sector_grid[cell]->next; n; n = n->next) {
        const GameObject* o = n->object;
        if (o != self && std::abs(o->position.x - self->position.x) < reach &&
            std::abs(o->position.y - self->position.y) < reach)
          walked.push_back(n->object);
      }
      ASSERT_TRUE(Cell_Units_Near(cell, self->position, reach, self, found));
      EXPECT_EQ(found, walked);
    }
  });
}

// A unit that, when its update comes, steps and then searches its new cell at three reaches (the
// last well beyond what a unit's collisions ask for), comparing each answer with the walk of the
// cell.
struct CellProber : GroundBot {
  FixVector step{};
  int searches = 0, wrong = 0;
  void Update() override {
    position.x = std::clamp(position.x + step.x, 0, 0x7FFFF);
    position.y = std::clamp(position.y + step.y, 0, 0x7FFFF);
    const int cell = Grid_Cell(position);
    for (const int32_t reach : {3000, 2 * (0x800 + 0x800), 20000}) {
      std::vector<GameObject*> walked, found;
      for (const ObjectListNode* n = sector_grid[cell]->next; n; n = n->next) {
        const GameObject* o = n->object;
        if (o != this && std::abs(o->position.x - position.x) < reach && std::abs(o->position.y - position.y) < reach)
          walked.push_back(n->object);
      }
      ++searches;
      wrong += !Cell_Units_Near(cell, position, reach, this, found) || found != walked;
      // The same through the visiting search, as the collisions make it: its own test is the
      // fast length, and it stops at the third unit visited.
      std::vector<GameObject*> tested, visited;
      auto in_reach = [&](const GameObject* o) { return vec_length_fast(vec_sub(o->position, position)) < reach; };
      for (const ObjectListNode* n = sector_grid[cell]->next; n && tested.size() < 3; n = n->next)
        if (n->object != this && in_reach(n->object)) tested.push_back(n->object);
      Visit_Cell_Units(cell, position, reach, this, in_reach, [&](GameObject* o) {
        visited.push_back(o);
        return visited.size() == 3;
      });
      wrong += visited != tested;
      // And through the search that gives each unit with its place and radius: they must be
      // where the unit stands now, whether it has had its update this pass or not.
      std::vector<GameObject*> placed;
      Visit_Placed_Cell_Units(
          cell, position, reach, this,
          [&](const PlacedUnit& u) {
            wrong += u.position != u.object->position || u.radius != u.object->radius;
            return vec_length_fast(vec_sub(u.position, position)) < reach;
          },
          [&](const PlacedUnit& u) {
            placed.push_back(u.object);
            return placed.size() == 3;
          });
      wrong += placed != tested;
    }
  }
};

// The same inside the update pass, searching from each unit as its update comes, among units
// that have stepped or jumped before it, while it has stepped or jumped itself: the jumps keep
// the index's allowance for a move at its widest, and the steps come close to it.
TEST_F(UnitIndex, CellSearchOfTheUnitBeingUpdatedGivesWhatTheWalkGives) {
  for (const int32_t spread : {480000, 12000}) {
    SCOPED_TRACE(spread);
    TearDown();
    SetUp();
    std::vector<CellProber*> units;
    for (int i = 0; i < 1200; ++i) {
      const FixVector at = {20000 + (rtl_rand() * 15) % spread, 20000 + (rtl_rand() * 15) % spread, 0};
      CellProber* u = add_unit<CellProber>(static_cast<uint8_t>(i & 1), at);
      const int32_t jump = (rtl_rand() % 25 == 0) ? 20000 : 2000;
      u->step = {(rtl_rand() % 3 - 1) * jump, (rtl_rand() % 3 - 1) * jump, 0};
      units.push_back(u);
    }
    for (int pass = 0; pass < 2; ++pass) {
      fill();
      Update_World_Objects();
    }
    int searches = 0, wrong = 0;
    for (const CellProber* u : units) searches += u->searches, wrong += u->wrong;
    EXPECT_EQ(searches, 1200 * 2 * 3);
    EXPECT_EQ(wrong, 0);
  }
}

// Over many passes, from units that creep a little each pass, so that what the index learnt of
// who stands near whom in one pass may serve the next ones: part
// way, one unit leaves the lists and another joins far off, so that every later unit's place in
// the lists shifts. Each search, as each unit's update comes, gives what the walk of its cell
// gives.
TEST_F(UnitIndex, CellSearchesOfUnitsCreepingOverManyPassesGiveWhatTheWalkGives) {
  struct Case {
    int32_t creep;  // each pass, in x and in y
    int passes;
  };
  for (const Case c : {Case{0, 3}, Case{40, 24}, Case{150, 24}, Case{400, 8}}) {
    SCOPED_TRACE(c.creep);
    TearDown();
    SetUp();
    std::vector<CellProber*> units;
    for (int i = 0; i < 400; ++i) {
      const FixVector at = {20000 + (rtl_rand() * 15) % 30000, 20000 + (rtl_rand() * 15) % 30000, 0};
      CellProber* u = add_unit<CellProber>(static_cast<uint8_t>(i & 1), at);
      u->step = {(rtl_rand() % 3 - 1) * c.creep, (rtl_rand() % 3 - 1) * c.creep, 0};
      units.push_back(u);
    }
    int searches = 0, wrong = 0;
    for (int pass = 0; pass < c.passes; ++pass) {
      if (pass == c.passes / 2) {
        CellProber* gone = units[7];
        searches += gone->searches, wrong += gone->wrong;
        units.erase(units.begin() + 7);
        gone->remove = 1;
        Remove_Dead_Objects();
        units.push_back(add_unit<CellProber>(1, {60000, 60000, 0}));
      }
      fill();
      Update_World_Objects();
    }
    for (const CellProber* u : units) searches += u->searches, wrong += u->wrong;
    EXPECT_EQ(searches, 400 * c.passes * 3);
    EXPECT_EQ(wrong, 0);
  }
}

// A unit set down elsewhere between the fill and the pass (as a building's update may do) stays
// on the cells it was filled into, away from where it now stands: the searches of the units
// around it, each as its update comes, still give what the walks of their cells give.
TEST_F(UnitIndex, AUnitMovedBeforeThePassIsFoundOnlyOnTheCellsItWasFilledInto) {
  std::vector<CellProber*> units;
  for (int i = 0; i < 40; ++i)
    units.push_back(add_unit<CellProber>(static_cast<uint8_t>(i & 1), {66536 + (i % 8) * 900, 40000 + (i / 8) * 900, 0}));
  CellProber* moved = add_unit<CellProber>(1, {150000, 40000, 0});  // filled onto cells 3..5 across
  units.push_back(moved);
  fill();
  moved->position = {67000, 41000, 0};  // among the others, in cell 2 across
  Update_World_Objects();
  int searches = 0, wrong = 0;
  for (const CellProber* u : units) searches += u->searches, wrong += u->wrong;
  EXPECT_EQ(searches, 41 * 3);
  EXPECT_EQ(wrong, 0);
}

TEST_F(UnitIndex, AnswersOnlyInsideAPassOverTheListsItFilled) {
  add_unit(0, {200000, 200000, 0});
  UnitRings rings;
  fill();
  EXPECT_FALSE(rings.Start({200000, 200000, 0}, TARGET_RANGE, 1, nullptr));
  {
    const Unit_Pass_Scope pass;
    EXPECT_TRUE(rings.Start({200000, 200000, 0}, TARGET_RANGE, 1, nullptr));
  }
  add_unit(1, {210000, 200000, 0});  // the lists changed since the fill
  const Unit_Pass_Scope pass;
  EXPECT_FALSE(rings.Start({200000, 200000, 0}, TARGET_RANGE, 1, nullptr));
}

}  // namespace
