// Shots in flight: the world exit test, laser bolts (ground hits, object hits, impact time),
// plasma bolts (the ground margin, contacts and credit), tracers, smoke trails and the laser
// impact sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "machine/machine.h"
#include "objects/damage.h"
#include "objects/fire.h"
#include "objects/projectile.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/terrain.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

// Each test runs between two damage_reset calls, and SetUp builds the damage table after the
// world, so the scaled damage figures the tests expect come from a freshly built table.
class Shots : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    damage_reset();
    Init_Damage_Table();
  }
  void TearDown() override {
    damage_reset();
    World::TearDown();
  }
  // Collects the projectile list in list order; a vector copy lets callers update or count the
  // shots without walking a list that Update may change.
  static std::vector<GameObject*> shots() {
    std::vector<GameObject*> out;
    for (ObjectListNode* n = world_lists[LIST_PROJECTILES]->next; n; n = n->next) out.push_back(n->object);
    return out;
  }
  template <typename T>
  static T* only_shot() {
    const auto listed = shots();
    // Yields null when the list holds no shot, more than one, or a single shot that is not a T, so
    // one ASSERT_NE checks both the count and the type.
    return listed.size() == 1 ? dynamic_cast<T*>(listed[0]) : nullptr;
  }
  // Puts a side-1 unit at the given feet with the given armour (9 unless stated), places its parts
  // and rebuilds the unit grid so shots that search the grid can find it.
  GroundBot* unit_at(FixVector feet, int32_t armour = 9) {
    GroundBot* u = add_unit(1, feet);
    u->armour_class = armour;
    u->Place_Parts();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    return u;
  }
  // One pass over the projectile list, as the frame makes it.
  static void update_shots() {
    // Iterates a snapshot taken before any update, so each shot present at the start gets exactly
    // one Update in the pass.
    for (GameObject* o : shots()) o->Update();
  }
};

// The table fixes the exit rules: x or y below 0 or above 0x80000 removes the shot, z above the
// ceiling removes it, and z of -1000000 is kept; the boundary rows put MAX_SHOT_HEIGHT at 0x8000
// and MAX_MISSILE_HEIGHT at 0x10000.
TEST_F(Shots, TheWorldExitTestHasNoLowerHeightLimit) {
  const struct {
    FixVector at;
    int32_t ceiling;
    int32_t removed;
  } cases[] = {
      {{0x80000, 1000, 0}, MAX_SHOT_HEIGHT, 0},      {{0x80001, 1000, 0}, MAX_SHOT_HEIGHT, 1},
      {{1000, 0x80000, 0}, MAX_SHOT_HEIGHT, 0},      {{1000, 0x80001, 0}, MAX_SHOT_HEIGHT, 1},
      {{0, 0, 0}, MAX_SHOT_HEIGHT, 0},               {{-1, 1000, 0}, MAX_SHOT_HEIGHT, 1},
      {{1000, -1, 0}, MAX_SHOT_HEIGHT, 1},           {{1000, 1000, 0x8000}, MAX_SHOT_HEIGHT, 0},
      {{1000, 1000, 0x8001}, MAX_SHOT_HEIGHT, 1},    {{1000, 1000, -1000000}, MAX_SHOT_HEIGHT, 0},
      {{1000, 1000, 0x10000}, MAX_MISSILE_HEIGHT, 0}, {{1000, 1000, 0x10001}, MAX_MISSILE_HEIGHT, 1},
  };
  for (const auto& c : cases) {
    Projectile p;
    p.position = c.at;
    p.World_Exit_Test(c.ceiling);
    EXPECT_EQ(p.remove, c.removed) << c.at.x << "," << c.at.y << "," << c.at.z;
  }
}

// --- Laser bolts ---

TEST_F(Shots, ALaserIntoTheGroundStopsThereAndIsGoneTheNextFrame) {
  // Down at 45 degrees from 3000 above the flat ground.
  Fire_Projectile(1, {100000, 100000, 3000}, mat_from_angles(0, -512, 0), 104);
  auto* bolt = only_shot<LaserBolt>();
  ASSERT_NE(bolt, nullptr);
  // Capped at three updates so a bolt that never reaches the ground fails the test instead of
  // looping.
  for (int frame = 0; frame < 3 && !bolt->remove; ++frame) update_shots();
  EXPECT_EQ(bolt->remove, 1);
  EXPECT_EQ(bolt->ground_hit, 1);
  // The flat ground is at 0, so the bolt stops just under the surface, less than 1024 below it.
  EXPECT_LT(bolt->position.z, 0);
  EXPECT_GT(bolt->position.z, -1024);
  Remove_Dead_Objects();
  EXPECT_TRUE(shots().empty());
}

// The unit stands 10600 ahead: the first segment from the muzzle (0..6144) misses, the bolt moves
// 6144 on the second update, and the third segment meets the body's face at 109400, where the bolt
// stops with dying_time 1, 200 damage and attacker 104 recorded.
TEST_F(Shots, ALaserTestsItsFirstSegmentWhereFiredAndMovesFromItsSecondUpdate) {
  GroundBot* u = unit_at({100000, 110000, 0});
  Fire_Projectile(1, {100000, 100000 - 600, 1024}, mat_identity, 104);  // 6144 a frame
  auto* bolt = only_shot<LaserBolt>();
  ASSERT_NE(bolt, nullptr);
  update_shots();
  EXPECT_EQ(bolt->position.y, 100000 - 600);  // tested 0..6144, did not move
  update_shots();
  EXPECT_EQ(bolt->dying_time, 0);
  EXPECT_EQ(bolt->position.y, 100000 - 600 + 6144);
  update_shots();  // tests 6144..12288: the body's face at 109400
  EXPECT_EQ(bolt->dying_time, 1);
  EXPECT_EQ(bolt->position, (FixVector{100000, 110000 - 600, 1024}));
  EXPECT_EQ(u->body.damage, 200);
  EXPECT_EQ(u->last_attacker, 104);
}

TEST_F(Shots, ALaserHitDealsItsDamageOnceScaledOnceByTheDirectRowAndLingers) {
  const struct {
    int32_t armour, damage;
  } cases[] = {{9, 300}, {0, 351}, {3, 175}, {13, 29}};  // 300 x 1024, 1200, 600, 100 >> 10
  for (const auto& c : cases) {
    // Each case builds a fresh unit 4000 ahead, so the first update's segment reaches it; the bolt
    // and then the unit are deleted before the next case so neither leaks into it.
    GroundBot* u = unit_at({100000, 104000, 0}, c.armour);
    Fire_Projectile(2, {100000, 100000, 1024}, mat_identity, 104);
    auto* bolt = only_shot<LaserBolt>();
    ASSERT_NE(bolt, nullptr);
    update_shots();
    ASSERT_EQ(bolt->dying_time, 1);
    int lingering = 0;
    while (!bolt->remove && lingering < 20) {
      update_shots();
      ++lingering;
    }
    // dying_time 1, 513, 1025, 1537, 2049: removed at the fifth impact step.
    EXPECT_EQ(lingering, 5) << c.armour;
    EXPECT_EQ(u->body.damage, c.damage) << c.armour;
    // The bolt keeps the amount it dealt, equal to the body's damage, which shows the scaling
    // happened once.
    EXPECT_EQ(bolt->damage, c.damage);
    Remove_Dead_Objects();
    u->remove = 1;
    Remove_Dead_Objects();
  }
}

// A remote-owned unit's own body takes nothing; drone_hit_part is shared, so its damage is saved
// and put back for later tests.
TEST_F(Shots, ALaserHitOnADroneChangesNothingThere) {
  GroundBot* u = unit_at({100000, 104000, 0});
  u->remote_owned = 1;
  const int32_t before = drone_hit_part.damage;
  Fire_Projectile(3, {100000, 100000, 1024}, mat_identity, 104);
  update_shots();
  EXPECT_EQ(u->body.damage, 0);
  drone_hit_part.damage = before;
}

// --- Plasma bolts ---

TEST_F(Shots, APlasmaBoltWithin256OfTheGroundCountsAsAGroundHitWithoutACrater) {
  // Heights 200 and 300 straddle the 256 margin: only 200 becomes a ground hit with dying_time 1;
  // in both the velocity is kept and the terrain cell under 100000 (cell 97 at 1024 units a cell)
  // keeps its height, so no crater is made.
  for (int32_t height : {200, 300}) {
    Fire_Projectile(8, {100000, 100000, height}, mat_identity, 104);
    auto* bolt = only_shot<PlasmaBolt>();
    ASSERT_NE(bolt, nullptr);
    const uint8_t before = terrain_heights[97 * TERRAIN_SIZE + 97];
    update_shots();
    EXPECT_EQ(bolt->dying_time, height < 256 ? 1 : 0) << height;
    EXPECT_EQ(bolt->ground_hit, height < 256 ? 1 : 0) << height;
    EXPECT_EQ(bolt->shot_velocity, (FixVector{0, 3072, 0}));  // kept: no ground point found
    EXPECT_EQ(terrain_heights[97 * TERRAIN_SIZE + 97], before);
    bolt->remove = 1;
    Remove_Dead_Objects();
  }
}

// The units stand 6000 and 8500 ahead, both inside the 12288 look-ahead: both get last_attacker
// 104 and add one to dying_time, but only the nearer body is damaged, and five more updates
// neither repeat that damage nor keep the bolt alive.
TEST_F(Shots, APlasmaBoltPassingTwoUnitsCreditsBothAndDamagesTheNearerPartOnce) {
  GroundBot* near_unit = unit_at({100000, 106000, 0}, 3);
  GroundBot* far_unit = unit_at({100000, 108500, 0}, 3);
  Fire_Projectile(10, {100000, 100000, 1024}, mat_identity, 104);
  update_shots();  // looks four frames (12288) ahead
  auto* bolt = only_shot<PlasmaBolt>();
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(near_unit->body.damage, 1289);  // 2200 x 600 >> 10
  EXPECT_EQ(far_unit->body.damage, 0);
  EXPECT_EQ(near_unit->last_attacker, 104);
  EXPECT_EQ(far_unit->last_attacker, 104);
  EXPECT_EQ(bolt->dying_time, 2);  // one per contact
  EXPECT_EQ(bolt->ground_hit, 0);
  for (int frame = 0; frame < 5; ++frame) update_shots();
  EXPECT_EQ(near_unit->body.damage, 1289);
  EXPECT_EQ(bolt->remove, 1);
}

// A unit 1000 behind the muzzle is outside the forward look-ahead, so its damage and last_attacker
// both stay 0.
TEST_F(Shots, APlasmaBoltIgnoresUnitsBehindIt) {
  GroundBot* behind = unit_at({100000, 99000, 0});
  Fire_Projectile(8, {100000, 100000, 1024}, mat_identity, 104);
  update_shots();
  EXPECT_EQ(behind->body.damage, 0);
  EXPECT_EQ(behind->last_attacker, 0);
}

// --- Tracers ---

TEST_F(Shots, ATracerLastsAtMostThreeUpdatesAndStandsStillWhenFiredPaused) {
  // time_step applies only while firing and is reset to 1024 before the updates; fired at 1024 the
  // tracer travels 2 x 16 x 1024 over its three updates, fired at 0 it does not move at all.
  for (int32_t step : {1024, 0}) {
    time_step = step;
    Fire_Projectile(4, {100000, 100000, 9000}, mat_identity, 0);
    auto* tracer = only_shot<CannonTracer>();
    ASSERT_NE(tracer, nullptr);
    const FixVector start = tracer->position;
    time_step = 1024;
    int updates = 0;
    while (!tracer->remove) {
      update_shots();
      ++updates;
      ASSERT_LE(updates, 3);
    }
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(tracer->position.y - start.y, step == 0 ? 0 : 2 * 16 * 1024) << step;
    Remove_Dead_Objects();
  }
}

TEST_F(Shots, ATracerVanishesNearAUnitOrInTheGround) {
  unit_at({100000, 150000, 0});
  // The seed fixes the tracer's random start so the outcome repeats from run to run.
  rtl_srand(3);
  Fire_Projectile(5, {100000, 100000, 1024}, mat_identity, 0);
  auto* tracer = only_shot<CannonTracer>();
  ASSERT_NE(tracer, nullptr);
  update_shots();  // somewhere on 100000..132767: within 2 x (2048 + 32768) of the unit
  EXPECT_EQ(tracer->remove, 1);
  Remove_Dead_Objects();

  // Aimed downward from 100 above the ground and put back at the muzzle, the tracer's first update
  // reaches the ground, which removes it with dying_time 1.
  Fire_Projectile(6, {300000, 300000, 100}, mat_from_angles(0, -200, 0), 0);
  tracer = only_shot<CannonTracer>();
  ASSERT_NE(tracer, nullptr);
  tracer->position = {300000, 300000, 100};
  update_shots();
  EXPECT_EQ(tracer->remove, 1);
  EXPECT_EQ(tracer->dying_time, 1);
}

// --- Trails ---

TEST_F(Shots, ATrailKeepsItsFifteenNewestPointsNewestFirst) {
  // A new trail has style 1 and no points; after twenty adds the count stays at 15, index 0 holds
  // the newest point (x 20) and the oldest five are gone.
  SmokeTrail trail;
  EXPECT_EQ(trail.style, 1u);
  EXPECT_EQ(trail.count, 0);
  for (int32_t i = 1; i <= 20; ++i) {
    trail.Add_Point({i, 0, 0});
    EXPECT_EQ(trail.count, std::min(i, 15));
  }
  for (int i = 0; i < 15; ++i) EXPECT_EQ(trail.points[i].x, 20 - i);
}

// Draws into frame_memory as a 320x200 mode-0 screen with the camera at (100000, 90000, 2000)
// looking along +y; the sprite bitmaps and mode are saved so a test may replace them and TearDown
// restores both.
class Drawn : public Shots {
 protected:
  void SetUp() override {
    Shots::SetUp();
    saved_mode_ = svga_mode;
    svga_mode = 0;
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    camera.position = {100000, 90000, 2000};
    camera.basis = camera.view = mat_identity;  // looking along +y
    for (int slot = 0; slot < NUM_SPRITE_SLOTS; ++slot) saved_[slot] = sprite_bitmaps[slot];
  }
  void TearDown() override {
    for (int slot = 0; slot < NUM_SPRITE_SLOTS; ++slot) sprite_bitmaps[slot] = saved_[slot];
    svga_mode = saved_mode_;
    Shots::TearDown();
  }
  static void clear() { std::memset(frame_memory, 0, 320 * 200); }
  static std::vector<uint8_t> frame() { return {frame_memory, frame_memory + 320 * 200}; }

  uint8_t* saved_[NUM_SPRITE_SLOTS] = {};
  int32_t saved_mode_ = 0;
};

TEST_F(Drawn, ATrailNarrowsFrom128AtTheShotTo24AtItsFifteenthPoint) {
  SmokeTrail trail;
  // Points go in oldest first, so points[0] ends at x 97000, the last one added.
  for (int32_t i = 14; i >= 0; --i) trail.Add_Point({100000 - 3000 + 400 * i, 100000, 2000});
  clear();
  trail.Draw();
  const auto drawn = frame();
  ASSERT_NE(drawn, std::vector<uint8_t>(320 * 200, 0));
  clear();
  const int32_t widths[14] = {128, 120, 112, 104, 96, 88, 80, 72, 64, 56, 48, 40, 32, 24};
  // The expected picture: fourteen segments between neighbouring points, widths falling by 8 from
  // 128 to 24, all in colour 255.
  for (int i = 0; i < 14; ++i) draw_bolt_segment(trail.points[i], trail.points[i + 1], widths[i], 255);
  EXPECT_EQ(drawn, frame());
  // Two points are one segment; one point is none.
  SmokeTrail one;
  one.Add_Point({100000, 100000, 2000});
  clear();
  one.Draw();
  EXPECT_EQ(frame(), std::vector<uint8_t>(320 * 200, 0));
}

TEST_F(Drawn, RapidFireLasersShowSparks0To2AndTheOthers31To33) {
  std::vector<uint8_t> pictures[NUM_SPRITE_SLOTS];
  // Each of the first 40 slots gets a solid picture of colour 100 + slot, so the pixel read back
  // minus 100 names the slot that was drawn.
  for (int slot = 0; slot < 40; ++slot) {
    pictures[slot].assign(64 * 64, uint8_t(100 + slot));
    sprite_bitmaps[slot] = pictures[slot].data();
  }
  for (int32_t id : {66, 67, 1, 3}) {
    std::set<int> seen;
    // Sixty shots per weapon give the sprite choice enough draws to show every slot it can pick.
    for (int i = 0; i < 60; ++i) {
      Fire_Projectile(id, {100000, 96000, 2000}, mat_identity, 0);
      auto* bolt = only_shot<LaserBolt>();
      ASSERT_NE(bolt, nullptr);
      bolt->dying_time = 1;  // as hit
      bolt->shot_velocity = zero_vector;
      clear();
      bolt->Draw();
      seen.insert(frame_memory[(85 + 4) * 320 + 160 + 6] - 100);
      bolt->remove = 1;
      Remove_Dead_Objects();
    }
    const std::set<int> expected = id >= 66 ? std::set<int>{0, 1, 2} : std::set<int>{31, 32, 33};
    EXPECT_EQ(seen, expected) << id;
  }
}

TEST_F(Drawn, ShotPartsArePlacedInTheShotsFrameAndLitByTheirFogDistance) {
  uint8_t saved_fog[FOG_TABLE_SIZE];
  std::memcpy(saved_fog, terrain_fog_table, sizeof saved_fog);
  // Fog entry i becomes 100 - i, so the shot's entry 9 must give light_level 91.
  for (int i = 0; i < FOG_TABLE_SIZE; ++i) terrain_fog_table[i] = uint8_t(100 - i);
  Projectile p;
  p.position = {100000, 100000, 2000};  // 10000 from the camera: fog entry 9
  p.orientation = {{0, FIX_ONE, 0}, {-FIX_ONE, 0, 0}, {0, 0, FIX_ONE}};
  ModelPart a, b;
  a.offset = {0, 300, 0};
  b.offset = {100, 0, 50};
  b.local_orientation = mat_from_angles(0, 512, 0);
  ModelPart* parts[] = {&a, &b};
  p.Draw_Shot_Parts(parts, 2);
  // Offsets pass through the shot's orientation: a's 300 along local y lands at -x, b's 100 along
  // local x lands at +y, and z stays z.
  EXPECT_EQ(a.position, (FixVector{100000 - 300, 100000, 2000}));
  EXPECT_EQ(b.position, (FixVector{100000, 100000 + 100, 2050}));
  EXPECT_EQ(a.orientation, p.orientation);
  EXPECT_EQ(b.orientation, mat_mul(p.orientation, b.local_orientation));
  EXPECT_EQ(light_level, 91);
  EXPECT_EQ(draw_list, nullptr);  // flushed
  std::memcpy(terrain_fog_table, saved_fog, sizeof saved_fog);
}

}  // namespace
