// The aircraft's one flight model, class by class: thrust only from tilt, the speed at which
// drag balances it, engine loss (roll, fall, crash), ground contact, the jet's nose-down band,
// the turn into a slide, the terrain feelers, landing for a script's wait and climbing back, the
// winged steering, and received or runaway velocities that must not overflow the motion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>

#include "mission/mission.h"
#include "mission/scripts.h"
#include "net/net.h"
#include "objects/effects.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/terrain.h"
#include "tests/units/units_fixture.h"
#include "units/flight.h"
#include "units/gunship.h"
#include "units/jetfighter.h"
#include "units/lightvtol.h"
#include "units/missilegunship.h"
#include "units/unarmedaircraft.h"

namespace {

using unittest::UnitsTest;

constexpr int32_t GROUND = 100 * 64;  // height byte 100 everywhere
constexpr int32_t FLOOR = GROUND + 1024;
constexpr int32_t CELL = 200;  // the craft's map cell in x and y
constexpr FixVector AT = {CELL * 1024, CELL * 1024, GROUND + 5120};

// A craft of any class, with its part array for the engine table.
struct Craft {
  std::unique_ptr<AirBot> unit;
  ModelPart* parts;
};

Craft make(FlightClass cls, int32_t variant) {
  switch (cls) {
    case FLIGHT_LIGHT_VTOL: {
      auto* u = new LightVtol(variant);
      return {std::unique_ptr<AirBot>(u), u->parts};
    }
    case FLIGHT_GUNSHIP: {
      auto* u = new Gunship(variant);
      return {std::unique_ptr<AirBot>(u), u->parts};
    }
    case FLIGHT_MISSILE_GUNSHIP: {
      auto* u = new MissileGunship(variant);
      return {std::unique_ptr<AirBot>(u), u->parts};
    }
    case FLIGHT_JET_FIGHTER: {
      auto* u = new JetFighter(variant);
      return {std::unique_ptr<AirBot>(u), u->part};
    }
    case FLIGHT_UNARMED_AIRCRAFT: break;
  }
  auto* u = new UnarmedAircraft(variant);
  return {std::unique_ptr<AirBot>(u), u->part};
}

// Level, still, at AT, facing +y.
void park(AirBot& u, FixVector at = AT) {
  u.team = 1;
  u.position = at;
  u.velocity = zero_vector;
  u.heading = u.pitch = u.roll = 0;
  u.pitch_rate = u.roll_rate = u.turn_rate = 0;
  u.orientation = mat_from_angles(0, 0, 0);
  u.force = zero_vector;
}

int count_effects(const std::type_info& kind) {
  int n = 0;
  for (ObjectListNode* node = world_lists[LIST_EFFECTS]; node; node = node->next)
    if (node->object && typeid(*node->object) == kind) ++n;
  return n;
}

class Flight : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    std::memset(terrain_heights, 100, sizeof terrain_heights);
    team_count = 2;
    rtl_srand(1);
  }
  void TearDown() override {
    for (int l = 0; l < MAX_SCRIPT_LINES; ++l) bot_scripts[l * NUM_BOT_SCRIPTS + 1] = {};
    UnitsTest::TearDown();
  }
  static void raise_cell(int32_t cx, int32_t cy) { terrain_heights[cy * TERRAIN_SIZE + cx] = 255; }
};

}  // namespace

TEST_F(Flight, ALevelCraftHasNoThrust) {
  // Pitch and roll 0 give no push: a still craft stays where it is.
  for (FlightClass cls : {FLIGHT_LIGHT_VTOL, FLIGHT_GUNSHIP, FLIGHT_MISSILE_GUNSHIP, FLIGHT_UNARMED_AIRCRAFT}) {
    Craft c = make(cls, 0);
    park(*c.unit);
    for (int frame = 0; frame < 10; ++frame) Flight_Move(*c.unit, cls, Engine_Parts(cls, c.parts));
    EXPECT_EQ(c.unit->velocity, zero_vector) << int{cls};
    EXPECT_EQ(c.unit->position, AT) << int{cls};
  }
}

TEST_F(Flight, NoseDownTheSpeedSettlesWhereDragMatchesTheThrust) {
  // Pitch -256 (22.5 degrees down), heading 0: forward axis (0, 946, -391) with the tables'
  // cos 946. Thrust = 946 x 256 x F >> 10 along +y (30272 for F 128, 60544 for the jet's 256);
  // drag x v >> 10 balances it at v = thrust x 1024 / drag. A time step below 16 leaves the
  // angles undamped, so the pitch holds.
  struct Case {
    FlightClass cls;
    int32_t variant;
    int32_t settled;
  } cases[] = {
      {FLIGHT_LIGHT_VTOL, 0, 7568},       {FLIGHT_LIGHT_VTOL, 1, 15136},      {FLIGHT_GUNSHIP, 0, 7568},
      {FLIGHT_GUNSHIP, 1, 15136},         {FLIGHT_MISSILE_GUNSHIP, 0, 6054},  {FLIGHT_MISSILE_GUNSHIP, 2, 10090},
      {FLIGHT_JET_FIGHTER, 0, 20181},     {FLIGHT_JET_FIGHTER, 1, 30272},     {FLIGHT_UNARMED_AIRCRAFT, 0, 6054},
  };
  time_step = 8;
  for (const Case& c : cases) {
    Craft craft = make(c.cls, c.variant);
    AirBot& u = *craft.unit;
    park(u);
    u.pitch = -256;
    u.orientation = mat_from_angles(0, -256, 0);
    for (int frame = 0; frame < 300; ++frame) Flight_Move(u, c.cls, Engine_Parts(c.cls, craft.parts));
    // The acceleration truncates to 0 within mass / 1024 of the balance.
    const int32_t slack = u.mass / u.drag + 1;
    EXPECT_LE(std::abs(u.velocity.y - c.settled), slack) << int{c.cls} << " variant " << c.variant;
    EXPECT_EQ(u.velocity.x, 0);
    EXPECT_EQ(u.velocity.z, 0);
    EXPECT_EQ(u.pitch, -256);
    EXPECT_EQ(u.heading, 0);
  }
}

TEST_F(Flight, ThrustFollowsTheAttitudeOfThePreviousFrame) {
  // The heading has turned a quarter (1024) but the orientation is still last frame's, facing
  // +y: the nose-down push of 256 x 128 goes along +y, and its acceleration (32768 / 10 over
  // mass 10240) is held to 1024. Only then is the orientation rebuilt from the new heading.
  time_step = 8;
  Craft craft = make(FLIGHT_LIGHT_VTOL, 0);
  AirBot& u = *craft.unit;
  park(u);
  u.heading = 1024;
  u.pitch = -256;
  Flight_Move(u, FLIGHT_LIGHT_VTOL, Engine_Parts(FLIGHT_LIGHT_VTOL, craft.parts));
  EXPECT_EQ(u.velocity, (FixVector{0, 1024, 0}));
  EXPECT_EQ(u.orientation, mat_from_angles(1024, -256, 0));
}

TEST_F(Flight, EachClassLosesAnEngineByItsOwnRule) {
  // Which parts are engines, on which side, and whether a part counts as lost once its
  // explosion runs or only once it is hidden. The roll goes toward the lost side.
  struct Case {
    FlightClass cls;
    int part;
    bool hidden_rule;
    int32_t roll_rate;
  } cases[] = {
      {FLIGHT_LIGHT_VTOL, 1, false, 230},         {FLIGHT_LIGHT_VTOL, 3, false, 230},
      {FLIGHT_LIGHT_VTOL, 2, false, -230},        {FLIGHT_LIGHT_VTOL, 4, false, -230},
      {FLIGHT_GUNSHIP, 3, true, 230},             {FLIGHT_GUNSHIP, 4, true, -230},
      {FLIGHT_MISSILE_GUNSHIP, 1, true, 230},     {FLIGHT_MISSILE_GUNSHIP, 2, true, -230},
      {FLIGHT_JET_FIGHTER, 1, true, 150},         {FLIGHT_JET_FIGHTER, 2, true, -150},
      {FLIGHT_UNARMED_AIRCRAFT, 0, false, 80},    {FLIGHT_UNARMED_AIRCRAFT, 1, false, -80},
      {FLIGHT_UNARMED_AIRCRAFT, 2, false, 80},    {FLIGHT_UNARMED_AIRCRAFT, 3, false, -80},
  };
  for (const Case& c : cases) {
    Craft craft = make(c.cls, 0);
    AirBot& u = *craft.unit;
    const EngineParts engines = Engine_Parts(c.cls, craft.parts);
    park(u);
    // Exploding but still shown: lost only under the explosion rule.
    craft.parts[c.part].explode_time = 1024;
    Flight_Move(u, c.cls, engines);
    EXPECT_EQ(u.roll_rate, c.hidden_rule ? 0 : c.roll_rate) << int{c.cls} << " part " << c.part;
    park(u);
    craft.parts[c.part].hidden = 1;
    u.landing = 1;
    const int32_t damage = u.body.damage;
    Flight_Move(u, c.cls, engines);
    EXPECT_EQ(u.roll_rate, c.roll_rate) << int{c.cls} << " part " << c.part;
    EXPECT_EQ(u.landing, 0);
    EXPECT_EQ(u.body.damage, damage + 256);  // time_step / 4
    EXPECT_LT(u.velocity.z, 0);              // it falls
  }
  // Part 0 of a hovering craft is no engine.
  Craft vtol = make(FLIGHT_LIGHT_VTOL, 0);
  park(*vtol.unit);
  vtol.parts[0].explode_time = 1024;
  Flight_Move(*vtol.unit, FLIGHT_LIGHT_VTOL, Engine_Parts(FLIGHT_LIGHT_VTOL, vtol.parts));
  EXPECT_EQ(vtol.unit->roll_rate, 0);
}

TEST_F(Flight, ALightCraftThatLosesPart3RollsFallsAndCrashesOnlyWellBelowTheFloor) {
  LightVtol u(0);
  park(u);
  u.pitch = -200;
  u.roll = 100;
  u.orientation = mat_from_angles(0, -200, 100);
  u.velocity = {1000, 0, 0};
  u.parts[3].damage = u.parts[3].damage_limit + 1;
  u.parts[3].Update();
  ASSERT_NE(u.parts[3].explode_time, 0);
  u.Move();
  EXPECT_EQ(u.roll_rate, 230);
  // No thrust and no drag: the fall force of 15360 over mass 10240 is an acceleration of 1536,
  // capped at 1024.
  EXPECT_EQ(u.velocity, (FixVector{1000, 0, -1024}));
  EXPECT_EQ(u.body.damage, 256);
  EXPECT_EQ(u.roll, 100 + 230);

  // More than 256 below the floor it crashes: bounced at 550/1024 of its fall, destroyed, with
  // ground fire and an explosion. Exactly 256 below nothing happens.
  struct Case {
    int32_t depth;
    bool crash;
  } cases[] = {{256, false}, {257, true}};
  for (const Case& c : cases) {
    Init_World_Lists();
    u.body.damage = 0;
    u.position = {AT.x, AT.y, FLOOR - c.depth};
    u.orientation = mat_identity;
    u.velocity = {0, 1000, -2000};
    u.pitch_rate = 0;
    u.landing = 0;
    u.Follow_Terrain();
    if (c.crash) {
      EXPECT_EQ(u.position.z, FLOOR + 100);
      EXPECT_EQ(u.velocity.z, 1074);  // 2000 x 550 >> 10
      EXPECT_EQ(u.body.damage, 3072 + 1024);
      // Along the level nose: (0, 1000, 1074) is 1324 long by the fast length, 773 / 1024 of
      // it forward; twice that, negated.
      EXPECT_EQ(u.pitch_rate, -1546);
    } else {
      EXPECT_EQ(u.position.z, FLOOR - c.depth);
      EXPECT_EQ(u.body.damage, 0);
      EXPECT_EQ(u.velocity.z, -2000);
    }
    EXPECT_EQ(count_effects(typeid(GroundFire)), c.crash ? 1 : 0) << c.depth;
    EXPECT_EQ(count_effects(typeid(Explosion)), c.crash ? 1 : 0) << c.depth;
    Free_World_Lists();
  }
}

TEST_F(Flight, GroundContactByClass) {
  // Pressed below the floor with its engines whole and not landing, falling at 2000.
  struct Case {
    FlightClass cls;
    int32_t depth;
    int32_t z_after;    // from the floor
    int32_t vz_after;
    bool destroyed;
  } cases[] = {
      // The light craft bounces but survives with its engines.
      {FLIGHT_LIGHT_VTOL, 300, 100, 1074, false},
      // The gunship is destroyed there even with every engine.
      {FLIGHT_GUNSHIP, 256, -256, -2000, false},
      {FLIGHT_GUNSHIP, 300, 100, 1074, true},
      // The missile gunship is lifted 256 above and bounced up unharmed, however shallow.
      {FLIGHT_MISSILE_GUNSHIP, 10, 256, 2000, false},
      {FLIGHT_MISSILE_GUNSHIP, 3000, 256, 2000, false},
      // The jet only more than 512 below, to the floor itself.
      {FLIGHT_JET_FIGHTER, 512, -512, -2000, false},
      {FLIGHT_JET_FIGHTER, 600, 0, 2000, false},
      {FLIGHT_UNARMED_AIRCRAFT, 10, 256, 2000, false},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    Craft craft = make(c.cls, 0);
    AirBot& u = *craft.unit;
    park(u, {AT.x, AT.y, FLOOR - c.depth});
    if (c.cls == FLIGHT_JET_FIGHTER) u.pitch = -128;
    u.velocity = {0, 0, -2000};
    Flight_Follow_Terrain(u, c.cls, Engine_Parts(c.cls, craft.parts));
    EXPECT_EQ(u.position.z, FLOOR + c.z_after) << int{c.cls} << " depth " << c.depth;
    EXPECT_EQ(u.velocity.z, c.vz_after) << int{c.cls} << " depth " << c.depth;
    EXPECT_EQ(u.body.damage, c.destroyed ? u.body.damage_limit + 1024 : 0) << int{c.cls};
    EXPECT_EQ(u.dying_time, c.destroyed ? 1 : 0) << int{c.cls};
    EXPECT_EQ(count_effects(typeid(Explosion)), c.destroyed ? 1 : 0) << int{c.cls};
    u.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Flight, AGunshipWreckThatBouncesAgainKeepsItsDyingCount) {
  Gunship g(0);
  park(g, {AT.x, AT.y, FLOOR - 300});
  g.dying_time = 5000;
  g.velocity = {0, 0, -2000};
  Flight_Follow_Terrain(g, FLIGHT_GUNSHIP, Engine_Parts(FLIGHT_GUNSHIP, g.parts));
  EXPECT_EQ(g.position.z, FLOOR + 100);
  EXPECT_EQ(g.dying_time, 5000);
  Free_World_Lists();
}

TEST_F(Flight, TheJetNeverFliesLevel) {
  // From pitch 0 or above -128 it is put back to -128; below -256 to -256. Inside the band the
  // damping lifts the nose: -200 gains (64 x 200) >> 10 = 12.5, floored to a rate of 13.
  struct Case {
    int32_t pitch, after;
  } cases[] = {{0, -128}, {500, -128}, {-127, -128}, {-200, -187}, {-300, -256}};
  for (const Case& c : cases) {
    JetFighter jet(0);
    park(jet);
    jet.pitch = c.pitch;
    Flight_Move(jet, FLIGHT_JET_FIGHTER, Engine_Parts(FLIGHT_JET_FIGHTER, jet.part));
    EXPECT_EQ(jet.pitch, c.after) << c.pitch;
    // Nose down, it always pushes forward.
    EXPECT_GT(jet.velocity.y, 0) << c.pitch;
  }
}

TEST_F(Flight, ASlidingCraftTurnsIntoItsSlideUnlessAttacking) {
  // Sliding straight to its right: the slide in its own axes is (s, 0, 0), so the turn rate
  // is -(1024 >> 3) = -128. Drag (4096 x v >> 10 over mass 10240) takes a sideways 4096 down
  // by the capped 1024 to a step of 192; a sideways 200 keeps 120, a step of 7: too small to
  // turn.
  struct Case {
    int32_t sideways;
    uint8_t mode;
    int32_t turn_rate;
  } cases[] = {{4096, AI_DEFAULT, -128}, {-4096, AI_WANDER, 128}, {4096, AI_ATTACK, 7}, {200, AI_DEFAULT, 7}};
  for (const Case& c : cases) {
    LightVtol u(0);
    park(u);
    u.velocity = {c.sideways, 0, 0};
    u.turn_rate = 7;
    u.ai_mode = c.mode;
    u.Move();
    EXPECT_EQ(u.turn_rate, c.turn_rate) << c.sideways << " mode " << int{c.mode};
  }
}

TEST_F(Flight, GroundAboveTheCraftRoundAboutTiltsItAway) {
  // One cell raised to 16320, above the craft at 11520, 8192 ahead, 5120 behind, right or left.
  struct Case {
    const char* where;
    int32_t dx, dy;
    int32_t pitch_rate, roll_rate;
  } cases[] = {{"ahead", 0, 8, 64, 0}, {"behind", 0, -5, -64, 0}, {"right", 5, 0, 0, 64}, {"left", -5, 0, 0, -64}};
  for (const Case& c : cases) {
    std::memset(terrain_heights, 100, sizeof terrain_heights);
    raise_cell(CELL + c.dx, CELL + c.dy);
    LightVtol u(0);
    park(u);
    u.Follow_Terrain();
    EXPECT_EQ(u.pitch_rate, c.pitch_rate) << c.where;
    EXPECT_EQ(u.roll_rate, c.roll_rate) << c.where;
  }
  // The rise ahead raises the nose by 64, and the damping of a hovering craft holds it to 32.
  std::memset(terrain_heights, 100, sizeof terrain_heights);
  raise_cell(CELL, CELL + 8);
  LightVtol u(0);
  park(u);
  u.Follow_Terrain();
  u.Move();
  EXPECT_EQ(u.pitch_rate, 32);
  EXPECT_EQ(u.pitch, 32);
}

TEST_F(Flight, TheHeightHoldSinksHarderThanItClimbs) {
  // The light craft holds 256 under its cruise height, error clamped to 512, times 3 when too
  // high, gain 20; the missile gunship clamps at 2048, times 2, gain 5.
  struct Case {
    FlightClass cls;
    int32_t above_ground;
    int32_t force_z;
  } cases[] = {
      {FLIGHT_LIGHT_VTOL, 5120 - 356, 100 * 20},
      {FLIGHT_LIGHT_VTOL, 1000, 512 * 20},
      {FLIGHT_LIGHT_VTOL, 5120, -256 * 3 * 20},
      {FLIGHT_LIGHT_VTOL, 9000, -512 * 3 * 20},
      {FLIGHT_MISSILE_GUNSHIP, 8192 - 100, 100 * 5},
      {FLIGHT_MISSILE_GUNSHIP, 8192 + 3000, -2048 * 2 * 5},
  };
  for (const Case& c : cases) {
    Craft craft = make(c.cls, 0);
    AirBot& u = *craft.unit;
    park(u, {AT.x, AT.y, GROUND + c.above_ground});
    Flight_Follow_Terrain(u, c.cls, Engine_Parts(c.cls, craft.parts));
    EXPECT_EQ(u.force.z, c.force_z) << int{c.cls} << " at " << c.above_ground;
  }
}

TEST_F(Flight, AScriptWaitLandsTheCraftAndItClimbsBackTo6144) {
  // Slot 1: wait 200 nominal frames, then idle on a jump to its own line.
  bot_scripts[1 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_WAIT, 200 * 1024, 0};
  bot_scripts[2 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_LOOP, 2, 0};
  auto* u = new LightVtol(0);
  park(*u);
  u->skill = 0;
  Team_List_Add(u, &world_lists[1]);
  int frame = 0;
  for (; frame < 150; ++frame) u->Update();
  ASSERT_EQ(u->landing, 1);
  // Down and resting: each frame's contact puts it back on the floor, still.
  EXPECT_LE(std::abs(u->position.z - FLOOR), 64);
  EXPECT_EQ(Flight_Follow_Terrain(*u, FLIGHT_LIGHT_VTOL, u->engines), TOUCH_RESTED);
  EXPECT_EQ(u->position.z, FLOOR);
  EXPECT_EQ(u->velocity, zero_vector);

  for (; frame < 205; ++frame) u->Update();
  EXPECT_EQ(u->landing, 0);
  EXPECT_EQ(u->hover_height, 6144);
  for (; frame < 700; ++frame) u->Update();
  // The light craft holds 256 under its cruise height: 6144, not its class's 5120.
  EXPECT_LE(std::abs(u->position.z - (GROUND + 6144 - 256)), 16);
}

TEST_F(Flight, TheJetSteersWithAWiderRollAndArrivesWithinCruiseHeightPlus10240) {
  // Variant 0 cruises at 7168: arrival below 17408. The destination is taken in the jet's axes
  // less four times its velocity; pitch rate -(d.y >> 7) within 32, roll rate -(d.x >> 7) within 64.
  struct Case {
    FixVector offset, velocity;
    int32_t arrived, pitch_rate, roll_rate;
  } cases[] = {
      {{0, 17000, 0}, {0, 0, 0}, 1, -32, 0},
      {{0, 17408, 0}, {0, 0, 0}, 0, -32, 0},
      {{5000, 30000, 0}, {0, 0, 0}, 0, -32, -39},
      {{-20000, 30000, 0}, {0, 0, 0}, 0, -32, 64},
      {{0, 2560, 0}, {0, 1024, 0}, 1, 12, 0},  // 2560 - 4 x 1024 behind: nose up
  };
  for (const Case& c : cases) {
    JetFighter jet(0);
    park(jet);
    jet.velocity = c.velocity;
    jet.destination = vec_add(AT, c.offset);
    jet.Steer_To(0);
    EXPECT_EQ(jet.arrived, c.arrived) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(jet.pitch_rate, c.pitch_rate) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(jet.roll_rate, c.roll_rate) << c.offset.x << "," << c.offset.y;
  }
}

TEST_F(Flight, AJetFliesOnToItsNextWaypointAfterArriving) {
  // Two waypoint lines in a row: arrival at the first must not carry its destination over
  // to the second, where the jet would arrive at once and skip it.
  waypoints[0] = {AT.x, AT.y, 0};
  waypoints[1] = {AT.x + 60000, AT.y, 0};
  bot_scripts[1 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_GO, 0, 0};
  bot_scripts[2 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_GO, 1, 0};
  bot_scripts[3 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_LOOP, 1, 0};
  JetFighter jet(0);
  park(jet);
  jet.skill = 0;
  for (int frame = 0; frame < 3; ++frame) jet.Default_Behaviour();
  EXPECT_EQ(jet.script_line, 2);
  EXPECT_EQ(jet.destination, (FixVector{AT.x + 60000, AT.y, GROUND}));
  EXPECT_EQ(jet.arrived, 0);
  waypoints[0] = waypoints[1] = {};
}

TEST_F(Flight, VelocitiesThatCouldOverflowTheMotionAreHeld) {
  // A drone takes a received velocity only up to 16 x the step cap of 3072.
  LightVtol drone(0);
  park(drone);
  drone.remote_owned = 1;
  BotNetState record;
  record.position = AT;
  record.velocity = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 700};
  drone.Apply_Net_State(record);
  EXPECT_EQ(drone.velocity, (FixVector{49152, -49152, 700}));

  // The velocity's own sum saturates, and the step stays 3072 long, in its direction.
  // Without drag the nose-down thrust adds the full 1024.
  LightVtol u(0);
  park(u);
  u.drag = 0;
  u.velocity = {0, std::numeric_limits<int32_t>::max() - 10, 0};
  u.pitch = -256;
  u.orientation = mat_from_angles(0, -256, 0);
  u.Move();
  EXPECT_EQ(u.velocity.y, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(u.travel, (FixVector{0, 3072, 0}));
  EXPECT_EQ(u.position, vec_add(AT, {0, 3072, 0}));
}

TEST_F(Flight, ACirclingCraftsHeadingStaysWithinWhatAStateMessageCarries) {
  // 128 a frame: 32 whole turns in 1024 frames, past the top of the 16-bit field twice.
  LightVtol u(0);
  park(u);
  for (int frame = 1; frame <= 1024; ++frame) {
    u.turn_rate = 128;
    u.Move();
    ASSERT_GE(u.heading, -32768) << frame;
    ASSERT_LE(u.heading, 32767) << frame;
    ASSERT_EQ(u.heading & 4095, (frame * 128) & 4095) << frame;
  }
  EXPECT_EQ(u.orientation, mat_from_angles(0, 0, 0));  // 32 whole turns

  // Just below the top: 32667 + 128 = 32795, one 16-turn span past it, so -32741: the same
  // angle (32795 = 8 x 4096 + 27, -32741 = -8 x 4096 + 27); a peer reads the heading unsigned,
  // 32795, the same angle again.
  park(u);
  u.heading = 32667;
  u.turn_rate = 128;
  u.Move();
  EXPECT_EQ(u.heading, -32741);
  EXPECT_EQ(u.orientation, mat_from_angles(27, 0, 0));
  u.Fill_Net_State();
  uint8_t message[BOT_STATE_MESSAGE_BYTES] = {};
  Encode_Bot_State(u.net_state, message);
  BotNetState received;
  ASSERT_TRUE(Decode_Bot_State(message, BOT_STATE_MESSAGE_BYTES, &received));
  EXPECT_EQ(received.heading, 32795);
  EXPECT_EQ(received.heading & 4095, u.heading & 4095);
}

TEST_F(Flight, AHoveringCraftAndAJetEachFlyALoopOfTwoWaypoints) {
  // Go to A, go to B, back to the first line: each craft must reach both waypoints, in turn and
  // more than once, and come near each before it turns for the other. A hovering craft arrives
  // within its cruise height + 5120 of where it will be four frames on; a jet, which turns
  // wider than it arrives, once the waypoint lies behind it within its turning circle.
  struct Case {
    FlightClass cls;
    int32_t frames;
    int32_t near;  // the farthest from a waypoint that its arrival may come
  } cases[] = {
      {FLIGHT_LIGHT_VTOL, 4000, 16 * 1024},
      {FLIGHT_JET_FIGHTER, 4000, 136 * 1024},  // the turning circle by the fast length, which errs by a tenth
  };
  const FixVector a = {150 * 1024, 150 * 1024, 0}, b = {250 * 1024, 250 * 1024, 0};
  waypoints[0] = {a.x, a.y, 0};
  waypoints[1] = {b.x, b.y, 0};
  bot_scripts[1 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_GO, 0, 0};
  bot_scripts[2 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_GO, 1, 0};
  bot_scripts[3 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_LOOP, 1, 0};
  for (const Case& c : cases) {
    Craft craft = make(c.cls, 0);
    AirBot& u = *craft.unit;
    park(u, {200 * 1024, 120 * 1024, GROUND + 5120});
    u.skill = 0;  // no target search: the script alone
    int arrivals[2] = {};
    int32_t line = u.script_line;
    for (int frame = 0; frame < c.frames; ++frame) {
      u.Update();
      if (u.script_line == line) continue;
      // Leaving line 1 is an arrival at A, leaving line 2 one at B.
      if (line == 1 || line == 2) {
        const FixVector& w = line == 1 ? a : b;
        const int32_t off = vec_length_fast({u.position.x - w.x, u.position.y - w.y, 0});
        EXPECT_LT(off, c.near) << c.cls << " line " << line << " frame " << frame;
        arrivals[line - 1] += 1;
      }
      line = u.script_line;
    }
    EXPECT_GE(arrivals[0], 2) << c.cls;
    EXPECT_GE(arrivals[1], 2) << c.cls;
  }
  waypoints[0] = waypoints[1] = {};
}
