// Mines: what sets them off, their blasts by variant, thrown mines in flight, the rolling
// mine's roll, and dying.
#include <gtest/gtest.h>

#include "net/net.h"
#include "objects/fire.h"
#include "objects/mine.h"
#include "objects/missiles.h"
#include "tests/objects/weapons_fixture.h"

namespace {

// The mine's blast.
constexpr int MINE_BLAST_SOUND = 32;

using weapontest::Armed;

constexpr FixVector SPOT = {200000, 200000, 0};

class Mines : public Armed {
 protected:
  void SetUp() override {
    Armed::SetUp();
    camera.position = SPOT;  // within hearing
  }
  void TearDown() override {
    ipx_link = 0;
    Armed::TearDown();
  }
  // A placed mine, as the mission puts it: in the enemy's team list, team 16.
  template <class T = Mine>
  T* place(int32_t variant, FixVector at = SPOT) {
    auto* m = new T(variant);
    m->position = at;
    Team_List_Add(m, &world_lists[1]);
    return m;
  }
  static void grid() {
    Clear_Unit_Grid();
    Fill_Unit_Grid();
  }
};

TEST_F(Mines, AUnitMovingFasterThanFiftyInsideTheTriggerRadiusSetsAMineOff) {
  struct Case {
    FixVector offset, velocity;
    uint8_t team;
    bool sets_off;
  } cases[] = {
      {{4000, 0, 0}, {51, 0, 0}, 1, true},
      {{4000, 0, 0}, {28, 0, 44}, 0, true},  // fast length 44 + 28 / 4 = 51, the thrower's side too
      {{4000, 0, 0}, {50, 0, 0}, 1, false},
      {{4000, 0, 0}, {0, 0, 0}, 1, false},
      {{8191, 0, 0}, {300, 0, 0}, 1, true},
      {{8192, 0, 0}, {300, 0, 0}, 1, false},  // the trigger radius of variant 0
      {{4000, 0, 0}, {300, 0, 0}, MINE_TEAM, false},  // another mine, rolling past
  };
  for (const Case& c : cases) {
    Mine* mine = place(0);
    GroundBot* unit = add_unit(0, vec_add(SPOT, c.offset));
    unit->team = c.team;
    unit->velocity = c.velocity;
    grid();
    mine->Update();
    EXPECT_EQ(mine->body.damage > mine->body.damage_limit, c.sets_off)
        << c.offset.x << " " << c.velocity.x << " team " << int(c.team);
    EXPECT_EQ(mine->dying_time, 0);  // it goes off in the next update
    Free_World_Lists();
  }
}

TEST_F(Mines, ASetOffMineBlowsUpInItsNextUpdate) {
  Mine* mine = place(0);
  GroundBot* driver = add_unit(0, {SPOT.x + 3000, SPOT.y, 0});
  driver->velocity = {0, 200, 0};
  driver->Place_Parts();
  grid();
  mine->Update();
  EXPECT_EQ(driver->body.damage, 0);
  mine->Update();
  EXPECT_EQ(mine->dying_time, 1);
  EXPECT_EQ(driver->body.damage, 1600);  // 2048 by the blast row's 800 for armour 0
}

TEST_F(Mines, TheTriggerCellWrapsRatherThanClamps) {
  // Off the map's east edge the mine watches cell column 0, not column 15 beside it.
  Mine* mine = place(0, {0x80000 + 1000, SPOT.y, 0});
  GroundBot* near_edge = add_unit(1, {0x80000 - 1000, SPOT.y, 0});
  near_edge->velocity = {300, 0, 0};
  GroundBot* far_side = add_unit(1, {1000, SPOT.y, 0});
  grid();
  mine->Check_Trigger();
  EXPECT_EQ(mine->target, far_side);
  EXPECT_LE(mine->body.damage, mine->body.damage_limit);
}

TEST_F(Mines, AVariantOneMineDeals4096Over15360ToNobodysCredit) {
  Mine* mine = place(1);
  // Bodies stand 1024 above the feet, which adds 256 to the fast distance; a ground unit's
  // radius is 2048: in reach below 15360 + 2048.
  GroundBot* inside = add_unit(0, {SPOT.x + 15360 + 2048 - 1 - 256, SPOT.y, 0});
  GroundBot* outside = add_unit(0, {SPOT.x - (15360 + 2048 - 256), SPOT.y, 0});
  for (GroundBot* u : {inside, outside}) {
    u->armour_class = 1;  // blast row, armour 1: 1024
    u->last_attacker = 555;
    u->Place_Parts();
  }
  grid();
  clear_played();
  mine->body.damage = mine->body.damage_limit + 1;  // a shot
  mine->Update();
  EXPECT_EQ(inside->body.damage, 4096);
  EXPECT_EQ(inside->last_attacker, 0);
  EXPECT_EQ(outside->body.damage, 0);
  EXPECT_EQ(outside->last_attacker, 555);
  EXPECT_TRUE(played(MINE_BLAST_SOUND));
}

TEST_F(Mines, AMineShotInTheAirDiesWithoutABlast) {
  Mine* mine = place(0, {SPOT.x, SPOT.y, 6000});
  mine->landed = 0;
  GroundBot* below = add_unit(0, SPOT);
  below->Place_Parts();
  grid();
  clear_played();
  mine->body.damage = mine->body.damage_limit + 1;
  for (int u = 0; u < 40 && !mine->remove; ++u) mine->Update();
  EXPECT_EQ(mine->remove, 1);
  EXPECT_EQ(below->body.damage, 0);
  EXPECT_FALSE(played(MINE_BLAST_SOUND));
}

TEST_F(Mines, ADyingMineAsksToSendOnlyInAnIpxGame) {
  for (uint8_t ipx : {0, 1}) {
    ipx_link = ipx;
    Mine* mine = place(2);
    mine->body.damage = mine->body.damage_limit + 1;
    mine->Update();
    mine->send_now = 0;
    mine->Update();  // dying
    EXPECT_EQ(mine->send_now, ipx);
    Free_World_Lists();
  }
}

TEST_F(Mines, ThrownMinesFlyFromBehindTheMuzzleAndLand) {
  const FixVector muzzle = {SPOT.x, SPOT.y, 3000};
  Fire_Projectile(61, muzzle, mat_identity, 105);
  Fire_Projectile(62, muzzle, mat_identity, 106);
  ASSERT_NE(world_lists[0], nullptr);
  ASSERT_NE(world_lists[0]->next, nullptr);
  // Team_List_Add puts the second one second.
  auto* mine = dynamic_cast<Mine*>(world_lists[0]->object);
  auto* roller = dynamic_cast<RollingMine*>(world_lists[0]->next->object);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(roller, nullptr);
  EXPECT_EQ(dynamic_cast<RollingMine*>(mine), nullptr);
  for (Mine* m : {static_cast<Mine*>(mine), static_cast<Mine*>(roller)}) {
    EXPECT_EQ(m->position, (FixVector{SPOT.x, SPOT.y - 1024, 3000}));
    EXPECT_EQ(m->velocity, (FixVector{0, 600, 300}));
    EXPECT_EQ(m->landed, 0);
    EXPECT_EQ(m->team, MINE_TEAM);
    EXPECT_EQ(m->blast_damage, 2048);
  }
  EXPECT_EQ(mine->owner_id, 105);
  EXPECT_EQ(mine->type, 61);
  EXPECT_EQ(roller->owner_id, 106);
  EXPECT_EQ(roller->type, 62);
  // Each has an id of its own that a 16-bit message field carries and that names no one else.
  EXPECT_NE(mine->net_id, roller->net_id);
  for (Mine* m : {static_cast<Mine*>(mine), static_cast<Mine*>(roller)}) {
    EXPECT_GT(m->net_id, 0);
    EXPECT_NE(m->net_id, NO_NET_ID);
    EXPECT_LE(m->net_id, 65535);
  }

  // Gravity takes 16 a nominal frame: 300 + 284 + ... rises, then it comes down and lands.
  mine->Update();
  EXPECT_EQ(mine->velocity.z, 284);
  EXPECT_EQ(mine->position, (FixVector{SPOT.x, SPOT.y - 1024 + 600, 3000 + 284}));
  for (int u = 0; u < 100 && !mine->landed; ++u) mine->Update();
  EXPECT_EQ(mine->landed, 1);
  EXPECT_EQ(mine->position.z, 0);
}

TEST_F(Mines, OnLevelGroundARollingMineLosesA160thOfItsSpeedAndTurnsIntoItsRoll) {
  struct Case {
    int32_t speed, after;
  } cases[] = {{1600, 1590}, {3200, 3180}, {160, 159}};
  for (const Case& c : cases) {
    auto* roller = place<RollingMine>(0);
    roller->velocity = {c.speed, 0, 0};
    grid();
    roller->Update();
    EXPECT_EQ(roller->velocity.x, c.after) << c.speed;
    Free_World_Lists();
  }
  // Facing +y and rolling toward +x, it swings its forward axis round to +x.
  auto* roller = place<RollingMine>(0);
  roller->velocity = {3000, 0, 0};
  grid();
  roller->Update();  // turns from its next update on
  EXPECT_EQ(roller->orientation.axis1.x, 0);
  roller->Update();
  EXPECT_GT(roller->orientation.axis1.x, 0);
  for (int u = 0; u < 3; ++u) roller->Update();
  EXPECT_GT(roller->orientation.axis1.x, 1000);
  EXPECT_GT(roller->bob_height, 512);  // rolling fast, it bobs
}

TEST_F(Mines, ARollingMineRollsDownhill) {
  // A slope rising to the east.
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col) terrain_heights[row * 512 + col] = uint8_t(col / 2);
  auto* roller = place<RollingMine>(0);
  roller->position.z = terrain_height(SPOT.x, SPOT.y);
  const int32_t start_x = roller->position.x;
  grid();
  for (int u = 0; u < 20; ++u) roller->Update();
  EXPECT_LT(roller->position.x, start_x);
  EXPECT_EQ(roller->position.z, terrain_height(roller->position.x, roller->position.y));

  // A contact mine on the same slope stays where it is.
  Mine* mine = place(0);
  for (int u = 0; u < 20; ++u) mine->Update();
  EXPECT_EQ(mine->position.x, SPOT.x);
}

}  // namespace

TEST_F(Mines, AnInfraredMissileFollowsTheThrownMineItLockedOn) {
  const FixVector muzzle = {SPOT.x, SPOT.y, 3000};
  Fire_Projectile(61, muzzle, mat_identity, 105);
  Fire_Projectile(61, muzzle, mat_identity, 105);
  auto* first = static_cast<Mine*>(world_lists[0]->object);
  auto* second = static_cast<Mine*>(world_lists[0]->next->object);
  first->position = {SPOT.x - 40000, SPOT.y, 0};  // off to the side
  second->position = {SPOT.x, SPOT.y + 30000, 0};  // straight ahead
  HomingMissile missile(1);
  missile.position = {SPOT.x, SPOT.y, 0};
  missile.Acquire_Target();
  EXPECT_EQ(missile.Target(), second);
}
