// The four-legged walker: it gives way below three whole legs, twitches where it stands without
// its turret, stands still and flinches away from each blast in its own frame, prefers
// buildings, and dies.
#include <gtest/gtest.h>

#include <vector>

#include "objects/damage.h"
#include "objects/world.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "units/quadped.h"
#include "units/walker.h"

namespace {

using unittest::UnitsTest;
using Quadpeds = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

TEST_F(Quadpeds, ItGivesWayWhenFewerThanThreeLegsAreWhole) {
  // Legs 1..4: upper 1, 2, 5, 6 over lower 3, 4, 7, 8. Variant 0 has 1800 hit points.
  struct Case {
    const char* what;
    std::vector<int> lost;
    int whole;
    bool dies;
  } cases[] = {
      {"four legs", {}, 4, false},
      {"one lower segment", {7}, 3, false},
      {"both segments of one leg", {2, 4}, 3, false},
      {"two lower segments of two legs", {3, 8}, 2, true},
      {"an upper segment and a lower one of another leg", {5, 4}, 2, true},
  };
  for (const Case& c : cases) {
    Quadped q(0);
    q.position = AT;
    for (int p : c.lost) q.parts[p].hidden = 1;
    EXPECT_EQ(q.Whole_Legs(), c.whole) << c.what;
    q.Update();
    EXPECT_EQ(q.body.damage > 1800, c.dies) << c.what;
  }
}

TEST_F(Quadpeds, ALegShotAwayLeavesItStandingUntilASecondLegsSegmentHasBlownOff) {
  Quadped q(0);
  q.position = AT;
  const auto blow_off = [&q](int part) {
    q.parts[part].damage = q.parts[part].damage_limit + 1;
    int frames = 0;
    while (!q.parts[part].hidden && frames < 500) {
      q.Update();
      ++frames;
    }
    return frames;
  };
  // The upper segment of leg 1 takes its lower one out of the count: three whole legs.
  ASSERT_LT(blow_off(1), 500);
  q.Update();
  EXPECT_EQ(q.Whole_Legs(), 3);
  EXPECT_LE(q.body.damage, q.body.damage_limit);
  EXPECT_EQ(q.dying_time, 0);
  // A lower segment of leg 2: while it blows up the leg still counts, once hidden it gives way.
  q.parts[4].damage = q.parts[4].damage_limit + 1;
  q.Update();
  ASSERT_EQ(q.parts[4].hidden, 0);
  EXPECT_LE(q.body.damage, q.body.damage_limit);
  ASSERT_LT(blow_off(4), 500);
  q.Update();
  EXPECT_GT(q.body.damage, q.body.damage_limit);
}

TEST_F(Quadpeds, EachVariantTakesItsOwnShapeArmsAndSpeedOfDying) {
  Quadped a(0), b(1), c(2);
  EXPECT_EQ(a.body.damage_limit, 1800);
  EXPECT_EQ(b.body.damage_limit, 8192);
  EXPECT_EQ(c.parts[0].damage_limit, 5120);
  EXPECT_EQ(b.parts[8].damage_limit, 6144);
  // The third variant's legs differ by side: uppers 39, 49, 41, 51 over lowers 40, 50, 42, 52.
  const int uppers[4] = {1, 2, 5, 6}, lowers[4] = {3, 4, 7, 8};
  const int32_t upper_models[4] = {39, 49, 41, 51}, lower_models[4] = {40, 50, 42, 52};
  for (int leg = 0; leg < 4; ++leg) {
    EXPECT_EQ(c.parts[uppers[leg]].model, upper_models[leg]) << leg;
    EXPECT_EQ(c.parts[lowers[leg]].model, lower_models[leg]) << leg;
  }
  // The flamer variant has one arm, on the right.
  EXPECT_EQ(b.left_mount.weapon_type, 0);
  EXPECT_EQ(b.right_mount.weapon_type, 63);
  EXPECT_EQ(a.left_mount.weapon_type, 1);
  EXPECT_EQ(c.right_mount.weapon_type, 68);
  // Levels at difficulty 0: 3, 5, 4.
  EXPECT_EQ(a.skill, 3);
  EXPECT_EQ(b.skill, 5);
  EXPECT_EQ(c.skill, 4);
}

TEST_F(Quadpeds, WithoutItsTurretItTwitchesOnTheSpot) {
  Quadped q(0);
  q.position = AT;
  q.parts[0].hidden = 1;
  for (int frame = 0; frame < 20; ++frame) {
    q.speed = 2000;
    q.Move();
    EXPECT_EQ(q.speed, 0);
    EXPECT_GE(q.walk_phase, 0);
    EXPECT_LE(q.walk_phase, 1023);
    EXPECT_GE(q.anim_from, 0);
    EXPECT_LE(q.anim_from, 7);
    EXPECT_GE(q.anim_to, 0);
    EXPECT_LE(q.anim_to, 7);
  }
}

TEST_F(Quadpeds, TheHoldKeepsTheOldPoseStandingForEightFrames) {
  Quadped q(0);
  q.position = AT;
  q.Place_Parts();
  q.anim_from = 2;
  q.anim_to = 3;
  ASSERT_EQ(q.Blast_Hit(vec_add(q.body.position, {0, 2000, 0}), 1000, 0), 1);
  // 1023 less 128 a nominal frame: 895, 767, ... 127, then below 0 held at 0.
  for (int frame = 1; frame <= 8; ++frame) {
    q.speed = 1000;
    q.Move();
    EXPECT_EQ(q.speed, 0) << frame;
    EXPECT_EQ(q.anim_from, 2) << frame;
    EXPECT_EQ(q.anim_to, 2) << frame;
    EXPECT_EQ(q.walk_phase, 128 * frame) << frame;
    EXPECT_EQ(q.hold_timer, frame == 8 ? 0 : 1023 - 128 * frame) << frame;
  }
}

TEST_F(Quadpeds, ABlastOutOfReachOrOnADroneTakesNoDamage) {
  struct Case {
    int32_t dx;
    int remote;
    int result;
    int32_t damage;
  } cases[] = {{3047, 0, 1, 100}, {3048, 0, 0, 0}, {3047, 1, 1, 0}};
  for (const Case& c : cases) {
    Quadped q(0);
    q.position = AT;
    q.Place_Parts();
    q.remote_owned = c.remote;
    EXPECT_EQ(q.Blast_Hit(vec_add(q.body.position, {c.dx, 0, 0}), 1000, 100), c.result) << c.dx;
    EXPECT_EQ(q.body.damage, c.damage) << c.dx;
    EXPECT_EQ(q.parts[8].damage, c.damage) << c.dx;
    EXPECT_EQ(q.hold_timer, c.result ? 1023 : 0) << c.dx;
  }
}

TEST_F(Quadpeds, ADyingUnitFlinchesButIsNotHeld) {
  Quadped q(0);
  q.position = AT;
  q.Place_Parts();
  q.dying_time = 3000;
  q.anim_from = 4;
  ASSERT_EQ(q.Blast_Hit(vec_add(q.body.position, {0, -2000, 0}), 1000, 0), 1);
  EXPECT_EQ(q.hold_timer, 0);
  EXPECT_EQ(q.anim_from, 11);
}

TEST_F(Quadpeds, ABuildingInSightIsTakenBeforeAnyUnit) {
  struct Case {
    const char* what;
    FixVector building_at;
    bool takes_building;
  } cases[] = {
      {"a building behind to one side still wins over a unit ahead", {-40000, -40000, 0}, true},
      {"a building out of range", {70000, 0, 0}, false},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 2;
    Quadped q(0);
    q.team = 1;
    q.position = AT;
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->position = vec_add(AT, {0, 20000, 0});
    Team_List_Add(unit, &world_lists[0]);
    auto* building = new GroundBot();
    building->position = vec_add(AT, c.building_at);
    List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    q.Acquire_Target();
    EXPECT_EQ(q.target, c.takes_building ? static_cast<GameObject*>(building) : unit) << c.what;
    EXPECT_EQ(q.ai_mode, AI_ATTACK) << c.what;
    q.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Quadpeds, ItFiresOnlyWhatItCarriesAndNeverWithoutItsTurret) {
  // A target straight ahead of the turret, level with it: within the window of 64.
  struct Case {
    const char* what;
    int variant;
    int32_t turret_exploding;
    int remote;
    bool left_fires, right_fires;
  } cases[] = {
      {"two lasers", 0, 0, 0, true, true},
      {"the flamer kind has its right arm only", 1, 0, 0, false, true},
      {"a turret going up fires nothing", 0, 1024, 0, false, false},
      {"a drone fires nothing of its own", 0, 0, 1, false, false},
  };
  for (const Case& c : cases) {
    Quadped q(c.variant);
    q.position = AT;
    q.Place_Parts();
    GroundBot enemy;
    enemy.position = vec_add(q.parts[0].position, {0, 30000, 0});
    q.target = &enemy;
    q.ai_mode = AI_ATTACK;
    q.parts[0].explode_time = c.turret_exploding;
    q.remote_owned = c.remote;
    for (WeaponMount* m : {&q.left_mount, &q.right_mount}) {
      m->refire_timer = m->refire_interval;
      m->reserve = 6000;
    }
    q.Attack();
    // A mount that fired shows its muzzle flash.
    EXPECT_EQ(q.left_mount.flash_count != 0, c.left_fires) << c.what;
    EXPECT_EQ(q.right_mount.flash_count != 0, c.right_fires) << c.what;
    // A volley counts when the right arm fired.
    EXPECT_EQ(q.burst_count, c.right_fires ? 1 : 0) << c.what;
    q.target = nullptr;
  }
}

TEST_F(Quadpeds, DyingItLosesALegPairAndIsRemovedAfterTwentyFrames) {
  death_blasts_enabled = 0;
  Quadped q(0);
  q.position = AT;
  q.dying_time = 1;
  q.walk_phase = 600;
  q.hold_timer = 500;
  q.Dying_Step();
  // n = 0: a hold and a walk in progress are dropped; then 0 + 0 + 20.
  EXPECT_EQ(q.hold_timer, 0);
  EXPECT_EQ(q.walk_phase, 20);
  q.Dying_Step();
  EXPECT_EQ(q.walk_phase, 20 + 2 + 20);
  q.Dying_Step();  // n = 2: parts 1, 6 and 7 go, by the leg limit 4096
  for (int i = 0; i < QUADPED_PARTS; ++i) EXPECT_EQ(q.parts[i].damage, (i == 1 || i == 6 || i == 7) ? 4097 : 0) << i;
  q.dying_time = 21 * 1024;
  EXPECT_EQ(q.remove, 0);
  q.Dying_Step();
  EXPECT_EQ(q.remove, 1);
}

TEST_F(Quadpeds, TheStarterKeyframesStandItsFeetOnTheGroundAndLeanAwayFromABlast) {
  // Shins as the models are built: 700; 980; 1008 at the front and 896 at the rear.
  const int32_t shins[3][4] = {{700, 700, 700, 700}, {980, 980, 980, 980}, {1008, 1008, 896, 896}};
  const int lowers[4] = {3, 4, 7, 8};
  for (int v = 0; v < 3; ++v) {
    const datagen::AniSet s = datagen::quadped_animation(v);
    AnimationSet set{};
    for (int k = 0; k < ANIMATION_FRAMES; ++k)
      for (int r = 0; r < ANIMATION_PARTS; ++r) {
        const datagen::AniRecord& a = s.frames[k][r];
        set.frames[k][r] = {a.angle_x, a.angle_y, a.angle_z, {a.x, a.y, a.z}};
      }
    Quadped q(v);
    q.animation = &set;
    q.position = AT;
    const auto sole = [&](int leg) {
      const ModelPart& p = q.parts[lowers[leg]];
      return vec_add(p.position, mat_mul_vec(p.orientation, {0, 0, -shins[v][leg]})).z;
    };
    const auto pose = [&](int k) {
      q.on_screen = 1;
      q.Animate(k, k, 0);
      q.Place_Parts();
    };
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, STAND_KEYFRAME, FALLEN_KEYFRAME}) {
      pose(k);
      int32_t lowest = INT32_MAX;
      for (int leg = 0; leg < 4; ++leg) lowest = std::min(lowest, sole(leg));
      EXPECT_NEAR(lowest, 0, 8) << v << " keyframe " << k;
      // Legs 1 and 2 ahead, 1 and 3 on the left.
      EXPECT_GT(q.parts[1].position.y, AT.y) << k;
      EXPECT_LT(q.parts[5].position.y, AT.y) << k;
      EXPECT_LT(q.parts[1].position.x, AT.x) << k;
      EXPECT_GT(q.parts[6].position.x, AT.x) << k;
    }
    // Standing, all four feet are down, the shorter rear legs too.
    pose(STAND_KEYFRAME);
    for (int leg = 0; leg < 4; ++leg) EXPECT_NEAR(sole(leg), 0, 8) << v << " leg " << leg + 1;
    // Keyframe 1 lifts the pair of legs 2 and 3 clear of the ground.
    pose(1);
    EXPECT_GT(sole(1), 50) << v;
    EXPECT_GT(sole(2), 50) << v;
    EXPECT_NEAR(sole(0), 0, 8) << v;
    // Flinching, the turret on top of the hull leans away from the blast: a blast ahead tips it
    // back, behind forward, from the right to the left, from the left to the right.
    struct Case {
      int32_t keyframe, dx_sign, dy_sign;
    } leans[] = {{10, 0, -1}, {11, 0, 1}, {12, -1, 0}, {13, 1, 0}};
    for (const Case& c : leans) {
      pose(c.keyframe);
      const FixVector d = vec_sub(q.parts[0].position, q.body.position);
      EXPECT_GT(c.dy_sign * d.y + c.dx_sign * d.x, 10) << v << " " << c.keyframe;
    }
  }
}

}  // namespace
