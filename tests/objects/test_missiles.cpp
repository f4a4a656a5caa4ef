// Rockets and guided missiles: ground and object hits, the smoke and trail by variant, the
// fuse, steering, the search, targets that leave the world, and the nuclear blast.
#include <gtest/gtest.h>

#include <vector>

#include "objects/effects.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/shots.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/terrain.h"
#include "tests/objects/weapons_fixture.h"

namespace {

constexpr int32_t GROUND = 20;  // height steps; the ground stands at 20 * 64 units

class Missiles : public weapontest::Armed {
 protected:
  void SetUp() override {
    Armed::SetUp();
    // Every height byte becomes 20, so the ground is level at 20 * 64 = 1280; a crater shows as a
    // byte below GROUND.
    std::memset(terrain_heights, GROUND, sizeof terrain_heights);
    // No firer's lock unless a test sets one, so Fire_Projectile in one test never hands a target
    // from an earlier one.
    fire_target = nullptr;
    // Cleared so that a white flash seen in the nuke test can only come from that test's blast.
    fade_time = 0;
    for (int n : {36, 52, 53}) Request_Sound(n);
  }
  // The lock is dropped again here too, since a test that sets fire_target may stop on a failed
  // assertion before clearing it.
  void TearDown() override {
    fire_target = nullptr;
    Armed::TearDown();
  }

  // Walks the effects list from the head's next node and keeps each object that dynamic_casts to
  // T; the tests use it to count Smoke, ShockRing and GroundFire effects.
  template <typename T>
  static std::vector<T*> effects() {
    std::vector<T*> out;
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]->next; n; n = n->next)
      if (auto* e = dynamic_cast<T*>(n->object)) out.push_back(e);
    return out;
  }
  // A team 1 unit of armour class 9 with its parts placed; the unit grid is rebuilt at once so hit
  // tests in the next update find it, and each later call rebuilds it again with all units so far.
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
  static uint8_t height_at(int32_t x, int32_t y) {
    // 1024 units per cell, masked so the index wraps; for example, x = 100 * 1024 + 512 falls in
    // column 100.
    return terrain_heights[((y >> 10) & TERRAIN_MASK) * TERRAIN_SIZE + ((x >> 10) & TERRAIN_MASK)];
  }
};

TEST_F(Missiles, ARocketHittingTheGroundBlastsWhereItIsAndCratersTheGroundPoint) {
  const struct {
    int32_t variant;
    int32_t smoke_up, smoke_size;
    int trail_points;
  } cases[] = {{0, 512, 1200, 1}, {1, 1000, 2000, 1}, {7, 1000, 2000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    // Earlier cases cratered the ground, so each case levels it again.
    std::memset(terrain_heights, GROUND, sizeof terrain_heights);
    // Fast and shallow: the path meets the ground about six cells on.
    auto* r = listed(new Rocket(c.variant));
    const FixVector start = {100 * 1024 + 512, 200 * 1024 + 512, GROUND * 64 + 500};
    r->position = start;
    camera.position = start;  // within hearing
    // Starting 500 above the ground and dropping 1024 for every 12288 forward, the path meets the
    // ground 12288 * 500 / 1024 = 6000 on, just under six cells.
    r->shot_velocity = {12288, 0, -1024};
    r->damage = 3072;
    r->Update();
    EXPECT_EQ(r->dying_time, 1);
    EXPECT_EQ(r->ground_hit, 1);
    // The rocket stays where it was when it blasts, while the crater lands where the path met the
    // ground, so the start cell keeps its height.
    EXPECT_EQ(r->position.x, start.x);
    EXPECT_EQ(r->position.z, start.z);
    EXPECT_EQ(height_at(start.x, start.y), GROUND);
    EXPECT_LT(height_at(start.x + 6 * 1024, start.y), GROUND);
    const auto smoke = effects<Smoke>();
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0]->position.z, start.z + c.smoke_up);
    EXPECT_EQ(smoke[0]->body.size, c.smoke_size);
    EXPECT_EQ(r->trail.count, c.trail_points);
    EXPECT_TRUE(played(52));
    EXPECT_EQ(priority_of(52), 4);  // bias 6
    clear_played();
    // Freed and rebuilt so the next case starts with empty lists and no smoke left over.
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Missiles, ARocketHittingAUnitBlastsAtTheEntryPoint) {
  // The body stands 1024 over the feet: the rocket flies level into its near face.
  GroundBot* u = unit_at({100000, 104000, 20000 - 1024}, 7);
  // Weapon 51 along +y from 20000: the unit stands 4000 ahead, with its body at the muzzle's
  // height.
  Fire_Projectile(51, {100000, 100000, 20000}, mat_identity, 9);
  auto* r = dynamic_cast<Rocket*>(world_lists[LIST_PROJECTILES]->next->object);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 3 && r->dying_time == 0; ++i) r->Update();
  EXPECT_EQ(r->dying_time, 1);
  EXPECT_EQ(r->ground_hit, 0);
  EXPECT_EQ(r->position.x, 100000);
  EXPECT_EQ(r->position.z, 20000);
  // The entry point lies on the near face, within 1024 in front of the body's middle.
  EXPECT_LT(r->position.y, u->body.position.y);
  EXPECT_GT(r->position.y, u->body.position.y - 1024);
  EXPECT_GT(u->body.damage, 0);
  EXPECT_EQ(u->last_attacker, 9);
  // The explosion stands where it hit, on frames 0..7.
  r->Update();
  EXPECT_EQ(r->body.frame, 0);
  EXPECT_EQ(r->body.offset.z, 0);
}

TEST_F(Missiles, ARocketExplodesInNineUpdatesRaisedOverTheGround) {
  auto* r = listed(new Rocket(0));
  r->position = {100000, 100000, 5000};
  // Starts already dying from a ground hit, so every update is an explosion step.
  r->dying_time = 1;
  r->ground_hit = 1;
  int updates = 0;
  // The cap of 50 stops the loop if the rocket is never removed.
  while (!r->remove && updates < 50) {
    r->Update();
    ++updates;
    EXPECT_GE(r->body.frame, 24);
    EXPECT_LE(r->body.frame, 29);
  }
  EXPECT_EQ(updates, 9);
  EXPECT_EQ(r->body.offset.z, 1700);
  EXPECT_EQ(r->body.size, 2048);
}

TEST_F(Missiles, AGuidedMissileFiredPointBlankFliesThroughForFiveUpdates) {
  GroundBot* u = unit_at({200000, 200000, GROUND * 64 + 2000}, 7);
  // 1500 behind the unit along +y, the line of fire with the identity matrix.
  Fire_Projectile(54, {200000, 200000 - 1500, GROUND * 64 + 2000}, mat_identity, 99);
  ASSERT_EQ(shots(), 1);
  auto* m = dynamic_cast<HomingMissile*>(world_lists[LIST_PROJECTILES]->next->object);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 5; ++i) m->Update();
  EXPECT_EQ(m->dying_time, 0);
  EXPECT_EQ(u->body.damage, 0);
  // The missile passes the unit untouched and flies on beyond it.
  EXPECT_GT(m->position.y, u->position.y);
}

TEST_F(Missiles, AGuidedMissileHoldsCourseWithinSixteenAndTurnsFullyOutside) {
  // A 32-step turn (2.8 degrees) moves the heading's side component by about 50 of 1024.
  const struct {
    FixVector to_target;
    int right, up;  // -1, 0, +1: how axis1 turns
  } cases[] = {
      {{0, 65536, 0}, 0, 0},
      {{14 * 64, 65536, 0}, 0, 0},      // about 14 of 1024 to the right: holds
      {{-14 * 64, 65536, 0}, 0, 0},
      {{30 * 64, 65536, 0}, 1, 0},      // about 29: turns right
      {{-30 * 64, 65536, 0}, -1, 0},
      {{0, 65536, 30 * 64}, 0, 1},
      {{0, 65536, -30 * 64}, 0, -1},
      {{30 * 64, 65536, 30 * 64}, 1, 1},
      {{0, -65536, 0}, 0, 0},           // exactly behind: straight on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to_target.x << "," << c.to_target.y << "," << c.to_target.z);
    const FixVector at = {200000, 200000, 20000};
    GroundBot* u = unit_at(vec_add(at, c.to_target), 7);
    // The body is put exactly at the case's offset, so the direction steered toward is the one in
    // the table.
    u->body.position = vec_add(at, c.to_target);  // steering aims at the body
    auto* m = listed(new RadarMissile);
    m->position = at;
    m->shot_velocity = {0, 2048, 0};
    m->Set_Target(u);
    // Steering uses the position before the move: the target direction of the case.
    m->Update();
    const FixVector a = m->orientation.axis1;
    // 41 to 59 counts as a full turn one way, -59 to -41 the other, exactly 0 as holding, and
    // anything else maps to 9 so that a partial turn fails.
    auto side = [](int32_t v) { return v > 40 && v < 60 ? 1 : v < -40 && v > -60 ? -1 : v == 0 ? 0 : 9; };
    EXPECT_EQ(side(a.x), c.right) << a.x;
    EXPECT_EQ(side(a.z), c.up) << a.z;
    // The lock on unit 7 is still held after the turn.
    EXPECT_EQ(m->target_id, 7);
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Missiles, ARadarMissileWithoutALockNeverTurnsButAnInfraredOneSearches) {
  const FixVector at = {200000, 200000, 20000};
  unit_at({at.x + 20000, at.y + 40000, at.z}, 7);  // 27 degrees off the heading, 40 cells out
  auto* radar = listed(new RadarMissile);
  auto* infrared = listed(new HomingMissile(1));
  for (GuidedMissile* m : {static_cast<GuidedMissile*>(radar), static_cast<GuidedMissile*>(infrared)}) {
    m->position = at;
    m->shot_velocity = {0, 2048, 0};
  }
  for (int i = 0; i < 4; ++i) {
    radar->Update();
    infrared->Update();
  }
  // Unlocked, the radar missile keeps flying along +y, with axis1 unchanged at (0, 1024, 0).
  EXPECT_EQ(radar->target_id, NO_NET_ID);
  EXPECT_EQ(radar->orientation.axis1.x, 0);
  EXPECT_EQ(radar->orientation.axis1.y, 1024);
  EXPECT_EQ(infrared->target_id, 7);
  // The infrared missile took unit 7 and turned toward +x.
  EXPECT_GT(infrared->orientation.axis1.x, 100);
}

TEST_F(Missiles, TheSearchKeepsToSixtyDegreesAndSixtyFourCellsAndTakesAnyTeam) {
  const FixVector at = {200000, 200000, 20000};
  const struct {
    FixVector offset;
    uint8_t team;
    bool taken;
  } cases[] = {
      {{0, 30000, 0}, 1, true},       {{0, 30000, 0}, 0, true},      {{0, 70000, 0}, 1, false},
      {{30000, 30000, 0}, 1, true},   {{30000, 10000, 0}, 1, false}, {{0, -30000, 0}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y << " team " << int{c.team});
    GroundBot* u = add_unit(c.team, vec_add(at, c.offset), 7);
    u->Place_Parts();
    auto* m = listed(new HomingMissile(1));
    m->position = at;
    m->Acquire_Target();
    EXPECT_EQ(m->target_id, c.taken ? 7 : NO_NET_ID);
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Missiles, ATargetThatLeavesTheWorldWithoutDyingIsDropped) {
  const FixVector at = {200000, 200000, 20000};
  GroundBot* u = unit_at({at.x + 20000, at.y + 40000, at.z}, 7);
  auto* m = listed(new HomingMissile(1));
  m->position = at;
  m->shot_velocity = {0, 2048, 0};
  m->Set_Target(u);
  m->Update();
  const FixMatrix before = m->orientation;
  // Removed as a network message removes a unit: no dying first.
  u->remove = 1;
  // The grid is rebuilt so the removed unit is out of both the lists and the grid before the
  // missile's next update.
  Remove_Dead_Objects();
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  m->Update();
  EXPECT_EQ(m->target_id, NO_NET_ID);
  // Having dropped its target, the missile makes no turn in that update.
  EXPECT_EQ(m->orientation.axis1.x, before.axis1.x);
  EXPECT_EQ(m->orientation.axis1.z, before.axis1.z);
}

TEST_F(Missiles, ADyingTargetIsDroppedAfterTheSteerAndOnlyTheInfraredMissileSearchesAgain) {
  for (bool infrared : {false, true}) {
    SCOPED_TRACE(infrared ? "infrared" : "radar");
    const FixVector at = {200000, 200000, 20000};
    GroundBot* dying = unit_at({at.x + 20000, at.y + 40000, at.z}, 7);
    unit_at({at.x - 3000, at.y + 40000, at.z}, 8);  // nearer the heading
    GuidedMissile* m = infrared ? static_cast<GuidedMissile*>(new HomingMissile(1)) : new RadarMissile;
    List_Push(m, world_lists[LIST_PROJECTILES]);
    m->position = at;
    m->shot_velocity = {0, 2048, 0};
    m->Set_Target(dying);
    // Set dying after the lock, so the update both steers and then lets it go.
    dying->dying_time = 1;
    m->Update();
    EXPECT_GT(m->orientation.axis1.x, 40);  // the last turn toward it
    // In the same update the infrared missile takes unit 8, while the radar missile is left with
    // no target.
    EXPECT_EQ(m->target_id, infrared ? 8 : NO_NET_ID);
    Free_World_Lists();
    Init_World_Lists();
  }
}

// Damage a unit takes when the missile goes off with the given units inside its fuse.
TEST_F(Missiles, TwoUnitsInsideTheFuseTakeTwoBlastsEach) {
  // Each call clears the world first, so the one-unit and two-unit runs share no units.
  auto fuse_damage = [&](int units) {
    Free_World_Lists();
    Init_World_Lists();
    const FixVector at = {100 * 1024 + 100, 100 * 1024 + 100, 20000};
    std::vector<GroundBot*> hit;
    // Units 300 apart across the heading, 2000 ahead, ids 7 and up.
    for (int i = 0; i < units; ++i) hit.push_back(unit_at({at.x + 500 + 300 * i, at.y + 2000, at.z}, 7 + i));
    auto* m = listed(new HomingMissile(1));
    m->position = at;
    m->shot_velocity = {0, 2048, 0};
    // With step_count preset to 5 the missile goes off in its first update, where a freshly fired
    // one in the point-blank test flew through for five.
    m->step_count = 5;
    m->damage = 3072;
    m->Update();
    EXPECT_EQ(m->dying_time, 1);
    std::vector<int32_t> out;
    for (GroundBot* u : hit) out.push_back(u->body.damage);
    return out;
  };
  const int32_t one = fuse_damage(1)[0];
  ASSERT_GT(one, 0);
  // With two units inside the fuse, each takes exactly twice what a lone unit takes.
  for (int32_t d : fuse_damage(2)) EXPECT_EQ(d, 2 * one);
}

TEST_F(Missiles, TheNukeGoesOffWithARingACraterAndAWhiteFlashAndBurnsForSeventeenUpdates) {
  // The middle of cell 256, 100 above the level ground.
  const FixVector at = {256 * 1024 + 512, 256 * 1024 + 512, GROUND * 64 + 100};
  auto* n = listed(new NukeMissile);
  n->position = at;
  n->shot_velocity = {0, 512, 0};
  n->step_count = 5;
  n->damage = 45056;
  n->Update();
  EXPECT_EQ(n->dying_time, 1);
  EXPECT_EQ(n->ground_hit, 1);
  EXPECT_EQ(effects<ShockRing>().size(), 1u);
  EXPECT_TRUE(played(53));
  EXPECT_GT(fade_time, 0);
  EXPECT_LT(height_at(at.x, at.y), GROUND);
  EXPECT_LT(height_at(at.x + 15 * 1024, at.y), GROUND);  // a crater of 20 cells
  int updates = 0;
  // The cap of 100 stops the loop if the nuke is never removed.
  while (!n->remove && updates < 100) {
    n->Update();
    ++updates;
  }
  EXPECT_EQ(updates, 17);
  // One ground fire is counted for each of the 17 burning updates.
  EXPECT_EQ(effects<GroundFire>().size(), 17u);
}

TEST_F(Missiles, RadarAndNuclearMissilesTakeTheFirersLock) {
  GroundBot* u = unit_at({300000, 300000, 20000}, 12);
  fire_target = u;
  Fire_Projectile(55, {100000, 100000, 20000}, mat_identity, 1);
  Fire_Projectile(56, {100000, 100000, 20000}, mat_identity, 1);
  // Weapons 55 and 56 take the lock; the infrared missile, weapon 54, is checked to take none.
  Fire_Projectile(54, {100000, 100000, 20000}, mat_identity, 1);
  fire_target = nullptr;
  int locked = 0;
  for (ObjectListNode* p = world_lists[LIST_PROJECTILES]->next; p; p = p->next) {
    auto* m = dynamic_cast<GuidedMissile*>(p->object);
    ASSERT_NE(m, nullptr);
    // An infrared missile ignores the firer's lock and must find targets on its own.
    if (dynamic_cast<HomingMissile*>(m)) EXPECT_EQ(m->target_id, NO_NET_ID);
    else locked += m->target_id == 12;
  }
  // Both the radar and the nuclear missile carry unit 12's id.
  EXPECT_EQ(locked, 2);
}

}  // namespace

TEST_F(Missiles, TheInfraredSearchWalksOnlyTheTeamListsThatExist) {
  // A count of teams above the sixteen lists must not walk on into the building lists, whose
  // heads hold no object.
  const FixVector at = {200000, 200000, 20000};
  add_unit(1, {at.x, at.y + 30000, at.z}, 7)->Place_Parts();
  // Set past MAX_TEAMS; the search must still find unit 7 on list 1 without walking the heads
  // beyond the team lists.
  team_count = MAX_TEAMS + 3;
  auto* m = listed(new HomingMissile(1));
  m->position = at;
  m->Acquire_Target();
  EXPECT_EQ(m->target_id, 7);
  // Put back to 2 for the tests that follow.
  team_count = 2;
}
