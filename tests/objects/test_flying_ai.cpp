// The flying base in flight: the height controller and crashes, the capped displacement, the
// heading that follows the travel, landing while a script waits, arrival by hover height,
// collision avoidance, and the flying differences of the script engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "machine/machine.h"
#include "objects/ai.h"
#include "objects/airbot.h"
#include "tests/objects/world_fixture.h"

namespace {

constexpr int32_t GROUND = 100 * 64;  // height byte 100 everywhere

class Flying : public worldtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    stillunits::Release_Units();
    for (Waypoint& w : waypoints) w = {};
    std::memset(terrain_heights, 100, sizeof terrain_heights);
    team_count = 2;
    rtl_srand(1);
    saved_event_hook_ = run_event_hook;
  }
  void TearDown() override {
    for (Waypoint& w : waypoints) w = {};
    std::memset(mission_counters, 0, sizeof mission_counters);
    run_event_hook = saved_event_hook_;
    play_mode = 0;
    ipx_link = 0;
    World::TearDown();
  }

  void (*saved_event_hook_)(int32_t, int32_t, int32_t) = nullptr;

  static void line(int slot, int l, uint8_t command, int32_t a) { bot_scripts[l * NUM_BOT_SCRIPTS + slot] = {command, a, 0}; }

  AirBot* flyer(FixVector at) {
    auto* u = new AirBot;
    u->team = 0;
    u->position = at;
    u->heading = u->pitch = u->roll = 0;
    u->orientation = mat_from_angles(0, 0, 0);
    Team_List_Add(u, &world_lists[0]);
    return u;
  }
};

}  // namespace

TEST_F(Flying, SinkingBelowTheGroundCrashesOnlyBeyond512) {
  struct Case {
    int32_t depth;
    int32_t landing;
    bool crashed;
  } cases[] = {{300, 0, false}, {512, 0, false}, {513, 0, true}, {2000, 0, true}, {2000, 1, false}};
  for (const Case& c : cases) {
    AirBot u;
    u.position = {200000, 200000, GROUND - c.depth};
    u.velocity = {100, 200, -300};
    u.landing = c.landing;
    u.hover_height = c.landing ? 0 : 0x1400;
    u.Follow_Terrain();
    if (c.crashed) {
      EXPECT_EQ(u.position.z, GROUND + 1024) << c.depth;
      EXPECT_EQ(u.body.damage, 0x2800 + 1024);
      EXPECT_EQ(u.velocity, (FixVector{-100, -200, 300}));
      EXPECT_EQ(u.send_now, 1);
    } else if (c.landing) {
      EXPECT_EQ(u.position.z, GROUND);  // rests on the ground
      EXPECT_EQ(u.velocity, zero_vector);
      EXPECT_EQ(u.body.damage, 0);
    } else {
      EXPECT_EQ(u.position.z, GROUND - c.depth) << c.depth;
      EXPECT_EQ(u.body.damage, 0);
      // Far below its hover height: the controller lifts with its full 512 x 20.
      EXPECT_EQ(u.force.z, 512 * 20);
    }
  }
}

TEST_F(Flying, AboveItsHeightTheControllerPushesDownTwiceAsHard) {
  AirBot u;
  u.position = {200000, 200000, GROUND + 0x1400 + 100};
  u.Follow_Terrain();
  EXPECT_EQ(u.force.z, -100 * 2 * 20);
  u.force = zero_vector;
  u.position.z = GROUND + 0x1400 + 5000;
  u.Follow_Terrain();
  EXPECT_EQ(u.force.z, -512 * 2 * 20);
}

TEST_F(Flying, GroundRisingAroundTheUnitTiltsItAway) {
  AirBot u;
  u.position = {200000, 200000, GROUND + 500};
  // The unit is in cell row 195; a wall of height byte 200 from row 200 (+y): only the front
  // probe, 8 cells ahead, sees it.
  for (int y = 200; y < TERRAIN_SIZE; ++y)
    for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[y * TERRAIN_SIZE + x] = 200;
  u.Follow_Terrain();
  EXPECT_EQ(u.pitch_rate, 64);
  EXPECT_EQ(u.roll_rate, 0);
}

TEST_F(Flying, TheDisplacementPerFrameIsCappedAt3072) {
  struct Case {
    FixVector velocity;
    int32_t step;
    int32_t min_move, max_move;
  } cases[] = {
      // 60000 less the capped deceleration of 1024 is 58976: 3686 a frame, held to 3072.
      {{60000, 0, 0}, 1024, 3070, 3072},
      {{60000, 0, 0}, 2048, 6140, 6144},
      {{50000, 50000, 0}, 1024, 3070, 3072},
      // 40000 - 1024 = 38976: 2436 a frame, under the cap.
      {{40000, 0, 0}, 1024, 2436, 2436},
  };
  for (const Case& c : cases) {
    time_step = c.step;
    AirBot u;
    u.position = {200000, 200000, GROUND + 0x1400};
    u.velocity = c.velocity;
    u.Move();
    const FixVector d = vec_sub(u.position, {200000, 200000, GROUND + 0x1400});
    const int32_t moved = static_cast<int32_t>(std::hypot(double(d.x), double(d.y), double(d.z)));
    EXPECT_GE(moved, c.min_move) << c.velocity.x << " " << c.step;
    EXPECT_LE(moved, c.max_move) << c.velocity.x << " " << c.step;
    EXPECT_LE(vec_length_fast(u.acceleration), 1024 + 2);
  }
}

TEST_F(Flying, TheHeadingFollowsTheTravel) {
  struct Case {
    FixVector velocity;
    int32_t turn;
  } cases[] = {
      {{20000, 0, 0}, -64},  // sideways to the right of a unit facing +y: turns right
      {{-20000, 0, 0}, 64},
      {{0, 20000, 0}, 0},  // straight ahead
      {{300, 0, 0}, 0},    // under 32 a frame: no turn
  };
  for (const Case& c : cases) {
    AirBot u;
    u.position = {200000, 200000, GROUND + 0x1400};
    u.velocity = c.velocity;
    u.Move();
    EXPECT_EQ(u.turn_rate, c.turn) << c.velocity.x << "," << c.velocity.y;
  }
}

TEST_F(Flying, TiltPushesTheUnitAlongTheGround) {
  AirBot u;
  u.position = {200000, 200000, GROUND + 0x1400};
  u.pitch = -100;  // nose down: forward
  u.Move();
  EXPECT_GT(u.velocity.y, 0);
  EXPECT_EQ(u.velocity.z, 0);  // the tilt push has no height part
}

TEST_F(Flying, ALargeHoverHeightArrivesEarlier) {
  struct Case {
    int32_t hover, arrived;
  } cases[] = {{5120, 0}, {6880, 0}, {6881, 1}, {8000, 1}};
  for (const Case& c : cases) {
    AirBot u;
    u.position = {200000, 200000, GROUND};
    u.destination = {200000, 212000, GROUND};  // 12000 ahead
    u.destination_set = 1;
    u.hover_height = c.hover;
    u.Steer_To(0);
    EXPECT_EQ(u.arrived, c.arrived) << c.hover;
    EXPECT_EQ(u.destination_set, 1 - c.arrived);
    EXPECT_EQ(u.destination_distance, 12000);
    EXPECT_EQ(u.pitch_rate, -32);  // -(12000 >> 8) held to -32
    EXPECT_EQ(u.roll_rate, 0);
  }
}

TEST_F(Flying, SteeringAimsWhereTheUnitWillBe) {
  AirBot u;
  u.position = {200000, 200000, GROUND};
  u.destination = {200000, 212000, GROUND};
  // 32000 moves 2000 a nominal frame (a sixteenth): four frames of it, 8000 nearer.
  u.velocity = {0, 32000, 0};
  u.Steer_To(0);
  EXPECT_EQ(u.destination_distance, 4000);
  EXPECT_EQ(u.arrived, 1);
  EXPECT_EQ(u.pitch_rate, -(4000 >> 8));
}

TEST_F(Flying, AWaitOfZeroLandsNothing) {
  line(1, 1, SCRIPT_WAIT, 0);
  AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
  u->script_slot = 1;
  u->script_line = 1;
  u->Default_Behaviour();
  EXPECT_EQ(u->step_done, 1);
  EXPECT_EQ(u->landing, 0);
  EXPECT_EQ(u->hover_height, 6144);
  EXPECT_EQ(u->net_state.hover_height, 6144);
}

TEST_F(Flying, AWaitingUnitLandsRestsAndClimbsBackTo6144) {
  line(1, 1, SCRIPT_WAIT, 120 * 1024);
  line(1, 2, SCRIPT_WAIT, WAIT_FOREVER);  // then hovers where it is
  AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
  u->script_slot = 1;
  u->script_line = 1;
  u->skill = 0;
  int rested = 0;
  for (int f = 0; f < 120; ++f) {
    u->Update();
    if (u->position.z == GROUND && u->velocity == zero_vector) ++rested;
  }
  EXPECT_GT(rested, 30) << "the unit came down and stood on the ground";
  EXPECT_EQ(u->landing, 0);  // the wait ended
  EXPECT_EQ(u->hover_height, 6144);
  // The second line takes over a frame later and lands it again; give the first climb a look.
  line(1, 2, SCRIPT_LOOP, 3);
  line(1, 3, SCRIPT_GO, 0);
  line(1, 4, SCRIPT_LOOP, 3);
  waypoints[0] = {200000, 200000, 0};  // right below: arrived at once and again, so it only hovers
  int32_t highest = 0;
  for (int f = 0; f < 300; ++f) {
    u->Update();
    highest = std::max(highest, u->position.z - GROUND);
  }
  EXPECT_GT(highest, 5000);
  EXPECT_NEAR(u->position.z - GROUND, 6144, 700);
}

TEST_F(Flying, ADyingAircraftKeepsFlying) {
  AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
  u->velocity = {0, 30000, 0};
  u->dying_time = 1;
  const FixVector before = u->position;
  u->Update();
  EXPECT_GT(u->position.y - before.y, 1000);
  EXPECT_GT(u->dying_time, 1);
}

TEST_F(Flying, ADroneFollowsItsOwnerWhateverTheLinkExceptAboveModeFour) {
  waypoints[5] = {50000, 50000, 0};
  line(1, 1, SCRIPT_GO, 5);
  for (uint8_t link : {uint8_t{0}, uint8_t{1}}) {
    ipx_link = link;
    AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
    u->script_slot = 1;
    u->script_line = 1;
    u->remote_owned = 1;
    u->destination = {200000, 260000, GROUND};  // received
    u->Run_AI();
    EXPECT_EQ(u->destination, (FixVector{200000, 260000, GROUND})) << int{link};
    EXPECT_EQ(u->pitch_rate, -32);

    u->ai_mode = 9;  // modes above four keep the link's rule
    u->Run_AI();
    if (link) EXPECT_EQ(u->destination, (FixVector{200000, 260000, GROUND}));
    else EXPECT_EQ(u->destination, (FixVector{50000, 50000, GROUND}));
  }
}

TEST_F(Flying, AFlyingUnitWandersWithinTheGroundRange) {
  line(1, 1, SCRIPT_WANDER, 10 * 1024);
  AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
  EXPECT_EQ(u->wander_range, 0x19000);
  u->script_slot = 1;
  u->script_line = 1;
  u->Default_Behaviour();
  EXPECT_EQ(u->ai_mode, AI_WANDER);
  EXPECT_LE(std::abs(u->destination.x - 200000), 0x19000);
  EXPECT_LE(std::abs(u->destination.y - 200000), 0x19000);
  EXPECT_NE(u->destination, u->position);
}

namespace {
// The row of the last event fired, by the hook a test installs.
int32_t fired_row = 0;
}  // namespace

// A flying unit runs the ground units' script engine: each line does what it does there, over
// two frames, and a pause raises the flying units' own path marker, never the ground one.
TEST_F(Flying, EachScriptLineRunsAsOnTheGroundWithTheFlyingPathMarker) {
  struct Case {
    const char* what;
    uint8_t command;
    int32_t a, b, counters;
    // After the first frame:
    uint8_t step_done, mode;
    int32_t wait, marker, damage, fired;
    // After the second:
    int32_t line;
  } cases[] = {
      {"a loop to line 5", SCRIPT_LOOP, 5, 0, 0, 1, AI_DEFAULT, 0, -1, 0, 0, 5},
      {"a counter above 10 jumps", SCRIPT_COUNTER_JUMP, 7, 3, 11, 1, AI_DEFAULT, 0, -1, 0, 0, 7},
      {"a counter of 10 does not", SCRIPT_COUNTER_JUMP, 7, 3, 10, 1, AI_DEFAULT, 0, -1, 0, 0, 2},
      {"a mode takes the low byte", SCRIPT_MODE, 0x104, 0, 0, 1, 4, 0, -1, 0, 0, 2},
      {"a wander of 20 frames", SCRIPT_WANDER, 20 * 1024, 0, 0, 1, AI_WANDER, 20 * 1024, -1, 0, 0, 2},
      {"an event fires its row", SCRIPT_TRIGGER, 17, 0, 0, 1, AI_DEFAULT, 0, -1, 0, 17, 2},
      {"destroy: the limit 0x2800 and one", SCRIPT_DESTROY, 0, 0, 0, 0, AI_DEFAULT, 0, -1, 0x2801, 0, 1},
      {"a wait counts down from its first frame", SCRIPT_WAIT, 5000, 0, 0, 0, AI_DEFAULT, 5000 - 1024, -1, 0, 0, 1},
      {"a pause marks the flying path", SCRIPT_PATROL_WAIT, 3 * 1024, 0, 0, 0, AI_DEFAULT, 2 * 1024, 1, 0, 0, 1},
  };
  run_event_hook = [](int32_t, int32_t, int32_t row) { fired_row = row; };
  for (const Case& c : cases) {
    line(1, 1, c.command, c.a);
    bot_scripts[1 * NUM_BOT_SCRIPTS + 1].b = c.b;
    for (int32_t& counter : mission_counters) counter = c.counters;
    fired_row = 0;
    AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
    u->script_slot = 1;
    u->script_line = 1;
    u->Default_Behaviour();
    EXPECT_EQ(u->step_done, c.step_done) << c.what;
    EXPECT_EQ(u->ai_mode, c.mode) << c.what;
    EXPECT_EQ(u->wait_timer, c.wait) << c.what;
    EXPECT_EQ(u->air_path_marker, c.marker) << c.what;
    EXPECT_EQ(u->net_state.path_marker, c.marker) << c.what;
    EXPECT_EQ(u->path_marker, -1) << c.what;
    EXPECT_EQ(u->body.damage, c.damage) << c.what;
    EXPECT_EQ(fired_row, c.fired) << c.what;
    u->Default_Behaviour();
    EXPECT_EQ(u->script_line, c.line) << c.what;
    EXPECT_EQ(u->net_state.script_line, c.line == 1 ? 0 : c.line) << c.what;
  }
}

TEST_F(Flying, APauseMarksTheFlyingPathAndKeepsSearching) {
  line(1, 1, SCRIPT_PATROL_WAIT, 10 * 1024);
  AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
  u->script_slot = 1;
  u->script_line = 1;
  u->skill = 9;
  auto* enemy = new GroundBot;
  enemy->team = 1;
  enemy->position = {220000, 200000, GROUND};
  Team_List_Add(enemy, &world_lists[1]);
  u->Default_Behaviour();
  u->target = nullptr;
  u->Default_Behaviour();
  EXPECT_EQ(u->air_path_marker, 1);
  EXPECT_EQ(u->target, enemy);
  EXPECT_EQ(u->landing, 1);  // it waits on the ground
}

TEST_F(Flying, TouchingAUnitBouncesBackHalvedAndKeepsTheMode) {
  AirBot* u = flyer({200000, 200000, GROUND + 0x1400});
  u->velocity = {0, 4000, 0};
  u->ai_mode = AI_WANDER;
  auto* other = new GroundBot;
  other->team = 1;
  other->position = {200000, 201000, GROUND + 0x1400};  // 1000 ahead, inside the radii
  Team_List_Add(other, &world_lists[1]);
  Fill_Unit_Grid();
  EXPECT_EQ(u->Avoid_Collisions(), 1);
  EXPECT_EQ(u->velocity, (FixVector{0, -2000, 0}));
  EXPECT_EQ(u->destination, (FixVector{200000, 200000 - 0xC00, GROUND + 0x1400}));
  EXPECT_EQ(u->ai_mode, AI_WANDER);
  EXPECT_EQ(u->net_state.velocity, u->velocity);
  // Pushed away with the unit force; 1000 counts as the least distance, 1024.
  EXPECT_EQ(u->force.y, -0xC800);
}
