// The jet: its variants, the nearest-enemy search, strafing passes (a target behind is dropped),
// refire by variant, the fly-by whoosh, its reaction to shots and blasts, its dying and its
// damage words.
#include <gtest/gtest.h>

#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "tests/units/recorded_sounds.h"
#include "tests/units/units_fixture.h"
#include "units/jetfighter.h"

namespace {

// The whoosh of a pass.
constexpr int JET_FLYBY_SOUND = 29;

using unittest::UnitsTest;
using Jets = UnitsTest;

constexpr FixVector AT = {200000, 200000, 10000};

FixVector at(int32_t dx, int32_t dy, int32_t dz) { return {AT.x + dx, AT.y + dy, AT.z + dz}; }

// A jet of team 1 at AT facing +y, level, its parts placed: with the body at the object and an
// identity orientation the gun sits at AT + (0, 400, -100).
void ready(JetFighter& jet) {
  jet.position = AT;
  jet.team = 1;
  jet.Place_Parts();
}

// An enemy unit of `team` at AT + d, in its team's list.
GroundBot* enemy(int team, FixVector d, int32_t net_id = 7) {
  auto* u = new GroundBot();
  u->team = static_cast<uint8_t>(team);
  u->position = vec_add(AT, d);
  u->net_id = net_id;
  u->radius = 0;
  Team_List_Add(u, &world_lists[team]);
  return u;
}

TEST_F(Jets, EachVariantArmsItsGunAndFliesItsOwnWay) {
  struct Case {
    int32_t variant, weapon, ammunition, refire, drag, cruise_height, level;
  } cases[] = {
      // The cannon keeps the weapon's own refire interval.
      {0, 4, 1000, Weapon_Spec(4)->refire_interval, 3072, 7168, 8},
      {1, 63, 100, 2048, 2048, 6144, 8},
      {2, 55, 30, 51200, 2048, 6144, 6},
  };
  for (const Case& c : cases) {
    JetFighter jet(c.variant);
    EXPECT_EQ(jet.gun.weapon_type, c.weapon) << c.variant;
    EXPECT_EQ(jet.gun.max_ammo, c.ammunition) << c.variant;
    EXPECT_EQ(jet.gun.ammo, c.ammunition) << c.variant;
    EXPECT_EQ(jet.gun.refire_interval, c.refire) << c.variant;
    EXPECT_EQ(jet.drag, c.drag) << c.variant;
    EXPECT_EQ(jet.hover_height, c.cruise_height) << c.variant;
    EXPECT_EQ(jet.skill, c.level) << c.variant;
    EXPECT_EQ(jet.body.model, 65);
    EXPECT_EQ(jet.body.damage_limit, 3072);
    EXPECT_EQ(jet.part[0].model, 66);
    EXPECT_EQ(jet.part[1].model, 67);
    EXPECT_EQ(jet.part[2].model, 67);
    EXPECT_EQ(jet.part[0].offset, (FixVector{0, -1065, 602}));
    EXPECT_EQ(jet.part[1].offset, (FixVector{-609, -307, -220}));
    EXPECT_EQ(jet.part[2].offset, (FixVector{638, -304, -230}));
    EXPECT_EQ(jet.gun.offset, (FixVector{0, 400, -100}));
    EXPECT_EQ(jet.mass, 6144);
    EXPECT_EQ(jet.radius, 1024);
    EXPECT_EQ(jet.box_min, (FixVector{-1000, -1000, -512}));
    EXPECT_EQ(jet.box_max, (FixVector{1000, 1000, 512}));
    EXPECT_EQ(jet.flyby_timer, 0);
    EXPECT_EQ(jet.ai_mode, AI_DEFAULT);
  }
}

TEST_F(Jets, ItTakesTheNearestEnemyInSightWithinRange) {
  struct Case {
    const char* what;
    FixVector a, b;  // two candidates of team 0 (b.z == -1: none)
    int b_team;
    int removed;  // 1: a is removed
    int hold;     // the script's hold flag
    int chosen;   // 0 none, 1 a, 2 b
  } cases[] = {
      {"the nearer of two", {0, 50000, 0}, {0, 30000, 0}, 0, 0, -1, 2},
      {"at the range", {0, 102400, 0}, {0, 0, -1}, 0, 0, -1, 0},
      {"just inside", {0, 102399, 0}, {0, 0, -1}, 0, 0, -1, 1},
      {"behind counts too", {0, -40000, 0}, {0, 0, -1}, 0, 0, -1, 1},
      {"another enemy team", {0, 50000, 0}, {0, 30000, 0}, 2, 0, -1, 2},
      {"own team skipped", {0, 50000, 0}, {0, 30000, 0}, 1, 0, -1, 1},
      {"removed skipped", {0, 30000, 0}, {0, 50000, 0}, 0, 1, -1, 2},
      {"hidden by a ridge", {0, 20000, 0}, {-60000, 0, 0}, 0, 0, -1, 2},
      {"held by the script", {0, 30000, 0}, {0, 0, -1}, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Free_World_Lists();
    team_count = 3;
    std::fill(std::begin(terrain_heights), std::end(terrain_heights), uint8_t{0});
    // A wall 16320 high across the way to a point 20000 ahead, only in front of the jet.
    if (c.a.y == 20000)
      for (int32_t x = (AT.x >> 10) - 2; x <= (AT.x >> 10) + 2; ++x)
        terrain_heights[((AT.y + 10000) >> 10) * TERRAIN_SIZE + x] = 255;
    auto* jet = new JetFighter(0);
    ready(*jet);
    Team_List_Add(jet, &world_lists[1]);
    jet->air_path_marker = c.hold;
    GroundBot* a = enemy(0, c.a, 41);
    a->remove = c.removed;
    GroundBot* b = c.b.z == -1 ? nullptr : enemy(c.b_team, c.b, 42);
    jet->send_now = 0;
    jet->Acquire_Target();
    GameObject* want = c.chosen == 1 ? a : c.chosen == 2 ? static_cast<GameObject*>(b) : nullptr;
    EXPECT_EQ(jet->target, want);
    if (!want) {
      EXPECT_EQ(jet->ai_mode, AI_DEFAULT);
      EXPECT_EQ(jet->send_now, 0);
      continue;
    }
    // Attack mode, and a destination 10240 short of it on the line from the jet.
    EXPECT_EQ(jet->ai_mode, AI_ATTACK);
    EXPECT_EQ(jet->net_state.ai_mode, AI_ATTACK);
    EXPECT_EQ(jet->net_state.target_id, want->net_id);
    EXPECT_EQ(jet->send_now, 1);
    const FixVector d = vec_sub(want->position, AT);
    const FixVector short_of = {d.x == 0 ? 0 : (d.x > 0 ? d.x - 10240 : d.x + 10240),
                                d.y == 0 ? 0 : (d.y > 0 ? d.y - 10240 : d.y + 10240), 0};
    EXPECT_EQ(jet->destination, vec_add(AT, short_of));
    EXPECT_EQ(jet->net_state.destination, jet->destination);
  }
  std::fill(std::begin(terrain_heights), std::end(terrain_heights), uint8_t{0});
}

TEST_F(Jets, ATargetBehindIsDroppedInTheSameStepAndTheModeEndsOnTheNext) {
  struct Case {
    FixVector d;
    bool kept;
  } cases[] = {
      {{0, 20000, -100}, true},   // ahead, in line with the gun: it fires
      {{20000, 0, 0}, true},      // square beside is not behind
      {{0, -20000, -100}, false},
      {{0, -1, 0}, false},        // just behind the nose's plane
  };
  for (const Case& c : cases) {
    Free_World_Lists();
    team_count = 2;
    JetFighter jet(0);
    ready(jet);
    GroundBot* t = enemy(0, c.d);
    jet.target = t;
    jet.ai_mode = AI_ATTACK;
    jet.gun.refire_timer = 1 << 20;
    const int32_t load = jet.gun.reserve;
    jet.send_now = 0;
    jet.Attack();
    EXPECT_EQ(jet.ai_mode, AI_ATTACK) << c.d.y;
    if (c.kept) {
      EXPECT_EQ(jet.target, t) << c.d.x;
      continue;
    }
    EXPECT_EQ(jet.target, nullptr) << c.d.y;
    EXPECT_EQ(jet.net_state.target_id, NO_NET_ID);
    EXPECT_EQ(jet.send_now, 1);
    EXPECT_EQ(jet.gun.reserve, load) << "no shot at a target passed";
    jet.Attack();
    EXPECT_EQ(jet.ai_mode, AI_DEFAULT);
    EXPECT_EQ(jet.net_state.ai_mode, AI_DEFAULT);
  }
}

TEST_F(Jets, TheCannonFiresWhenItsGunLinesUpAndADyingTargetIsLetGo) {
  team_count = 2;
  JetFighter jet(0);
  ready(jet);
  GroundBot* t = enemy(0, {0, 20000, -100});
  jet.target = t;
  jet.ai_mode = AI_ATTACK;
  jet.Attack();
  // The cannon spends half a step of its time-kept load per frame it fires.
  EXPECT_EQ(jet.gun.reserve, (1000 << 10) - 512);
  // Off to the side by more than 64 in 1024 it holds fire.
  t->position = at(3000, 20000, -100);
  const int32_t load = jet.gun.reserve;
  jet.gun.refire_timer = 1 << 20;
  jet.Attack();
  EXPECT_EQ(jet.gun.reserve, load);
  t->dying_time = 1;
  jet.Attack();
  EXPECT_EQ(jet.target, nullptr);
  EXPECT_EQ(jet.ai_mode, AI_ATTACK);
}

TEST_F(Jets, TheMissileJetFiresOnePerIntervalAndThirtyInAll) {
  team_count = 2;
  JetFighter jet(2);
  ready(jet);
  jet.target = enemy(0, {0, 30000, -100});
  jet.ai_mode = AI_ATTACK;
  std::vector<int> fired_in;
  for (int frame = 1; frame <= 1600; ++frame) {
    const int32_t before = jet.gun.ammo;
    jet.gun.Update();
    jet.Attack();
    if (jet.gun.ammo < before) fired_in.push_back(frame);
  }
  // 51200 time units are 50 frames of 1024: the first at frame 50, then one every 50.
  ASSERT_EQ(fired_in.size(), 30u);
  for (size_t i = 0; i < fired_in.size(); ++i) EXPECT_EQ(fired_in[i], 50 * static_cast<int>(i + 1));
  EXPECT_EQ(jet.gun.ammo, 0);
}

TEST_F(Jets, WithoutATargetTheGunPointsDownAheadAndIsRefilled) {
  JetFighter jet(0);
  ready(jet);
  jet.aim_yaw = 300;
  jet.aim_pitch = 100;
  jet.gun.reserve = 0;
  jet.Update();
  EXPECT_EQ(jet.aim_pitch, -128);
  EXPECT_EQ(jet.aim_yaw, 0);
  EXPECT_EQ(jet.gun.reserve, 6000);
}

class JetSounds : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    unittest::start_recorded_sounds(dir_, {JET_FLYBY_SOUND});
  }
};

// The jet flies along +y at 1024 per nominal frame: s, sixteen frames of its path, is
// (0, 16384, 0).
struct Pass {
  JetFighter jet{0};
  Pass() {
    jet.position = AT;
    jet.velocity = {0, 16384, 0};
  }
  // Moves the jet one frame along its path and runs the whoosh step: true when it played.
  bool frame(bool move = true) {
    unittest::clear_sound_record();
    jet.Fly_By_Sound();
    const bool played = unittest::sound_started(JET_FLYBY_SOUND);
    if (move) jet.position.y += 1024;
    return played;
  }
};

TEST_F(JetSounds, ThePassIsHeardInItsFirstFrameBetweenTheJetAndSixteenFramesOn) {
  // The viewpoint 16384 + 2048 ahead and 3000 aside: it comes within s after two frames.
  camera.position = at(3000, 18432, 0);
  Pass pass;
  EXPECT_EQ(sound_requests[JET_FLYBY_SOUND], 1);
  EXPECT_FALSE(pass.frame());
  EXPECT_FALSE(pass.frame());
  EXPECT_TRUE(pass.frame());
  EXPECT_EQ(pass.jet.flyby_timer, JET_FLYBY_PAUSE);
}

TEST_F(JetSounds, AWhooshIsNotRepeatedForFortyFrames) {
  camera.position = at(3000, 8000, 0);
  Pass pass;
  std::vector<int> heard;
  // The jet holds its place: the viewpoint stays within its next sixteen frames.
  for (int frame = 1; frame <= 90; ++frame)
    if (pass.frame(false)) heard.push_back(frame);
  // 40960 is 40 frames of 1024; it counts down to 0 by frame 41 and plays again in frame 42.
  EXPECT_EQ(heard, (std::vector<int>{1, 42, 83}));
}

TEST_F(JetSounds, OnlyAViewpointWithin20480IsPassed) {
  struct Case {
    int32_t aside;
    bool heard;
  } cases[] = {{20479, true}, {20480, false}, {-20479, true}};
  for (const Case& c : cases) {
    camera.position = at(c.aside, 0, 0);
    Pass pass;
    pass.jet.flyby_timer = 1500;  // a pause still running holds it for a frame
    EXPECT_FALSE(pass.frame(false)) << c.aside;
    EXPECT_EQ(pass.frame(false), c.heard) << c.aside;
    // Out of range the pause is set to 0, so the next frame tests again.
    if (!c.heard) {
      EXPECT_EQ(pass.jet.flyby_timer, 0);
    }
  }
}

TEST_F(JetSounds, TheFrameUpdateSoundsThePassAndTheDestructorLetsTheSoundGo) {
  {
    JetFighter jet(0);
    ready(jet);
    jet.velocity = {0, 16384, 0};
    camera.position = at(2000, 4096, 0);
    unittest::clear_sound_record();
    jet.Update();
    EXPECT_TRUE(unittest::sound_started(JET_FLYBY_SOUND));
  }
  EXPECT_EQ(sound_requests[JET_FLYBY_SOUND], 0);
}

TEST_F(Jets, AnyShotReachingItsBoxMakesItLookButAProbeOrADroneDoesNot) {
  struct Case {
    const char* what;
    int32_t x, y;  // the vertical shot's line, from the jet
    int probe, drone;
    int result;
    bool looks;
  } cases[] = {
      {"graze", 900, 900, 0, 0, 0, true},
      {"body", 0, 0, 0, 0, 1, true},
      {"outside the box", 1100, 0, 0, 0, 0, false},
      {"probe on the body", 0, 0, 1, 0, 1, false},
      {"probe grazing", 900, 900, 1, 0, 0, false},
      {"drone's body", 0, 0, 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Free_World_Lists();
    team_count = 2;
    JetFighter jet(0);
    ready(jet);
    enemy(0, {0, 30000, 0});
    jet.remote_owned = c.drone;
    jet.body.damage = 500;
    jet.send_now = 0;
    trace_probe = c.probe;
    hit_part = nullptr;
    FixVector hit;
    EXPECT_EQ(jet.Hit_Segment(at(c.x, c.y, 3000), at(c.x, c.y, -3000), &hit), c.result);
    trace_probe = 0;
    EXPECT_EQ(jet.target != nullptr, c.looks);
    if (c.result == 1 && !c.probe) {
      EXPECT_EQ(jet.send_now, 2);
      EXPECT_EQ(jet.net_state.part_damage[0], 500);
      EXPECT_EQ(hit_part, c.drone ? &drone_hit_part : &jet.body);
    } else {
      EXPECT_EQ(jet.send_now, c.looks ? 1 : 0);
      EXPECT_EQ(jet.net_state.part_damage[0], 0);
    }
  }
}

TEST_F(Jets, ABlastMakesItLookThenDamagesItsBodyAndEveryPart) {
  struct Case {
    FixVector centre;
    int32_t blast_radius;
    int drone;
    int result;
    int32_t damage;
  } cases[] = {
      {{0, 0, 0}, 100, 0, 1, 700},
      {{0, 0, 0}, 100, 1, 1, 0},  // a drone answers but takes nothing
      // 2000 away: reached below 900 + 1024 = 1924 only.
      {{0, 2000, 0}, 900, 0, 0, 0},
      {{0, 2000, 0}, 977, 0, 1, 700},
  };
  for (const Case& c : cases) {
    Free_World_Lists();
    team_count = 2;
    JetFighter jet(0);
    ready(jet);
    enemy(0, {0, 30000, 0});
    jet.remote_owned = c.drone;
    EXPECT_EQ(jet.Blast_Hit(vec_add(AT, c.centre), c.blast_radius, 700), c.result) << c.blast_radius;
    EXPECT_EQ(jet.target != nullptr, c.result == 1 && !c.drone) << c.blast_radius;
    EXPECT_EQ(jet.body.damage, c.damage);
    for (const ModelPart& p : jet.part) EXPECT_EQ(p.damage, c.damage);
  }
}

TEST_F(Jets, ItFliesThroughOtherUnitsWhereAPlainFlyingUnitBacksOff) {
  team_count = 2;
  auto* jet = new JetFighter(0);
  ready(*jet);
  Team_List_Add(jet, &world_lists[1]);
  auto* plain = new AirBot();
  plain->team = 1;
  plain->position = AT;
  Team_List_Add(plain, &world_lists[1]);
  // A unit 500 ahead of both, well inside their radii.
  enemy(0, {0, 500, 0});
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  const FixVector goal = at(0, 50000, 0);
  jet->destination = plain->destination = goal;
  jet->velocity = plain->velocity = {0, 16384, 0};
  EXPECT_EQ(plain->Avoid_Collisions(), 1);
  EXPECT_NE(plain->destination, goal);
  EXPECT_EQ(jet->Avoid_Collisions(), 0);
  EXPECT_EQ(jet->destination, goal);
  EXPECT_EQ(jet->velocity, (FixVector{0, 16384, 0}));
}

TEST_F(Jets, DyingTakesTheTailAndLeftWingAndEndsWhenTheBodyIsGone) {
  death_blasts_enabled = 0;
  struct Case {
    int32_t dying_time;
    uint8_t body_hidden;
    bool tail_and_left_lost;
    int remove;
  } cases[] = {
      {1024, 0, false, 0},     // n = 1
      {2048, 0, true, 0},      // n = 2
      {100000, 0, true, 0},    // long dying: still there while the body burns
      {3000, 1, true, 1},
  };
  for (const Case& c : cases) {
    JetFighter jet(0);
    jet.dying_time = c.dying_time;
    jet.body.hidden = c.body_hidden;
    jet.Dying_Step();
    EXPECT_EQ(jet.part[0].damage > jet.part[0].damage_limit, c.tail_and_left_lost) << c.dying_time;
    EXPECT_EQ(jet.part[1].damage > jet.part[1].damage_limit, c.tail_and_left_lost) << c.dying_time;
    EXPECT_EQ(jet.part[2].damage, 0);
    EXPECT_EQ(jet.remove, c.remove) << c.dying_time;
  }
}

TEST_F(Jets, ALostWingRollsItOverAndItFallsStillFlyingForward) {
  struct Case {
    int hidden_wing;  // -1: none
    int32_t roll_rate;
    bool falls;
  } cases[] = {{-1, 0, false}, {1, 150, true}, {2, -150, true}};
  for (const Case& c : cases) {
    JetFighter jet(0);
    // At its cruise height over flat ground, nose down in the band, wings level, still.
    jet.position = {AT.x, AT.y, 7168};
    jet.pitch = -200;
    jet.team = 1;
    jet.Place_Parts();
    if (c.hidden_wing >= 0) jet.part[c.hidden_wing].hidden = 1;
    jet.Update();
    if (c.hidden_wing >= 0) {
      EXPECT_EQ(jet.roll_rate, c.roll_rate) << c.hidden_wing;
    } else {
      EXPECT_LE(std::abs(jet.roll_rate), 64);
    }
    EXPECT_EQ(jet.velocity.z < 0, c.falls) << c.hidden_wing;
    // The nose-down thrust pushes it forward, wing or no wing.
    EXPECT_GT(jet.velocity.y, 0) << c.hidden_wing;
  }
}

TEST_F(Jets, FourDamageWordsRoundTripAndSaturate) {
  JetFighter sender(0), receiver(1);
  sender.body.damage = 100;
  sender.part[0].damage = 200;
  sender.part[1].damage = 300;
  sender.part[2].damage = 70000;
  sender.Export_Net_Damage();
  EXPECT_EQ(sender.net_state.part_damage[0], 100);
  EXPECT_EQ(sender.net_state.part_damage[1], 200);
  EXPECT_EQ(sender.net_state.part_damage[2], 300);
  EXPECT_EQ(sender.net_state.part_damage[3], 65535);
  receiver.part[1].damage = 900;  // damage never falls through the network
  receiver.Merge_Net_Damage(sender.net_state);
  EXPECT_EQ(receiver.body.damage, 100);
  EXPECT_EQ(receiver.part[0].damage, 200);
  EXPECT_EQ(receiver.part[1].damage, 900);
  EXPECT_EQ(receiver.part[2].damage, 65535);
}

TEST_F(Jets, ItAttacksInRepeatedStrafingPasses) {
  team_count = 2;
  // Its script sends it to and fro beyond a standing enemy; the flamethrower counts its shots.
  waypoints[1] = {AT.x + 30000, AT.y + 110000, 0};
  waypoints[2] = {AT.x - 30000, AT.y - 30000, 0};
  bot_scripts[1 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_GO, 1, 0};
  bot_scripts[2 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_GO, 2, 0};
  bot_scripts[3 * NUM_BOT_SCRIPTS + 1] = {SCRIPT_LOOP, 1, 0};
  auto* jet = new JetFighter(1);
  jet->position = {AT.x, AT.y, 7168};
  jet->team = 1;
  Team_List_Add(jet, &world_lists[1]);
  GroundBot* t = enemy(0, {0, 40000, -AT.z});
  t->body.damage_limit = 1 << 30;  // it stands through every pass
  int bursts = 0, last_shot = -1000;
  for (int frame = 0; frame < 3000; ++frame) {
    const int32_t ammo = jet->gun.ammo;
    jet->Update();
    // The nose stays down, so it never stops.
    ASSERT_GE(jet->pitch, -256) << frame;
    ASSERT_LE(jet->pitch, -128) << frame;
    if (jet->gun.ammo == ammo) continue;
    // A pass behind it, it is out of line for long while it circles back.
    if (frame - last_shot > 100) ++bursts;
    last_shot = frame;
  }
  EXPECT_GE(bursts, 4);
  EXPECT_EQ(t->remove, 0);
}

}  // namespace
