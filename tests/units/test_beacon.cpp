// The beacon: its glow cycle over the lamps, its first-update placement, what destroys it and
// its dropped targets.
#include <gtest/gtest.h>

#include "objects/world.h"
#include "tests/units/units_fixture.h"
#include "units/beacon.h"

namespace {

using unittest::UnitsTest;
using BeaconTest = UnitsTest;

// The lamp is read once every four frames, just after the timer has run out, so each reading shows
// one step of the glow. Readings of 2 up to 6 followed by 1 show that the glow climbs one lamp per
// step and wraps from lamp 6 back to lamp 1.
TEST_F(BeaconTest, TheGlowStepsOverLampsOneToSixEvery3072TimeUnits) {
  Beacon beacon(0);
  beacon.position = {100000, 100000, 0};
  time_step = 1024;
  // Timer 3072: down to 2048, 1024, 0, then below 0 on the fourth frame.
  std::vector<int32_t> lit;
  for (int frame = 0; frame < 4 * 7; ++frame) {
    beacon.Update();
    if (frame % 4 == 3) lit.push_back(beacon.lit_part);
  }
  EXPECT_EQ(lit, (std::vector<int32_t>{2, 3, 4, 5, 6, 1, 2}));
}

TEST_F(BeaconTest, PartsArePlacedOnTheFirstUpdateAndFollowTheGround) {
  Beacon beacon(0);  // no layout file: every part at the body
  // A dying_time of -1 marks a beacon that has not been placed yet. The first Update sets it to 0
  // and places every part.
  EXPECT_EQ(beacon.dying_time, -1);
  beacon.position = {100000, 100000, 0};
  beacon.Update();
  EXPECT_EQ(beacon.dying_time, 0);
  for (const ModelPart& part : beacon.parts) EXPECT_EQ(part.position, beacon.body.position);
  EXPECT_EQ(beacon.body.position.x, beacon.position.x);
  EXPECT_EQ(beacon.body.position.y, beacon.position.y);
}

TEST_F(BeaconTest, TheBodyOrTheMastDestroysItTheLampsNever) {
  struct Case {
    int part;  // -1 the body
    bool dies;
  } cases[] = {{-1, true}, {0, true}, {1, false}, {6, false}};
  for (const Case& c : cases) {
    Beacon beacon(0);
    beacon.position = {100000, 100000, 0};
    beacon.Update();
    // A reference is used so the damage lands on the part itself, the one the beacon's Update
    // reads.
    ModelPart& hit = c.part < 0 ? beacon.body : beacon.parts[c.part];
    hit.damage = hit.damage_limit + 1;
    // Three frames give the beacon time to act on damage that has gone past the limit.
    for (int frame = 0; frame < 3; ++frame) beacon.Update();
    EXPECT_EQ(beacon.dying_time > 0, c.dies) << c.part;
    if (c.part > 0) {
      // A lamp that is hit past its limit is still never set exploding.
      EXPECT_EQ(hit.explode_time, 0);
    }
  }
}

TEST_F(BeaconTest, ItTakesNoTarget) {
  Beacon beacon(0);
  Beacon other(0);
  // A target and attack mode are set first, so the test can see Acquire_Target clear the target,
  // return to AI_DEFAULT, clear the networked target id and raise send_now.
  beacon.target = &other;
  beacon.ai_mode = AI_ATTACK;
  beacon.Acquire_Target();
  EXPECT_EQ(beacon.target, nullptr);
  EXPECT_EQ(beacon.ai_mode, AI_DEFAULT);
  EXPECT_EQ(beacon.net_state.target_id, NO_NET_ID);
  EXPECT_EQ(beacon.send_now, 1);
}

}  // namespace
