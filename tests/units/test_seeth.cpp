// The seeth: it goes down on any two lost leg parts, its turret guns never run dry, its skill,
// blast reach, network words, choice of target and volleys, and a death through its legs that
// ends even without death blasts; its starter keyframes stand its spikes on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "units/seeth.h"
#include "units/walker.h"

namespace {

using unittest::UnitsTest;
using Seeths = UnitsTest;

constexpr FixVector AT = {200000, 200000, 0};

TEST_F(Seeths, ItGoesDownOnTwoLostLegPartsEvenOfOneLeg) {
  // Legs first to fourth: upper 1, 2, 5, 6 and lower 3, 4, 7, 8.
  struct Case {
    const char* what;
    std::vector<int> lost;
    bool dies;
  } cases[] = {
      {"whole", {}, false},
      {"one lower part", {3}, false},
      {"one upper part", {6}, false},
      {"the turret alone is no leg part", {0}, false},
      {"both parts of one leg", {1, 3}, true},
      {"lower parts of two legs", {4, 7}, true},
      {"an upper and another leg's lower", {2, 8}, true},
  };
  for (const Case& c : cases) {
    Seeth s(0);
    s.position = AT;
    for (int p : c.lost) s.parts[p].hidden = 1;
    s.Update();
    EXPECT_EQ(s.dying_time > 0, c.dies) << c.what;
    // The frame it goes down it has not yet taken a dying step.
    if (c.dies) {
      EXPECT_EQ(s.dying_time, 1) << c.what;
    }
  }
}

TEST_F(Seeths, ItsGunsRefillEveryFrameWhileTheTurretStands) {
  Seeth s(0);
  s.position = AT;
  ASSERT_GT(s.mount0.max_ammo, 0);
  s.mount0.ammo = 0;
  s.mount1.ammo = 1;
  s.Update();
  EXPECT_EQ(s.mount0.ammo, s.mount0.max_ammo);
  EXPECT_EQ(s.mount1.ammo, s.mount1.max_ammo);

  // Turret gone: no refill, and it stands twitching between keyframes 0..7.
  Seeth t(0);
  t.position = AT;
  t.parts[0].hidden = 1;
  t.mount0.ammo = 0;
  t.speed = 900;
  t.Update();
  EXPECT_EQ(t.mount0.ammo, 0);
  EXPECT_EQ(t.speed, 0);
  EXPECT_GE(t.anim_from, 0);
  EXPECT_LE(t.anim_from, 7);
  EXPECT_GE(t.anim_to, 0);
  EXPECT_LE(t.anim_to, 7);
  EXPECT_GE(t.walk_phase, 0);
  EXPECT_LE(t.walk_phase, 1023);
}

TEST_F(Seeths, ItsLevelIsDifficultyPlusSevenAndASpawnHoldsItToNine) {
  difficulty = 0;
  EXPECT_EQ(Seeth(0).skill, 7);
  difficulty = 2;
  EXPECT_EQ(Seeth(0).skill, 9);
  difficulty = 3;
  Spawn_Bot(19, 200000, 200000, 0, 1, 0, 0, 0, 3000);
  const auto spawned = listed(1);
  ASSERT_FALSE(spawned.empty());
  for (GameObject* o : spawned) {
    auto* s = dynamic_cast<Seeth*>(o);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->skill, 9);
  }
}

TEST_F(Seeths, ABlastReachesItWithinItsRadiusAndDamagesEveryPart) {
  // Radius 4096: with blast radius 1000 the reach is below 5096.
  struct Case {
    int32_t dx;
    int remote;
    int result;
    int32_t damage;
  } cases[] = {{5095, 0, 1, 100}, {5096, 0, 0, 0}, {5095, 1, 1, 0}};
  for (const Case& c : cases) {
    Seeth s(0);
    s.position = AT;
    s.Place_Parts();
    s.remote_owned = c.remote;
    EXPECT_EQ(s.Blast_Hit(vec_add(s.body.position, {c.dx, 0, 0}), 1000, 100), c.result) << c.dx;
    EXPECT_EQ(s.body.damage, c.damage) << c.dx;
    for (int i = 0; i < SEETH_PARTS; ++i) EXPECT_EQ(s.parts[i].damage, c.damage) << c.dx << " part " << i;
    EXPECT_EQ(s.send_now, c.damage ? 2 : 0) << c.dx;
  }
}

TEST_F(Seeths, ABlastOnTheOwningMachineAlwaysWakesIt) {
  // Level 0 would give a segment hit no chance at all (time_step >> 9 is 2 in 1024); a blast
  // needs none.
  for (const int remote : {0, 1}) {
    Init_World_Lists();
    team_count = 2;
    auto* enemy = new GroundBot();
    enemy->team = 0;
    enemy->position = vec_add(AT, {0, 20000, 0});
    Team_List_Add(enemy, &world_lists[0]);
    Seeth s(0);
    s.team = 1;
    s.position = AT;
    s.skill = 0;
    s.remote_owned = remote;
    s.Place_Parts();
    ASSERT_EQ(s.Blast_Hit(s.body.position, 1000, 100), 1);
    EXPECT_EQ(s.target, remote ? nullptr : enemy) << remote;
    // The damage goes out after the search, so its urgent send wins.
    EXPECT_EQ(s.send_now, remote ? 0 : 2) << remote;
    s.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Seeths, ItsTenDamageWordsRoundTripAndSaturate) {
  Seeth s(0);
  s.body.damage = 5;
  for (int i = 0; i < SEETH_PARTS; ++i) s.parts[i].damage = 100 + i;
  s.parts[8].damage = 70000;
  s.Export_Net_Damage();
  // Word 0 the body, word 1 the turret, words 2..9 leg parts 1..8.
  const uint16_t sent[10] = {5, 100, 101, 102, 103, 104, 105, 106, 107, 65535};
  for (int w = 0; w < 10; ++w) EXPECT_EQ(s.net_state.part_damage[w], sent[w]) << w;

  Seeth r(0);
  r.parts[3].damage = 500;  // more than received: kept
  BotNetState record;
  for (int w = 0; w < 10; ++w) record.part_damage[w] = sent[w];
  r.Merge_Net_Damage(record);
  EXPECT_EQ(r.body.damage, 5);
  EXPECT_EQ(r.parts[0].damage, 100);
  EXPECT_EQ(r.parts[3].damage, 500);
  EXPECT_EQ(r.parts[4].damage, 104);
  EXPECT_EQ(r.parts[8].damage, 65535);
}

TEST_F(Seeths, ABuildingInSightIsChosenOverAnyUnit) {
  struct Case {
    const char* what;
    FixVector building_at;
    bool takes_building;
    FixVector destination;  // 10240 short of the target
  } cases[] = {
      {"a building to the side", {40960, 0, 0}, true, {30720, 0, 0}},
      {"a building straight behind faces at -1024, no better than none", {0, -40960, 0}, false, {0, 9760, 0}},
      {"a building out of range", {70000, 0, 0}, false, {0, 9760, 0}},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    team_count = 2;
    Seeth s(0);
    s.team = 1;
    s.position = AT;
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->position = vec_add(AT, {0, 20000, 0});
    Team_List_Add(unit, &world_lists[0]);
    auto* building = new GroundBot();
    building->position = vec_add(AT, c.building_at);
    List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);
    s.Acquire_Target();
    EXPECT_EQ(s.target, c.takes_building ? static_cast<GameObject*>(building) : unit) << c.what;
    EXPECT_EQ(s.ai_mode, AI_ATTACK) << c.what;
    EXPECT_EQ(s.destination, vec_add(AT, c.destination)) << c.what;
    EXPECT_EQ(s.net_state.destination, s.destination) << c.what;
    EXPECT_EQ(s.send_now, 1) << c.what;
    s.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(Seeths, ItDropsItsTargetAfterLevelPlusOneVolleys) {
  // Difficulty 0: level 7.
  struct Case {
    int32_t volleys;
    bool keeps;
  } cases[] = {{7, true}, {8, false}};
  for (const Case& c : cases) {
    Seeth s(0);
    GroundBot enemy;
    unittest::attack_after_volleys(s, AT, enemy, c.volleys);
    EXPECT_EQ(s.target != nullptr, c.keeps) << c.volleys;
    EXPECT_EQ(s.ai_mode, c.keeps ? AI_ATTACK : AI_DEFAULT) << c.volleys;
    if (!c.keeps) {
      EXPECT_EQ(s.net_state.target_id, NO_NET_ID);
      EXPECT_EQ(s.burst_count, 0);
    }
    s.target = nullptr;
  }
}

TEST_F(Seeths, FelledByItsLegsWithoutDeathBlastsItsBodyGoesAfterTwentyFramesAndItIsRemoved) {
  death_blasts_enabled = 0;
  Seeth s(0);
  s.position = AT;
  s.parts[1].hidden = 1;
  s.parts[3].hidden = 1;
  s.Update();  // goes down: dying counter 1
  ASSERT_EQ(s.dying_time, 1);
  // Dying steps at n = 0..20 leave the body whole; the one at n = 21 destroys it.
  for (int i = 0; i < 21; ++i) s.Update();
  EXPECT_LE(s.body.damage, s.body.damage_limit);
  EXPECT_EQ(s.remove, 0);
  s.Update();
  EXPECT_GT(s.body.damage, s.body.damage_limit);
  int frames = 0;
  while (!s.remove && frames < 500) {
    s.Update();
    ++frames;
  }
  EXPECT_EQ(s.remove, 1) << "still standing after " << frames << " more frames";
  EXPECT_EQ(s.body.hidden, 1);
}

TEST_F(Seeths, ADroneOrAProbeOnlyAnswersHitOrMiss) {
  Seeth s(0);
  s.position = AT;
  s.Place_Parts();
  const FixVector centre = s.parts[0].position;
  FixVector hit;
  hit_part = nullptr;
  trace_probe = 1;
  EXPECT_EQ(s.Hit_Segment(vec_add(centre, {-3000, 0, 0}), vec_add(centre, {3000, 0, 0}), &hit), 1);
  trace_probe = 0;
  EXPECT_EQ(s.send_now, 0);
  s.remote_owned = 1;
  EXPECT_EQ(s.Hit_Segment(vec_add(centre, {-3000, 0, 0}), vec_add(centre, {3000, 0, 0}), &hit), 1);
  EXPECT_EQ(hit_part, &drone_hit_part);
  EXPECT_EQ(s.send_now, 2);
  EXPECT_EQ(hit_armour, 8);
  // Beside the unit's box, 2500 to its side.
  EXPECT_EQ(s.Hit_Segment(vec_add(centre, {-3000, 2500, 0}), vec_add(centre, {3000, 2500, 0}), &hit), 0);
}

TEST_F(Seeths, TheStarterKeyframesStandItsSpikesOnTheGround) {
  const datagen::AniSet s = datagen::seeth_animation();
  AnimationSet set{};
  for (int k = 0; k < ANIMATION_FRAMES; ++k)
    for (int r = 0; r < ANIMATION_PARTS; ++r) {
      const datagen::AniRecord& a = s.frames[k][r];
      set.frames[k][r] = {a.angle_x, a.angle_y, a.angle_z, {a.x, a.y, a.z}};
    }
  Seeth u(0);
  u.animation = &set;
  u.position = AT;
  // A lower leg is 1000 long and its spike reaches 400 further.
  const auto tip = [&u](int part) {
    return vec_add(u.parts[part].position, mat_mul_vec(u.parts[part].orientation, {0, 0, -1400})).z;
  };
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, STAND_KEYFRAME}) {
    u.on_screen = 1;
    u.Animate(k, k, 0);
    u.Place_Parts();
    int32_t lowest = INT32_MAX;
    for (int part : {3, 4, 7, 8}) lowest = std::min(lowest, tip(part));
    EXPECT_NEAR(lowest, 0, 8) << "keyframe " << k;
    // Legs 1 and 2 ahead, 1 and 3 on the left; the turret above the body.
    EXPECT_GT(u.parts[1].position.y, AT.y) << k;
    EXPECT_LT(u.parts[5].position.y, AT.y) << k;
    EXPECT_LT(u.parts[1].position.x, AT.x) << k;
    EXPECT_GT(u.parts[6].position.x, AT.x) << k;
    EXPECT_GT(u.parts[0].position.z, u.body.position.z) << k;
  }
  // Keyframe 1 lifts the second and third legs clear; the first and fourth stand.
  u.Animate(1, 1, 0);
  u.Place_Parts();
  EXPECT_GT(tip(4), 50);
  EXPECT_GT(tip(7), 50);
  EXPECT_NEAR(tip(3), 0, 8);
  EXPECT_NEAR(tip(8), 0, 8);
}

}  // namespace
