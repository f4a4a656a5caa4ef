// The two turrets: their lead, the line-of-fire check against their own side, the sweep, the
// target searches and the parts whose loss brings the head down.
#include <gtest/gtest.h>

#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "tests/units/units_fixture.h"
#include "units/gunturret.h"
#include "units/tripod.h"

namespace {

using unittest::UnitsTest;
using Turrets = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

// A gun turret at AT facing +y; with no layout file its body sits 1024 up and the gun 100 ahead
// of and 160 above head part 0, which sits at the body: the gun at AT + (0, 100, 1184).
struct Emplacement {
  GunTurret turret{0};
  Emplacement() {
    turret.position = AT;
    turret.team = 1;
    turret.aim_orientation = mat_identity;
    turret.Place_Parts();
    turret.mount.refire_timer = 1 << 20;
  }
};

TEST_F(Turrets, TheGunLeadsAMovingTargetByOneFrame) {
  struct Case {
    int32_t velocity_x;
    int32_t yaw_low, yaw_high;  // aim_yaw after one attack, jitter -8..7 included
  } cases[] = {
      // d = (0, 30000, 512): n.x 0, the yaw moves by its jitter alone.
      {0, -8, 7},
      // Led to x + 3000: d = (3000, 30000, 512), fast length 30878, n.x = 99, the yaw turns
      // right by (99 >> 2) = 24.
      {3000, -32, -17},
  };
  for (const Case& c : cases) {
    Emplacement e;
    GroundBot target;
    target.team = 0;
    target.position = {AT.x, AT.y + 30100, 1184};
    target.velocity = {c.velocity_x, 0, 0};
    e.turret.target = &target;
    e.turret.Attack();
    const int32_t yaw = e.turret.aim_yaw > 2048 ? e.turret.aim_yaw - 4096 : e.turret.aim_yaw;
    EXPECT_GE(yaw, c.yaw_low) << c.velocity_x;
    EXPECT_LE(yaw, c.yaw_high) << c.velocity_x;
    EXPECT_GE(e.turret.aim_yaw, 0);
    EXPECT_LT(e.turret.aim_yaw, 4096);
  }
}

TEST_F(Turrets, ItsOwnSideInTheLineOfFireHoldsTheShotAnotherSideDoesNot) {
  struct Case {
    int blocker_team;  // -1: none
    bool fires;
  } cases[] = {{-1, true}, {1, false}, {2, true}};
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 3;
    Emplacement e;  // in no list: its own line starts inside its box anyway
    auto* target = new GroundBot();
    target->team = 0;
    target->position = {AT.x, AT.y + 30100, 1184 - 512};
    Team_List_Add(target, &world_lists[0]);
    GroundBot* blocker = nullptr;
    if (c.blocker_team >= 0) {
      blocker = new GroundBot();
      blocker->team = static_cast<uint8_t>(c.blocker_team);
      blocker->position = {AT.x, AT.y + 12000, 1184 - 1024};
      blocker->Place_Parts();
      Team_List_Add(blocker, &world_lists[c.blocker_team]);
    }
    target->Place_Parts();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    e.turret.target = target;
    e.turret.Attack();
    EXPECT_EQ(e.turret.mount.ammo, c.fires ? 799 : 800) << c.blocker_team;
    // The probe only asked: the unit in the way took no hit bookkeeping.
    if (blocker) {
      EXPECT_EQ(blocker->send_now, 0);
    }
    EXPECT_EQ(trace_probe, 0);
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Turrets, AnOwnedCopyFiresADroneNever) {
  for (int32_t drone : {0, 1}) {
    Emplacement e;
    GroundBot target;
    target.position = {AT.x, AT.y + 30100, 1184 - 512};
    e.turret.target = &target;
    e.turret.remote_owned = drone;
    e.turret.Attack();
    EXPECT_EQ(e.turret.mount.ammo, drone ? 800 : 799) << drone;
  }
}

TEST_F(Turrets, WithoutATargetTheHeadSweepsOneTurnIn128FramesAndWraps) {
  Emplacement e;
  time_step = 1024;
  e.turret.aim_yaw = 4090;
  turret::Sweep(e.turret);
  EXPECT_EQ(e.turret.aim_yaw, 26);  // 4090 + 32, one turn on
}

TEST_F(Turrets, ADyingTargetIsDropped) {
  Emplacement e;
  GroundBot target;
  target.position = {AT.x, AT.y + 30100, 1184};
  target.dying_time = 5;
  e.turret.target = &target;
  e.turret.Attack();
  EXPECT_EQ(e.turret.target, nullptr);
  EXPECT_EQ(e.turret.net_state.target_id, NO_NET_ID);
  EXPECT_EQ(e.turret.mount.ammo, 800);
}

TEST_F(Turrets, TheGunTurretPicksTheBestFacingUnitOfAnotherSideInRange) {
  Init_World_Lists();
  team_count = 2;
  auto* turret = new GunTurret(0);
  turret->team = 1;
  turret->position = AT;
  turret->Place_Parts();
  Team_List_Add(turret, &world_lists[1]);
  struct Spot {
    int team;
    FixVector at;
  } spots[] = {
      {0, {AT.x + 20000, AT.y + 20000, 0}},  // 45 degrees off: facing 724
      {0, {AT.x + 2000, AT.y + 30000, 0}},   // nearly ahead: the one
      {1, {AT.x, AT.y + 10000, 0}},          // own side, straight ahead
      {0, {AT.x, AT.y + 70000, 0}},          // ahead but out of range
      {0, {AT.x, AT.y - 20000, 0}},          // behind
  };
  GameObject* expected = nullptr;
  for (const Spot& s : spots) {
    auto* u = new GroundBot();
    u->team = static_cast<uint8_t>(s.team);
    u->position = s.at;
    u->net_id = 500 + static_cast<int32_t>(&s - spots);
    Team_List_Add(u, &world_lists[s.team]);
    if (&s == &spots[1]) expected = u;
  }
  turret->Acquire_Target();
  EXPECT_EQ(turret->target, expected);
  EXPECT_EQ(turret->net_state.target_id, 501);
  EXPECT_EQ(turret->send_now, 1);
  Free_World_Lists();
}

TEST_F(Turrets, TheTripodLeadsFromTheTargetsMainPart) {
  TripodTurret tripod(0);
  tripod.position = AT;
  tripod.Place_Parts();
  // The gun: body (0, -14, 668), head (0, 72, 612) from it, the gun (0, 500, 160) from the
  // head: AT + (0, 558, 1440).
  EXPECT_EQ(tripod.mount.position, (FixVector{AT.x, AT.y + 558, 1440}));
  GroundBot target;
  target.radius = 0;
  target.position = {AT.x + 9000, AT.y + 30558, 1440};
  // Its main part sits right ahead of the gun, far from its position.
  target.body.position = {AT.x, AT.y + 30558, 1440};
  tripod.target = &target;
  tripod.mount.refire_timer = 1 << 20;
  tripod.Attack();
  const int32_t yaw = tripod.aim_yaw > 2048 ? tripod.aim_yaw - 4096 : tripod.aim_yaw;
  EXPECT_GE(yaw, -8);
  EXPECT_LE(yaw, 7);
}

TEST_F(Turrets, LosingAnyPieceBringsTheHeadDownAndTheTurretDies) {
  struct Case {
    const char* name;
    bool tripod;
    int part;  // gun turret: 0..3 base parts, 10.. head parts 10 + i; tripod: legs 0..2, 9 head
  } cases[] = {{"base part 2", false, 2}, {"head part 5", false, 15}, {"head part 0", false, 10},
               {"leg 0", true, 0},        {"leg 2", true, 2},        {"tripod head", true, 9}};
  for (const Case& c : cases) {
    GunTurret gun(0);
    TripodTurret tripod(0);
    GroundBot& unit = c.tripod ? static_cast<GroundBot&>(tripod) : static_cast<GroundBot&>(gun);
    ModelPart& part = c.tripod ? (c.part == 9 ? tripod.head : tripod.legs[c.part])
                               : (c.part >= 10 ? gun.head[c.part - 10] : gun.base_parts[c.part]);
    unit.position = AT;
    part.damage = part.damage_limit + 1;
    int frames = 0;
    while (unit.dying_time == 0 && frames < 40) {
      unit.Update();
      ++frames;
    }
    EXPECT_GT(unit.dying_time, 0) << c.name;
  }
}

}  // namespace
