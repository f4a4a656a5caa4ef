// The walkers' keyframe animation: the record blend, the pose kept off screen, the part chain,
// the walk, turn and stand cycle with its wraps, and the dying blend.
#include <gtest/gtest.h>

#include <climits>

#include "platform/fade.h"
#include "tests/units/units_fixture.h"
#include "units/walker.h"

namespace {

using unittest::UnitsTest;
using WalkerAnimation = UnitsTest;

// A walker of the smallest tree that shows every rule: an aimed torso with one mount, a leg
// and its foot. Record 1 is the torso's, 2 the leg's, 3 the foot's (offset only).
class TestWalker : public WalkerSlots<GroundBot> {
 public:
  TestWalker() {
    Hang_Parts(&torso, 1);
    Hang_Parts(&leg, 1);
    Hang_Parts(&foot, 1);
    animation = &set;
  }
  void Animate(int32_t from, int32_t to, int32_t fraction) override {
    ++animate_calls;
    last_from = from;
    last_to = to;
    last_fraction = fraction;
    const RecordLink links[] = {{1, &torso, RecordUse::orientation_while_dying},
                                {2, &leg, RecordUse::both},
                                {3, &foot, RecordUse::offset_only}};
    Animate_Walker(*this, from, to, fraction, links, 3);
  }
  void Place_Parts() override {
    ModelPart* mounts[] = {&mount};
    const PartLink others[] = {{&leg, &body}, {&foot, &leg}};
    Place_Walker_Parts(*this, &torso, true, mounts, 1, others, 2);
  }

  AnimationSet set{};
  ModelPart torso, leg, foot, mount;
  int animate_calls = 0;
  int32_t last_from = -1, last_to = -1, last_fraction = -1;
};

AnimationRecord record(int32_t pitch, int32_t yaw, int32_t roll, FixVector offset) {
  AnimationRecord r;
  r.angle_x = pitch;
  r.angle_y = yaw;
  r.angle_z = roll;
  r.offset = offset;
  return r;
}

TEST_F(WalkerAnimation, RecordsBlendAsPlainIntegersAndExtrapolatePastTheirKeyframe) {
  AnimationSet set{};
  set.frames[2][5] = record(100, 4000, -50, {0, 1000, 0});
  set.frames[6][5] = record(300, 200, 50, {100, -1000, -3});
  struct Case {
    int32_t fraction;
    int32_t pitch, yaw, roll;
    FixVector offset;
  } cases[] = {
      {0, 100, 4000, -50, {0, 1000, 0}},
      // Halfway; the yaw runs down through 2100, not the short way round past 4096; -3 / 2
      // is -2 with the arithmetic shift.
      {512, 200, 2100, 0, {50, 0, -2}},
      {1024, 300, 200, 50, {100, -1000, -3}},
      // Half a keyframe beyond the second.
      {1536, 400, -1700, 100, {150, -2000, -5}},
  };
  for (const Case& c : cases) {
    const BlendedRecord r = Blend_Record(set, 2, 6, c.fraction, 5);
    EXPECT_EQ(r.pitch, c.pitch) << c.fraction;
    EXPECT_EQ(r.yaw, c.yaw) << c.fraction;
    EXPECT_EQ(r.roll, c.roll) << c.fraction;
    EXPECT_EQ(r.offset.x, c.offset.x) << c.fraction;
    EXPECT_EQ(r.offset.y, c.offset.y) << c.fraction;
    EXPECT_EQ(r.offset.z, c.offset.z) << c.fraction;
  }
}

TEST_F(WalkerAnimation, WordOneOfARecordIsTheYaw) {
  TestWalker w;
  w.set.frames[0][2] = record(0, 1024, 0, {0, 0, 0});
  Interpolate_Keyframe(w, w.leg, 0, 0, 0, 2);
  // A quarter turn about the height axis: forward stays level and up stays up (a pitch would
  // raise forward to +z).
  EXPECT_EQ(w.leg.local_orientation.axis1.z, 0);
  EXPECT_EQ(w.leg.local_orientation.axis1.x, -1024);
  EXPECT_EQ(w.leg.local_orientation.axis2.z, 1024);
}

TEST_F(WalkerAnimation, AnUnseenWalkerKeepsItsPoseAndTheAimedPartTurnsOnlyWhileDying) {
  TestWalker w;
  w.set.frames[1][0] = record(0, 0, 0, {0, 0, 2000});
  w.set.frames[1][1] = record(0, 1024, 0, {0, 0, 300});
  w.set.frames[1][2] = record(0, 1024, 0, {100, 0, -200});
  w.set.frames[1][3] = record(0, 1024, 0, {0, 0, -400});

  w.on_screen = 0;
  w.Animate(1, 1, 0);
  EXPECT_EQ(w.body.offset.z, 1024);  // the ground base's
  EXPECT_EQ(w.leg.offset.x, 0);

  w.on_screen = 1;
  w.Animate(1, 1, 0);
  EXPECT_EQ(w.body.offset.z, 2000);
  EXPECT_EQ(w.torso.offset.z, 300);
  EXPECT_EQ(w.leg.offset.x, 100);
  EXPECT_EQ(w.leg.local_orientation.axis1.x, -1024);
  EXPECT_EQ(w.foot.offset.z, -400);
  // The foot takes its offset alone, the living torso its offset alone.
  EXPECT_EQ(w.foot.local_orientation.axis1.y, 1024);
  EXPECT_EQ(w.torso.local_orientation.axis1.y, 1024);

  w.dying_time = 1;
  w.Animate(1, 1, 0);
  EXPECT_EQ(w.torso.local_orientation.axis1.x, -1024);
}

TEST_F(WalkerAnimation, PartsChainFromTheBodyAndFollowByPositionAloneOffScreen) {
  TestWalker w;
  w.position = {10000, 20000, 0};
  w.orientation = mat_from_angles(1024, 0, 0);  // facing -x: right is +y
  w.body.offset = {0, 0, 1024};
  w.leg.offset = {100, 0, -200};
  w.foot.offset = {0, 50, 0};
  w.torso.offset = {0, 0, 300};
  w.mount.offset = {200, 0, 0};

  w.on_screen = 1;
  w.Place_Parts();
  EXPECT_EQ(w.body.position.x, 10000);
  EXPECT_EQ(w.body.position.z, 1024);
  // The leg's (100, 0, -200) turned: 100 along right (+y).
  EXPECT_EQ(w.leg.position.x, 10000);
  EXPECT_EQ(w.leg.position.y, 20100);
  EXPECT_EQ(w.leg.position.z, 824);
  // The foot's 50 forward is -x.
  EXPECT_EQ(w.foot.position.x, 9950);
  EXPECT_EQ(w.foot.position.y, 20100);
  EXPECT_EQ(w.leg.orientation.axis1.x, -1024);
  // Torso aimed straight, its mount 200 to its right, turned as the torso.
  EXPECT_EQ(w.torso.position.z, 1324);
  EXPECT_EQ(w.mount.position.y, 20200);
  EXPECT_EQ(w.mount.orientation.axis1.x, -1024);

  // Off screen the leg and foot take their offsets unturned and keep their old orientation.
  w.leg.orientation = mat_identity;
  w.on_screen = 0;
  w.Place_Parts();
  EXPECT_EQ(w.leg.position.x, 10100);
  EXPECT_EQ(w.leg.position.y, 20000);
  EXPECT_EQ(w.foot.position.y, 20050);
  EXPECT_EQ(w.leg.orientation.axis1.y, 1024);
  // The body and the aimed chain are placed as on screen.
  EXPECT_EQ(w.mount.position.y, 20200);
}

TEST_F(WalkerAnimation, AimAnglesAreClampedAndTheClampedOnesAreSent) {
  struct Case {
    int32_t yaw, pitch, want_yaw, want_pitch;
  } cases[] = {{900, 300, 512, 256}, {-900, -300, -512, -128}, {100, 50, 100, 50}};
  for (const Case& c : cases) {
    TestWalker w;
    w.aim_yaw = c.yaw;
    w.aim_pitch = c.pitch;
    w.Place_Parts();
    EXPECT_EQ(w.aim_yaw, c.want_yaw);
    EXPECT_EQ(w.aim_pitch, c.want_pitch);
    w.Fill_Net_State();
    EXPECT_EQ(w.net_state.aim_yaw, c.want_yaw);
    EXPECT_EQ(w.net_state.aim_pitch, c.want_pitch);
  }
}

TEST_F(WalkerAnimation, TheDyingTorsoFallsWithItsKeyframeNotItsAim) {
  TestWalker w;
  w.aim_yaw = 512;
  w.torso.local_orientation = mat_from_angles(0, 1024, 0);  // pitched straight up
  w.Place_Parts();
  EXPECT_EQ(w.torso.orientation.axis1.z, 0);
  w.dying_time = 1;
  w.Place_Parts();
  EXPECT_EQ(w.torso.orientation.axis1.z, 1024);
}

TEST_F(WalkerAnimation, WalkPhaseWrapsRunTheCycleBothWaysWithFootFalls) {
  struct Case {
    const char* what;
    int32_t from, to, phase;
    int64_t delta;
    int32_t want_from, want_to, want_phase;
    int footfalls;
  } cases[] = {
      {"forward within", 0, 1, 100, 200, 0, 1, 300, 0},
      {"forward onto 2", 0, 1, 1000, 100, 1, 2, 76, 0},
      {"forward onto 3", 1, 2, 1000, 100, 2, 3, 76, 1},
      {"forward 3 to 0", 2, 3, 1000, 30, 3, 0, 6, 0},
      {"backward: from 0 wraps to 3", 0, 1, 5, -10, 3, 0, 1018, 1},
      {"backward onto 0", 1, 2, 10, -20, 0, 1, 1013, 0},
      // From the standing keyframe: 8 + 1 is above 3 and becomes 0.
      {"out of standing", 8, 8, 1000, 100, 8, 0, 76, 0},
      // Sixteen keyframes at most in one frame, however long the step: forward four whole
      // cycles; backward 16384 takes 17 wraps of 1023, from 0 down to 3 with nine foot-falls.
      {"huge forward", 0, 1, 0, int64_t{1} << 50, 0, 1, 0, 8},
      {"huge backward", 0, 1, 0, -(int64_t{1} << 50), 3, 0, 1007, 9},
      // A light walker at full speed: 2048 a frame with step length 2295 is 4590 of phase.
      {"full speed", 0, 1, 0, 4590, 0, 1, 494, 2},
  };
  for (const Case& c : cases) {
    TestWalker w;
    w.anim_from = c.from;
    w.anim_to = c.to;
    w.walk_phase = c.phase;
    EXPECT_EQ(Walk_Phase_Step(w, c.delta), c.footfalls) << c.what;
    EXPECT_EQ(w.anim_from, c.want_from) << c.what;
    EXPECT_EQ(w.anim_to, c.want_to) << c.what;
    EXPECT_EQ(w.walk_phase, c.want_phase) << c.what;
  }
}

TEST_F(WalkerAnimation, WalkingBackwardsRuns3210AndEachKeyframeSpans1023) {
  TestWalker w;
  w.anim_from = 0;
  w.anim_to = 1;
  const int32_t froms[] = {3, 2, 1, 0, 3};
  const int falls[] = {1, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Walk_Phase_Step(w, -1023), falls[i]) << i;
    EXPECT_EQ(w.anim_from, froms[i]) << i;
    EXPECT_EQ(w.walk_phase, 0) << i;  // a 1024 span would leave 1 more each time
  }
}

TEST_F(WalkerAnimation, TurningRunsKeyframes4To7EitherWay) {
  struct Case {
    int32_t from, to, phase;
    int64_t delta;
    int32_t want_from, want_to, want_phase;
  } cases[] = {
      {4, 5, 1000, 100, 5, 6, 76},
      {6, 7, 1000, 100, 7, 4, 76},
      {5, 4, -1000, -100, 4, 7, -76},
      {4, 7, -1000, -100, 7, 6, -76},
      // A walk keyframe plus one while turning is below 4 and becomes 7.
      {1, 2, 1000, 100, 2, 7, 76},
      // The standing keyframe plus one is above 7 and becomes 4.
      {8, 8, 1000, 100, 8, 4, 76},
  };
  for (const Case& c : cases) {
    TestWalker w;
    w.anim_from = c.from;
    w.anim_to = c.to;
    w.walk_phase = c.phase;
    Turn_Phase_Step(w, c.delta);
    EXPECT_EQ(w.anim_from, c.want_from) << c.from << "," << c.to;
    EXPECT_EQ(w.anim_to, c.want_to) << c.from << "," << c.to;
    EXPECT_EQ(w.walk_phase, c.want_phase) << c.from << "," << c.to;
  }
}

TEST_F(WalkerAnimation, TheModeFollowsTheSpeedOverTheGroundThenTheTurnRate) {
  struct Case {
    int32_t velocity_y, turn_rate;
    WalkMode mode;
    int32_t ground_speed, phase;
  } cases[] = {
      // 512 a frame with step length 2048: (512 * 1024 * 2048 >> 10) >> 10 = 1024, one keyframe.
      {512, 0, WalkMode::walking, 512, 0},
      {9, 0, WalkMode::walking, 9, 18},
      {8, 0, WalkMode::standing, 8, 128},
      // Drifting at 8 while turning uses the turning keyframes: (100 * 1024 * 5000 >> 10) >> 10.
      {8, 100, WalkMode::turning, 8, 488},
      // The other way: -512000000 >> 10 = -500000, and >> 10 again rounds down to -489.
      {0, -100, WalkMode::turning, 0, -489},
      // Backwards: the speed is negative and the phase -1024 wraps back twice: -1024 + 2 x 1023.
      {-512, 0, WalkMode::walking, -512, 1022},
  };
  for (const Case& c : cases) {
    TestWalker w;
    w.set.step_length = 2048;
    w.anim_from = 0;
    w.anim_to = 1;
    w.velocity = {0, c.velocity_y, 0};
    w.turn_rate = c.turn_rate;
    EXPECT_EQ(Walk_Cycle(w, STAND_RATE_FAST, {57, 2, 70}), c.mode) << c.velocity_y << "," << c.turn_rate;
    EXPECT_EQ(w.ground_speed, c.ground_speed) << c.velocity_y;
    EXPECT_EQ(w.walk_phase, c.phase) << c.velocity_y << "," << c.turn_rate;
    EXPECT_EQ(w.animate_calls, 1);
    EXPECT_EQ(w.last_fraction, c.phase < 0 ? -c.phase : c.phase);
  }
}

TEST_F(WalkerAnimation, AStoppedWalkerSettlesOnTheStandingKeyframe) {
  struct Case {
    int32_t rate, frames;
  } cases[] = {{STAND_RATE_FAST, 8}, {STAND_RATE_SLOW, 16}};
  for (const Case& c : cases) {
    TestWalker w;
    w.anim_from = 1;
    w.anim_to = 2;
    for (int i = 0; i < c.frames; ++i) Walk_Cycle(w, c.rate, {57, 2, 70});
    EXPECT_EQ(w.anim_from, 2) << c.rate;  // the walk blend finished first
    EXPECT_EQ(w.anim_to, 8) << c.rate;
    for (int i = 0; i < c.frames; ++i) Walk_Cycle(w, c.rate, {57, 2, 70});
    EXPECT_EQ(w.anim_from, 8) << c.rate;
    EXPECT_EQ(w.anim_to, 8) << c.rate;
    for (int i = 0; i < 3 * c.frames; ++i) Walk_Cycle(w, c.rate, {57, 2, 70});
    EXPECT_EQ(w.anim_from, 8) << c.rate;
    EXPECT_EQ(w.anim_to, 8) << c.rate;
  }
}

TEST_F(WalkerAnimation, StepLengthsFromAFileNeitherHangNorLeaveThePhaseRange) {
  for (int32_t step_length : {INT32_MAX, INT32_MIN, -2048}) {
    TestWalker w;
    w.set.step_length = step_length;
    w.velocity = {0, 2048, 0};
    time_step = 1 << 20;
    for (int i = 0; i < 50; ++i) {
      Walk_Cycle(w, STAND_RATE_FAST, {57, 2, 70});
      ASSERT_GE(w.walk_phase, 0) << step_length;
      ASSERT_LE(w.walk_phase, 1023) << step_length;
      ASSERT_GE(w.anim_from, 0);
      ASSERT_LE(w.anim_from, 3);
    }
  }
}

TEST_F(WalkerAnimation, AWalkerOutOfViewKeepsWalkingAndResumesItsPoseWithoutAJump) {
  TestWalker w;
  for (int k = 0; k < 4; ++k) w.set.frames[k][2] = record(0, 0, 0, {k * 100, 0, 0});
  w.set.step_length = 1024;
  w.velocity = {0, 256, 0};  // a quarter keyframe a frame
  w.anim_from = 0;
  w.anim_to = 1;
  w.on_screen = 0;
  for (int i = 0; i < 6; ++i) Walk_Cycle(w, STAND_RATE_FAST, {57, 2, 70});
  EXPECT_EQ(w.leg.offset.x, 0);  // never posed
  // Six quarters: keyframes 1 -> 2, half way.
  EXPECT_EQ(w.anim_from, 1);
  EXPECT_EQ(w.anim_to, 2);
  EXPECT_EQ(w.walk_phase, 512);
  w.on_screen = 1;
  Walk_Cycle(w, STAND_RATE_FAST, {57, 2, 70});
  EXPECT_EQ(w.leg.offset.x, 175);
}

TEST_F(WalkerAnimation, TheDyingBlendGrowsByAnEighthAndPassesTheFallenKeyframe) {
  TestWalker w;
  w.anim_from = 2;
  w.walk_phase = 700;  // a walk in progress is dropped on the first dying frame
  // D = 20 at the nominal frame: p + (p >> 3) + 20.
  const int32_t want[] = {20,  42,  67,  95,  126, 161, 201, 246, 296,
                          353, 417, 489, 570, 661, 763, 878, 1007, 1152};
  for (int i = 0; i < 18; ++i) {
    Dying_Blend(w, i, 20);
    EXPECT_EQ(w.walk_phase, want[i]) << i;
    EXPECT_EQ(w.last_from, 2);
    EXPECT_EQ(w.last_to, FALLEN_KEYFRAME);
    EXPECT_EQ(w.last_fraction, want[i]) << i;
  }
}

TEST_F(WalkerAnimation, TheDyingBlendStopsAtItsBoundAtHighFrameRates) {
  TestWalker w;
  time_step = 351;  // 70 frames a second
  for (int i = 0; i < 5000; ++i) Dying_Blend(w, 1 + i / 3, 20);
  EXPECT_EQ(w.walk_phase, DYING_PHASE_LIMIT);
  EXPECT_EQ(w.last_fraction, DYING_PHASE_LIMIT);
}

}  // namespace
