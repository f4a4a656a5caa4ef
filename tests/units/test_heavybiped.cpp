// The large two-legged walker: its wider speed range, a lost leg toppling it, its thighs that
// sit at the body but turn with the hips, what it places while unseen, its nine network words,
// what a blast reaches, the hidden lowest segments of the lighter kind, its targets and its
// dying.
#include <gtest/gtest.h>

#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "units/biped.h"
#include "units/heavybiped.h"
#include "units/walker.h"

namespace {

using unittest::UnitsTest;
using HeavyBipeds = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};
// A quarter turn about the vertical (built after the trig tables are).
FixMatrix quarter_turn() { return mat_from_angles(1024, 0, 0); }

TEST_F(HeavyBipeds, ItStridesForwardTo3072ButBacksOffOnlyTo2048) {
  // Variant 0, drag 100: thrust 100000 less 100 x speed / 1024 gives a step held at 256.
  struct Case {
    int32_t speed, thrust, after;
  } cases[] = {
      {2900, 100000, 3072},    // 2900 + 256 = 3156, held at 3072
      {2700, 100000, 2956},    // under the limit: 2700 + 256
      {-2000, -100000, -2048}, // -2000 - 256, held at -2048
  };
  for (const Case& c : cases) {
    HeavyBiped h(0);
    h.position = AT;
    h.speed = c.speed;
    h.thrust = c.thrust;
    h.Move();
    EXPECT_EQ(h.speed, c.after) << c.speed;
  }
}

TEST_F(HeavyBipeds, ALostLegTopplesItAndTakesThatLegsLowestSegment) {
  struct Case {
    int lost_part;  // whose explosion counter is set
    int lowest;     // the segment destroyed with it
    // After 16 nominal frames: r + (r >> 3) + 16 runs 16, 34, 54, ... 607, 698; the other way
    // r + (r >> 3) - 16 runs -16, -34, -55, ... -632, -727; the 17th frame passes the limit.
    int32_t roll_16, roll_17;
  } cases[] = {{2, 8, 698, 750}, {4, 8, 698, 750}, {6, 8, 698, 750},
               {3, 9, -727, -750}, {5, 9, -727, -750}, {7, 9, -727, -750}};
  for (const Case& c : cases) {
    HeavyBiped h(0);
    h.position = AT;
    h.parts[c.lost_part].explode_time = 1024;
    for (int i = 0; i < 16; ++i) h.Move();
    EXPECT_EQ(h.roll, c.roll_16) << c.lost_part;
    EXPECT_EQ(h.parts[c.lowest].damage, h.parts[c.lowest].damage_limit + 1) << c.lost_part;
    EXPECT_EQ(h.parts[17 - c.lowest].damage, 0) << c.lost_part;  // the standing leg keeps its segment
    EXPECT_EQ(h.body.damage, 16 * 32) << c.lost_part;
    h.Move();
    EXPECT_EQ(h.roll, c.roll_17) << c.lost_part;
    EXPECT_EQ(h.body.damage, 1024000) << c.lost_part;
  }
  // Both legs at once, by any of their first three segments: dead in that frame, both lowest
  // segments gone.
  const int pairs[][2] = {{6, 5}, {2, 3}, {4, 7}};
  for (const auto& pair : pairs) {
    HeavyBiped both(0);
    both.position = AT;
    both.parts[pair[0]].explode_time = 1024;
    both.parts[pair[1]].explode_time = 1024;
    both.Move();
    EXPECT_EQ(both.body.damage, 1024000) << pair[0] << "," << pair[1];
    EXPECT_EQ(both.parts[8].damage, both.parts[8].damage_limit + 1) << pair[0];
    EXPECT_EQ(both.parts[9].damage, both.parts[9].damage_limit + 1) << pair[0];
  }
}

// The first hip turned a quarter turn, each lower segment 100 out along its parent's x.
HeavyBiped& posed(HeavyBiped& h) {
  h.position = AT;
  h.orientation = mat_identity;
  h.body.offset = zero_vector;
  h.body.local_orientation = mat_identity;
  for (ModelPart& p : h.parts) {
    p.offset = zero_vector;
    p.local_orientation = mat_identity;
  }
  h.parts[2].local_orientation = quarter_turn();
  h.parts[4].offset = {100, 0, 0};
  h.parts[6].offset = {100, 0, 0};
  return h;
}

TEST_F(HeavyBipeds, TheThighSitsAtTheBodyButTurnsWithTheHip) {
  HeavyBiped h(0);
  posed(h);
  h.on_screen = 1;
  h.Place_Parts();
  // Its position from the body, unturned by the hip...
  EXPECT_EQ(h.parts[4].position, vec_add(AT, {100, 0, 0}));
  // ...its turn from the hip, so the next segment swings a quarter turn round.
  EXPECT_EQ(h.parts[4].orientation, h.parts[2].orientation);
  const FixVector knee = vec_sub(h.parts[6].position, h.parts[4].position);
  EXPECT_NEAR(knee.x, 0, 1);
  EXPECT_NEAR(std::abs(knee.y), 100, 1);
  EXPECT_EQ(knee.z, 0);
}

TEST_F(HeavyBipeds, UnseenItPlacesTheUpperPartsInFullAndOnlyCarriesTheLegsAlong) {
  HeavyBiped h(0);
  posed(h);
  h.orientation = quarter_turn();
  h.parts[0].offset = {100, 0, 0};
  h.parts[1].offset = {100, 0, 0};
  h.parts[2].position = h.parts[3].position = {1, 2, 3};
  h.on_screen = 0;
  h.Place_Parts();
  // The body piece and the torso turn with the unit.
  for (int i : {0, 1}) {
    const FixVector d = vec_sub(h.parts[i].position, AT);
    EXPECT_NEAR(d.x, 0, 1) << i;
    EXPECT_NEAR(std::abs(d.y), 100, 1) << i;
  }
  // The hips are left alone; the lower segments follow their position parents unturned.
  EXPECT_EQ(h.parts[2].position, (FixVector{1, 2, 3}));
  EXPECT_EQ(h.parts[3].position, (FixVector{1, 2, 3}));
  EXPECT_EQ(h.parts[4].position, vec_add(AT, {100, 0, 0}));
  EXPECT_EQ(h.parts[6].position, vec_add(AT, {200, 0, 0}));
  EXPECT_EQ(h.parts[8].position, vec_add(AT, {200, 0, 0}));
  EXPECT_EQ(h.parts[5].position, AT);
}

TEST_F(HeavyBipeds, NineDamageWordsTravelSaturatedAndMergeByTheLarger) {
  HeavyBiped h(0);
  h.body.damage = 70000;
  for (int i = 0; i < HEAVY_BIPED_PARTS; ++i) h.parts[i].damage = 100 * (i + 1);
  h.Export_Net_Damage();
  const uint16_t sent[10] = {65535, 100, 200, 300, 400, 500, 600, 700, 800, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(h.net_state.part_damage[i], sent[i]) << i;

  HeavyBiped copy(0);
  copy.parts[7].damage = 900;
  BotNetState record;
  for (int i = 0; i < 10; ++i) record.part_damage[i] = 250;
  copy.Merge_Net_Damage(record);
  EXPECT_EQ(copy.body.damage, 250);
  EXPECT_EQ(copy.parts[0].damage, 250);
  EXPECT_EQ(copy.parts[6].damage, 250);
  EXPECT_EQ(copy.parts[7].damage, 900);
  EXPECT_EQ(copy.parts[8].damage, 0);
  EXPECT_EQ(copy.parts[9].damage, 0);
}

TEST_F(HeavyBipeds, ABlastSparesOnlyTheLowestSegments) {
  // Radius 2048, blast radius 1000: it reaches below 3048.
  struct Case {
    int32_t dx;
    int result;
    int32_t damage;
  } cases[] = {{3047, 1, 100}, {3048, 0, 0}};
  for (const Case& c : cases) {
    HeavyBiped h(0);
    posed(h);
    h.Place_Parts();
    EXPECT_EQ(h.Blast_Hit(vec_add(h.body.position, {c.dx, 0, 0}), 1000, 100), c.result) << c.dx;
    EXPECT_EQ(h.body.damage, c.damage) << c.dx;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h.parts[i].damage, c.damage) << c.dx << " part " << i;
    EXPECT_EQ(h.parts[8].damage, 0);
    EXPECT_EQ(h.parts[9].damage, 0);
  }
}

TEST_F(HeavyBipeds, TheLighterKindsLowestSegmentsAreNeverHit) {
  // Only the first leg's lowest segment hangs 1500 below: a level shot there meets nothing else.
  struct Case {
    int variant;
    int hit;
  } cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    HeavyBiped h(c.variant);
    EXPECT_EQ(h.parts[8].hidden, c.variant) << c.variant;
    EXPECT_EQ(h.parts[9].hidden, c.variant) << c.variant;
    posed(h);
    h.parts[2].local_orientation = mat_identity;
    h.parts[4].offset = h.parts[6].offset = zero_vector;
    h.parts[8].offset = {0, 0, -1500};
    h.on_screen = 1;
    h.Place_Parts();
    hit_part = nullptr;
    FixVector hit;
    EXPECT_EQ(h.Hit_Segment(vec_add(AT, {-3000, 0, -1500}), vec_add(AT, {3000, 0, -1500}), &hit), c.hit) << c.variant;
  }
}

TEST_F(HeavyBipeds, ItSkipsADyingUnitAndStillPrefersABuilding) {
  struct Case {
    const char* what;
    bool building;
    int chosen;  // 0 the live unit, 1 the building
  } cases[] = {{"a dying unit ahead, a live one to the side", false, 0},
               {"and a building behind it", true, 1}};
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 2;
    HeavyBiped h(0);
    h.team = 1;
    h.position = AT;
    auto* dying = new GroundBot();
    dying->team = 0;
    dying->position = vec_add(AT, {0, 20000, 0});
    dying->dying_time = 1024;
    Team_List_Add(dying, &world_lists[0]);
    auto* live = new GroundBot();
    live->team = 0;
    live->position = vec_add(AT, {20000, 0, 0});
    Team_List_Add(live, &world_lists[0]);
    GroundBot* building = nullptr;
    if (c.building) {
      building = new GroundBot();
      building->position = vec_add(AT, {-40960, 0, 0});
      List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    }
    h.Acquire_Target();
    EXPECT_EQ(h.target, c.chosen ? static_cast<GameObject*>(building) : live) << c.what;
    EXPECT_EQ(h.ai_mode, AI_ATTACK) << c.what;
    // 10240 short of the target on the line from the unit.
    EXPECT_EQ(h.destination, vec_add(AT, c.chosen ? FixVector{-30720, 0, 0} : FixVector{9760, 0, 0})) << c.what;
    h.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(HeavyBipeds, DyingItLosesFourSegmentsAndSendsEveryStepOverIpx) {
  death_blasts_enabled = 0;
  ipx_link = 1;
  HeavyBiped h(0);
  h.position = AT;
  h.dying_time = 1;
  for (int i = 0; i < 2; ++i) h.Dying_Step();  // n = 0, 1
  EXPECT_EQ(h.parts[7].damage, 0);
  h.send_now = 0;
  h.Dying_Step();  // n = 2
  for (int i : {2, 6, 7, 8}) EXPECT_EQ(h.parts[i].damage, h.parts[i].damage_limit + 1) << i;
  for (int i : {0, 1, 3, 4, 5, 9}) EXPECT_EQ(h.parts[i].damage, 0) << i;
  for (int n = 3; n < 21; ++n) {
    h.send_now = 0;
    h.Dying_Step();
    EXPECT_EQ(h.send_now, 1) << n;
  }
  EXPECT_EQ(h.remove, 0);
  h.Dying_Step();  // n = 21
  EXPECT_EQ(h.remove, 1);
  ipx_link = 0;
}

TEST_F(HeavyBipeds, ItDropsItsTargetAfterLevelPlusOneVolleys) {
  // Difficulty 0: level 5 for the first kind, 3 for the second.
  struct Case {
    int variant;
    int32_t volleys;
    bool keeps;
  } cases[] = {{0, 5, true}, {0, 6, false}, {1, 3, true}, {1, 4, false}};
  for (const Case& c : cases) {
    HeavyBiped h(c.variant);
    GroundBot enemy;
    unittest::attack_after_volleys(h, AT, enemy, c.volleys);
    EXPECT_EQ(h.target != nullptr, c.keeps) << c.variant << " " << c.volleys;
    EXPECT_EQ(h.ai_mode, c.keeps ? AI_ATTACK : AI_DEFAULT) << c.variant << " " << c.volleys;
    h.target = nullptr;
  }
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

TEST_F(HeavyBipeds, TheStarterKeyframesJoinTheThighsToTheHipsAndStandOnTheGround) {
  struct Case {
    int variant;
    int32_t hip_length;  // 560 at the kind's scale
    int lowest[2];       // the lowest drawn segment of each leg
    int32_t sole;        // its length below its joint
  } cases[] = {{0, 896, {8, 9}, 240}, {1, 1120, {6, 7}, 400}};
  for (const Case& c : cases) {
    AnimationSet set = loaded(datagen::heavy_biped_animation(c.variant));
    HeavyBiped h(c.variant);
    h.animation = &set;
    h.position = AT;
    const auto sole = [&](int leg) { return h.parts[c.lowest[leg]].position.z - c.sole; };
    for (int k : {0, 1, 2, 3, STAND_KEYFRAME}) {
      h.on_screen = 1;
      h.Animate(k, k, 0);
      h.Place_Parts();
      // The thigh, placed from the body, starts where the hip segment ends.
      for (int leg : {0, 1}) {
        const ModelPart& hip = h.parts[2 + leg];
        const FixVector end = vec_add(hip.position, mat_mul_vec(hip.orientation, {0, 0, -c.hip_length}));
        const FixVector knee = h.parts[4 + leg].position;
        EXPECT_NEAR(knee.x, end.x, 8) << c.variant << " keyframe " << k << " leg " << leg;
        EXPECT_NEAR(knee.y, end.y, 8) << c.variant << " keyframe " << k << " leg " << leg;
        EXPECT_NEAR(knee.z, end.z, 8) << c.variant << " keyframe " << k << " leg " << leg;
      }
      EXPECT_NEAR(std::min(sole(0), sole(1)), 0, 8) << c.variant << " keyframe " << k;
    }
    // Keyframes 1 and 3 lift one foot clear, the second leg's first.
    h.Animate(1, 1, 0);
    h.Place_Parts();
    EXPECT_GT(sole(1), sole(0) + 50) << c.variant;
    h.Animate(3, 3, 0);
    h.Place_Parts();
    EXPECT_GT(sole(0), sole(1) + 50) << c.variant;
  }
}

}  // namespace
