// Line of fire and damage: the damage table, Trace_Line's cell walk and its order, the gun's
// instant shot, and blasts.
#include <gtest/gtest.h>

#include "objects/damage.h"
#include "objects/effects.h"
#include "render/terrain.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

constexpr int32_t CELL = 32768;  // one grid cell

// An object that counts the segment tests it is asked and accepts none.
class Counter : public GameObject {
 public:
  int Hit_Segment(FixVector, FixVector, FixVector*) override {
    ++asked;
    return 0;
  }
  int asked = 0;
};

class Fire : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    damage_reset();
    Init_Damage_Table();
  }
  void TearDown() override {
    for (GameObject* o : loose_) delete o;
    damage_reset();
    World::TearDown();
  }

  // A ground unit standing at (x, y), its body 1024 above its feet, entered in the grid.
  GroundBot* unit_at(int32_t x, int32_t y, int32_t armour = 5) {
    GroundBot* u = add_unit(1, {x, y, 0});
    u->armour_class = armour;
    u->Place_Parts();
    return u;
  }
  void fill_grid() {
    Clear_Unit_Grid();
    Fill_Unit_Grid();
  }
  // An object put into one grid cell's unit (layer 0) or building (layer 1) list by hand.
  template <typename T>
  T* in_cell(T* o, int cx, int cy, int layer = 0) {
    List_Push(o, sector_grid[layer * GRID_LAYER + cx * GRID_SIDE + cy]);
    return o;
  }
  template <typename T>
  T* keep(T* o) {
    loose_.push_back(o);
    return o;
  }
  // A wall of terrain across the map at map row `row`, `height` units of 64 high.
  static void ridge(int row, uint8_t height) {
    for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[row * TERRAIN_SIZE + x] = height;
  }

  std::vector<GameObject*> loose_;
};

TEST_F(Fire, DamageIsScaledByItsClassAndTheArmourThroughA64BitProduct) {
  const struct {
    int32_t damage, damage_class, armour, scaled;
  } cases[] = {
      {1000, Direct_Damage_Class, 0, 1171},  // x 1200 >> 10
      {1000, Direct_Damage_Class, 3, 585},   // x 600
      {1000, Gun_Damage_Class, 1, 781},      // x 800
      {1000, Blast_Damage_Class, 2, 1171},   // x 1200
      {1000, Fire_Damage_Class, 1, 1171},    // x 1200
      {1000, Fire_Damage_Class, 3, 781},     // x 800
      {1000, Direct_Damage_Class, 7, 1000},  // columns 4..12 leave it as it is
      {1000, Fire_Damage_Class, 12, 1000},
      {1000, Gun_Damage_Class, 13, 97},      // a tenth, rounded down
      {2000000, Direct_Damage_Class, 0, 2343750},  // the product 2.4e9 needs more than 32 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(Scale_Damage(c.damage, c.damage_class, c.armour), c.scaled) << c.damage_class << "," << c.armour;
}

// --- Trace_Line ---

TEST_F(Fire, ASegmentWithinOneCellTestsThatCellOnce) {
  Counter* here = keep(new Counter);
  Counter* beside = keep(new Counter);
  Counter* building = keep(new Counter);
  in_cell(here, 3, 3);
  in_cell(beside, 4, 3);
  in_cell(building, 3, 3, 1);
  GameObject* hit_object = nullptr;
  FixVector hit{};
  const int r = Trace_Line({3 * CELL + 100, 3 * CELL + 100, 4000}, {3 * CELL + 30000, 3 * CELL + 9000, 4000},
                           &hit_object, &hit, 0);
  EXPECT_EQ(r, TRACE_NOTHING);
  EXPECT_EQ(hit_object, nullptr);
  EXPECT_EQ(here->asked, 1);
  EXPECT_EQ(building->asked, 1);
  EXPECT_EQ(beside->asked, 0);
}

TEST_F(Fire, TheWalkVisitsEachCellAlongTheLongerAxisOnce) {
  // From cell (1, 2) to (5, 4): x is longer, y advances by half a cell per step.
  Counter* visited[5];
  const int ys[5] = {2, 2, 3, 3, 4};
  for (int i = 0; i < 5; ++i) visited[i] = in_cell(keep(new Counter), 1 + i, ys[i]);
  Counter* off_line = in_cell(keep(new Counter), 2, 3);
  GameObject* hit_object = nullptr;
  FixVector hit{};
  Trace_Line({1 * CELL + 5, 2 * CELL + 5, 9000}, {5 * CELL + 5, 4 * CELL + 5, 9000}, &hit_object, &hit, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(visited[i]->asked, 1) << i;
  EXPECT_EQ(off_line->asked, 0);
}

TEST_F(Fire, AUnitBehindAHillIsNotHitAndTheGroundPointIsReturned) {
  ridge(110, 200);  // 12800 high at y 112640..113663
  GroundBot* u = unit_at(100000, 120000);
  fill_grid();
  GameObject* hit_object = nullptr;
  FixVector hit{};
  const int r = Trace_Line({100000, 100000, 1024}, {100000, 130000, 1024}, &hit_object, &hit, 105);
  EXPECT_EQ(r, TRACE_GROUND);
  EXPECT_EQ(hit_object, nullptr);
  EXPECT_EQ(hit.y >> 10, 110);
  EXPECT_EQ(hit_part, nullptr);
  EXPECT_EQ(u->last_attacker, 0);
}

TEST_F(Fire, AUnitBeforeTheGroundIsHitAtItsEntryPointAndRecordsTheAttacker) {
  ridge(125, 200);
  GroundBot* u = unit_at(100000, 110000);
  fill_grid();
  GameObject* hit_object = nullptr;
  FixVector hit{};
  const int r = Trace_Line({100000, 100000, 1024}, {100000, 130000, 1024}, &hit_object, &hit, 105);
  EXPECT_EQ(r, TRACE_OBJECT);
  EXPECT_EQ(hit_object, u);
  EXPECT_EQ(hit, (FixVector{100000, 110000 - 600, 1024}));  // the body's box face
  EXPECT_EQ(hit_part, &u->body);
  EXPECT_EQ(hit_armour, 5);
  EXPECT_EQ(u->last_attacker, 105);
}

TEST_F(Fire, SightTestsAndDyingUnitsRecordNoAttacker) {
  GroundBot* u = unit_at(100000, 110000);
  fill_grid();
  GameObject* hit_object = nullptr;
  FixVector hit{};
  ASSERT_EQ(Trace_Line({100000, 100000, 1024}, {100000, 130000, 1024}, &hit_object, &hit, NO_ATTACKER), TRACE_OBJECT);
  EXPECT_EQ(u->last_attacker, 0);
  u->dying_time = 5;
  ASSERT_EQ(Trace_Line({100000, 100000, 1024}, {100000, 130000, 1024}, &hit_object, &hit, 107), TRACE_OBJECT);
  EXPECT_EQ(u->last_attacker, 0);
}

TEST_F(Fire, TheFirstObjectInCellOrderWinsNotTheNearest) {
  GroundBot* near_unit = keep(new GroundBot);
  GroundBot* far_unit = keep(new GroundBot);
  near_unit->position = {100000, 104000, 0};
  far_unit->position = {100000, 118000, 0};
  near_unit->Place_Parts();
  far_unit->Place_Parts();
  in_cell(near_unit, 3, 3);
  in_cell(far_unit, 3, 3);  // pushed last, so listed first
  GameObject* hit_object = nullptr;
  FixVector hit{};
  ASSERT_EQ(Trace_Line({100000, 100000, 1024}, {100000, 125000, 1024}, &hit_object, &hit, 0), TRACE_OBJECT);
  EXPECT_EQ(hit_object, far_unit);
  EXPECT_EQ(hit.y, 118000 - 600);
}

TEST_F(Fire, AUnitAcrossACellBorderIsFoundFromTheNeighbouringCell) {
  // The unit's centre lies in cell 3; the segment stays in cell 2 and hits its body's box.
  GroundBot* u = unit_at(3 * CELL + 100, 100000);
  fill_grid();
  GameObject* hit_object = nullptr;
  FixVector hit{};
  ASSERT_EQ(Trace_Line({2 * CELL + 1000, 100000, 1024}, {3 * CELL - 1, 100000, 1024}, &hit_object, &hit, 0),
            TRACE_OBJECT);
  EXPECT_EQ(hit_object, u);
  EXPECT_EQ(hit.x, 3 * CELL + 100 - 600);
}

TEST_F(Fire, BuildingsAreTestedAfterTheUnitsOfTheirCell) {
  GameObject* building = keep(new GameObject);
  building->position = {100000, 110000, 1024};
  building->box_min = {-1000, -1000, -1000};
  building->box_max = {1000, 1000, 1000};
  building->body.position = building->position;
  building->body.box_min = building->box_min;
  building->body.box_max = building->box_max;
  in_cell(building, 3, 3, 1);
  GroundBot* u = unit_at(100000, 120000);
  fill_grid();
  GameObject* hit_object = nullptr;
  FixVector hit{};
  ASSERT_EQ(Trace_Line({100000, 100000, 1024}, {100000, 125000, 1024}, &hit_object, &hit, 0), TRACE_OBJECT);
  EXPECT_EQ(hit_object, u);  // farther, but a unit
  Clear_Unit_Grid();
  ASSERT_EQ(Trace_Line({100000, 100000, 1024}, {100000, 125000, 1024}, &hit_object, &hit, 0), TRACE_OBJECT);
  EXPECT_EQ(hit_object, building);
}

// --- The gun's instant shot ---

TEST_F(Fire, AGunShotScalesItsDamageByTheGunRowOfTheArmourHit) {
  const struct {
    int32_t armour, damage;
  } cases[] = {{13, 8}, {0, 49}, {2, 99}, {9, 85}};  // 85 x 100, 600, 1200, 1024 >> 10
  for (const auto& c : cases) {
    GroundBot* u = unit_at(100000, 110000, c.armour);
    fill_grid();
    EXPECT_EQ(Hit_Scan_Shot({100000, 100000, 1024}, {100000, 130000, 1024}, 85, 4, 104), 1);
    EXPECT_EQ(u->body.damage, c.damage) << c.armour;
    EXPECT_EQ(u->last_attacker, 104);
    u->remove = 1;
    Remove_Dead_Objects();
  }
  // Each part hit flashes.
  int flashes = 0;
  for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next)
    if (auto* f = dynamic_cast<ImpactFlash*>(n->object)) flashes += f->body.size == 512;
  EXPECT_EQ(flashes, 4);
}

TEST_F(Fire, AGunShotOnTheGroundRaisesDustByItsImpactKindAndHurtsNobody) {
  ridge(110, 200);
  GroundBot* u = unit_at(100000, 120000);
  fill_grid();
  for (int32_t kind : {4, 6}) {
    EXPECT_EQ(Hit_Scan_Shot({100000, 100000, 1024}, {100000, 130000, 1024}, 200, kind, 104), 0);
    ObjectListNode* newest = world_lists[LIST_EFFECTS]->next;
    ASSERT_NE(newest, nullptr);
    auto* dust = dynamic_cast<SmokeCloud*>(newest->object);
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->body.size, kind == 4 ? 512 : 1536);
    EXPECT_EQ(dust->position.y >> 10, 110);
  }
  EXPECT_EQ(u->body.damage, 0);
  EXPECT_EQ(Hit_Scan_Shot({100000, 100000, 5000}, {100000, 101000, 5000}, 200, 4, 104), 0);  // nothing at all
}

TEST_F(Fire, AGunShotOnADroneLandsOnNobodysPart) {
  GroundBot* u = unit_at(100000, 110000);
  u->remote_owned = 1;
  fill_grid();
  const int32_t before = drone_hit_part.damage;
  EXPECT_EQ(Hit_Scan_Shot({100000, 100000, 1024}, {100000, 130000, 1024}, 85, 5, 104), 1);
  EXPECT_EQ(u->body.damage, 0);
  drone_hit_part.damage = before;
}

// --- Blasts ---

TEST_F(Fire, ABlastOfRadiusAndDamageZeroActsWithOne) {
  GroundBot* u = unit_at(100000, 100000);  // radius 2048
  fill_grid();
  // The body is 2048 away: only a blast radius of at least 1 reaches it.
  Area_Damage(100000 + 2048, 100000, 1024, 0, 0, 104, Blast_Damage_Class);
  EXPECT_EQ(u->body.damage, 1);
  EXPECT_EQ(u->last_attacker, 104);
}

TEST_F(Fire, ABlastScalesByTheBlastRowAndCreditsOnlyTheLiving) {
  GroundBot* soft = unit_at(100000, 100000, 0);
  GroundBot* dying = unit_at(101000, 100000, 13);
  dying->dying_time = 1;
  dying->last_attacker = 77;
  fill_grid();
  Area_Damage(100500, 100000, 1024, 5000, 1000, 104, Blast_Damage_Class);
  EXPECT_EQ(soft->body.damage, 781);  // 1000 x 800 >> 10
  EXPECT_EQ(soft->last_attacker, 104);
  EXPECT_EQ(dying->body.damage, 97);  // 1000 x 100 >> 10
  EXPECT_EQ(dying->last_attacker, 77);
  Area_Damage(100500, 100000, 1024, 5000, 1000, 0, Fire_Damage_Class);
  EXPECT_EQ(soft->body.damage, 781 + 1000);
}

// A shot has destroyed a unit, which starts dying in its next update; a blast of no one's in
// between (a neighbour's death blast, a fire) leaves the kill with the shot. On a unit still
// standing such a blast takes the credit from whoever hit it before.
TEST_F(Fire, ABlastAfterTheKillingHitLeavesTheKillWithTheHit) {
  GroundBot* destroyed = unit_at(100000, 100000);
  GroundBot* standing = unit_at(101000, 100000);
  for (GroundBot* u : {destroyed, standing}) u->last_attacker = 104;
  destroyed->body.damage = destroyed->body.damage_limit + 1;
  fill_grid();
  Area_Damage(100500, 100000, 1024, 5000, 1000, 0, Blast_Damage_Class);
  EXPECT_EQ(destroyed->last_attacker, 104);
  EXPECT_EQ(standing->last_attacker, 0);
  EXPECT_GT(standing->body.damage, 0);
}

TEST_F(Fire, ABlastSearchesOnlyItsOwnCell) {
  GroundBot* near_unit = unit_at(3 * CELL + 1000, 100000);
  GroundBot* far_unit = unit_at(5 * CELL + 1000, 100000);  // its block is cells 4..6
  fill_grid();
  Area_Damage(3 * CELL + 1000, 100000, 1024, 200000, 500, 104, Blast_Damage_Class);
  EXPECT_EQ(near_unit->body.damage, 500);
  EXPECT_EQ(far_unit->body.damage, 0);
}

TEST_F(Fire, ABlastDamagesBuildingsOfItsCellToo) {
  GameObject* building = keep(new GameObject);
  building->position = {100000, 100000, 0};
  building->radius = 3000;
  building->armour_class = 2;
  in_cell(building, 3, 3, 1);
  Area_Damage(100000, 101000, 0, 1000, 1000, 104, Blast_Damage_Class);
  EXPECT_EQ(building->body.damage, 1171);  // 1000 x 1200 >> 10
}

}  // namespace

namespace {

// A shot's step that enters a unit's box is carried on to the box's far face, so that the parts
// deep inside are tested even when the step ends short of them; a step that starts inside the
// box, or never reaches it, is no entry and keeps its end.
TEST(SegmentEntersBox, TheEnteringStepIsCarriedToTheFarFace) {
  const FixVector centre = {100000, 200000, 5000}, low = {-2048, -2048, -2048}, high = {2048, 2048, 2048};
  struct Case {
    const char* what;
    int32_t from_y, to_y;
    bool enters;
    int32_t end_y;  // p1 afterwards, from the centre
  } cases[] = {
      {"enters and ends short of the middle", -3000, -1600, true, 2048},
      {"enters and leaves within the step", -3000, 3000, true, 3000},
      {"wholly before the box", -4600, -3200, false, -3200},
      {"starts inside the box", -1600, -200, false, -200},
  };
  for (const Case& c : cases) {
    FixVector p1 = {centre.x, centre.y + c.to_y, centre.z}, hit{};
    EXPECT_EQ(Segment_Enters_Box(centre, low, high, {centre.x, centre.y + c.from_y, centre.z}, p1, &hit), c.enters)
        << c.what;
    EXPECT_EQ(p1.y - centre.y, c.end_y) << c.what;
    EXPECT_EQ(p1.x, centre.x) << c.what;
    EXPECT_EQ(p1.z, centre.z) << c.what;
  }
}

}  // namespace
