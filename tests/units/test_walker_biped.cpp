// The light two-legged walker: how a lost leg topples it, how torso hits turn the torso, what a
// blast reaches, its choice of target and volleys, its network words, its dying, and its
// starter keyframes standing its feet on the ground.
#include <gtest/gtest.h>

#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "units/biped.h"
#include "units/walker.h"

namespace {

using unittest::UnitsTest;
using Bipeds = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

TEST_F(Bipeds, ALostLegTopplesItToTheOtherSideUntilTheRollPasses750) {
  struct Case {
    int lost_part;     // whose explosion counter is set
    int foot;          // the foot that goes with it
    // The roll after 16 nominal frames: r + (r >> 3) + 16 runs 16, 34, 54, 76, ... 607, 698;
    // r + (r >> 3) - 16 runs -16, -34, -55, -78, ... -632, -727, the shift rounding down.
    int32_t roll_16;
    int32_t roll_17;  // the 17th frame's 801 or -834 is held at the limit
  } cases[] = {{3, 5, 698, 750}, {1, 5, 698, 750}, {2, 6, -727, -750}, {4, 6, -727, -750}};
  for (const Case& c : cases) {
    Biped b(0);
    b.position = AT;
    b.parts[c.lost_part].explode_time = 1024;
    for (int i = 0; i < 16; ++i) b.Move();
    EXPECT_EQ(b.roll, c.roll_16) << c.lost_part;
    EXPECT_EQ(b.parts[c.foot].damage, b.parts[c.foot].damage_limit + 1) << c.lost_part;
    EXPECT_EQ(b.body.damage, 16 * 32) << c.lost_part;  // time_step / 32 a frame, still standing
    b.Move();
    EXPECT_EQ(b.roll, c.roll_17) << c.lost_part;
    EXPECT_EQ(b.body.damage, 1024000) << c.lost_part;
  }
}

TEST_F(Bipeds, LosingBothLegsKillsItInTheSameFrame) {
  Biped b(1);
  b.position = AT;
  b.parts[3].explode_time = 1024;
  b.parts[2].explode_time = 1024;
  b.Move();
  EXPECT_EQ(b.body.damage, 1024000);
}

// Every part sits at the body (no keyframes): a segment through it crosses the torso's cube.
struct Target {
  Biped b{0};
  FixVector centre;
  Target() {
    b.position = AT;
    b.Place_Parts();
    centre = b.parts[0].position;
    hit_part = nullptr;
  }
  int shoot(FixVector from_offset) {
    FixVector hit;
    return b.Hit_Segment(vec_add(centre, from_offset), vec_sub(centre, from_offset), &hit);
  }
};

TEST_F(Bipeds, ATorsoHitTurnsTheTorsoAwayByTheFaceItStruck) {
  struct Case {
    const char* from;
    FixVector offset;
    int32_t yaw, pitch;  // after Place_Parts clamps them
  } cases[] = {
      {"left (x min)", {-3000, 0, 0}, -512, 0},
      {"right (x max)", {3000, 0, 0}, 512, 0},
      {"behind (y min)", {0, -3000, 0}, 0, -128},
      {"above (z max)", {0, 0, 3000}, 0, 256},
  };
  for (const Case& c : cases) {
    Target t;
    t.b.speed = 900;
    ASSERT_EQ(t.shoot(c.offset), 1) << c.from;
    EXPECT_EQ(t.b.speed, 0) << c.from;
    EXPECT_EQ(t.b.send_now, 2) << c.from;
    t.b.Place_Parts();
    EXPECT_EQ(t.b.aim_yaw, c.yaw) << c.from;
    EXPECT_EQ(t.b.aim_pitch, c.pitch) << c.from;
  }
  // Repeated hits on one side cannot turn it past the limit.
  Target t;
  for (int i = 0; i < 3; ++i) {
    t.shoot({-3000, 0, 0});
    t.b.Place_Parts();
  }
  EXPECT_EQ(t.b.aim_yaw, -512);
}

// A shot flies in steps, one a frame; at a high frame rate a step (here 1400 of the box's 2048
// from its face to the body) ends before the torso, and the next starts inside the box, which
// is no entry. The step that enters the box still finds the torso on its line; a step that
// starts inside the box (the walker's own shot leaving its guns) never hits.
TEST_F(Bipeds, AShotInShortStepsHitsTheTorsoFromTheStepThatEntersTheBox) {
  struct Case {
    const char* what;
    int32_t from_y, to_y;  // along y through the torso's centre
    int hit;
  } cases[] = {
      {"the step that enters the box, ending short of the torso", -3000, -1600, 1},
      {"a step wholly before the box", -4600, -3200, 0},
      {"a step that starts inside the box", -1600, -200, 0},
      {"a step from inside through the torso", -600, 800, 0},
  };
  for (const Case& c : cases) {
    Target t;
    FixVector hit;
    EXPECT_EQ(t.b.Hit_Segment(vec_add(t.centre, {0, c.from_y, 0}), vec_add(t.centre, {0, c.to_y, 0}), &hit), c.hit)
        << c.what;
    EXPECT_EQ(hit_part == &t.b.parts[0] || hit_part == &t.b.body, c.hit == 1) << c.what;
  }
}

TEST_F(Bipeds, ADroneOrAProbeOnlyAnswersHitOrMiss) {
  {
    Target t;
    t.b.remote_owned = 1;
    EXPECT_EQ(t.shoot({-3000, 0, 0}), 1);
    EXPECT_EQ(hit_part, &drone_hit_part);
  }
  {
    Target t;
    t.b.speed = 900;
    trace_probe = 1;
    EXPECT_EQ(t.shoot({-3000, 0, 0}), 1);
    trace_probe = 0;
    EXPECT_EQ(t.b.aim_yaw, 0);
    EXPECT_EQ(t.b.speed, 900);
    EXPECT_EQ(t.b.send_now, 0);
  }
  Target t;
  FixVector hit;
  // Beside the unit's box, 2500 to its side.
  EXPECT_EQ(t.b.Hit_Segment(vec_add(t.centre, {-3000, 2500, 0}), vec_add(t.centre, {3000, 2500, 0}), &hit), 0);
}

TEST_F(Bipeds, ABlastReachesItByFastDistanceFromTheBodyAndSparesTheFeet) {
  // Variant 0: radius 2048; with blast radius 1000 the reach is below 3048.
  struct Case {
    int32_t dx;
    int remote;
    int result;
    int32_t damage;  // on the body, torso and four leg parts
  } cases[] = {{3047, 0, 1, 100}, {3048, 0, 0, 0}, {3047, 1, 1, 0}};
  for (const Case& c : cases) {
    Target t;
    t.b.remote_owned = c.remote;
    EXPECT_EQ(t.b.Blast_Hit(vec_add(t.b.body.position, {c.dx, 0, 0}), 1000, 100), c.result) << c.dx;
    EXPECT_EQ(t.b.body.damage, c.damage) << c.dx;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.b.parts[i].damage, c.damage) << c.dx << " part " << i;
    EXPECT_EQ(t.b.parts[5].damage, 0);
    EXPECT_EQ(t.b.parts[6].damage, 0);
  }
}

TEST_F(Bipeds, ABuildingInSightIsChosenOverAnyUnit) {
  struct Case {
    const char* what;
    FixVector building_at;  // relative to the biped; none when zero
    bool takes_building;
    FixVector destination;  // relative: 10240 short of the target
  } cases[] = {
      {"a building to the side", {40960, 0, 0}, true, {30720, 0, 0}},
      {"a building straight behind faces at -1024, no better than none", {0, -40960, 0}, false, {0, 9760, 0}},
      {"a building out of range", {70000, 0, 0}, false, {0, 9760, 0}},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 2;
    Biped b(0);
    b.team = 1;
    b.position = AT;
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->position = vec_add(AT, {0, 20000, 0});
    Team_List_Add(unit, &world_lists[0]);
    auto* building = new GroundBot();
    building->position = vec_add(AT, c.building_at);
    List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    b.Acquire_Target();
    EXPECT_EQ(b.target, c.takes_building ? static_cast<GameObject*>(building) : unit) << c.what;
    EXPECT_EQ(b.ai_mode, AI_ATTACK) << c.what;
    EXPECT_EQ(b.destination, vec_add(AT, c.destination)) << c.what;
    EXPECT_EQ(b.net_state.destination, b.destination) << c.what;
    b.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Bipeds, ItDropsItsTargetAfterLevelPlusOneVolleys) {
  // Variant 2 at difficulty 0: level 5.
  struct Case {
    int32_t volleys;
    bool keeps;
  } cases[] = {{5, true}, {6, false}};
  for (const Case& c : cases) {
    Biped b(2);
    GroundBot enemy;
    unittest::attack_after_volleys(b, AT, enemy, c.volleys);
    EXPECT_EQ(b.target != nullptr, c.keeps) << c.volleys;
    EXPECT_EQ(b.ai_mode, c.keeps ? AI_ATTACK : AI_DEFAULT) << c.volleys;
    if (!c.keeps) {
      EXPECT_EQ(b.net_state.target_id, NO_NET_ID);
      EXPECT_EQ(b.burst_count, 0);
    }
    b.target = nullptr;
  }
}

TEST_F(Bipeds, SixDamageWordsTravelSaturatedAndMergeByTheLarger) {
  Biped b(0);
  b.body.damage = 70000;
  for (int i = 0; i < 7; ++i) b.parts[i].damage = 100 * (i + 1);
  b.Export_Net_Damage();
  const uint16_t sent[6] = {65535, 100, 200, 300, 400, 500};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.net_state.part_damage[i], sent[i]) << i;
  EXPECT_EQ(b.net_state.part_damage[6], 0);  // the feet stay home

  Biped copy(0);
  copy.parts[1].damage = 900;
  BotNetState record;
  for (int i = 0; i < 10; ++i) record.part_damage[i] = 250;
  copy.Merge_Net_Damage(record);
  EXPECT_EQ(copy.body.damage, 250);
  EXPECT_EQ(copy.parts[0].damage, 250);
  EXPECT_EQ(copy.parts[1].damage, 900);
  EXPECT_EQ(copy.parts[4].damage, 250);
  EXPECT_EQ(copy.parts[5].damage, 0);
}

TEST_F(Bipeds, ADyingBipedLosesItsLegPartsAfterOneFrameAndGoesAfterTwenty) {
  death_blasts_enabled = 0;
  Biped b(0);
  b.position = AT;
  b.dying_time = 1;
  for (int i = 0; i < 2; ++i) b.Dying_Step();
  EXPECT_EQ(b.parts[3].damage, 0);  // n = 1
  b.Dying_Step();  // n = 2
  for (int i : {3, 4, 5}) EXPECT_EQ(b.parts[i].damage, b.parts[i].damage_limit + 1) << i;
  EXPECT_EQ(b.parts[1].damage, 0);
  for (int i = 3; i < 21; ++i) b.Dying_Step();  // n = 3 .. 20
  EXPECT_EQ(b.remove, 0);
  b.Dying_Step();  // n = 21
  EXPECT_EQ(b.remove, 1);
}

AnimationSet loaded(const datagen::AniSet& s) {
  AnimationSet set{};
  for (int k = 0; k < ANIMATION_FRAMES; ++k)
    for (int r = 0; r < ANIMATION_PARTS; ++r) {
      const datagen::AniRecord& a = s.frames[k][r];
      set.frames[k][r] = {a.angle_x, a.angle_y, a.angle_z, {a.x, a.y, a.z}};
    }
  set.step_length = s.step_length;
  return set;
}

TEST_F(Bipeds, TheStarterKeyframesStandAFootOnTheGround) {
  // A foot's origin is its ankle joint, 140 above its sole (times the kind's scale).
  const double scales[3] = {1.0, 1.25, 1.6};
  for (int v = 0; v < 3; ++v) {
    AnimationSet set = loaded(datagen::biped_animation(scales[v]));
    Biped b(v);
    b.animation = &set;
    b.position = AT;
    const int32_t ankle = static_cast<int32_t>(140 * scales[v]);
    int32_t standing_body = 0;
    for (int k : {0, 1, 2, 3, STAND_KEYFRAME, FALLEN_KEYFRAME}) {
      b.on_screen = 1;
      b.Animate(k, k, 0);
      b.Place_Parts();
      const int32_t low = std::min(b.parts[5].position.z, b.parts[6].position.z);
      EXPECT_NEAR(low, ankle, 8) << "kind " << v << " keyframe " << k;
      if (k == STAND_KEYFRAME) standing_body = b.body.position.z;
      // The legs hang from the body's sides, the first on the left.
      EXPECT_LT(b.parts[1].position.x, AT.x) << k;
      EXPECT_GT(b.parts[2].position.x, AT.x) << k;
    }
    // Fallen, the body is lower than standing.
    EXPECT_LT(b.body.position.z, standing_body - 100) << v;
    // The walk keyframes 1 and 3 lift one foot clear.
    b.Animate(1, 1, 0);
    b.Place_Parts();
    EXPECT_GT(b.parts[6].position.z, b.parts[5].position.z + 50) << v;
    b.Animate(3, 3, 0);
    b.Place_Parts();
    EXPECT_GT(b.parts[5].position.z, b.parts[6].position.z + 50) << v;
  }
}

}  // namespace
