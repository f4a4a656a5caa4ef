// The ground units' AI: the script engine line by line, the target search and drop rates, the
// unit classes' facing search and the steering step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "mission/events.h"
#include "objects/ai.h"
#include "render/marks.h"
#include "render/terrain.h"
#include "tests/objects/world_fixture.h"

namespace {

using worldtest::World;

class Scripts : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    clear_tables();
    std::memset(mission_counters, 0, sizeof mission_counters);
    saved_event_hook_ = run_event_hook;
    run_event_hook = Run_Event;
    ai_reset();
    team_count = 2;
    rtl_srand(1);
  }
  void TearDown() override {
    clear_tables();
    std::memset(mission_counters, 0, sizeof mission_counters);
    run_event_hook = saved_event_hook_;
    ai_reset();
    play_mode = 0;
    ipx_link = 0;
    World::TearDown();
  }

  void (*saved_event_hook_)(int32_t, int32_t, int32_t) = nullptr;

  static void clear_tables() {
    scripts_reset();
    for (Waypoint& w : waypoints) w = {};
  }

  static void line(int slot, int l, uint8_t command, int32_t a, int32_t b = 0) {
    bot_scripts[l * NUM_BOT_SCRIPTS + slot] = {command, a, b};
  }

  // A unit of team 0 on script slot 1, line 1, that never searches (no other team is near).
  GroundBot* unit() {
    GroundBot* u = add_unit(0, {200000, 200000, 0}, 7);
    u->script_slot = 1;
    u->script_line = 1;
    return u;
  }
};

}  // namespace

TEST_F(Scripts, AnIndexOutOfRangeRunsLineZeroOfSlotZeroAndIsRewritten) {
  line(0, 0, SCRIPT_WAIT, 5000);
  struct Case {
    int32_t slot, line;
  } cases[] = {{10, 0}, {-1, 0}, {0, 40}, {0, -1}, {12, 45}};
  for (const Case& c : cases) {
    GroundBot* u = unit();
    u->script_slot = c.slot;
    u->script_line = c.line;
    u->Default_Behaviour();
    EXPECT_EQ(u->script_slot, 0) << c.slot << "," << c.line;
    EXPECT_EQ(u->script_line, 0) << c.slot << "," << c.line;
    EXPECT_EQ(u->wait_timer, 5000 - 1024) << "the wait of line 0 started";
  }
}

TEST_F(Scripts, ALoopToLineZeroEndsOnLineOne) {
  line(1, 1, SCRIPT_LOOP, 0);
  GroundBot* u = unit();
  u->Default_Behaviour();
  u->Default_Behaviour();
  EXPECT_EQ(u->script_line, 1);
  EXPECT_EQ(u->net_state.script_line, 1);
}

TEST_F(Scripts, AWaitOfZeroIsDoneInItsFirstFrameAndTheNextFrameMovesOn) {
  line(1, 1, SCRIPT_WAIT, 0);
  GroundBot* u = unit();
  u->Default_Behaviour();
  EXPECT_EQ(u->step_done, 1);
  EXPECT_EQ(u->script_line, 1);
  u->Default_Behaviour();
  EXPECT_EQ(u->script_line, 2);
}

TEST_F(Scripts, ACounterJumpTestsOnceAndLeavesItsLineEitherWay) {
  struct Case {
    int32_t counter_index, value, next_line;
  } cases[] = {
      {3, 11, 5},   // above 10: on to line a
      {3, 10, 2},   // not above 10: the next line
      {20, 99, 2},  // no such counter: never above 10
      {-1, 99, 2},
  };
  for (const Case& c : cases) {
    line(1, 1, SCRIPT_COUNTER_JUMP, 5, c.counter_index);
    std::memset(mission_counters, 0, sizeof mission_counters);
    for (int i = 0; i < MAX_COUNTERS; ++i) mission_counters[i] = c.value;
    GroundBot* u = unit();
    u->Default_Behaviour();
    EXPECT_EQ(u->step_done, 1) << c.counter_index << " " << c.value;
    u->Default_Behaviour();
    EXPECT_EQ(u->script_line, c.next_line) << c.counter_index << " " << c.value;
  }
}

TEST_F(Scripts, DestroyKillsTheUnitAndStaysOnItsLine) {
  line(1, 1, SCRIPT_DESTROY, 0);
  GroundBot* u = unit();
  u->Default_Behaviour();
  EXPECT_EQ(u->body.damage, 0x2800 + 1);
  EXPECT_EQ(u->net_state.part_damage[0], 0x2801);
  EXPECT_EQ(u->step_done, 0);
  u->Default_Behaviour();
  EXPECT_EQ(u->script_line, 1);
}

TEST_F(Scripts, APauseStopsTheSearchUntilItsWaitEnds) {
  line(1, 1, SCRIPT_PATROL_WAIT, 3 * 1024);
  GroundBot* u = unit();
  u->skill = 9;  // searches every frame at a full time step
  GroundBot* enemy = add_unit(1, {210000, 200000, 0}, 9);
  // The search of the first frame runs before the line turns it off.
  u->Default_Behaviour();
  EXPECT_EQ(u->target, enemy);
  u->target = nullptr;
  for (int frame = 2; frame <= 3; ++frame) {
    u->Default_Behaviour();
    EXPECT_EQ(u->target, nullptr) << "frame " << frame;
  }
  EXPECT_EQ(u->path_marker, -1);
  EXPECT_EQ(u->step_done, 1);
  u->Default_Behaviour();
  EXPECT_EQ(u->target, enemy);
}

TEST_F(Scripts, AnEventLineFiresItsRowOnceAndSendsItOnlyInANetworkGame) {
  line(1, 1, SCRIPT_TRIGGER, 17);
  line(1, 2, SCRIPT_WAIT, 100 * 1024);
  send_event_hook = Net_Send_Event;
  for (int32_t mode : {0, 1}) {
    play_mode = mode;
    events_reset();
    event_rows[17].type = EVENT_COUNTER;  // adds 1 to counter 2, up to ten times
    event_rows[17].a = 2;
    event_rows[17].b = 1;
    event_rows[17].limit = 10;
    Clear_Queued_Messages();
    GroundBot* u = unit();
    u->position = {0x30201, 0x40506, 0};
    for (int frame = 0; frame < 4; ++frame) u->Default_Behaviour();
    EXPECT_EQ(mission_counters[2], 1) << "play mode " << mode;
    int events_sent = 0;
    for (const std::vector<uint8_t>& m : Queued_Messages()) {
      if (m.empty() || m[0] != PKT_TRIGGER) continue;
      ++events_sent;
      EXPECT_EQ(m, (std::vector<uint8_t>{3, 17, 0x01, 0x02, 0x03, 0, 0x06, 0x05, 0x04, 0}));
    }
    EXPECT_EQ(events_sent, mode);
  }
  events_reset();
}

TEST_F(Scripts, SetModeTakesTheLowByteAndSendsItSignExtended) {
  struct Case {
    int32_t a;
    uint8_t mode;
    int32_t sent;
  } cases[] = {{3, 3, 3}, {0x1FF, 0xFF, -1}, {0x104, 4, 4}};
  for (const Case& c : cases) {
    line(1, 1, SCRIPT_MODE, c.a);
    GroundBot* u = unit();
    u->Default_Behaviour();
    EXPECT_EQ(u->ai_mode, c.mode);
    EXPECT_EQ(u->net_state.ai_mode, c.sent);
    EXPECT_EQ(u->step_done, 1);
  }
}

TEST_F(Scripts, AWaypointOutsideTheTableCountsAsWaypointZero) {
  waypoints[0] = {150000, 260000, 0};
  waypoints[10] = {90000, 90000, 0};
  std::memset(terrain_heights, 100, sizeof terrain_heights);  // ground at 6400
  for (int32_t n : {60, -1, 50}) {
    line(1, 1, SCRIPT_GO, n);
    GroundBot* u = unit();
    u->Default_Behaviour();
    EXPECT_EQ(u->destination, (FixVector{150000, 260000, 6400})) << n;
    EXPECT_EQ(u->net_state.destination, u->destination);
    EXPECT_EQ(u->destination_set, 1);
  }
}

TEST_F(Scripts, AWanderLinePicksAPointWithinTheRangeAndHandsOverToWandering) {
  for (uint8_t command : {uint8_t{SCRIPT_WANDER}, uint8_t{9}, uint8_t{200}}) {
    line(1, 1, command, 20 * 1024);
    GroundBot* u = unit();
    u->Default_Behaviour();
    EXPECT_EQ(u->ai_mode, AI_WANDER) << int{command};
    EXPECT_EQ(u->wait_timer, 20 * 1024);
    EXPECT_EQ(u->step_done, 1);
    EXPECT_LE(std::abs(u->destination.x - 200000), 0x19000);
    EXPECT_LE(std::abs(u->destination.y - 200000), 0x19000);
    EXPECT_NE(u->destination, u->position);
  }
}

TEST_F(Scripts, ADroneOverIpxOnlySteersToWhatItReceived) {
  ipx_link = 1;
  waypoints[5] = {50000, 50000, 0};
  line(1, 1, SCRIPT_GO, 5);
  line(1, 2, SCRIPT_WAIT, 4096);
  GroundBot* u = unit();
  u->remote_owned = 1;
  u->destination = {200000, 260000, 0};  // received: straight ahead
  u->Run_AI();
  EXPECT_EQ(u->destination, (FixVector{200000, 260000, 0}));
  EXPECT_EQ(u->script_line, 1);
  EXPECT_EQ(u->throttle, 10000);
  EXPECT_GT(u->thrust, 0);

  u->script_line = 2;  // a wait: the drone does nothing itself
  u->thrust = 0;
  u->Run_AI();
  EXPECT_EQ(u->wait_timer, 0);
  EXPECT_EQ(u->thrust, 0);

  // Over the serial link a drone runs the whole behaviour.
  ipx_link = 0;
  u->script_line = 1;
  u->Run_AI();
  EXPECT_EQ(u->destination, (FixVector{50000, 50000, 0}));
}

TEST_F(Scripts, ModesAboveFourRunTheScript) {
  line(1, 1, SCRIPT_WAIT, 4096);
  GroundBot* u = unit();
  u->ai_mode = 7;
  u->destination_set = 1;
  u->Run_AI();
  EXPECT_EQ(u->wait_timer, 3072);
  EXPECT_EQ(u->destination_set, 0);
}

// --- Search and drop rates ---

namespace {

class Counting : public GroundBot {
 public:
  void Acquire_Target() override { ++searches; }
  int searches = 0;
};

struct Rates {
  int searches = 0, drops = 0;
};

Rates count_frames(int32_t skill, int frames) {
  Counting u;
  u.skill = skill;
  u.script_slot = 1;
  u.script_line = 1;
  GameObject marker;
  Rates r;
  for (int i = 0; i < frames; ++i) {
    u.target = &marker;
    u.wait_timer = 1 << 30;  // the script stays on its long wait
    const int before = u.searches;
    u.Default_Behaviour();
    if (u.searches != before) ++r.searches;
    else if (u.target == nullptr) ++r.drops;
  }
  return r;
}

}  // namespace

TEST_F(Scripts, SearchAndDropRatesFollowTheSkill) {
  line(1, 1, SCRIPT_WAIT, 1 << 30);
  time_step = 1024;
  // Skill 9: (rand & 1023) < 1024 in every frame.
  EXPECT_EQ(count_frames(9, 1000).searches, 1000);
  // Skill 6: 128/1024 of frames search; of the others 4/1024 drop.
  const Rates six = count_frames(6, 100000);
  EXPECT_NEAR(six.searches, 12500, 330);
  EXPECT_NEAR(six.drops, (100000 - 12500) / 256, 55);
  // Skill 0: 2/1024 search, and 256/1024 of the others drop.
  const Rates zero = count_frames(0, 100000);
  EXPECT_NEAR(zero.searches, 195, 45);
  EXPECT_NEAR(zero.drops, (100000 - 195) / 4, 410);
}

TEST_F(Scripts, ASkillOutsideZeroToNineIsHeldToThatRange) {
  line(1, 1, SCRIPT_WAIT, 1 << 30);
  time_step = 1024;
  EXPECT_EQ(count_frames(12, 1000).searches, 1000);  // as 9
  const Rates low = count_frames(-3, 100000);      // as 0
  EXPECT_NEAR(low.searches, 195, 45);
  EXPECT_NEAR(low.drops, (100000 - 195) / 4, 410);
}

// --- The units' own search and the classes' facing search ---

TEST_F(Scripts, TheSearchTakesTheNearestInSightAndAimsShortOfIt) {
  GroundBot* u = add_unit(0, {200000, 200000, 0});
  add_unit(1, {200000 + 65536, 200000, 0});  // exactly at the range: out
  u->Acquire_Target();
  EXPECT_EQ(u->target, nullptr);

  // A unit joins a list second: the list now runs out-of-range, 42, 41.
  add_unit(1, {230000, 200000, 0}, 41);  // as near, found later
  GroundBot* first = add_unit(1, {170000, 200000, 0}, 42);
  add_unit(0, {201000, 200000, 0});  // own team
  u->Acquire_Target();
  EXPECT_EQ(u->target, first);
  EXPECT_EQ(u->net_state.target_id, 42);
  EXPECT_EQ(u->destination, (FixVector{170000 + 10240, 200000, 0}));
  EXPECT_EQ(u->ai_mode, AI_DEFAULT);
}

TEST_F(Scripts, TheSearchSkipsRemovedUnitsAndUnitsBehindAHill) {
  GroundBot* u = add_unit(0, {200000, 200000, 0});
  GroundBot* gone = add_unit(1, {210000, 200000, 0});
  gone->remove = 1;
  add_unit(1, {250000, 200000, 0});
  // A ridge at x = 225 cells, far above the eyes.
  for (int y = 0; y < TERRAIN_SIZE; ++y) terrain_heights[y * TERRAIN_SIZE + 225] = 200;
  u->Acquire_Target();
  EXPECT_EQ(u->target, nullptr);
}

// Eyes 2000 above units standing at height 0 on flat ground, one raised cell at a time: the line
// is blocked when a sample of its cell walk (whole 1024 steps from the first unit along the longer
// axis, then the second unit, or the first alone when the walk has no whole step) lies in it.
TEST_F(Scripts, SightIsBlockedExactlyWhenASampleOfTheWalkIsBelowItsCell) {
  struct Case {
    const char* what;
    FixVector a, b;
    int32_t cell_x, cell_y;  // the raised cell, 40 high (2560 > 2000)
    bool blocked;
  };
  const Case cases[] = {
      {"under the far end", {200000, 200000, 0}, {250000, 200000, 0}, 244, 195, true},
      {"under the near end", {200000, 200000, 0}, {250000, 200000, 0}, 195, 195, true},
      {"beside the line", {200000, 200000, 0}, {250000, 200000, 0}, 220, 196, false},
      // 500 along: no whole step, so only the first unit's cell counts.
      {"short, under the first", {100000, 100000, 0}, {100500, 100000, 0}, 97, 97, true},
      {"short, under the second", {100000, 100000, 0}, {100500, 100000, 0}, 98, 97, false},
      // 1500 forward: one step (cell 97), then the end (cell 99); cell 98 is stepped over.
      {"forward over a cell", {100000, 100000, 0}, {101500, 100000, 0}, 98, 97, false},
      // 1500 backward: -1500 >> 10 is -2, so two steps (cells 99 and 98), then the end.
      {"backward onto it", {101500, 100000, 0}, {100000, 100000, 0}, 98, 97, true},
      // Along y, a step of 1024 in y and 512 in x: the fourth sample stands in cell (202, 198).
      {"along y", {206000, 200000, 0}, {214000, 216000, 0}, 202, 198, true},
  };
  for (const Case& c : cases) {
    std::memset(terrain_heights, 0, sizeof terrain_heights);
    terrain_heights[c.cell_y * TERRAIN_SIZE + c.cell_x] = 40;
    EXPECT_EQ(Sight_Blocked(c.a, c.b), c.blocked) << c.what;
  }
}

// The sight test only answers whether the ground hides the line, the same answer the first-hit
// walk of the ground gives, on rough ground and over segments of every length and direction,
// coordinates wrapping as the walk's sums do.
TEST_F(Scripts, SightAgreesWithTheGroundWalk) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto any = [&] { return static_cast<int32_t>((next() << 8) ^ next()); };  // all of int32
  for (int i = 0; i < TERRAIN_CELLS; ++i) terrain_heights[i] = static_cast<uint8_t>(next() % 96);
  int blocked = 0;
  for (int i = 0; i < 20000; ++i) {
    // Mostly units on the map a few cells to a search's reach apart, at eye heights near the
    // ground; a few anywhere with heights anywhere, so that the steps clamp and the sums wrap.
    const int32_t reach = i % 3 == 0 ? 3000 : 80000;
    const int32_t x = static_cast<int32_t>(next() % 500000), y = static_cast<int32_t>(next() % 500000);
    FixVector a = {x, y, static_cast<int32_t>(next() % 8000)};
    FixVector b = {x + static_cast<int32_t>(next() % (2 * reach)) - reach,
                   y + static_cast<int32_t>(next() % (2 * reach)) - reach, static_cast<int32_t>(next() % 8000)};
    if (i % 500 == 7) a.z = any(), b.z = any();
    if (i % 2000 == 11) a = {any(), any(), any()}, b = {any(), any(), any()};
    const FixVector p = vec_add(a, sight_offset), q = vec_add(b, sight_offset);
    FixVector ground;
    const bool walk = terrain_line_hit(p.x, p.y, p.z, q.x, q.y, q.z, &ground) != 0;
    ASSERT_EQ(Sight_Blocked(a, b), walk) << i;
    blocked += walk;
  }
  // Both answers come up often.
  EXPECT_GT(blocked, 2000);
  EXPECT_LT(blocked, 18000);
}

TEST_F(Scripts, TheFacingSearchTable) {
  GroundBot* u = add_unit(0, {200000, 200000, 0});
  u->aim_orientation = mat_identity;  // aims along +y
  GroundBot* ahead = add_unit(1, {200000, 250000, 0});
  GroundBot* side = add_unit(1, {180000, 200000, 0});  // nearer, off the aim
  // In front: the best-facing within range.
  EXPECT_EQ(Find_Target(1, u), ahead);
  // Any direction in sight: the last better-facing of the list, so still the one ahead.
  EXPECT_EQ(Find_Target(0, u), ahead);
  ahead->dying_time = 5;
  EXPECT_EQ(Find_Target(1, u), nullptr);  // the side one is 90 degrees off
  EXPECT_EQ(Find_Target(0, u), side);
  // The giant walker sees three times as far.
  ahead->dying_time = 0;
  ahead->position = {200000, 200000 + 100000, 0};
  EXPECT_EQ(Find_Target(1, u), nullptr);
  u->type = GIANT_WALKER_TYPE;
  EXPECT_EQ(Find_Target(1, u), ahead);
}

// --- Steering ---

TEST_F(Scripts, SteeringArrivesOnlyInsideTheArrivalDistance) {
  struct Case {
    FixVector offset;
    int32_t arrived, throttle, turn;
  } cases[] = {
      {{0, 5120, 0}, 0, 10000, 0},     // exactly 5120: not yet
      {{0, 5119, 0}, 1, 10000, 0},
      {{0, -20000, 0}, 0, -5120, 0},   // behind: reverse, held to -5120
      {{20000, 20000, 0}, 0, 10000, -16},  // to the right: turn right
      {{-20000, 20000, 0}, 0, 10000, 16},
      {{1024, 20000, 0}, 0, 10000, 0},  // within the dead band
  };
  for (const Case& c : cases) {
    GroundBot u;
    u.position = {200000, 200000, 0};
    u.destination = vec_add(u.position, c.offset);
    u.destination_set = 1;
    u.Steer_To(10000);
    EXPECT_EQ(u.arrived, c.arrived) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(u.destination_set, 1 - c.arrived);
    EXPECT_EQ(u.throttle, c.throttle);
    EXPECT_EQ(u.thrust, c.throttle * 1024 / 0x19000);
    EXPECT_EQ(u.turn_rate, c.turn);
  }
}

TEST_F(Scripts, ABlockedUnitGivesUpItsPointAndWandersToItsRight) {
  GroundBot u;
  u.position = {200000, 200000, 0};
  u.destination = {200000, 300000, 0};
  u.blocked = 1;
  u.Steer_To(10000);
  EXPECT_EQ(u.ai_mode, AI_WANDER);
  EXPECT_EQ(u.destination, (FixVector{200000 + 0x19000, 200000, 0}));
  EXPECT_EQ(u.net_state.destination, u.destination);
  EXPECT_EQ(u.net_state.ai_mode, AI_WANDER);
  EXPECT_GE(u.wait_timer, 0x7800);
  EXPECT_LE(u.wait_timer, 0x7800 + (63 << 10));
  EXPECT_EQ(u.wait_timer & 1023, 0);
}

TEST_F(Scripts, WanderingEndsWithItsTimerAndAnEndlessWanderDoesNot) {
  GroundBot u;
  u.position = {200000, 200000, 0};
  u.ai_mode = AI_WANDER;
  u.destination = {200000, 300000, 0};
  u.wait_timer = 2048;
  u.Run_AI();
  EXPECT_EQ(u.ai_mode, AI_WANDER);
  u.Run_AI();
  EXPECT_EQ(u.ai_mode, AI_DEFAULT);
  EXPECT_EQ(u.wait_timer, 0);

  u.ai_mode = AI_WANDER;
  u.wait_timer = WAIT_FOREVER;
  for (int i = 0; i < 50; ++i) u.Run_AI();
  EXPECT_EQ(u.ai_mode, AI_WANDER);
  EXPECT_EQ(u.wait_timer, WAIT_FOREVER);
}

TEST_F(Scripts, AnEvadeRunsOutAndReturnsToTheScript) {
  GroundBot u;
  u.position = {200000, 200000, 0};
  u.ai_mode = AI_EVADE;
  u.destination = {200000, 180000, 0};
  u.wait_timer = 1024;
  u.Run_AI();
  EXPECT_EQ(u.ai_mode, AI_EVADE);  // 0 is not below 0
  EXPECT_EQ(u.throttle, -5120);
  u.Run_AI();
  EXPECT_EQ(u.ai_mode, AI_DEFAULT);
  EXPECT_EQ(u.net_state.destination, u.destination);
}
