// Special shots: the flame's damage rows and credited fires, the zap's unscaled strike and
// ground margin, the psycho ball's flicker and explosion, and the alien shots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/effects.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/shots.h"
#include "objects/world.h"
#include "render/terrain.h"
#include "tests/objects/weapons_fixture.h"

namespace {

// The terrain is filled with this height everywhere, so the ground is flat at 20 * 64 = 1280 and
// every shot is placed relative to GROUND * 64.
constexpr int32_t GROUND = 20;  // height steps of 64 units

// A plain building: a box the shots can strike.
class Block : public GameObject {
 public:
  // A box 4000 across, centred on its position, with its body at the same point and armour class
  // 0.
  explicit Block(FixVector at) {
    position = at;
    radius = 3000;
    box_min = {-2000, -2000, -2000};
    box_max = {2000, 2000, 2000};
    body.position = at;
    armour_class = 0;
  }
};

class Specials : public weapontest::Armed {
 protected:
  // Each test starts on flat ground with sounds 17, 36 and 41 requested. The alien shot test later
  // checks that 17 is played.
  void SetUp() override {
    Armed::SetUp();
    std::memset(terrain_heights, GROUND, sizeof terrain_heights);
    for (int n : {17, 36, 41}) Request_Sound(n);
  }
  template <typename T>
  static std::vector<T*> effects() {
    // Starts at the node after the list's head and keeps every object of type T, in list order.
    std::vector<T*> out;
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next)
      if (auto* e = dynamic_cast<T*>(n->object)) out.push_back(e);
    return out;
  }
  // Adds a team 1 unit and rebuilds the unit grid after its parts are placed, so the grid holds
  // the unit at its final place.
  GroundBot* unit_at(FixVector at, int32_t id, int32_t armour) {
    GroundBot* u = add_unit(1, at, id);
    u->armour_class = armour;
    u->Place_Parts();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    return u;
  }
  // Rebuilds the building grid after the push, so the new block is in it.
  static Block* building_at(FixVector at) {
    auto* b = new Block(at);
    List_Push(b, world_lists[LIST_ENEMY_BUILDINGS]);
    Clear_Building_Grid();
    Fill_Building_Grid();
    return b;
  }
  // The one shot fired.
  template <typename T>
  static T* fired() {
    // Gives null when the projectile list is empty or when its first object is not a T.
    ObjectListNode* n = world_lists[LIST_PROJECTILES]->next;
    return n ? dynamic_cast<T*>(n->object) : nullptr;
  }
};

// Armour class 0 takes 800 of 1024 from the blast row and 1024 from the fire row.
TEST_F(Specials, AFlameBurnsUnitsWithTheFireRowAndBuildingsWithTheBlastRow) {
  // The muzzle stands 3000 above the ground, and the target stands 9000 ahead of it along y.
  const FixVector muzzle = {100 * 1024, 100 * 1024, GROUND * 64 + 3000};
  const FixVector ahead = {muzzle.x, muzzle.y + 9000, muzzle.z};
  // A unit's body stands 1024 over its feet.
  const FixVector feet = {ahead.x, ahead.y, ahead.z - 1024};
  for (bool building : {false, true}) {
    SCOPED_TRACE(building ? "building" : "unit");
    GameObject* target = building ? static_cast<GameObject*>(building_at(ahead)) : unit_at(feet, 7, 0);
    Fire_Projectile(63, muzzle, mat_identity, 33);
    auto* f = fired<FlameBurst>();
    ASSERT_NE(f, nullptr);
    // The flame gets at most three updates to strike, and a dying_time of 1 marks the hit.
    for (int i = 0; i < 3 && f->dying_time == 0; ++i) f->Update();
    ASSERT_EQ(f->dying_time, 1);
    EXPECT_EQ(target->body.damage, building ? 800 : 1024);
    const auto fires = effects<GroundFire>();
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(fires[0]->owner_id, 33);
    // At a unit the fire starts 512 below the hit point, where the flame now is.
    EXPECT_EQ(fires[0]->position.z, f->position.z - (building ? 0 : 512));
    // Clearing the lists between passes keeps the first pass's target and fire out of the second
    // pass's counts.
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Specials, AFlameOnTheGroundBurnsWithTheFireRowAndLeavesACreditedFire) {
  const FixVector at = {100 * 1024 + 512, 100 * 1024 + 512, GROUND * 64 + 1500};
  GroundBot* u = unit_at({at.x + 3000, at.y, GROUND * 64}, 7, 0);
  // The flame is built by hand 1500 above the ground and falls 2048 a step, so its first update
  // reaches the ground, and the unit 3000 to the side is within its burn.
  auto* f = new FlameBurst;
  List_Push(f, world_lists[LIST_PROJECTILES]);
  f->position = at;
  f->shot_velocity = {0, 0, -2048};
  f->step_count = 1;
  f->damage = 1024;
  f->owner_id = 33;
  f->Update();
  EXPECT_EQ(f->dying_time, 1);
  EXPECT_EQ(f->ground_hit, 1);
  EXPECT_EQ(u->body.damage, 1024);
  EXPECT_EQ(u->last_attacker, 33);
  const auto fires = effects<GroundFire>();
  ASSERT_EQ(fires.size(), 1u);
  EXPECT_EQ(fires[0]->owner_id, 33);
  // Five burning updates on frames 8..15.
  int updates = 0;
  while (!f->remove && updates < 50) {
    f->Update();
    ++updates;
    EXPECT_GE(f->body.frame, 8);
    EXPECT_LE(f->body.frame, 15);
  }
  EXPECT_EQ(updates, 5);
}

TEST_F(Specials, AZapPutsItsWholeDamageIntoThePartWhateverTheArmour) {
  const FixVector muzzle = {100 * 1024, 100 * 1024, GROUND * 64 + 3000};
  // Armour classes 0 to 13 all take the full 5120, where the flame gives class 0 only 800 from the
  // blast row.
  for (int32_t armour : {0, 2, 9, 13}) {
    SCOPED_TRACE(armour);
    GroundBot* u = unit_at({muzzle.x, muzzle.y + 6000, muzzle.z - 1024}, 7, armour);  // body at the muzzle's height
    Fire_Projectile(69, muzzle, mat_identity, 44);
    auto* z = fired<ZapShot>();
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 3 && z->dying_time == 0; ++i) z->Update();
    EXPECT_EQ(z->dying_time, 1);
    EXPECT_EQ(u->body.damage, 5120);
    EXPECT_EQ(u->last_attacker, 44);
    EXPECT_EQ(z->ground_hit, 0);
    EXPECT_EQ(z->start_point.y, muzzle.y);  // fixed at the muzzle
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Specials, AZapWithin1024OfTheGroundIsAGroundHitEvenWithoutAGroundPoint) {
  // Fired 800 above the ground, inside the 1024 margin, so its first update ends it as a ground
  // hit.
  const FixVector at = {100 * 1024, 100 * 1024, GROUND * 64 + 800};
  Fire_Projectile(69, at, mat_identity, 44);
  auto* z = fired<ZapShot>();
  ASSERT_NE(z, nullptr);
  z->Update();
  EXPECT_EQ(z->dying_time, 1);
  EXPECT_EQ(z->ground_hit, 1);
  EXPECT_EQ(z->shot_velocity.y, 2048);  // no ground point: the bolt keeps its reach
  z->Update();
  z->Update();
  EXPECT_EQ(z->remove, 1);  // two impact updates
}

TEST_F(Specials, ThePsychoBallFlickersAndExplodesLargeOnFramesEightToFifteen) {
  // The ball alternates frames 4 and 3 while it flies. Setting dying_time by hand starts the
  // explosion, which steps through 8, 10, 12, 14 and 15 over five updates before the ball is
  // removed.
  Fire_Projectile(68, {100 * 1024, 100 * 1024, GROUND * 64 + 5000}, mat_identity, 1);
  auto* p = fired<PsychoShot>();
  ASSERT_NE(p, nullptr);
  std::vector<int32_t> frames;
  for (int i = 0; i < 4; ++i) {
    p->Update();
    frames.push_back(p->body.frame);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{4, 3, 4, 3}));
  p->dying_time = 1;
  frames.clear();
  while (!p->remove && frames.size() < 50) {
    p->Update();
    frames.push_back(p->body.frame);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{8, 10, 12, 14, 15}));
  EXPECT_EQ(p->body.size, 4096);
  EXPECT_EQ(p->body.offset.z, 3500);
}

TEST_F(Specials, AlienShotsSeventyOneToSeventyFourDifferOnlyInTheirModel) {
  const FixVector muzzle = {100 * 1024, 100 * 1024, 20000};
  // Inserting each node at the front of the vector reverses the list's order, so that shots[v]
  // holds id 70 + v, as the expected models 423 + v assume.
  for (int id = 70; id <= 74; ++id) Fire_Projectile(id, muzzle, mat_identity, 1);
  std::vector<AlienShot*> shots;
  for (ObjectListNode* n = world_lists[LIST_PROJECTILES]->next; n; n = n->next)
    shots.insert(shots.begin(), dynamic_cast<AlienShot*>(n->object));
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0]->body.model, 423);
  EXPECT_EQ(shots[0]->shot_velocity.y, 512);
  EXPECT_EQ(shots[0]->damage, 8192);
  // Ids 71 to 74 are each compared with shots[1], id 71, on every field except model and variant.
  for (int v = 1; v <= 4; ++v) {
    const AlienShot& a = *shots[size_t(v)];
    const AlienShot& b = *shots[1];
    SCOPED_TRACE(v);
    EXPECT_EQ(a.body.model, 423 + v);
    EXPECT_EQ(a.variant, v);
    EXPECT_EQ(a.damage, 2048);
    EXPECT_EQ(a.shot_velocity.y, 3072);
    EXPECT_EQ(a.body.size, b.body.size);
    EXPECT_EQ(a.body.frame, b.body.frame);
    EXPECT_EQ(a.glow.frame, b.glow.frame);
    EXPECT_EQ(a.glow.size, b.glow.size);
    EXPECT_EQ(a.glow.offset.y, b.glow.offset.y);
    EXPECT_EQ(a.trail.style, uint32_t{TRAIL_LIGHTNING});
    EXPECT_EQ(a.blast_radius, b.blast_radius);
  }
}

TEST_F(Specials, AnAlienShotOnTheGroundRaisesTheLargeSmokeWithItsOwnSound) {
  const FixVector at = {100 * 1024 + 512, 200 * 1024 + 512, GROUND * 64 + 500};
  camera.position = at;
  auto* a = new AlienShot(2);
  List_Push(a, world_lists[LIST_PROJECTILES]);
  a->position = at;
  // Moving down 1024 a step from 500 above the ground, the shot strikes on its first update and
  // keeps its height, and the smoke rises 1000 above that point.
  a->shot_velocity = {3072, 0, -1024};
  a->damage = 2048;
  a->Update();
  EXPECT_EQ(a->dying_time, 1);
  EXPECT_EQ(a->position.z, at.z);
  const auto smoke = effects<Smoke>();
  ASSERT_EQ(smoke.size(), 1u);
  EXPECT_EQ(smoke[0]->position.z, at.z + 1000);
  EXPECT_EQ(smoke[0]->body.size, 2000);
  EXPECT_TRUE(played(17));
  EXPECT_EQ(priority_of(17), 4);  // bias 6, as a rocket's
}

TEST_F(Specials, AUnitsOwnFlameSparesItButBurnsOthersNearby) {
  // A low flier firing down at the ground stands in its own flame's blast.
  const FixVector at = {100 * 1024 + 512, 100 * 1024 + 512, GROUND * 64};
  // The firer stands 3000 south and the other unit 3000 east of the point beneath the gun, which
  // hangs 3000 above that point.
  GroundBot* firer = unit_at({at.x, at.y - 3000, at.z}, 44, 0);
  GroundBot* other = unit_at({at.x + 3000, at.y, at.z}, 45, 0);
  WeaponMount gun;
  gun.Set_Type(63);
  // A timer at its full interval lets Fire_As fire on this call, as its return of 1 checks.
  gun.refire_timer = gun.refire_interval;
  gun.position = {at.x, at.y, at.z + 3000};
  gun.orientation = {{1024, 0, 0}, {0, 0, -1024}, {0, 1024, 0}};  // muzzle straight down
  ASSERT_EQ(Fire_As(*firer, gun), 1);
  auto* f = fired<FlameBurst>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->owner_id, 44);
  // The flame gets up to four updates to reach the ground 3000 below the gun.
  for (int i = 0; i < 4 && f->dying_time == 0; ++i) f->Update();
  ASSERT_EQ(f->ground_hit, 1);
  EXPECT_EQ(firer->body.damage, 0);
  EXPECT_EQ(other->body.damage, 1024);
  EXPECT_EQ(other->last_attacker, 44);
  // The next shot of anyone else is no longer the unit's own.
  EXPECT_EQ(firing_unit_id, NO_NET_ID);
  gun.Release_Sounds();
}

}  // namespace
