// The light hovering craft: the target it faces best, attacks of level + 1 shots, the gun aimed
// on its front part, hits only through a part, blasts on every part, its front part that takes
// the craft with it, the laser that never runs dry, the shadow ahead, its dying, drones and its
// six damage words.
#include <gtest/gtest.h>

#include <cstring>

#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/marks.h"
#include "render/terrain.h"
#include "tests/units/units_fixture.h"
#include "units/lightvtol.h"

namespace {

using unittest::UnitsTest;

constexpr int32_t GROUND = 100 * 64;
constexpr FixVector AT = {200 * 1024, 200 * 1024, GROUND + 5120};

class LightCraft : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    std::memset(terrain_heights, 100, sizeof terrain_heights);
    team_count = 2;
    rtl_srand(1);
  }
  // An enemy unit of team 0 at AT + offset.
  GroundBot* enemy(FixVector offset, int32_t id) {
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->net_id = id;
    unit->position = vec_add(AT, offset);
    Team_List_Add(unit, &world_lists[0]);
    return unit;
  }
  // A craft of team 1 at AT, level, facing +y, listed with its team.
  static LightVtol* craft(int32_t variant = 0) {
    auto* u = new LightVtol(variant);
    u->team = 1;
    u->net_id = 500;
    u->position = AT;
    u->orientation = mat_from_angles(0, 0, 0);
    u->Place_Parts();
    Team_List_Add(u, &world_lists[1]);
    return u;
  }
  // A vertical segment through the box at (x, y) from the body.
  static int shoot_down(LightVtol& u, int32_t x, int32_t y) {
    FixVector hit;
    hit_part = nullptr;
    const FixVector at = vec_add(u.body.position, {x, y, 0});
    return u.Hit_Segment(vec_add(at, {0, 0, 3000}), vec_add(at, {0, 0, -3000}), &hit);
  }
  static int shots_in_flight() {
    int n = 0;
    for (ObjectListNode* node = world_lists[LIST_PROJECTILES]; node; node = node->next)
      if (node->object) ++n;
    return n;
  }
};

}  // namespace

TEST_F(LightCraft, VariantsTakeTheirValues) {
  struct Case {
    int32_t variant;
    int32_t body_model, hit_points, gun, mass, drag, hover, level_over, armour;
  } cases[] = {{0, 12, 3072, 1, 10240, 4096, 5120, 2, 0},
               {1, 115, 2048, 2, 5120, 2048, 7168, 4, 1},
               {2, 115, 2048, 2, 5120, 2048, 7168, 4, 1}};
  difficulty = 1;
  for (const Case& c : cases) {
    LightVtol u(c.variant);
    EXPECT_EQ(u.body.model, c.body_model) << c.variant;
    EXPECT_EQ(u.body.damage_limit, c.hit_points);
    EXPECT_EQ(u.gun.weapon_type, c.gun);
    EXPECT_EQ(u.mass, c.mass);
    EXPECT_EQ(u.drag, c.drag);
    EXPECT_EQ(u.hover_height, c.hover);
    EXPECT_EQ(u.skill, 1 + c.level_over);
    EXPECT_EQ(u.armour_class, c.armour);
    EXPECT_EQ(u.radius, 1024);
    EXPECT_EQ(u.box_min, (FixVector{-1000, -1000, -512}));
    EXPECT_EQ(u.box_max, (FixVector{1000, 1000, 512}));
  }
  difficulty = 0;
}

TEST_F(LightCraft, ItTakesTheEnemyItsGunFacesBestWithinReachAndInSight) {
  struct Case {
    const char* what;
    FixVector near_offset, far_offset;
    int expect;  // 0 none, 1 the first, 2 the second
  } cases[] = {
      {"ahead beats nearer behind", {0, -8000, 0}, {0, 30000, 0}, 2},
      {"out of reach", {0, 65536, 0}, {70000, 0, 0}, 0},
      {"beside beats behind", {0, -8000, 0}, {20000, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    GroundBot* a = enemy(c.near_offset, 71);
    GroundBot* b = enemy(c.far_offset, 72);
    LightVtol* u = craft();
    u->Acquire_Target();
    GameObject* expected = c.expect == 1 ? a : c.expect == 2 ? b : nullptr;
    EXPECT_EQ(u->target, expected) << c.what;
    if (expected) {
      EXPECT_EQ(u->ai_mode, AI_ATTACK) << c.what;
      EXPECT_EQ(u->net_state.target_id, 72);
      EXPECT_EQ(u->send_now, 1);
      // 10240 short of the target, on the line from the craft.
      const FixVector towards = vec_normalize_fast(vec_sub(expected->position, AT));
      EXPECT_EQ(u->destination, vec_sub(expected->position, vec_scale(towards, 10240))) << c.what;
    } else {
      EXPECT_EQ(u->ai_mode, AI_DEFAULT) << c.what;
    }
    Free_World_Lists();
  }
  // Behind a hill, or while the script holds, it takes nothing.
  Init_World_Lists();
  enemy({0, 30000, 0}, 72);
  LightVtol* u = craft();
  u->air_path_marker = 1;
  u->Acquire_Target();
  EXPECT_EQ(u->target, nullptr);
  u->air_path_marker = -1;
  for (int x = 195; x <= 205; ++x) terrain_heights[(200 + 15) * TERRAIN_SIZE + x] = 255;
  u->Acquire_Target();
  EXPECT_EQ(u->target, nullptr);
  Free_World_Lists();
}

TEST_F(LightCraft, AtLevel3ItFiresFourShotsThenDropsTheTarget) {
  GroundBot* foe = enemy({0, 20000, -5120}, 72);
  LightVtol* u = craft();
  u->skill = 3;
  u->Acquire_Target();
  ASSERT_EQ(u->target, foe);
  int frame = 0, fourth = -1;
  for (; frame < 200 && u->ai_mode == AI_ATTACK; ++frame) {
    u->Update();
    if (fourth < 0 && u->burst_count == 4) fourth = frame;
  }
  ASSERT_GE(fourth, 0);
  EXPECT_EQ(frame - 1, fourth + 1);  // dropped on the frame after the fourth shot
  EXPECT_EQ(shots_in_flight(), 4);
  EXPECT_EQ(u->target, nullptr);
  EXPECT_EQ(u->burst_count, 0);
  EXPECT_EQ(u->net_state.target_id, NO_NET_ID);
  EXPECT_EQ(u->net_state.ai_mode, 0);
  Free_World_Lists();
}

TEST_F(LightCraft, TheAttackTurnsNoseAndGunTowardTheTarget) {
  // Far to the right of the gun at (0, 385, -100): m.x above 64 takes 1024 >> 7 and 1024 >> 5
  // off the aim's yaw each frame. The nose: (30000, -285, 100) is 30096 long by the fast
  // length, n.x = 1020, turn rate -1020 >> 5 = -32. It does not fire off target.
  GroundBot* foe = enemy({30000, 100, 0}, 72);
  LightVtol* u = craft();
  u->target = foe;
  u->ai_mode = AI_ATTACK;
  u->Attack();
  EXPECT_EQ(u->aim_yaw, -40);
  EXPECT_EQ(u->turn_rate, -32);
  EXPECT_EQ(u->burst_count, 0);
  EXPECT_EQ(u->hover_height, 6144);
  // Behind on the right, 135 degrees off the nose: the yaw stops at 1500.
  foe->position = vec_add(AT, {20000, -20000, 0});
  for (int i = 0; i < 60; ++i) {
    u->Attack();
    u->Place_Parts();
  }
  EXPECT_EQ(u->aim_yaw, -1500);
  // A dying target is let go, the mode kept until the next call.
  foe->dying_time = 1;
  u->Attack();
  EXPECT_EQ(u->target, nullptr);
  EXPECT_EQ(u->ai_mode, AI_ATTACK);
  u->Attack();
  EXPECT_EQ(u->ai_mode, AI_DEFAULT);
  Free_World_Lists();
}

TEST_F(LightCraft, OnlyAPartHitCountsAndMayMakeItLookForTheShooter) {
  // Every slot is a cube of half 512 here: (900, 900) lies in the box but in no part.
  struct Case {
    const char* what;
    int32_t x, y;
    int probe, drone;
    int hit;
    bool looks;
  } cases[] = {
      {"in the box, no part", 900, 900, 0, 0, 0, false},
      {"the body", 0, 0, 0, 0, 1, true},
      {"a line-of-fire probe", 0, 0, 1, 0, 1, false},
      {"a drone", 0, 0, 0, 1, 1, false},
      {"outside the box", 1100, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    GroundBot* foe = enemy({0, 30000, 0}, 72);
    LightVtol* u = craft();
    u->skill = 9;  // looks on every hit
    u->remote_owned = c.drone;
    trace_probe = c.probe;
    EXPECT_EQ(shoot_down(*u, c.x, c.y), c.hit) << c.what;
    trace_probe = 0;
    EXPECT_EQ(u->target, c.looks ? foe : nullptr) << c.what;
    EXPECT_EQ(u->send_now, c.hit && !c.probe ? 2 : 0) << c.what;
    if (c.drone) {
      EXPECT_EQ(hit_part, &drone_hit_part);
    }
    Free_World_Lists();
  }
}

TEST_F(LightCraft, ABlastDamagesEveryPartAndADroneNone) {
  LightVtol u(0);
  u.position = AT;
  u.Place_Parts();
  u.parts[2].hidden = 1;
  EXPECT_EQ(u.Blast_Hit(AT, 2048, 300), 1);
  EXPECT_EQ(u.body.damage, 300);
  for (const ModelPart& part : u.parts) EXPECT_EQ(part.damage, 300);
  // Out of reach: blast radius + 1024 from the body.
  EXPECT_EQ(u.Blast_Hit(vec_add(AT, {3072, 0, 0}), 2048, 300), 0);
  LightVtol drone(0);
  drone.position = AT;
  drone.Place_Parts();
  drone.remote_owned = 1;
  EXPECT_EQ(drone.Blast_Hit(AT, 2048, 300), 1);
  EXPECT_EQ(drone.body.damage, 0);
  EXPECT_EQ(drone.parts[0].damage, 0);
}

TEST_F(LightCraft, LosingTheFrontPartDestroysItAtOnce) {
  LightVtol* u = craft();
  u->parts[0].explode_time = 1024;
  u->Update();
  EXPECT_EQ(u->body.damage, 3072 + 1);
  Free_World_Lists();
}

TEST_F(LightCraft, TheLaserIsRefilledAShotAFrame) {
  LightVtol* u = craft();
  u->gun.ammo = 0;
  u->Update();
  u->Update();
  EXPECT_GE(u->gun.ammo, 1);
  Free_World_Lists();
}

TEST_F(LightCraft, ItsShadowFallsAheadAndBelow) {
  // 10240 ahead and 10240 down along its axes: level at heading 0, around cell (200, 210).
  // Both shadow tables darken colour 200 to 100 here.
  uint8_t darken[256];
  for (int c = 0; c < 256; ++c) darken[c] = static_cast<uint8_t>(c / 2);
  uint8_t* const saved_outer = shade_tables[SHADOW_OUTER_TABLE];
  uint8_t* const saved_inner = shade_tables[SHADOW_INNER_TABLE];
  const PaintWindow saved_window = paint_window;
  shade_tables[SHADOW_OUTER_TABLE] = shade_tables[SHADOW_INNER_TABLE] = darken;
  paint_window = {4, 508, 4, 508};
  shadows_and_lights = 1;
  std::memset(terrain_shade, 200, sizeof terrain_shade);
  LightVtol* u = craft();
  u->Update();
  EXPECT_LT(terrain_shade[210 * TERRAIN_SIZE + 200], 200);
  EXPECT_EQ(terrain_shade[200 * TERRAIN_SIZE + 200], 200);
  Free_World_Lists();
  shade_tables[SHADOW_OUTER_TABLE] = saved_outer;
  shade_tables[SHADOW_INNER_TABLE] = saved_inner;
  paint_window = saved_window;
}

TEST_F(LightCraft, ItDiesOverTwentyFramesShedding2And3) {
  LightVtol u(0);
  u.position = AT;
  u.dying_time = 1;
  int calls = 0;
  while (!u.remove && calls < 40) {
    u.Dying_Step();
    ++calls;
    // The counter before the step: (calls - 1) frames; parts 2 and 3 go from 2 on.
    const bool shed = calls - 1 > 1;
    EXPECT_EQ(u.parts[2].damage > u.parts[2].damage_limit, shed) << calls;
    EXPECT_EQ(u.parts[3].damage > u.parts[3].damage_limit, shed) << calls;
    EXPECT_EQ(u.parts[1].damage, 0);
  }
  EXPECT_EQ(calls, 22);  // removed once more than 20 frames have passed
}

TEST_F(LightCraft, ItsSixWordsRoundTripAndSaturate) {
  LightVtol u(0);
  u.body.damage = 70000;
  for (int i = 0; i < LIGHT_VTOL_PARTS; ++i) u.parts[i].damage = 100 * (i + 1);
  u.Export_Net_Damage();
  EXPECT_EQ(u.net_state.part_damage[0], 65535);
  for (int i = 0; i < LIGHT_VTOL_PARTS; ++i) EXPECT_EQ(u.net_state.part_damage[i + 1], 100 * (i + 1));
  EXPECT_EQ(u.net_state.part_damage[6], 0);

  // Merging raises to the larger value and never lowers.
  LightVtol other(0);
  other.parts[1].damage = 900;
  other.Merge_Net_Damage(u.net_state);
  EXPECT_EQ(other.body.damage, 65535);
  EXPECT_EQ(other.parts[0].damage, 100);
  EXPECT_EQ(other.parts[1].damage, 900);
  EXPECT_EQ(other.parts[4].damage, 500);
}
