// The flying unit base as far as it goes: its settings, its share of the network state, its
// hit and blast tests, and dying, which keeps sending.
#include <gtest/gtest.h>

#include "objects/airbot.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

}  // namespace

// The period is set to 3 before the unit is built, and the expected timer of 3072 is 3 shifted
// left by 10, the same base the unit base's send period test uses.
TEST_F(World, ANewFlyingUnitHasTheFlyingSettings) {
  state_send_period = 3;
  AirBot u;
  EXPECT_EQ(u.mass, 0x2800);
  EXPECT_EQ(u.drag, 0xC00);
  EXPECT_EQ(u.hover_height, 0x1400);
  EXPECT_EQ(u.landing, 0);
  EXPECT_EQ(u.air_path_marker, -1);
  EXPECT_EQ(u.send_timer, 3072);  // no random part
  EXPECT_EQ(u.skill, 6);
  EXPECT_EQ(u.radius, 0x800);
  EXPECT_EQ(u.body.damage_limit, 0x2800);
  EXPECT_EQ(u.body.offset, (FixVector{0, 0, 1024}));
}

// Fill_Net_State copies position, velocity, heading, pitch and roll into net_state, but speed and
// aim stay at zero even though the unit holds 10, 11 and 12.
TEST_F(World, AFlyingUnitSendsItsMotionAndNoSpeedOrAim) {
  AirBot u;
  u.position = {1, 2, 3};
  u.velocity = {4, 5, 6};
  u.heading = 7;
  u.pitch = 8;
  u.roll = 9;
  u.speed = 10;
  u.aim_yaw = 11;
  u.aim_pitch = 12;
  u.Fill_Net_State();
  EXPECT_EQ(u.net_state.position, (FixVector{1, 2, 3}));
  EXPECT_EQ(u.net_state.velocity, (FixVector{4, 5, 6}));
  EXPECT_EQ(u.net_state.heading, 7);
  EXPECT_EQ(u.net_state.pitch, 8);
  EXPECT_EQ(u.net_state.roll, 9);
  EXPECT_EQ(u.net_state.speed, 0);
  EXPECT_EQ(u.net_state.aim_yaw, 0);
  EXPECT_EQ(u.net_state.aim_pitch, 0);
}

// Place_Parts puts the body where the unit is, so the blast at the body's own position reaches it.
// A remote-owned unit takes nothing and returns 0; one simulated here takes the full 50. The
// segment at z 9024 (8000 plus the body's offset of 1024) runs through the body even while it is
// hidden.
TEST_F(World, AFlyingDroneIsNeverReachedByABlastButAHiddenBodyStillStopsShots) {
  AirBot u;
  u.position = {100000, 100000, 8000};
  u.Place_Parts();
  u.remote_owned = 1;
  EXPECT_EQ(u.Blast_Hit(u.body.position, 1000, 50), 0);
  u.remote_owned = 0;
  EXPECT_EQ(u.Blast_Hit(u.body.position, 1000, 50), 1);
  EXPECT_EQ(u.body.damage, 50);

  u.body.hidden = 1;
  FixVector hit;
  hit_part = nullptr;
  EXPECT_EQ(u.Hit_Segment({95000, 100000, 9024}, {105000, 100000, 9024}, &hit), 1);
  EXPECT_EQ(hit_part, &u.body);
}

// Starting from 5 x 1024 and ending at 8 x 1024 after three steps, each Dying_Step adds 1024.
// Every step sets send_now, but row 3 fires only once in all three.
TEST_F(World, ADyingFlyingUnitSendsEveryFrameAndFiresItsRowsOnce) {
  AirBot u;
  u.position = {100000, 100000, 8000};
  u.death_event_1 = 3;
  u.dying_time = 5 * 1024;  // past the scorch
  for (int i = 0; i < 3; ++i) {
    u.send_now = 0;
    u.Dying_Step();
    EXPECT_EQ(u.send_now, 1);
  }
  ASSERT_EQ(Fired_Events().size(), 1u);
  EXPECT_EQ(Fired_Events()[0].row, 3);
  EXPECT_EQ(u.dying_time, 8 * 1024);
}
