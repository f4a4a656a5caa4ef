// The scorpion: its shield takes every shot while up and shows on the side hit, shimmering on
// the vertices its model has; blasts load the shield and hurt the parts at once; a copy on
// another machine only fills its shield; its tail curls, strikes and rests, and the endless curl
// never overflows; it dies by its head, its body or its rear segment; its network words, its
// targets, its height on slopes, and its starter keyframes standing its feet on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "net/net.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "render/camera.h"
#include "tests/units/recorded_sounds.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "units/scorpion.h"
#include "units/walker.h"

namespace {

using unittest::UnitsTest;
using Scorpions = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};
constexpr int32_t LIMIT = 20480;

// A shot along x through the body's centre, from the side `from` (-1 left, +1 right).
struct Shot {
  FixVector p0, p1;
};
Shot across(const Scorpion& s, int32_t from, FixVector shift = zero_vector) {
  const FixVector c = vec_add(s.body.position, shift);
  return {vec_add(c, {from * 6000, 0, 0}), vec_add(c, {-from * 6000, 0, 0})};
}

// The shield used up: its load at its capacity and pushed past it.
void wear_out(Scorpion& s) {
  s.shield.damage = s.shield.damage_limit;
  s.shield.Update();
}

TEST_F(Scorpions, ItsShieldHoldsMoreOnEasierGamesAndLessInAFreeForAll) {
  struct Case {
    int32_t difficulty, play, mode, capacity;
  } cases[] = {{0, 0, 1, 10240}, {1, 0, 1, 8192}, {2, 0, 1, 6144}, {0, 1, 1, 10240}, {0, 1, 2, 6144}};
  for (const Case& c : cases) {
    difficulty = c.difficulty;
    play_mode = c.play;
    game_mode = c.mode;
    Scorpion s(0);
    EXPECT_EQ(s.shield.damage_limit, c.capacity) << c.difficulty << " " << c.mode;
    EXPECT_EQ(s.skill, c.difficulty + 5);
  }
  play_mode = 0;
}

TEST_F(Scorpions, WhileUpTheShieldStopsEveryShotAndShowsOnTheSideHit) {
  // Aimed at the head, the rear segment, a leg and the body: the shield takes each. It shows
  // 5000 out toward the box's entry point e, levelled: 5000 x e / fast length (the largest
  // component whole, the others quartered), z dropped.
  struct Case {
    const char* what;
    int32_t from;
    FixVector shift;
    int32_t shield_x, shield_y;
  } cases[] = {{"head from the left", -1, {0, 1200, 0}, -4361, 2553},   // e (-2048, 1200, 0), length 2348
               {"rear from the left", -1, {0, -1700, 0}, -4141, -3433},  // e (-2048, -1700, 0), length 2473
               {"a leg from the right", 1, {0, 400, -800}, 4360, 849},   // e (2048, 400, -800), length 2348
               {"the body from the right", 1, zero_vector, 5000, 0}};
  for (const Case& c : cases) {
    Scorpion s(0);
    s.position = AT;
    s.on_screen = 1;
    s.Place_Parts();
    hit_part = nullptr;
    FixVector hit;
    const Shot shot = across(s, c.from, c.shift);
    ASSERT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1) << c.what;
    EXPECT_EQ(hit_part, &s.shield) << c.what;
    EXPECT_EQ(s.shield_flash, 6) << c.what;
    // On the box's face toward the shooter, 2048 from the centre.
    EXPECT_EQ(hit.x, s.body.position.x + c.from * 2048) << c.what;
    EXPECT_EQ(hit_point, hit) << c.what;
    EXPECT_NEAR(s.shield.offset.x, c.shield_x, 8) << c.what;
    EXPECT_NEAR(s.shield.offset.y, c.shield_y, 8) << c.what;
    EXPECT_EQ(s.shield.offset.z, 0) << c.what;
    // The dish faces out, upright.
    const FixMatrix& m = s.shield.local_orientation;
    EXPECT_GT(int64_t{m.axis1.x} * c.shield_x + int64_t{m.axis1.y} * c.shield_y, 4000 * 1000) << c.what;
    EXPECT_EQ(m.axis1.z, 0) << c.what;
    EXPECT_EQ(m.axis2.x, 0) << c.what;
    EXPECT_EQ(m.axis2.y, 0) << c.what;
    EXPECT_GT(m.axis2.z, 900) << c.what;
    EXPECT_EQ(s.send_now, 2) << c.what;
    EXPECT_EQ(hit_armour, 8) << c.what;
  }
}

TEST_F(Scorpions, TheShieldShowsTowardTheShooterHoweverTheUnitIsTurned) {
  Scorpion s(0);
  s.position = AT;
  s.orientation = mat_from_angles(1024, 0, 0);  // a quarter turn left: facing -x
  s.on_screen = 1;
  s.Place_Parts();
  FixVector hit;
  const Shot shot = across(s, -1);  // from -x: straight at its head
  ASSERT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1);
  // Ahead of it in its own frame, which is toward the shooter in the world.
  EXPECT_NEAR(s.shield.offset.y, 5000, 300);
  EXPECT_NEAR(s.shield.offset.x, 0, 300);
  s.Place_Parts();
  EXPECT_NEAR(s.shield.position.x, s.body.position.x - 5000, 300);
  EXPECT_NEAR(s.shield.position.y, s.body.position.y, 300);
}

TEST_F(Scorpions, AtCapacityTheShieldTakesAFurther1024AndShotsReachTheParts) {
  difficulty = 2;  // capacity 6144
  Scorpion s(0);
  s.position = AT;
  s.shield.damage = 6143;
  s.Update();
  EXPECT_EQ(s.shield.damage, 6143);
  EXPECT_TRUE(s.Shield_Up());
  s.shield.damage = 6144;
  s.Update();
  EXPECT_EQ(s.shield.damage, 7168);
  s.Update();  // once only
  EXPECT_EQ(s.shield.damage, 7168);
  EXPECT_FALSE(s.Shield_Up());

  s.on_screen = 1;
  s.Place_Parts();
  hit_part = nullptr;
  FixVector hit;
  const Shot shot = across(s, -1);
  ASSERT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1);
  EXPECT_NE(hit_part, nullptr);
  EXPECT_NE(hit_part, &s.shield);
  EXPECT_EQ(s.shield_flash, 0);
}

TEST_F(Scorpions, WithTheShieldDownAHiddenPartLeavesOutThePartsBelowIt) {
  struct Case {
    const char* what;
    int hidden;  // -1 none
    int aimed;   // the part the shot passes through
    int result;
  } cases[] = {{"lower front leg", -1, 4, 1},
               {"lower front leg under a lost upper", 2, 4, 0},
               {"lower rear leg under a lost upper", 7, 9, 0},
               {"tail tip", -1, 12, 1},
               {"tail tip after a lost base", 10, 12, 0},
               {"tail tip after a lost middle", 11, 12, 0},
               {"rear segment", -1, 0, 1}};
  for (const Case& c : cases) {
    Scorpion s(0);
    wear_out(s);
    // The parts (cubes 1024 across) spread 1200 apart along y, the body out of the way, and the
    // unit's box round the aimed part: a shot straight down finds that part alone.
    s.body.hidden = 1;
    for (int i = 0; i < SCORPION_PARTS; ++i) {
      s.parts[i].position = vec_add(AT, {0, 1200 * i, 0});
      s.parts[i].orientation = mat_identity;
    }
    if (c.hidden >= 0) s.parts[c.hidden].hidden = 1;
    const FixVector target = s.parts[c.aimed].position;
    s.body.position = target;
    hit_part = nullptr;
    FixVector hit;
    EXPECT_EQ(s.Hit_Segment(vec_add(target, {0, 0, 6000}), vec_sub(target, {0, 0, 6000}), &hit), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(hit_part, &s.parts[c.aimed]) << c.what;
    }
  }
}

TEST_F(Scorpions, ABlastLoadsTheShieldAndHurtsThePartsAtOnce) {
  // Radius 5120: with a blast radius of 1000 the reach is below 6120. Parts 8 and 9, the lower
  // rear legs, take nothing.
  struct Case {
    const char* what;
    int32_t dx;
    int remote;
    bool shield_down;
    int result;
    int32_t load, part_damage;
  } cases[] = {{"near", 6119, 0, false, 1, 100, 100},       {"just out of reach", 6120, 0, false, 0, 0, 0},
               {"a copy: its shield only", 0, 1, false, 1, 100, 0}, {"shield down", 0, 0, true, 1, -1, 100}};
  for (const Case& c : cases) {
    Scorpion s(0);
    s.position = AT;
    s.Place_Parts();
    s.remote_owned = c.remote;
    if (c.shield_down) wear_out(s);
    const int32_t load_before = s.shield.damage;
    EXPECT_EQ(s.Blast_Hit(vec_add(s.body.position, {c.dx, 0, 0}), 1000, 100), c.result) << c.what;
    EXPECT_EQ(s.shield.damage, c.load < 0 ? load_before : c.load) << c.what;
    EXPECT_EQ(s.body.damage, c.part_damage) << c.what;
    for (int i = 0; i < SCORPION_PARTS; ++i)
      EXPECT_EQ(s.parts[i].damage, i == 8 || i == 9 ? 0 : c.part_damage) << c.what << " part " << i;
    EXPECT_EQ(s.send_now, c.result ? 2 : 0) << c.what;
  }
}

TEST_F(Scorpions, ACopyOnAnotherMachineLoadsOnlyItsShieldFromShots) {
  Scorpion s(0);
  s.position = AT;
  s.remote_owned = 1;
  s.on_screen = 1;
  s.Place_Parts();
  FixVector hit;
  hit_part = nullptr;
  const Shot shot = across(s, 1);
  ASSERT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1);
  // The shot's damage goes to the shield, not to the nobody's part.
  EXPECT_EQ(hit_part, &s.shield);
  // With the shield down, the hit stands for a part on the machine that owns the unit.
  wear_out(s);
  hit_part = nullptr;
  ASSERT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1);
  EXPECT_EQ(hit_part, &drone_hit_part);
}

TEST_F(Scorpions, AProbeOnlyAnswersHitOrMiss) {
  team_count = 2;
  Scorpion s(0);
  s.team = 1;
  s.position = AT;
  s.skill = 9;  // a real hit always makes it look for the shooter
  s.on_screen = 1;
  s.Place_Parts();
  auto* enemy = new GroundBot();
  enemy->team = 0;
  enemy->position = vec_add(AT, {0, 20000, 0});
  Team_List_Add(enemy, &world_lists[0]);
  const FixVector offset_before = s.shield.offset;
  FixVector hit;
  const Shot shot = across(s, -1);
  for (bool shield_up : {true, false}) {
    if (!shield_up) wear_out(s);
    hit_part = nullptr;
    trace_probe = 1;
    EXPECT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1) << shield_up;
    trace_probe = 0;
    EXPECT_EQ(s.shield_flash, 0) << shield_up;
    EXPECT_EQ(s.shield.offset, offset_before) << shield_up;
    EXPECT_EQ(s.send_now, 0) << shield_up;
    EXPECT_EQ(s.target, nullptr) << shield_up;
    EXPECT_EQ(s.net_state.part_damage[7], 0) << shield_up;
  }
  // Beside the box: a miss.
  trace_probe = 1;
  EXPECT_EQ(s.Hit_Segment(vec_add(shot.p0, {0, 3000, 0}), vec_add(shot.p1, {0, 3000, 0}), &hit), 0);
  trace_probe = 0;
  // A real shot wakes it.
  EXPECT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1);
  EXPECT_EQ(s.target, enemy);
  s.target = nullptr;
  Free_World_Lists();
}

TEST_F(Scorpions, TheShimmerWritesOnlyTheVerticesItsModelHas) {
  struct Case {
    int32_t vertices;
  } cases[] = {{24}, {30}, {10}};
  for (const Case& c : cases) {
    Polyhedron model(c.vertices, 2);
    for (int32_t v = 0; v < c.vertices; ++v) {
      model.intensities[v] = 7;
      model.vertices[v] = {(v % 5) * 300, 0, (v / 5) * 300};
    }
    for (int32_t f = 0; f < 2; ++f) {
      model.faces[f].vertex_count = 3;
      for (int k = 0; k < 3; ++k) model.faces[f].corner[k] = static_cast<uint8_t>(f * 3 + k);
    }
    Polyhedron* saved = poly_list[SCORPION_SHIELD_MODEL];
    poly_list[SCORPION_SHIELD_MODEL] = &model;
    Scorpion s(0);
    s.position = AT;
    s.Place_Parts();
    s.shield_flash = 6;
    s.Draw();
    poly_list[SCORPION_SHIELD_MODEL] = saved;
    // Inner ring and rim flicker from 6 x 8 + 42 = 90 down by up to 31; the middle ring is 31.
    for (int32_t v = 0; v < c.vertices; ++v) {
      if (v >= 24) {
        EXPECT_EQ(model.intensities[v], 7) << c.vertices << " vertex " << v;
      } else if (v >= 8 && v < 16) {
        EXPECT_EQ(model.intensities[v], 31) << c.vertices << " vertex " << v;
      } else {
        EXPECT_GE(model.intensities[v], 59) << c.vertices << " vertex " << v;
        EXPECT_LE(model.intensities[v], 90) << c.vertices << " vertex " << v;
      }
    }
    EXPECT_EQ(model.faces[0].face_type, FACE_GOURAUD_SHADED);
    EXPECT_EQ(model.faces[1].face_type, FACE_GOURAUD_SHADED);
    EXPECT_EQ(model.lit, 0);
    EXPECT_EQ(s.shield_flash, 5);
  }
}

TEST_F(Scorpions, TheShimmerLastsSixDrawnFrames) {
  Scorpion s(0);
  s.position = AT;
  s.Place_Parts();
  FixVector hit;
  const Shot shot = across(s, 1);
  ASSERT_EQ(s.Hit_Segment(shot.p0, shot.p1, &hit), 1);
  for (int frame = 0; frame < 6; ++frame) {
    EXPECT_GT(s.shield_flash, 0) << frame;
    s.Draw();
  }
  EXPECT_EQ(s.shield_flash, 0);
  s.Draw();
  EXPECT_EQ(s.shield_flash, 0);
}

TEST_F(Scorpions, ItsTailCurlsOnWithoutOverflowing) {
  // time_step 1024: the tail falls by 32 a frame from -512.
  Scorpion s(0);
  s.position = AT;
  EXPECT_EQ(s.tail_angle, -512);
  EXPECT_EQ(s.tail_rate, -32);
  s.Update();
  EXPECT_EQ(s.tail_angle, -544);
  for (int i = 0; i < 300; ++i) {
    s.Update();
    EXPECT_LE(s.tail_angle, -128) << i;
    EXPECT_GE(s.tail_angle, -128 - 4096) << i;
  }
  // Whole turns only: the same bend as -512 - 301 x 32.
  EXPECT_EQ(((s.tail_angle - (-512 - 301 * 32)) % 4096 + 4096) % 4096, 0);
  EXPECT_EQ(s.tail_rate, -32);

  // A rate near the end of the range still leaves an angle in range, the same bend modulo a turn.
  s.tail_angle = -4000;
  s.tail_rate = INT32_MIN + 5000;
  s.Update();
  EXPECT_LE(s.tail_angle, -128);
  EXPECT_GE(s.tail_angle, -128 - 4096);
  const int64_t expected = int64_t{-4000} + (int64_t{INT32_MIN} + 5000);
  EXPECT_EQ(((s.tail_angle - expected) % 4096 + 4096) % 4096, 0);
}

TEST_F(Scorpions, ItStrikesByCockingItsTailWhichSwingsUpAndRests) {
  struct Case {
    const char* what;
    FixVector target_at;
    int remote;
    bool head_exploding;
    bool strikes;
  } cases[] = {{"straight ahead", {0, 40000, 0}, 0, false, true},
               {"straight behind: the window holds too", {0, -40000, 0}, 0, false, true},
               {"far to the side", {40000, 0, 0}, 0, false, false},
               {"a copy never strikes", {0, 40000, 0}, 1, false, false},
               {"its head going up", {0, 40000, 0}, 0, true, false}};
  for (const Case& c : cases) {
    Scorpion s(0);
    s.position = AT;
    s.on_screen = 1;
    s.Place_Parts();
    GroundBot enemy;
    enemy.position = vec_add(AT, c.target_at);
    enemy.radius = 0;
    s.target = &enemy;
    s.ai_mode = AI_ATTACK;
    s.remote_owned = c.remote;
    if (c.head_exploding) s.parts[SCORPION_HEAD].explode_time = 1024;
    s.mount0.refire_timer = s.mount0.refire_interval;
    const int32_t ammo = s.mount0.ammo;
    s.Attack();
    EXPECT_EQ(s.tail_angle, c.strikes ? -700 : -512) << c.what;
    EXPECT_EQ(s.tail_rate, c.strikes ? 64 : -32) << c.what;
    EXPECT_EQ(s.burst_count, c.strikes ? 1 : 0) << c.what;
    EXPECT_EQ(s.mount0.ammo, c.strikes ? ammo - 1 : ammo) << c.what;
    // The second mount is never fired.
    EXPECT_EQ(s.mount1.ammo, s.mount1.max_ammo) << c.what;
    if (c.strikes) {
      // The shot leaves 1024 ahead of the tail tip along the head's aim.
      const FixVector tip = s.parts[SCORPION_TAIL_TIP].position;
      const FixVector ahead = s.parts[SCORPION_HEAD].orientation.axis1;
      EXPECT_NEAR(s.mount0.position.x, tip.x + ahead.x, 2) << c.what;
      EXPECT_NEAR(s.mount0.position.y, tip.y + ahead.y, 2) << c.what;
      EXPECT_NEAR(s.mount0.position.z, tip.z + ahead.z, 2) << c.what;
    }
    s.target = nullptr;
  }

  // After a strike the tail rises by 64 a frame: -636, ..., -124 after nine frames, above -128,
  // where it stops.
  Scorpion s(0);
  s.position = AT;
  s.tail_angle = -700;
  s.tail_rate = 64;
  for (int i = 0; i < 9; ++i) s.Update();
  EXPECT_EQ(s.tail_angle, -124);
  for (int i = 0; i < 5; ++i) s.Update();
  EXPECT_EQ(s.tail_angle, -124);
  EXPECT_EQ(s.tail_rate, 0);
}

TEST_F(Scorpions, OffScreenTheTailIsPlacedByPositionAndShotsStillLeaveItsTip) {
  Scorpion s(0);
  s.position = AT;
  s.parts[10].offset = {0, -900, 250};
  s.parts[11].offset = {0, 0, 900};
  s.parts[12].offset = {0, 0, 800};
  s.parts[SCORPION_REAR].offset = {0, -1750, 0};
  s.body.offset = {0, 0, 2000};
  s.on_screen = 0;
  s.Place_Parts();
  // Each segment at its parent plus its offset, unturned.
  const FixVector rear = {AT.x, AT.y - 1750, 2000};
  EXPECT_EQ(s.parts[SCORPION_REAR].position, rear);
  EXPECT_EQ(s.parts[10].position, vec_add(rear, {0, -900, 250}));
  EXPECT_EQ(s.parts[11].position, vec_add(rear, {0, -900, 1150}));
  EXPECT_EQ(s.parts[12].position, vec_add(rear, {0, -900, 1950}));
  // Head unturned: the shot leaves 1024 ahead of the tip.
  EXPECT_EQ(s.mount0.position, vec_add(rear, {0, 124, 1950}));
}

TEST_F(Scorpions, ItDiesByItsHeadItsBodyOrItsRearSegment) {
  // Frames until the unit is dying: the body at once; the rear segment the frame after it starts
  // exploding; the head sets the body above its limit the frame after, and the body goes the next.
  struct Case {
    const char* what;
    int part;  // -1 the body
    int frames;  // 0: not within ten frames
  } cases[] = {{"body", -1, 1}, {"rear segment", SCORPION_REAR, 2}, {"head", SCORPION_HEAD, 3},
               {"a whole front leg", 2, 0}, {"a lower rear leg", 9, 0}, {"the tail base", 10, 0}};
  death_blasts_enabled = 0;
  for (const Case& c : cases) {
    Scorpion s(0);
    s.position = AT;
    ModelPart& lost = c.part < 0 ? s.body : s.parts[c.part];
    lost.damage = LIMIT + 1;
    int frames = 0;
    while (s.dying_time == 0 && frames < 10) {
      s.Update();
      ++frames;
    }
    EXPECT_EQ(s.dying_time != 0 ? frames : 0, c.frames) << c.what;
    if (c.frames == 0) continue;
    // It is removed once the body or the rear segment has burnt out.
    int more = 0;
    while (!s.remove && more < 500) {
      s.Update();
      ++more;
    }
    EXPECT_EQ(s.remove, 1) << c.what;
    EXPECT_TRUE(s.body.hidden || s.parts[SCORPION_REAR].hidden) << c.what;
  }
}

TEST_F(Scorpions, ItsNineDamageWordsRoundTripAndSaturate) {
  Scorpion s(0);
  s.body.damage = 5;
  for (int i = 0; i < SCORPION_PARTS; ++i) s.parts[i].damage = 100 + i;
  s.shield.damage = 70000;
  s.net_state.part_damage[9] = 77;
  s.Export_Net_Damage();
  // 0 the body, 1 the head, 2..6 parts 2..6, 7 the shield's load, 8 the rear segment; 9 unwritten.
  const uint16_t sent[10] = {5, 101, 102, 103, 104, 105, 106, 65535, 100, 77};
  for (int w = 0; w < 10; ++w) EXPECT_EQ(s.net_state.part_damage[w], sent[w]) << w;

  Scorpion r(0);
  r.parts[3].damage = 500;  // more than received: kept
  BotNetState record;
  for (int w = 0; w < 10; ++w) record.part_damage[w] = sent[w];
  r.Merge_Net_Damage(record);
  EXPECT_EQ(r.body.damage, 5);
  EXPECT_EQ(r.parts[1].damage, 101);
  EXPECT_EQ(r.parts[3].damage, 500);
  EXPECT_EQ(r.parts[6].damage, 106);
  EXPECT_EQ(r.shield.damage, 65535);
  EXPECT_EQ(r.parts[0].damage, 100);
  // Parts 7..12 travel in no word.
  for (int i = 7; i < SCORPION_PARTS; ++i) EXPECT_EQ(r.parts[i].damage, 0) << i;
}

TEST_F(Scorpions, ItTakesBuildingsFirstWithinItsRangeAndDyingUnitsTooButLetsThemGo) {
  struct Case {
    const char* what;
    FixVector building_at;
    bool takes_building;
  } cases[] = {
      {"a building to the side within 102400", {100000, 0, 0}, true},
      {"a building at 102400 is out of range", {102400, 0, 0}, false},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 2;
    Scorpion s(0);
    s.team = 1;
    s.position = AT;
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->position = vec_add(AT, {0, 90000, 0});
    unit->dying_time = 5000;
    Team_List_Add(unit, &world_lists[0]);
    auto* building = new GroundBot();
    building->position = vec_add(AT, c.building_at);
    List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    s.Acquire_Target();
    EXPECT_EQ(s.target, c.takes_building ? static_cast<GameObject*>(building) : unit) << c.what;
    EXPECT_EQ(s.ai_mode, AI_ATTACK) << c.what;
    EXPECT_EQ(s.send_now, 1) << c.what;
    if (!c.takes_building) {
      // 10240 short of the dying unit; the next attack step lets it go, the one after ends
      // the attack.
      EXPECT_EQ(s.destination, vec_add(AT, {0, 90000 - 10240, 0})) << c.what;
      s.burst_count = 2;
      s.Attack();
      EXPECT_EQ(s.target, nullptr);
      EXPECT_EQ(s.net_state.target_id, NO_NET_ID);
      EXPECT_EQ(s.ai_mode, AI_ATTACK);
      EXPECT_EQ(s.burst_count, 2);
      s.Attack();
      EXPECT_EQ(s.ai_mode, AI_DEFAULT);
    }
    s.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Scorpions, OnASlopeItsLongBodyStandsClearOfTheGround) {
  // Ground rising by 256 a cell along +y: over the 4096 between the slope samples it climbs 1024,
  // a pitch of 256.
  for (int y = 0; y < TERRAIN_SIZE; ++y)
    for (int x = 0; x < TERRAIN_SIZE; ++x) terrain_heights[y * TERRAIN_SIZE + x] = static_cast<uint8_t>(std::min(4 * y, 255));
  struct Case {
    const char* what;
    int32_t yaw;
    int32_t pitch, above;
  } cases[] = {{"facing uphill", 0, 256, 512}, {"facing downhill", 2048, -256, 2048}};
  for (const Case& c : cases) {
    Scorpion s(0);
    s.position = {200 * 1024, 30 * 1024, 0};
    s.orientation = mat_from_angles(c.yaw, 0, 0);
    s.Follow_Terrain();
    EXPECT_EQ(s.pitch, c.pitch) << c.what;
    EXPECT_EQ(s.position.z, terrain_height(s.position.x, s.position.y) + c.above) << c.what;
  }
}

TEST_F(Scorpions, TheStarterKeyframesStandItsFeetOnTheGround) {
  const datagen::AniSet a = datagen::scorpion_animation();
  AnimationSet set{};
  for (int k = 0; k < ANIMATION_FRAMES; ++k)
    for (int r = 0; r < ANIMATION_PARTS; ++r) {
      const datagen::AniRecord& x = a.frames[k][r];
      set.frames[k][r] = {x.angle_x, x.angle_y, x.angle_z, {x.x, x.y, x.z}};
    }
  Scorpion u(0);
  u.animation = &set;
  u.position = AT;
  // The lower legs are spikes: 1300 long ahead, 1150 behind.
  const auto tip = [&u](int part) {
    const int32_t length = part == 4 || part == 5 ? 1300 : 1150;
    return vec_add(u.parts[part].position, mat_mul_vec(u.parts[part].orientation, {0, 0, -length})).z;
  };
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, STAND_KEYFRAME}) {
    u.on_screen = 1;
    u.Animate(k, k, 0);
    u.Place_Parts();
    int32_t lowest = INT32_MAX;
    for (int part : {4, 5, 8, 9}) lowest = std::min(lowest, tip(part));
    EXPECT_NEAR(lowest, 0, 8) << "keyframe " << k;
    // The first and second legs hang ahead of the third and fourth; the first and third on the
    // left; the head ahead of the body, the rear segment behind it; the tail rising from the rear.
    EXPECT_GT(u.parts[2].position.y, u.parts[6].position.y) << k;
    EXPECT_GT(u.parts[3].position.y, u.parts[7].position.y) << k;
    EXPECT_LT(u.parts[2].position.x, AT.x) << k;
    EXPECT_LT(u.parts[6].position.x, AT.x) << k;
    EXPECT_GT(u.parts[3].position.x, AT.x) << k;
    EXPECT_GT(u.parts[7].position.x, AT.x) << k;
    EXPECT_GT(u.parts[SCORPION_HEAD].position.y, u.body.position.y) << k;
    EXPECT_LT(u.parts[SCORPION_REAR].position.y, u.body.position.y) << k;
    EXPECT_GT(u.parts[11].position.z, u.parts[10].position.z) << k;
    // The feet splay out beyond the hips.
    EXPECT_LT(vec_add(u.parts[4].position, mat_mul_vec(u.parts[4].orientation, {0, 0, -1300})).x,
              u.parts[2].position.x) << k;
  }
  // Keyframe 1 lifts the second and third legs clear; the first and fourth stand.
  u.Animate(1, 1, 0);
  u.Place_Parts();
  EXPECT_GT(tip(5), 50);
  EXPECT_GT(tip(8), 50);
  EXPECT_NEAR(tip(4), 0, 8);
  EXPECT_NEAR(tip(9), 0, 8);
  // The tail segments stand on each other's tops: the middle 900 from the base, the tip 800 on.
  EXPECT_NEAR(vec_length(vec_sub(u.parts[11].position, u.parts[10].position)), 900, 4);
  EXPECT_NEAR(vec_length(vec_sub(u.parts[12].position, u.parts[11].position)), 800, 4);
}

TEST_F(Scorpions, ChasingItSettlesBelow256AndTurnsItsBodyTowardTheTarget) {
  // Full drive: a throttle of 10240 over the mass of 102400 is a thrust of 102 a frame, which the
  // drag of 500 / 1024 of the speed balances at 209.
  Scorpion s(0);
  s.position = AT;
  s.on_screen = 1;
  s.Place_Parts();
  GroundBot enemy;
  enemy.position = vec_add(AT, {0, 80000, 0});
  s.target = &enemy;
  s.ai_mode = AI_ATTACK;
  s.destination = vec_add(AT, {0, 80000 - 10240, 0});
  s.mount0.ammo = 0;  // no strike, so no volley limit
  for (int frame = 0; frame < 30; ++frame) {
    s.Attack();
    s.Move();
  }
  EXPECT_NEAR(s.speed, 209, 2);

  // Below 256 the body turns toward the target by up to 32 a nominal frame, whatever the aim.
  struct Case {
    const char* what;
    FixVector at;
    int32_t turn;
  } cases[] = {{"to the right", {40000, 0, 0}, -32}, {"to the left", {-40000, 0, 0}, 32}, {"ahead", {0, 40000, 0}, 0}};
  for (const Case& c : cases) {
    Scorpion t(0);
    t.position = AT;
    t.on_screen = 1;
    t.Place_Parts();
    enemy.position = vec_add(AT, c.at);
    t.target = &enemy;
    t.ai_mode = AI_ATTACK;
    t.destination = enemy.position;
    t.Attack();
    EXPECT_EQ(t.turn_rate, c.turn) << c.what;
    t.target = nullptr;
  }
  s.target = nullptr;
}

class ScorpionSounds : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    // Its step (63) and its voice (65).
    unittest::start_recorded_sounds(dir_, {63, 65});
    camera.position = vec_add(AT, {0, -3000, 1000});
  }
};

TEST_F(ScorpionSounds, ItsFootFallsAndItsVoiceOnAFirstTarget) {
  AnimationSet set{};
  set.step_length = 1024;
  Scorpion w(0);
  w.position = AT;
  w.animation = &set;
  // From keyframe 0 on toward 1, 24 short of it: the frame's walk reaches 1, a foot-fall.
  w.anim_from = 3;
  w.anim_to = 0;
  w.walk_phase = 1000;
  w.speed = 1000;
  unittest::clear_sound_record();
  w.Move();
  ASSERT_EQ(w.anim_to, 1);
  EXPECT_TRUE(unittest::sound_started(63));
  w.walk_phase = 1000;
  unittest::clear_sound_record();
  w.Move();
  ASSERT_EQ(w.anim_to, 2);
  EXPECT_FALSE(unittest::sound_started(63));

  // The voice greets a first target, a building as well as a unit, and not a later one.
  struct Case {
    const char* what;
    bool building, had_target, heard;
  } cases[] = {{"a first unit", false, false, true},
               {"a first building", true, false, true},
               {"already fighting", false, true, false}};
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 2;
    auto* enemy = new GroundBot();
    enemy->team = 0;
    enemy->position = vec_add(AT, {0, 20000, 0});
    Team_List_Add(enemy, &world_lists[0]);
    if (c.building) {
      auto* building = new GroundBot();
      building->position = vec_add(AT, {20000, 0, 0});
      List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    }
    Scorpion s(0);
    s.team = 1;
    s.position = AT;
    if (c.had_target) s.target = enemy;
    unittest::clear_sound_record();
    s.Acquire_Target();
    EXPECT_NE(s.target, nullptr) << c.what;
    EXPECT_EQ(unittest::sound_started(65), c.heard) << c.what;
    s.target = nullptr;
    Free_World_Lists();
  }
}

}  // namespace
