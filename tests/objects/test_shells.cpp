// Area shells: the nova's terrain following, bursts and arming; the shells' whistle, the
// fuel-air burst while falling, the mortar's line-hit point and the impact times.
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

constexpr int32_t GROUND = 20;  // height steps of 64 units

class Shells : public weapontest::Armed {
 protected:
  void SetUp() override {
    Armed::SetUp();
    std::memset(terrain_heights, GROUND, sizeof terrain_heights);
    for (int n : {29, 30, 36}) Request_Sound(n);
  }
  static int effect_count() {
    int n = 0;
    for (ObjectListNode* e = world_lists[LIST_EFFECTS]->next; e; e = e->next) ++n;
    return n;
  }
  template <typename T>
  static int effects_of() {
    int n = 0;
    for (ObjectListNode* e = world_lists[LIST_EFFECTS]->next; e; e = e->next) n += dynamic_cast<T*>(e->object) != nullptr;
    return n;
  }
  GroundBot* unit_at(FixVector at, int32_t id) {
    GroundBot* u = add_unit(1, at, id);
    u->armour_class = 9;
    u->Place_Parts();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    return u;
  }
  template <typename T>
  static T* listed(T* shot) {
    List_Push(shot, world_lists[LIST_PROJECTILES]);
    return shot;
  }
};

TEST_F(Shells, ANovaClimbsOverAHillAndNeverExplodesOnTheGround) {
  // A hill of 100 steps (6400 units) across cells 110..119.
  for (int32_t y = 0; y < TERRAIN_SIZE; ++y)
    for (int32_t x = 110; x < 120; ++x) terrain_heights[y * TERRAIN_SIZE + x] = 100;
  auto* n = listed(new NovaBlast);
  n->position = {100 * 1024, 200 * 1024, GROUND * 64 + 1500};
  n->shot_velocity = {3072, 0, 0};
  int32_t highest = 0;
  for (int i = 0; i < 20; ++i) {
    n->Update();
    EXPECT_GE(n->position.z, terrain_height(n->position.x, n->position.y) + 1024) << i;
    highest = std::max(highest, n->position.z);
  }
  EXPECT_EQ(n->dying_time, 0);
  EXPECT_GE(highest, 100 * 64 + 1024);
  EXPECT_GT(n->position.x, 120 * 1024);
}

TEST_F(Shells, ANovaBurstsOncePerUnitAheadAndExplodesAfterItsSixth) {
  const FixVector at = {100 * 1024 + 100, 100 * 1024 + 100, GROUND * 64 + 3000};
  std::vector<GroundBot*> crowd;
  for (int i = 0; i < 3; ++i) crowd.push_back(unit_at({at.x + 500 * i - 500, at.y + 5000, at.z}, 7 + i));
  auto* n = listed(new NovaBlast);
  n->position = at;
  n->shot_velocity = {0, 3072, 0};
  n->step_count = 6;
  n->damage = 6144;
  n->Update();
  EXPECT_EQ(n->dying_time, 3);
  n->Update();
  EXPECT_EQ(n->dying_time, 6);
  EXPECT_EQ(effects_of<Smoke>(), 6);
  // The sixth burst ends the flight: no more bursts, the explosion runs.
  const FixVector stopped = n->position;
  n->Update();
  EXPECT_EQ(n->dying_time, 6 + 2048);
  EXPECT_EQ(n->position.y, stopped.y);
  EXPECT_EQ(effects_of<Smoke>(), 7);
  int updates = 1;
  while (!n->remove && updates < 50) {
    n->Update();
    ++updates;
  }
  EXPECT_EQ(updates, 5);
}

TEST_F(Shells, ANovaCannotHitAUnitBesideTheFirerInItsFirstSixUpdates) {
  const FixVector muzzle = {100 * 1024, 100 * 1024, GROUND * 64 + 2000};
  GroundBot* u = unit_at({muzzle.x, muzzle.y + 1500, muzzle.z}, 7);
  Fire_Projectile(59, muzzle, mat_identity, 3);
  auto* n = dynamic_cast<NovaBlast*>(world_lists[LIST_PROJECTILES]->next->object);
  ASSERT_NE(n, nullptr);
  for (int i = 0; i < 6; ++i) n->Update();
  EXPECT_EQ(n->dying_time, 0);
  EXPECT_EQ(u->body.damage, 0);
}

TEST_F(Shells, AShellFiredStraightDownWhistlesInItsSecondUpdate) {
  for (int id : {57, 58}) {
    SCOPED_TRACE(id);
    const FixVector muzzle = {100 * 1024, 100 * 1024, 30000};
    camera.position = muzzle;
    clear_played();
    Fire_Projectile(id, muzzle, mat_from_angles(0, -1024, 0), 3);  // nose straight down
    auto* s = dynamic_cast<BallisticShell*>(world_lists[LIST_PROJECTILES]->next->object);
    ASSERT_NE(s, nullptr);
    s->Update();
    EXPECT_FALSE(played(29));
    EXPECT_EQ(s->step_count, 1);
    s->Update();
    EXPECT_TRUE(played(29));
    EXPECT_EQ(priority_of(29), 4);  // bias 6
    EXPECT_EQ(s->step_count, 2);
    // The nose follows the path.
    EXPECT_LT(s->orientation.axis1.z, -1000);
    s->remove = 1;
    Remove_Dead_Objects();
  }
}

TEST_F(Shells, AFuelAirShellPassesRisingAndBurstsFallingWithThirtyEffects) {
  const FixVector at = {100 * 1024, 100 * 1024, GROUND * 64 + 2000};
  camera.position = at;
  auto* rising = listed(new FuelAirShell);
  rising->position = at;
  rising->shot_velocity = {1000, 0, 600};
  rising->step_count = 1;
  rising->Update();
  EXPECT_EQ(rising->dying_time, 0);
  EXPECT_EQ(effect_count(), 0);

  auto* falling = listed(new FuelAirShell);
  falling->position = at;
  falling->shot_velocity = {1000, 0, -600};
  falling->step_count = 2;
  falling->damage = 8192;
  falling->Update();
  EXPECT_EQ(falling->dying_time, 1);
  EXPECT_EQ(falling->ground_hit, 1);
  EXPECT_EQ(falling->position.z, at.z);  // bursts in the air where it is
  EXPECT_EQ(effect_count(), 30);
  EXPECT_EQ(effects_of<GroundFire>(), 10);
  EXPECT_EQ(effects_of<Explosion>(), 10);
  EXPECT_EQ(effects_of<Smoke>(), 10);
  EXPECT_TRUE(played(30));
  EXPECT_EQ(priority_of(30), 4);  // bias 6
}

TEST_F(Shells, AMortarShellBelowTheGroundExplodesAtTheLineHitPointWithACrater) {
  const int32_t ground = GROUND * 64;
  auto* s = listed(new MortarShell);
  // The last step went from 4080 to 80 over eight cells: the line test, a point per cell
  // dropping 500 each, first finds the ground (1280) at 1080, six cells back along x.
  s->position = {100 * 1024 + 512, 100 * 1024 + 512, 80};
  s->shot_velocity = {8192, 0, -4000};
  s->step_count = 2;
  s->damage = 4096;
  s->Update();
  EXPECT_EQ(s->dying_time, 1);
  EXPECT_EQ(s->ground_hit, 1);
  EXPECT_EQ(s->position.x, 100 * 1024 + 512 - 2 * 1024);
  EXPECT_EQ(s->position.z, 1080);
  EXPECT_LT(s->position.z, ground);
  EXPECT_LT(terrain_heights[100 * TERRAIN_SIZE + 98], GROUND);  // the crater at that point
  EXPECT_EQ(effects_of<Explosion>(), 1);
  // Five impact updates, each with a smoke cloud; the fuel-air shell's makes none.
  int updates = 0;
  while (!s->remove && updates < 50) {
    s->Update();
    ++updates;
  }
  EXPECT_EQ(updates, 5);
  EXPECT_EQ(effects_of<SmokeCloud>(), 5);
}

}  // namespace
