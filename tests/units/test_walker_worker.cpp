// The worker: it falls once fewer than six of its eight leg segments stand, a lost upper
// segment taking its lower one along; its three spawn types are one unit; it always goes back
// to its work; it dies at its own blend rate until its body has burnt out; and its starter
// keyframes stand its legs on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "objects/damage.h"
#include "platform/fade.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "units/walker.h"
#include "units/worker.h"

namespace {

using unittest::UnitsTest;
using Workers = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

TEST_F(Workers, ItFallsOnceFewerThanSixLegSegmentsStand) {
  // Parts: legs 1..4 upper 1, 2, 5, 6 and lower 3, 4, 7, 8.
  struct Case {
    const char* what;
    std::vector<int> lost;
    int standing;
    bool dies;
  } cases[] = {
      {"whole", {}, 8, false},
      {"both segments of one leg", {1, 3}, 6, false},
      {"one upper segment takes its lower", {5}, 6, false},
      {"two lower segments", {3, 8}, 6, false},
      {"a third segment", {3, 8, 4}, 5, true},
      {"an upper segment and another", {2, 7}, 5, true},
      {"two upper segments", {1, 6}, 4, true},
  };
  for (const Case& c : cases) {
    Worker w(0);
    w.position = AT;
    for (int p : c.lost) w.parts[p].hidden = 1;
    EXPECT_EQ(w.Standing_Segments(), c.standing) << c.what;
    w.Update();
    EXPECT_EQ(w.body.damage > w.body.damage_limit, c.dies) << c.what;
  }
}

TEST_F(Workers, ItsThreeSpawnTypesAreOneUnit) {
  Worker a(0), b(1), c(2);
  for (const Worker* w : {&b, &c}) {
    EXPECT_EQ(w->body.model, a.body.model);
    EXPECT_EQ(w->body.damage_limit, 30720);
    EXPECT_EQ(w->radius, a.radius);
    for (int i = 0; i < WORKER_PARTS; ++i) EXPECT_EQ(w->parts[i].model, a.parts[i].model) << i;
  }
  // The front legs (1 and 2) stand on clawed shins, the rear ones (3 and 4) on pads.
  EXPECT_EQ(a.parts[3].model, 44);
  EXPECT_EQ(a.parts[4].model, 44);
  EXPECT_EQ(a.parts[7].model, 45);
  EXPECT_EQ(a.parts[8].model, 45);
}

TEST_F(Workers, AnyOtherModeLastsOnlyUntilItsNextThought) {
  Worker w(0);
  w.position = AT;
  w.ai_mode = AI_EVADE;
  w.Run_AI();
  EXPECT_NE(w.ai_mode, AI_EVADE);
  w.target = nullptr;
  w.Acquire_Target();
  EXPECT_EQ(w.target, nullptr);
}

TEST_F(Workers, HitsNeverMakeItLookForATargetAndADroneTakesNoDamage) {
  Worker w(0);
  w.position = AT;
  w.Place_Parts();
  const FixVector c = w.body.position;
  FixVector hit;
  hit_part = nullptr;
  w.remote_owned = 1;
  EXPECT_EQ(w.Hit_Segment(vec_add(c, {-4000, 0, 0}), vec_add(c, {4000, 0, 0}), &hit), 1);
  EXPECT_EQ(hit_part, &drone_hit_part);
  EXPECT_EQ(w.Blast_Hit(c, 1000, 500), 1);
  EXPECT_EQ(w.body.damage, 0);
  w.remote_owned = 0;
  EXPECT_EQ(w.Blast_Hit(c, 1000, 500), 1);
  for (const ModelPart& p : w.parts) EXPECT_EQ(p.damage, 500);
  // All ten words travel.
  EXPECT_EQ(w.net_state.part_damage[9], 500);
}

TEST_F(Workers, ItDiesAtFiftyAFrameUntilItsBodyHasBurntOut) {
  death_blasts_enabled = 0;
  Worker w(0);
  w.position = AT;
  w.dying_time = 1;
  w.walk_phase = 600;
  w.Dying_Step();
  // From 0: 0 + 0 + 50 (a walk in progress is dropped).
  EXPECT_EQ(w.walk_phase, 50);
  w.Dying_Step();
  EXPECT_EQ(w.walk_phase, 50 + 6 + 50);
  w.Dying_Step();  // n = 2: the crane and six leg segments go
  for (int i : {0, 1, 4, 3, 6, 7}) EXPECT_GT(w.parts[i].damage, w.parts[i].damage_limit) << i;
  EXPECT_EQ(w.parts[2].damage, 0);
  EXPECT_EQ(w.remove, 0);
  w.body.hidden = 1;
  w.Dying_Step();
  EXPECT_EQ(w.remove, 1);
}

TEST_F(Workers, TheStarterKeyframesStandItsLegsOnTheGround) {
  const datagen::AniSet s = datagen::worker_animation();
  AnimationSet set{};
  for (int k = 0; k < ANIMATION_FRAMES; ++k)
    for (int r = 0; r < ANIMATION_PARTS; ++r) {
      const datagen::AniRecord& a = s.frames[k][r];
      set.frames[k][r] = {a.angle_x, a.angle_y, a.angle_z, {a.x, a.y, a.z}};
    }
  Worker w(0);
  w.animation = &set;
  w.position = AT;
  // The lower segments end 1080 below their knees.
  const auto sole = [&w](int part) {
    return vec_add(w.parts[part].position, mat_mul_vec(w.parts[part].orientation, {0, 0, -1080})).z;
  };
  for (int k : {0, 1, 2, 3, STAND_KEYFRAME, FALLEN_KEYFRAME}) {
    w.on_screen = 1;
    w.Animate(k, k, 0);
    w.Place_Parts();
    int32_t lowest = INT32_MAX;
    for (int part : {3, 4, 7, 8}) lowest = std::min(lowest, sole(part));
    EXPECT_NEAR(lowest, 0, 8) << "keyframe " << k;
    // Legs 1 and 2 ahead, 1 and 3 on the left.
    EXPECT_GT(w.parts[1].position.y, AT.y) << k;
    EXPECT_LT(w.parts[5].position.y, AT.y) << k;
    EXPECT_LT(w.parts[1].position.x, AT.x) << k;
    EXPECT_GT(w.parts[6].position.x, AT.x) << k;
  }
  // Keyframe 1 lifts the pair of legs 2 and 3 clear of the ground.
  w.Animate(1, 1, 0);
  w.Place_Parts();
  EXPECT_GT(sole(4), 50);
  EXPECT_GT(sole(7), 50);
  EXPECT_NEAR(sole(3), 0, 8);
}

}  // namespace
