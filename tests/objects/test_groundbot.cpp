// The ground unit base: what it starts with, the frame update, ground physics, terrain
// following, pushing apart through the grid, hit and blast tests, and dying.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/bytes.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

// An empty SyncedObject subclass is all the building grid needs here: building_at gives it only a
// position and a radius.
struct ProbeBuilding : SyncedObject {};

// Ground rising one height step (64 units) per map cell along y, or along x.
void slope_along_y() {
  // Heights are bytes, so the ramp wraps back to 0 every 256 rows. The tests sample rows 98 to
  // 102, well clear of the wrap.
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col) terrain_heights[row * 512 + col] = static_cast<uint8_t>(row & 0xFF);
}
// The same ramp turned a quarter: the height follows the column, so each row is level along y.
void slope_along_x() {
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col) terrain_heights[row * 512 + col] = static_cast<uint8_t>(col & 0xFF);
}

}  // namespace

// Pins the values a default-constructed GroundBot starts with. The path marker is -1 both in the
// unit and in its network copy, and the network position starts at zero.
TEST_F(World, ANewGroundUnitHasTheBaseSettings) {
  GroundBot u;
  EXPECT_EQ(u.radius, 0x800);
  EXPECT_EQ(u.box_min, (FixVector{-1024, -1024, -1024}));
  EXPECT_EQ(u.box_max, (FixVector{1024, 1024, 1024}));
  EXPECT_EQ(u.body.damage_limit, 0x2800);
  EXPECT_EQ(u.body.offset, (FixVector{0, 0, 1024}));
  EXPECT_EQ(u.body.box_max, (FixVector{600, 600, 600}));  // the cube of +-512, 1200/1024 larger
  EXPECT_EQ(u.mass, 0x19000);
  EXPECT_EQ(u.drag, 350);
  EXPECT_EQ(u.on_ground, 1);
  EXPECT_EQ(u.wander_range, 0x19000);
  EXPECT_EQ(u.script_slot, 1);
  EXPECT_EQ(u.script_line, 1);
  EXPECT_EQ(u.path_marker, -1);
  EXPECT_EQ(u.climb_limit, 256);
  EXPECT_EQ(u.skill, 6);
  EXPECT_EQ(u.target, nullptr);
  EXPECT_EQ(u.remote_owned, 0);
  EXPECT_EQ(u.net_state.path_marker, -1);
  EXPECT_EQ(u.net_state.position, zero_vector);
}

// With 300 samples, each first send_timer must lie in 3072..7167 and the observed spread must
// exceed 3072, so a constant or narrowly spread first timer fails.
TEST_F(World, FirstSendsAreSpreadOverFourPeriods) {
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int i = 0; i < 300; ++i) {
    GroundBot u;
    lo = std::min(lo, u.send_timer);
    hi = std::max(hi, u.send_timer);
  }
  EXPECT_GE(lo, 3072);
  EXPECT_LE(hi, 3072 + 4095);
  EXPECT_GT(hi - lo, 3072);
}

TEST_F(World, UpdateHoldsTheUnitOnTheMapInsideTheNetworkSquare) {
  struct Case {
    FixVector at, after;
  };
  // Each axis is held separately to the range 5120..0x7E400: a value below is raised to 5120, one
  // above is lowered to 0x7E400, and a value on the bound stays put.
  const Case cases[] = {
      {{0x7F000, 0x7F000, 0}, {0x7E400, 0x7E400, 0}},  // accepted from the network, pulled back
      {{0, 100000, 0}, {5120, 100000, 0}},
      {{100000, -50, 0}, {100000, 5120, 0}},
      {{0x7E400, 0x7E400, 0}, {0x7E400, 0x7E400, 0}},
  };
  time_step = 0;  // nothing moves on its own
  for (const Case& c : cases) {
    GroundBot u;
    u.position = c.at;
    u.Update();
    EXPECT_EQ(u.position, c.after);
    EXPECT_EQ(u.body.position, vec_add(c.after, FixVector{0, 0, 1024}));  // placed after the move
  }
}

TEST_F(World, MoveIntegratesThrustDragPushAndTurn) {
  struct Case {
    const char* what;
    int32_t step, speed, thrust, turn;
    FixVector push;
    int32_t speed_after, heading_after;
    FixVector moved;
  };
  // Rates scale by time_step / 1024. Half a step of thrust 300 gives speed 150 and then a move of
  // 150 * 512 / 1024 = 75; a turn of 16 becomes 8; a push equal to the mass moves the unit 1024
  // along x in a full step. Heading 0 moves along +y, and 2040 plus a huge thrust ends at the top
  // speed of 2048.
  const Case cases[] = {
      // thrust -= 1000 * 350 >> 10 = 341; the step of -341 is held to -256.
      {"drag brakes, step capped", 1024, 1000, 0, 0, zero_vector, 744, 0, {0, 744, 0}},
      {"half a frame of thrust", 512, 0, 300, 0, zero_vector, 150, 0, {0, 75, 0}},
      {"push over mass", 1024, 0, 0, 0, {0x19000, 0, 0}, 0, 0, {1024, 0, 0}},
      {"turn scaled by the step", 512, 0, 0, 16, zero_vector, 0, 8, zero_vector},
      {"top speed", 1024, 2040, 100000, 0, zero_vector, 2048, 0, {0, 2048, 0}},
      {"paused", 0, 500, 100, 16, {0x19000, 0, 0}, 500, 0, zero_vector},
  };
  // time_step is set before the unit is built, and each case uses a fresh unit so no speed or
  // heading carries over.
  for (const Case& c : cases) {
    time_step = c.step;
    GroundBot u;
    u.position = {100000, 100000, 0};
    u.speed = c.speed;
    u.thrust = c.thrust;
    u.turn_rate = c.turn;
    u.push_force = c.push;
    u.Move();
    EXPECT_EQ(u.speed, c.speed_after) << c.what;
    EXPECT_EQ(u.heading, c.heading_after) << c.what;
    EXPECT_EQ(vec_sub(u.position, FixVector{100000, 100000, 0}), c.moved) << c.what;
    // Thrust and push_force are spent by every Move, even the paused one, so a caller must set
    // them again before each call.
    EXPECT_EQ(u.thrust, 0) << c.what;
    EXPECT_EQ(u.push_force, zero_vector) << c.what;
  }
}

TEST_F(World, AGroundUnitTiltsToAndSlidesDownASlopeAhead) {
  slope_along_y();
  GroundBot u;
  u.position = {100 * 1024, 100 * 1024, 0};
  u.Follow_Terrain();
  // Samples 2 cells ahead and behind: 102 * 64 and 98 * 64, so slope_f = -256 >> 2 = -64.
  EXPECT_EQ(u.pitch, 64);
  // A slope straight ahead changes only pitch; roll stays 0.
  EXPECT_EQ(u.roll, 0);
  EXPECT_EQ(u.thrust, -4);
  // (0, -64, 0) x (0x19000 x 10035 >> 10 = 1003500) = -62720, then x 16 / 1024.
  EXPECT_EQ(u.push_force, (FixVector{0, -980, 0}));
  // The unit is set down on the ground under its centre: row 100 has height byte 100, times 64 per
  // step.
  EXPECT_EQ(u.position.z, 100 * 64);
}

TEST_F(World, AGroundUnitRollsOnASlopeToItsSide) {
  slope_along_x();
  GroundBot u;
  u.position = {100 * 1024, 100 * 1024, 0};
  u.Follow_Terrain();
  EXPECT_EQ(u.pitch, 0);
  EXPECT_EQ(u.roll, 16);  // -(-64) >> 2
  EXPECT_EQ(u.thrust, 0);
  // The push has the same size as on the y ramp, now along -x, downhill. A sideways slope leaves
  // thrust at 0.
  EXPECT_EQ(u.push_force, (FixVector{-980, 0, 0}));
}

TEST_F(World, ASlopeSteeperThanTheClimbLimitBlocksOnlyTheWayUp) {
  slope_along_y();
  struct Case {
    int32_t speed, limit;
    uint8_t blocked;
  };
  // The ramp climbs 64 per cell, so a limit of 63 blocks and 64 does not. Reversing down it or
  // standing still does not block either. blocked starts at 1 to show that Follow_Terrain clears
  // it.
  const Case cases[] = {{10, 63, 1}, {10, 64, 0}, {-10, 63, 0}, {0, 10, 0}};
  for (const Case& c : cases) {
    GroundBot u;
    u.position = {100 * 1024, 100 * 1024, 0};
    u.speed = c.speed;
    u.climb_limit = c.limit;
    u.blocked = 1;
    u.Follow_Terrain();
    EXPECT_EQ(u.blocked, c.blocked) << c.speed << " " << c.limit;
  }
  // Facing down the slope, backing up it.
  GroundBot u;
  u.position = {100 * 1024, 100 * 1024, 0};
  // Half a turn (2048) faces the unit downhill, so negative speed climbs. Heading and orientation
  // are both turned to keep them in step.
  u.heading = 2048;
  u.orientation = mat_from_angles(2048, 0, 0);
  u.speed = -10;
  u.climb_limit = 60;
  u.Follow_Terrain();
  EXPECT_EQ(u.blocked, 1);
}

// --- Pushing apart ---

namespace {

class Crowd : public World {
 protected:
  GroundBot* a_ = nullptr;
  void SetUp() override {
    World::SetUp();
    a_ = add_unit(0, {100000, 100000, 0}, 1);  // facing +y
  }
  GroundBot* other_at(int32_t dx, int32_t dy) {
    GroundBot* b = add_unit(1, {100000 + dx, 100000 + dy, 0}, 2);
    // The grid is cleared and refilled after each new unit so that Avoid_Collisions finds it
    // through the grid.
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    return b;
  }
  void building_at(int32_t dx, int32_t dy, int32_t radius) {
    // Allocated with new and handed to the enemy buildings list; the building grid is rebuilt from
    // that list.
    auto* b = new ProbeBuilding;
    b->position = {100000 + dx, 100000 + dy, 0};
    b->radius = radius;
    List_Push(b, world_lists[LIST_ENEMY_BUILDINGS]);
    Clear_Building_Grid();
    Fill_Building_Grid();
  }
};

}  // namespace

TEST_F(Crowd, DrivingIntoAUnitReversesHalvesAndEvades) {
  other_at(0, 1000);
  a_->speed = 500;
  EXPECT_EQ(a_->Avoid_Collisions(), 1);
  // Distance 1000 counts as 0x800: force 0x2800 * 1024 / 0x800 = 5120 away from the other.
  EXPECT_EQ(a_->push_force, (FixVector{0, -5120, 0}));
  // Speed is reversed and halved, 500 to -250. The evade destination lies 0x5000 from the unit,
  // directly away from the other. The network copy gets the same values and send_now is set, so
  // the change goes out.
  EXPECT_EQ(a_->speed, -250);
  EXPECT_EQ(a_->destination, (FixVector{100000, 100000 - 0x5000, 0}));
  EXPECT_EQ(a_->wait_timer, 0xC800);
  EXPECT_EQ(a_->ai_mode, AI_EVADE);
  EXPECT_EQ(a_->net_state.speed, -250);
  EXPECT_EQ(a_->net_state.destination, a_->destination);
  EXPECT_EQ(a_->net_state.ai_mode, AI_EVADE);
  EXPECT_EQ(a_->send_now, 1);
}

TEST_F(Crowd, BackingIntoAUnitBehindReversesTowardTheFront) {
  other_at(0, -1000);
  a_->speed = -500;
  EXPECT_EQ(a_->Avoid_Collisions(), 1);
  // Reversed and halved again, -500 to 250, so the unit now heads away from the unit behind it.
  EXPECT_EQ(a_->speed, 250);
  EXPECT_EQ(a_->destination, (FixVector{100000, 100000 + 0x5000, 0}));
  EXPECT_EQ(a_->ai_mode, AI_EVADE);
}

TEST_F(Crowd, MovingAwayFromAUnitInContactIsNotFlipped) {
  struct Case {
    int32_t dy, speed;
  };
  const Case cases[] = {{1000, -500}, {-1000, 500}};  // backing away, driving away
  for (const Case& c : cases) {
    GroundBot* b = other_at(0, c.dy);
    a_->speed = c.speed;
    a_->destination = {1, 2, 3};
    a_->ai_mode = AI_DEFAULT;
    a_->destination_set = 1;
    EXPECT_EQ(a_->Avoid_Collisions(), 1);
    EXPECT_EQ(a_->speed, c.speed);
    EXPECT_EQ(a_->ai_mode, AI_DEFAULT);
    EXPECT_EQ(a_->destination, (FixVector{1, 2, 3}));
    // Contact still clears destination_set and asks for a send, though speed, mode and destination
    // stay as they were.
    EXPECT_EQ(a_->destination_set, 0);
    EXPECT_EQ(a_->send_now, 1);
    // Removing the neighbour leaves the second case with only a_ in the world.
    b->remove = 1;
    Remove_Dead_Objects();
  }
}

TEST_F(Crowd, CoincidentCentresPushWithTheForceOfTheSmallestDistance) {
  other_at(0, 0);
  a_->speed = 300;
  EXPECT_EQ(a_->Avoid_Collisions(), 1);
  // No direction to push along: the force is taken at distance 0x800 and comes out zero.
  EXPECT_EQ(a_->push_force, zero_vector);
  EXPECT_EQ(a_->speed, 300);
  // With zero force and no driving toward anything, neither reversal nor evade happens.
  EXPECT_EQ(a_->ai_mode, AI_DEFAULT);
}

TEST_F(Crowd, ANeighbourWithinTwiceTheRadiiPushesWithoutContact) {
  other_at(0, 6000);  // radii 0x800 each: contact below 4096, push below 8192
  // No contact, so the result is 0.
  EXPECT_EQ(a_->Avoid_Collisions(), 0);
  EXPECT_EQ(a_->push_force, (FixVector{0, -1747, 0}));  // 0x2800 * 1024 / 6000
  // A push without contact asks for no send.
  EXPECT_EQ(a_->send_now, 0);
}

TEST_F(Crowd, AFarNeighbourIsLeftAlone) {
  other_at(8192, 0);
  a_->push_force = {1, 2, 3};
  // At exactly 8192, twice the summed radii, there is no push, and push_force keeps its earlier
  // value rather than being reset.
  EXPECT_EQ(a_->Avoid_Collisions(), 0);
  EXPECT_EQ(a_->push_force, (FixVector{1, 2, 3}));
}

TEST_F(Crowd, TouchingABuildingBacksOffWithoutEvading) {
  building_at(0, 3000, 0x800);
  a_->speed = 500;
  EXPECT_EQ(a_->Avoid_Collisions(), 1);
  // A building pushes with 0xC800 instead of a unit's 0x2800, so at 3000 the force is 17476.
  EXPECT_EQ(a_->push_force, (FixVector{0, -17476, 0}));  // 0xC800 * 1024 / 3000
  // A building gives a shorter retreat, 0xC00 away from it, and leaves ai_mode at AI_DEFAULT
  // instead of evading.
  EXPECT_EQ(a_->destination, (FixVector{100000, 100000 - 0xC00, 0}));
  EXPECT_EQ(a_->speed, -250);
  EXPECT_EQ(a_->ai_mode, AI_DEFAULT);
  EXPECT_EQ(a_->net_state.destination, a_->destination);
  EXPECT_EQ(a_->send_now, 1);
}

TEST_F(Crowd, ABuildingBehindSendsTheUnitForward) {
  building_at(0, -3000, 0x800);
  a_->speed = 500;  // driving away: not reversed
  EXPECT_EQ(a_->Avoid_Collisions(), 1);
  // The retreat point is still set away from the building, here forward, but speed is kept since
  // the unit already moves away.
  EXPECT_EQ(a_->destination, (FixVector{100000, 100000 + 0xC00, 0}));
  EXPECT_EQ(a_->speed, 500);
}

TEST_F(Crowd, BuildingsPushFromEightTimesTheRadii) {
  building_at(0, 20000, 0x800);
  EXPECT_EQ(a_->Avoid_Collisions(), 0);
  // The push range is 8 * (0x800 + 0x800) = 32768, so 20000 pushes but gives no contact and
  // returns 0.
  EXPECT_EQ(a_->push_force, (FixVector{0, -2621, 0}));  // 0xC800 * 1024 / 20000
}

// --- Hits, blasts and dying ---

namespace {

class Targets : public World {
 protected:
  GroundBot* u_ = nullptr;
  void SetUp() override {
    World::SetUp();
    u_ = add_unit(1, {100000, 100000, 0}, 9);
    u_->armour_class = 7;
    u_->body.damage = 300;
    u_->Place_Parts();  // body at (100000, 100000, 1024)
  }
  int shoot(int32_t z) {
    FixVector hit;
    hit_part = nullptr;
    // The segment runs along x through the unit's centre line at height z, from 5000 on one side
    // to 5000 on the other.
    return u_->Hit_Segment({95000, 100000, z}, {105000, 100000, z}, &hit);
  }
};

}  // namespace

TEST_F(Targets, AHitOnAUnitSimulatedHereLandsOnItsBody) {
  ASSERT_EQ(shoot(1024), 1);
  EXPECT_EQ(hit_part, &u_->body);
  // Entering from -x, the hit lands on the body's face 600 before its centre, at the body height
  // of 1024.
  EXPECT_EQ(hit_point, (FixVector{100000 - 600, 100000, 1024}));
  EXPECT_EQ(u_->send_now, 2);
  // A hit reports the unit's armour class, sets send_now to 2 and keeps the network damage copy in
  // step.
  EXPECT_EQ(hit_armour, 7);
  EXPECT_EQ(u_->net_state.part_damage[0], 300);
}

TEST_F(Targets, AHitOnADroneLandsOnNobodysPart) {
  u_->remote_owned = 1;
  ASSERT_EQ(shoot(1024), 1);  // the shot still stops here
  EXPECT_EQ(hit_part, &drone_hit_part);
  hit_part->damage += 1000;  // what a shot does with the hit
  // Damage dealt through drone_hit_part never reaches the drone's own body.
  EXPECT_EQ(u_->body.damage, 300);
  EXPECT_EQ(u_->send_now, 2);
}

TEST_F(Targets, MissesAndHiddenBodiesAreNoHit) {
  EXPECT_EQ(shoot(1024 + 800), 0);  // inside the unit's box, above the body's
  EXPECT_EQ(shoot(5000), 0);
  u_->body.hidden = 1;
  EXPECT_EQ(shoot(1024), 0);
  EXPECT_EQ(hit_part, nullptr);
  // A miss asks for no send.
  EXPECT_EQ(u_->send_now, 0);
}

TEST_F(Targets, ABlastReachesWithinItsRadiusPlusTheUnits) {
  struct Case {
    int32_t distance, blast_radius;
    uint8_t drone;
    int result;
    int32_t damage;
  };
  const Case cases[] = {
      {3000, 1000, 0, 1, 350},  // 3000 < 1000 + 2048
      {3000, 952, 0, 0, 300},   // exactly at the sum: outside
      {3000, 1000, 1, 1, 300},  // a drone reports the blast but takes nothing
  };
  for (const Case& c : cases) {
    u_->body.damage = 300;
    u_->send_now = 0;
    u_->remote_owned = c.drone;
    // Hit when the distance is below 2048 + blast radius: 3000 < 3048 hits, and 3000 against 952 +
    // 2048 = 3000 does not. A local hit adds the 50 damage.
    EXPECT_EQ(u_->Blast_Hit(vec_add(u_->body.position, FixVector{c.distance, 0, 0}), c.blast_radius, 50), c.result);
    EXPECT_EQ(u_->body.damage, c.damage);
    EXPECT_EQ(u_->net_state.part_damage[0], c.result && !c.drone ? 350 : 300);
    EXPECT_EQ(u_->send_now, c.result && !c.drone ? 2 : 0);
    // A hit raises the network copy, so it is set back to 300 before the next case.
    u_->net_state.part_damage[0] = 300;
  }
}

TEST_F(Targets, ADestroyedUnitDiesFiresItsDeathRowsOnceAndIsRemovedWhenItsExplosionEnds) {
  u_->death_event_1 = 5;
  u_->death_event_2 = 6;
  // One point over damage_limit is enough for Update to start dying.
  u_->body.damage = u_->body.damage_limit + 1;
  int frames = 0;
  // The cap of 100 frames keeps a unit that is never removed from hanging the test.
  while (!u_->remove && frames < 100) {
    u_->Update();
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(u_->dying_time, 1 + 1024);  // starts dying at once and takes its first step
      EXPECT_EQ(u_->send_now, 1);
    }
  }
  // Explosion frames 1..7 of two nominal frames each: hidden in the 15th frame.
  EXPECT_EQ(frames, 15);
  ASSERT_EQ(Fired_Events().size(), 2u);
  EXPECT_EQ(Fired_Events()[0].row, 5);
  EXPECT_EQ(Fired_Events()[1].row, 6);
  EXPECT_EQ(Fired_Events()[0].x, 100000);
  EXPECT_EQ(Fired_Events()[0].y, 100000);
  // Zeroing both event rows is what stops them firing again on later frames.
  EXPECT_EQ(u_->death_event_1, 0);
  EXPECT_EQ(u_->death_event_2, 0);
}

TEST_F(Targets, ADyingUnitStandsStill) {
  u_->dying_time = 1;
  u_->speed = 800;
  u_->thrust = 500;
  const FixVector before = u_->position;
  u_->Update();
  EXPECT_EQ(u_->position, before);
  // A dying unit does not move, and its speed is not touched by drag or thrust.
  EXPECT_EQ(u_->speed, 800);
  EXPECT_EQ(u_->dying_time, 1 + 1024);
}

TEST_F(Targets, WhilePausedDyingDoesNotAdvance) {
  time_step = 0;
  u_->dying_time = 2000;
  u_->Update();
  // Dying advances by time_step, so a paused world leaves dying_time as it was.
  EXPECT_EQ(u_->dying_time, 2000);
}

// --- The ground share of the network state ---

TEST_F(World, AGroundUnitSendsItsPositionHeadingSpeedAndAimInANetworkGame) {
  play_mode = 1;
  time_step = 0;
  GroundBot* u = add_unit(0, {100000, 120000, 0}, 0x0304);
  u->heading = 300;
  u->pitch = 40;
  u->speed = 77;
  u->aim_yaw = -9;
  u->aim_pitch = 10;
  u->velocity = {5, 5, 5};
  u->send_now = 1;
  u->Update();
  ASSERT_EQ(Queued_Messages().size(), 1u);
  BotNetState r;
  // The record is decoded from the first queued message, 82 bytes long.
  ASSERT_TRUE(Decode_Bot_State(Queued_Messages()[0].data(), 82, &r));
  EXPECT_EQ(r.id, 0x0304);
  EXPECT_EQ(r.position, (FixVector{100000, 120000, 0}));
  EXPECT_EQ(r.heading, 300);
  EXPECT_EQ(r.speed, 77);
  EXPECT_EQ(r.aim_yaw, -9);
  EXPECT_EQ(r.aim_pitch, 10);
  // Velocity, pitch and roll come back zero, though velocity and pitch were set non-zero before
  // Update.
  EXPECT_EQ(r.velocity, zero_vector);
  EXPECT_EQ(r.pitch, 0);
  EXPECT_EQ(r.roll, 0);

  serial_link = 1;  // the serial link carries no aim
  u->send_now = 1;
  u->Update();
  // Each send appends a message, so the second record is at index 1.
  ASSERT_EQ(Queued_Messages().size(), 2u);
  ASSERT_TRUE(Decode_Bot_State(Queued_Messages()[1].data(), 82, &r));
  EXPECT_EQ(r.aim_yaw, 0);
  EXPECT_EQ(r.aim_pitch, 0);
}

TEST_F(World, ADroneAndASinglePlayerUnitSendNothing) {
  time_step = 0;
  GroundBot* u = add_unit(0, {100000, 120000, 0}, 5);
  u->send_now = 1;
  u->Update();
  EXPECT_TRUE(Queued_Messages().empty());
  // With play_mode still at its fixture value nothing was sent; a network game with a remote-owned
  // unit sends nothing either.
  play_mode = 1;
  u->remote_owned = 1;
  u->Update();
  EXPECT_TRUE(Queued_Messages().empty());
  EXPECT_EQ(u->net_state.position, (FixVector{100000, 120000, 0}));  // filled all the same
}
