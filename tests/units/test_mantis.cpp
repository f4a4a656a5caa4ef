// The giant walker: it collapses below three whole legs, flinches from blasts (a blast ahead
// moves its body alone), twitches without its head, chooses its weapons by the target's range
// and its own damage, searches units far beyond buildings, and carries ten damage words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "render/camera.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "tools/sound_writer.h"
#include "units/mantis.h"
#include "units/walker.h"
#include "tools/datagen.h"

namespace {

using unittest::UnitsTest;
using Mantises = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

AnimationSet to_set(const datagen::AniSet& s) {
  AnimationSet set{};
  for (int k = 0; k < ANIMATION_FRAMES; ++k)
    for (int r = 0; r < ANIMATION_PARTS; ++r) {
      const datagen::AniRecord& a = s.frames[k][r];
      set.frames[k][r] = {a.angle_x, a.angle_y, a.angle_z, {a.x, a.y, a.z}};
    }
  set.step_length = s.step_length;
  return set;
}

// Every mount ready to fire at once.
void ready(Mantis& m) {
  for (WeaponMount& w : m.mounts) w.refire_timer = w.refire_interval;
}

// The mounts' shots spent since `before`.
std::vector<int32_t> spent(const Mantis& m, const std::vector<int32_t>& before) {
  std::vector<int32_t> out;
  for (int i = 0; i < MANTIS_MOUNTS; ++i) out.push_back(before[i] - m.mounts[i].ammo);
  return out;
}

std::vector<int32_t> loads(const Mantis& m) {
  std::vector<int32_t> out;
  for (const WeaponMount& w : m.mounts) out.push_back(w.ammo);
  return out;
}

TEST_F(Mantises, ItCollapsesWhenFewerThanThreeLegsAreWhole) {
  // Legs 1..4 are parts 2-3-6, 4-5-7, 8-9-12, 10-11-13 (upper, lower, foot).
  struct Case {
    const char* what;
    std::vector<int> lost;
    int whole;
    bool dies;
  } cases[] = {
      {"four legs", {}, 4, false},
      {"a foot", {6}, 3, false},
      {"all of one leg", {8, 9, 12}, 3, false},
      {"the neck and a leg: the neck holds nothing up", {0, 4}, 3, false},
      {"two feet of two legs", {7, 13}, 2, true},
      {"an upper part and another leg's lower part", {2, 11}, 2, true},
      {"three legs", {3, 5, 9}, 1, true},
  };
  for (const Case& c : cases) {
    Mantis m(0);
    m.position = AT;
    for (int p : c.lost) m.parts[p].hidden = 1;
    EXPECT_EQ(m.Whole_Legs(), c.whole) << c.what;
    m.Update();
    EXPECT_EQ(m.body.damage > 61440, c.dies) << c.what;
    EXPECT_EQ(m.dying_time, 0) << c.what;
    // The body explodes in the next frame, and the dying starts with it.
    m.Update();
    EXPECT_EQ(m.dying_time > 0, c.dies) << c.what;
  }
}

TEST_F(Mantises, ItIsBuiltWithItsModelsLimitsAndWeapons) {
  {
    difficulty = 2;
    Mantis m(0);
    EXPECT_EQ(m.body.model, 911);
    EXPECT_EQ(m.body.damage_limit, 61440);
    const int32_t models[MANTIS_PARTS] = {913, 912, 914, 915, 920, 921, 916, 922, 917, 918, 923, 924, 919, 925};
    const int32_t limits[MANTIS_PARTS] = {61440, 46080, 40960, 40960, 40960, 40960, 46080,
                                          46080, 30720, 30720, 30720, 30720, 30720, 30720};
    for (int i = 0; i < MANTIS_PARTS; ++i) {
      EXPECT_EQ(m.parts[i].model, models[i]) << i;
      EXPECT_EQ(m.parts[i].damage_limit, limits[i]) << i;
    }
    const int32_t items[MANTIS_MOUNTS] = {8, 70, 68, 68, 71, 72, 75, 54, 59, 75};
    const int32_t ammo[MANTIS_MOUNTS] = {50, 20, 20, 20, 20, 20, 20, 10, 5, 20};
    for (int i = 0; i < MANTIS_MOUNTS; ++i) {
      EXPECT_EQ(m.mounts[i].weapon_type, items[i]) << i;
      EXPECT_EQ(m.mounts[i].ammo, ammo[i]) << i;
    }
    EXPECT_STREQ(m.mounts[8].name, "NOVA");
    EXPECT_EQ(m.skill, 8);
    EXPECT_EQ(m.armour_class, 13);
    EXPECT_EQ(m.radius, 12288);
    EXPECT_EQ(m.drag, 600);
    EXPECT_EQ(m.climb_limit, 512);
    EXPECT_EQ(m.voice_sound, 64);
    EXPECT_EQ(m.step_sound, 63);
  }
}

TEST_F(Mantises, AFlinchStandsItForEightFrames) {
  // Standing through the flinch: 1023 less 128 a nominal frame, below 0 in the eighth, when
  // the blend has come back to the keyframe it left.
  Mantis m(0);
  m.position = AT;
  m.Place_Parts();
  m.anim_from = 2;
  m.anim_to = 3;
  ASSERT_EQ(m.Blast_Hit(vec_add(m.body.position, {5000, 0, 0}), 1000, 0), 1);
  for (int frame = 1; frame <= 8; ++frame) {
    m.speed = 1000;
    m.Move();
    EXPECT_EQ(m.speed, 0) << frame;
    EXPECT_EQ(m.walk_phase, 128 * frame) << frame;
    EXPECT_EQ(m.flinch_timer, frame == 8 ? 0 : 1023 - 128 * frame) << frame;
    EXPECT_EQ(m.anim_from, frame == 8 ? 2 : 12) << frame;
    EXPECT_EQ(m.anim_to, 2) << frame;
  }
}

TEST_F(Mantises, ABlastOutOfReachMissesAndOnADroneOrTheDyingOnlyStopsIt) {
  struct Case {
    const char* what;
    int32_t dx;
    int remote;
    int32_t dying;
    int result;
    int32_t damage;
    int32_t flinch_timer;
  } cases[] = {
      {"just in reach", 13287, 0, 0, 1, 100, 1023},
      {"just out of reach", 13288, 0, 0, 0, 0, 0},
      {"a drone", 5000, 1, 0, 1, 0, 1023},
      {"dying", 5000, 0, 3000, 1, 100, 0},
  };
  for (const Case& c : cases) {
    Mantis m(0);
    m.position = AT;
    m.Place_Parts();
    m.remote_owned = c.remote;
    m.dying_time = c.dying;
    m.speed = 700;
    m.walk_phase = 300;
    EXPECT_EQ(m.Blast_Hit(vec_add(m.body.position, {c.dx, 0, 0}), 1000, 100), c.result) << c.what;
    EXPECT_EQ(m.body.damage, c.damage) << c.what;
    EXPECT_EQ(m.parts[13].damage, c.damage) << c.what;
    EXPECT_EQ(m.flinch_timer, c.flinch_timer) << c.what;
    EXPECT_EQ(m.speed, c.result ? 0 : 700) << c.what;
    // A flinch restarts the blend; a dying unit's blend runs on.
    EXPECT_EQ(m.walk_phase, c.flinch_timer ? 0 : 300) << c.what;
  }
}

TEST_F(Mantises, ABlastAheadMovesTheBodyAloneAndTheMountsTakeTheirPlacesOnlyOnceSeen) {
  // Keyframe 10 lifts the body by 200 and holds mount i's place (i + 1, 2i, 0) in record
  // i + 1; keyframe 8 stands the body at 1000 and the neck at 300 ahead.
  AnimationSet set{};
  for (auto& f : set.frames) {
    f[0].offset = {0, 0, 1000};
    f[1].offset = {0, 300, 0};
  }
  set.frames[10][0].offset = {0, 0, 1200};
  for (int i = 0; i < MANTIS_MOUNTS; ++i) set.frames[10][i + 1].offset = {i + 1, 2 * i, 0};
  Mantis m(0);
  m.animation = &set;
  m.position = AT;

  // Never drawn: the mounts fire from the centre of the head.
  m.Animate(8, 8, 0);
  m.Place_Parts();
  for (const WeaponMount& w : m.mounts) EXPECT_EQ(w.position, m.parts[MANTIS_HEAD].position);

  m.on_screen = 1;
  m.parts[MANTIS_NECK].offset = {7, 7, 7};
  m.Animate(10, 8, 512);
  EXPECT_EQ(m.body.offset, (FixVector{0, 0, 1100}));
  EXPECT_EQ(m.parts[MANTIS_NECK].offset, (FixVector{7, 7, 7}));
  for (int i = 0; i < MANTIS_MOUNTS; ++i) EXPECT_EQ(m.mounts[i].offset, (FixVector{i + 1, 2 * i, 0})) << i;
  m.Animate(8, 8, 0);
  EXPECT_EQ(m.parts[MANTIS_NECK].offset, (FixVector{0, 300, 0}));
  // A second blast, from the right, while it flinches from one ahead: the blend runs from the
  // right's flinch toward keyframe 10. The neck keeps the first pose (record 1 of keyframe 10
  // is the plasma gun's place, no pose); the body blends.
  set.frames[12][1].offset = {0, 500, 0};
  m.Animate(12, 10, 512);
  EXPECT_EQ(m.parts[MANTIS_NECK].offset, (FixVector{0, 500, 0}));
  EXPECT_EQ(m.body.offset, (FixVector{0, 0, 1100}));

  // Placed on the head turned by its aim: a quarter to the left takes +x to +y.
  m.aim_yaw = 1024;
  m.Place_Parts();
  // Clamped to a half of that.
  EXPECT_EQ(m.aim_yaw, 512);
  m.aim_yaw = 0;
  m.orientation = mat_from_angles(1024, 0, 0);
  m.Place_Parts();
  const ModelPart& head = m.parts[MANTIS_HEAD];
  const FixVector d = vec_sub(m.mounts[9].position, head.position);
  EXPECT_NEAR(d.x, -18, 1);
  EXPECT_NEAR(d.y, 10, 1);
  EXPECT_EQ(m.mounts[9].orientation, head.orientation);
}

TEST_F(Mantises, WithoutItsHeadItTwitchesOnTheSpotAndCannotFire) {
  Mantis m(0);
  m.position = AT;
  m.Place_Parts();
  ModelPart& head = m.parts[MANTIS_HEAD];
  head.damage = head.damage_limit + 1;
  head.explode_time = 40 * 1024;
  head.hidden = 1;
  auto* victim = new GroundBot();
  victim->position = vec_add(AT, {0, 5000, 0});
  Team_List_Add(victim, &world_lists[0]);
  m.team = 1;
  for (int frame = 0; frame < 20; ++frame) {
    m.speed = 2000;
    m.flinch_timer = 500;
    m.Move();
    EXPECT_EQ(m.speed, 0);
    EXPECT_GE(m.walk_phase, 0);
    EXPECT_LE(m.walk_phase, 1023);
    EXPECT_GE(m.anim_from, 0);
    EXPECT_LE(m.anim_from, 7);
    EXPECT_GE(m.anim_to, 0);
    EXPECT_LE(m.anim_to, 7);
    // The flinch waits while it twitches.
    EXPECT_EQ(m.flinch_timer, 500);
    ready(m);
    const std::vector<int32_t> before = loads(m);
    m.target = victim;
    m.burst_count = 0;
    m.ai_mode = AI_ATTACK;
    m.Attack();
    EXPECT_EQ(spent(m, before), std::vector<int32_t>(MANTIS_MOUNTS, 0));
  }
  m.target = nullptr;
}

TEST_F(Mantises, ItChoosesItsWeaponsByRangeAndByItsOwnDamage) {
  // The head's centre faces +y. d.y above 65536 is far: plasma only; below 14336 near: all ten.
  // In between, all ten once the body's damage passes 56320.
  const std::vector<int32_t> plasma = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<int32_t> all(MANTIS_MOUNTS, 1);
  const std::vector<int32_t> none(MANTIS_MOUNTS, 0);
  struct Case {
    const char* what;
    int32_t ahead;
    int32_t damage;
    int remote;
    std::vector<int32_t> fired;
  } cases[] = {
      {"far", 70000, 0, 0, plasma},
      {"far even when nearly destroyed", 70000, 60000, 0, plasma},
      {"near", 10000, 0, 0, all},
      {"between, nearly destroyed", 40000, 56321, 0, all},
      {"straight behind counts as near", -40000, 0, 0, all},
      {"a drone fires nothing", 10000, 0, 1, none},
  };
  for (const Case& c : cases) {
    Mantis m(0);
    m.position = AT;
    m.team = 1;
    m.Place_Parts();
    m.body.damage = c.damage;
    m.remote_owned = c.remote;
    auto* victim = new GroundBot();
    victim->radius = 0;
    victim->position = vec_add(m.parts[MANTIS_HEAD].position, {0, c.ahead, 0});
    Team_List_Add(victim, &world_lists[0]);
    m.target = victim;
    m.ai_mode = AI_ATTACK;
    ready(m);
    const std::vector<int32_t> before = loads(m);
    m.Attack();
    EXPECT_EQ(spent(m, before), c.fired) << c.what;
    EXPECT_EQ(m.burst_count, c.fired[0]) << c.what;
    // Aimed straight, the head keeps its turn.
    EXPECT_EQ(m.aim_yaw, 0) << c.what;
    m.target = nullptr;
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Mantises, BetweenNearAndFarAFrameSometimesAddsOneRandomMount) {
  Mantis m(0);
  m.position = AT;
  m.team = 1;
  m.Place_Parts();
  auto* victim = new GroundBot();
  victim->radius = 0;
  victim->position = vec_add(m.parts[MANTIS_HEAD].position, {0, 40000, 0});
  Team_List_Add(victim, &world_lists[0]);
  int added = 0;
  for (int frame = 0; frame < 400; ++frame) {
    for (WeaponMount& w : m.mounts) w.ammo = w.max_ammo;
    ready(m);
    const std::vector<int32_t> before = loads(m);
    m.target = victim;
    m.burst_count = 0;
    m.Attack();
    const std::vector<int32_t> shots = spent(m, before);
    int others = 0;
    for (int i = 1; i < MANTIS_MOUNTS; ++i) others += shots[i];
    ASSERT_EQ(shots[0], 1) << frame;
    ASSERT_LE(others, 1) << frame;
    added += others;
  }
  // One frame in ten adds a mount, nine in ten of those another than the plasma gun: about 36.
  EXPECT_GT(added, 15);
  EXPECT_LT(added, 60);
  m.target = nullptr;
}

TEST_F(Mantises, ThePlasmaGunNeverRunsDryTheOthersFireTheirLoadOnce) {
  // Near enough for every mount, once a round for 60 rounds: the plasma gun gains a shot every
  // frame, the nova's 5, the missiles' 10 and the rest's 20 are gone for good.
  Mantis m(0);
  m.position = AT;
  m.team = 1;
  auto* victim = new GroundBot();
  victim->radius = 0;
  Team_List_Add(victim, &world_lists[0]);
  std::vector<int32_t> shots(MANTIS_MOUNTS, 0);
  for (int round = 0; round < 60; ++round) {
    m.Update();
    victim->position = vec_add(m.parts[MANTIS_HEAD].position, {0, 5000, 0});
    m.target = victim;
    m.ai_mode = AI_ATTACK;
    m.burst_count = 0;
    m.aim_yaw = m.aim_pitch = 0;
    m.Place_Parts();
    ready(m);
    const std::vector<int32_t> before = loads(m);
    m.Attack();
    const std::vector<int32_t> fired = spent(m, before);
    for (int i = 0; i < MANTIS_MOUNTS; ++i) shots[i] += fired[i];
  }
  EXPECT_EQ(shots, (std::vector<int32_t>{60, 20, 20, 20, 20, 20, 20, 10, 5, 20}));
  m.target = nullptr;
}

TEST_F(Mantises, ItDropsItsTargetAfterLevelPlusOneShotsOrWhenTheTargetIsDying) {
  struct Case {
    const char* what;
    int32_t bursts;
    int32_t target_dying;
    bool drops;
  } cases[] = {
      {"level shots", 6, 0, false},
      {"level + 1 shots", 7, 0, true},
      {"a dying target", 0, 1024, true},
  };
  for (const Case& c : cases) {
    Mantis m(0);
    m.position = AT;
    m.Place_Parts();
    ASSERT_EQ(m.skill, 6);
    auto* victim = new GroundBot();
    victim->position = vec_add(AT, {0, 90000, 0});
    victim->dying_time = c.target_dying;
    Team_List_Add(victim, &world_lists[0]);
    m.target = victim;
    m.ai_mode = AI_ATTACK;
    m.burst_count = c.bursts;
    m.Attack();
    EXPECT_EQ(m.target == nullptr, c.drops) << c.what;
    EXPECT_EQ(m.ai_mode, c.drops ? AI_DEFAULT : AI_ATTACK) << c.what;
    if (c.drops) {
      EXPECT_EQ(m.burst_count, 0) << c.what;
      EXPECT_EQ(m.net_state.target_id, NO_NET_ID) << c.what;
      EXPECT_EQ(m.send_now, 1) << c.what;
    }
    m.target = nullptr;
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Mantises, ItTakesBuildingsWithinTheUsualRangeFirstAndUnitsFromMuchFarther) {
  struct Case {
    const char* what;
    FixVector building_at;
    FixVector unit_at;
    int taken;  // 0 none, 1 the building, 2 the unit
  } cases[] = {
      {"a building behind beats a unit ahead", {-40000, -40000, 0}, {0, 20000, 0}, 1},
      {"a building out of range leaves the unit", {0, 66000, 0}, {0, 20000, 0}, 2},
      {"a unit 150000 away", {0, 66000, 0}, {0, 150000, 0}, 2},
      {"a unit 155000 away is too far", {0, 66000, 0}, {0, 155000, 0}, 0},
  };
  for (const Case& c : cases) {
    team_count = 2;
    Mantis m(0);
    m.type = GIANT_WALKER_TYPE;
    m.team = 1;
    m.position = AT;
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->net_id = 33;
    unit->position = vec_add(AT, c.unit_at);
    Team_List_Add(unit, &world_lists[0]);
    auto* building = new GroundBot();
    building->net_id = 44;
    building->position = vec_add(AT, c.building_at);
    List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    m.Acquire_Target();
    GameObject* const expected[3] = {nullptr, building, unit};
    EXPECT_EQ(m.target, expected[c.taken]) << c.what;
    if (c.taken) {
      EXPECT_EQ(m.ai_mode, AI_ATTACK) << c.what;
      EXPECT_EQ(m.net_state.target_id, c.taken == 1 ? 44 : 33) << c.what;
      EXPECT_EQ(m.send_now, 1) << c.what;
      // 10240 short of it.
      EXPECT_NEAR(vec_length_fast(vec_sub(m.destination, expected[c.taken]->position)), 10240, 128) << c.what;
    }
    m.target = nullptr;
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Mantises, ADroneOrAProbeOnlyAnswersHitOrMiss) {
  // At level 9 every hit makes the owner's unit look for a target.
  struct Case {
    const char* what;
    int probe, remote;
    bool searches, drone_part;
    int32_t send_now;
  } cases[] = {
      {"its own unit", 0, 0, true, false, 2},
      {"a probe", 1, 0, false, false, 0},
      {"a drone", 0, 1, false, true, 2},
  };
  for (const Case& c : cases) {
    team_count = 2;
    Mantis m(0);
    m.type = GIANT_WALKER_TYPE;
    m.team = 1;
    m.skill = 9;
    m.position = AT;
    m.remote_owned = c.remote;
    m.Place_Parts();
    m.body.damage = 1234;
    auto* unit = new GroundBot();
    unit->position = vec_add(AT, {0, 30000, 0});
    Team_List_Add(unit, &world_lists[0]);
    const FixVector centre = m.body.position;
    FixVector hit;
    hit_part = nullptr;
    trace_probe = c.probe;
    EXPECT_EQ(m.Hit_Segment(vec_add(centre, {-20000, 0, 0}), vec_add(centre, {20000, 0, 0}), &hit), 1) << c.what;
    trace_probe = 0;
    EXPECT_EQ(m.target != nullptr, c.searches) << c.what;
    EXPECT_EQ(hit_part == &drone_hit_part, c.drone_part) << c.what;
    EXPECT_EQ(m.send_now, c.send_now) << c.what;
    EXPECT_EQ(m.net_state.part_damage[0], c.probe ? 0 : 1234) << c.what;
    if (!c.probe) {
      EXPECT_EQ(hit_armour, 13) << c.what;
    }
    // Outside its box, 9000 above the body.
    EXPECT_EQ(m.Hit_Segment(vec_add(centre, {-20000, 0, 9000}), vec_add(centre, {20000, 0, 9000}), &hit), 0);
    m.target = nullptr;
    Free_World_Lists();
    Init_World_Lists();
  }
}

TEST_F(Mantises, TenDamageWordsTravelSaturatedAndMergeByTheLarger) {
  // Word 0 the body, then parts 1, 3, 5, 2, 4, 9, 11, 8, 10; the neck and the feet stay home.
  Mantis m(0);
  m.body.damage = 70000;
  for (int i = 0; i < MANTIS_PARTS; ++i) m.parts[i].damage = 100 * (i + 1);
  m.Export_Net_Damage();
  const uint16_t sent[10] = {65535, 200, 400, 600, 300, 500, 1000, 1200, 900, 1100};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m.net_state.part_damage[i], sent[i]) << i;

  Mantis copy(0);
  copy.parts[3].damage = 5000;
  BotNetState record;
  for (int i = 0; i < 10; ++i) record.part_damage[i] = static_cast<uint16_t>(1000 + i);
  copy.Merge_Net_Damage(record);
  EXPECT_EQ(copy.body.damage, 1000);
  const int word_part[10] = {-1, 1, 3, 5, 2, 4, 9, 11, 8, 10};
  for (int w = 1; w < 10; ++w)
    EXPECT_EQ(copy.parts[word_part[w]].damage, word_part[w] == 3 ? 5000 : 1000 + w) << w;
  for (int p : {0, 6, 7, 12, 13}) EXPECT_EQ(copy.parts[p].damage, 0) << p;
}

TEST_F(Mantises, DyingItLosesThreeLegPartsAndIsRemovedAfterTwentyFrames) {
  death_blasts_enabled = 0;
  Mantis m(0);
  m.position = AT;
  m.dying_time = 1;
  m.walk_phase = 600;
  m.flinch_timer = 500;
  m.Dying_Step();
  // n = 0: a walk and a flinch in progress are dropped; then 0 + 0 + 20.
  EXPECT_EQ(m.flinch_timer, 0);
  EXPECT_EQ(m.walk_phase, 20);
  m.Dying_Step();
  EXPECT_EQ(m.walk_phase, 20 + 2 + 20);
  for (const ModelPart& p : m.parts) EXPECT_EQ(p.damage, 0);
  m.Dying_Step();  // n = 2: parts 3, 11 and 12 go, each by its own limit
  for (int i = 0; i < MANTIS_PARTS; ++i) {
    const int32_t expected = i == 3 ? 40961 : (i == 11 || i == 12) ? 30721 : 0;
    EXPECT_EQ(m.parts[i].damage, expected) << i;
  }
  m.dying_time = 20 * 1024 + 1023;
  m.Dying_Step();
  EXPECT_EQ(m.remove, 0);
  m.Dying_Step();
  EXPECT_EQ(m.remove, 1);
}

TEST_F(Mantises, ItStandsWhileItsScriptWaits) {
  Mantis m(0);
  m.position = AT;
  m.speed = 900;
  m.Wait();
  EXPECT_EQ(m.speed, 0);
}

TEST_F(Mantises, TheStarterKeyframesStandItsSpikesOnTheGroundAndPlaceTheMountsOnTheHead) {
  AnimationSet set = to_set(datagen::mantis_animation());
  Mantis m(0);
  m.animation = &set;
  m.position = AT;
  // Lower parts 2090 on the first and second legs, 1760 on the third and fourth; a spike 500
  // under each.
  const int feet[4] = {6, 7, 12, 13};
  const auto tip = [&m](int foot) {
    const ModelPart& p = m.parts[foot];
    return vec_add(p.position, mat_mul_vec(p.orientation, {0, 0, -500})).z;
  };
  const auto pose = [&m](int k) {
    m.on_screen = 1;
    m.Animate(k, k, 0);
    m.Place_Parts();
  };
  const auto joined = [&m](int lower, int foot, int32_t length) {
    const ModelPart& l = m.parts[lower];
    const FixVector ankle = vec_add(l.position, mat_mul_vec(l.orientation, {0, 0, -length}));
    const FixVector d = vec_sub(ankle, m.parts[foot].position);
    return std::abs(d.x) + std::abs(d.y) + std::abs(d.z);
  };
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, STAND_KEYFRAME, FALLEN_KEYFRAME, 11, 12, 13}) {
    pose(k);
    int32_t lowest = INT32_MAX;
    for (int f : feet) lowest = std::min(lowest, tip(f));
    if (k < 10) {
      EXPECT_NEAR(lowest, 0, 12) << "keyframe " << k;
    }
    // Legs 1 and 2 ahead, 1 and 3 on the left, each foot outside its hip.
    EXPECT_GT(m.parts[2].position.y, AT.y) << k;
    EXPECT_LT(m.parts[8].position.y, AT.y) << k;
    EXPECT_LT(m.parts[2].position.x, AT.x) << k;
    EXPECT_GT(m.parts[10].position.x, AT.x) << k;
    EXPECT_LT(m.parts[6].position.x, m.parts[2].position.x) << k;
    EXPECT_GT(m.parts[13].position.x, m.parts[10].position.x) << k;
    // The neck rises ahead of the body to the head.
    EXPECT_GT(m.parts[MANTIS_HEAD].position.z, m.body.position.z + 1000) << k;
    EXPECT_GT(m.parts[MANTIS_HEAD].position.y, m.body.position.y + 1500) << k;
    // A foot hangs at its lower part's end.
    EXPECT_LT(joined(3, 6, 2090), 8) << k;
    EXPECT_LT(joined(11, 13, 1760), 8) << k;
  }
  // Standing, all four spikes are down, the shorter rear legs too.
  pose(STAND_KEYFRAME);
  for (int f : feet) EXPECT_NEAR(tip(f), 0, 12) << "foot " << f;
  // Keyframe 1 lifts the second and third legs clear; keyframe 3 the first and fourth.
  pose(1);
  EXPECT_GT(tip(7), 200);
  EXPECT_GT(tip(12), 200);
  EXPECT_NEAR(tip(6), 0, 12);
  EXPECT_NEAR(tip(13), 0, 12);
  pose(3);
  EXPECT_GT(tip(6), 200);
  EXPECT_GT(tip(13), 200);
  EXPECT_NEAR(tip(7), 0, 12);
  // Flinching from behind it leans forward, from the right to the left, from the left to the
  // right: the head moves away from the blast; from ahead the body alone leans back.
  pose(STAND_KEYFRAME);
  const FixVector standing = m.parts[MANTIS_HEAD].position;
  struct Case {
    int32_t keyframe, dx_sign, dy_sign;
  } leans[] = {{11, 0, 1}, {12, -1, 0}, {13, 1, 0}};
  for (const Case& c : leans) {
    pose(c.keyframe);
    const FixVector d = vec_sub(m.parts[MANTIS_HEAD].position, standing);
    EXPECT_GT(c.dy_sign * d.y + c.dx_sign * d.x, 100) << c.keyframe;
  }
  m.on_screen = 1;
  m.Animate(10, 10, 0);
  EXPECT_GT(m.body.local_orientation.axis1.z, 50);
  // The mounts sit on the head, within its 1000 from back to snout; the plasma gun on the snout.
  m.Place_Parts();
  for (int i = 0; i < MANTIS_MOUNTS; ++i) {
    const FixVector d = in_axes(m.parts[MANTIS_HEAD].orientation,
                                vec_sub(m.mounts[i].position, m.parts[MANTIS_HEAD].position));
    EXPECT_LT(std::abs(d.x), 600) << i;
    EXPECT_GE(d.y, -300) << i;
    EXPECT_LE(d.y, 750) << i;
    EXPECT_LT(std::abs(d.z), 400) << i;
    if (i > 0) {
      EXPECT_GT(m.mounts[0].position.y, m.mounts[i].position.y) << i;
    }
  }
  // A foot that stays down from keyframe 0 to 2 goes back under the body by as much ground as
  // the walk covers in two keyframes, so it does not slide: 1023 x 1024 / step length each.
  const auto foot_y = [&](int k) {
    pose(k);
    const ModelPart& p = m.parts[6];
    return vec_add(p.position, mat_mul_vec(p.orientation, {0, 0, -500})).y;
  };
  const double travel = foot_y(0) - foot_y(2);
  const double ground = 2 * 1023.0 * 1024.0 / set.step_length;
  EXPECT_NEAR(travel, ground, ground * 0.05);
  EXPECT_GT(travel, 300);
}

// A running sound manager whose voice, footfall and twitch sounds are short real samples, so
// that what starts can be read back from its tables.
class MantisSounds : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    const std::string dos = datagen::dos_name_of_host_path(dir_.string());
    ASSERT_EQ(dos_chdir(dos.c_str()), 0);
    for (std::string& d : data_dirs) d = dos;
    ASSERT_TRUE(datagen::write_hmiset_cfg((dir_ / "hmiset.cfg").string()));
    testing::internal::CaptureStdout();
    Init_Game_Sound();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(digital_sound_on, 1);
    datagen::Pcm pcm;
    pcm.values.assign(2000, 8000);
    for (int n : {51, 63, 64}) {
      char name[16];
      std::snprintf(name, sizeof name, "s%02d.wav", n);
      ASSERT_TRUE(datagen::write_wav((dir_ / "SOUND8" / name).string(), pcm));
      Set_Sound_File(n, name);
    }
    // The camera 200 cells away: a sound placed at the unit is too faint to start.
    camera = Camera{};
    camera.view = camera.basis = mat_identity;
    camera.position = vec_add(AT, {200 * 1024, 0, 0});
  }
};

TEST_F(MantisSounds, ItHoldsItsThreeSoundsForItsLifetime) {
  {
    Mantis m(0);
    for (int n : {51, 63, 64}) EXPECT_EQ(sound_requests[n], 1) << n;
  }
  for (int n : {51, 63, 64}) EXPECT_EQ(sound_requests[n], 0) << n;
}

TEST_F(MantisSounds, ItsVoiceAndFootfallsAreHeardHoweverFarTheCamera) {
  // The same footfall placed at the unit does not start from there.
  Play_Sound_3D(63, AT, 0, 100, 0);
  EXPECT_EQ(sound_playing[63], 0);

  AnimationSet set = to_set(datagen::mantis_animation());
  team_count = 2;
  Mantis m(0);
  m.animation = &set;
  m.type = GIANT_WALKER_TYPE;
  m.team = 1;
  m.position = AT;
  auto* unit = new GroundBot();
  unit->position = vec_add(AT, {0, 30000, 0});
  Team_List_Add(unit, &world_lists[0]);
  m.Acquire_Target();
  ASSERT_EQ(m.target, unit);
  EXPECT_EQ(sound_playing[64], 1);

  // Walking, just short of keyframe 1: the next step sets that foot down.
  m.anim_from = 3;
  m.anim_to = 0;
  m.walk_phase = 1020;
  m.speed = 200;
  m.Move();
  EXPECT_EQ(m.anim_to, 1);
  EXPECT_EQ(sound_playing[63], 1);
  m.target = nullptr;
}

}  // namespace
