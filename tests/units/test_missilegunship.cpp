// The missile gunship: a building in sight wins over a unit, the pods turn in by the target's
// distance and fire together in the left pod's window, no burst limit, one rising object when
// it burns out; drones, blasts and its six words.
#include <gtest/gtest.h>

#include "objects/damage.h"
#include "objects/rising.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "tests/units/units_fixture.h"
#include "units/missilegunship.h"

namespace {

using unittest::UnitsTest;

constexpr FixVector AT = {200000, 200000, 12288};

class MissileGunships : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    team_count = 2;
  }
  static void place(MissileGunship& g) {
    g.team = 1;
    g.position = AT;
    g.Place_Parts();
  }
  static int count_rising() {
    int n = 0;
    for (GameObject* o : listed(LIST_EFFECTS))
      if (dynamic_cast<RisingObject*>(o)) ++n;
    return n;
  }
};

TEST_F(MissileGunships, ABuildingInSightWinsOverAUnit) {
  struct Case {
    const char* what;
    bool unit, building;
    FixVector building_at;
    int chosen;  // 0 none, 1 the unit, 2 the building
    FixVector destination;  // five target radii short
  } cases[] = {
      {"both in range", true, true, {40000, 0, 0}, 2, {30000, 0, 0}},
      {"a building alone, to the side", false, true, {-30000, 0, 0}, 2, {-20000, 0, 0}},
      {"the building out of range", true, true, {70000, 0, 0}, 1, {0, 20000, 0}},
      {"the building straight behind faces no better than -1024", true, true, {0, -40000, 0}, 1, {0, 20000, 0}},
      {"nothing", false, false, {0, 0, 0}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Init_World_Lists();
    MissileGunship g(1);
    place(g);
    auto* unit = new GroundBot();
    unit->team = 0;
    unit->net_id = 71;
    unit->radius = 2000;
    unit->position = vec_add(AT, {0, 30000, 0});
    if (c.unit) Team_List_Add(unit, &world_lists[0]);
    auto* building = new GroundBot();
    building->net_id = 72;
    building->radius = 2000;
    building->position = vec_add(AT, c.building_at);
    if (c.building) List_Push(building, world_lists[LIST_PLAYER_BUILDINGS]);  // team 0's
    g.Acquire_Target();
    GameObject* want = c.chosen == 0 ? nullptr : (c.chosen == 1 ? static_cast<GameObject*>(unit) : building);
    EXPECT_EQ(g.target, want) << c.what;
    if (want) {
      EXPECT_EQ(g.ai_mode, AI_ATTACK) << c.what;
      EXPECT_EQ(g.net_state.ai_mode, AI_ATTACK) << c.what;
      EXPECT_EQ(g.net_state.target_id, want->net_id) << c.what;
      EXPECT_EQ(g.destination, vec_add(AT, c.destination)) << c.what;
      EXPECT_EQ(g.net_state.destination, g.destination) << c.what;
      EXPECT_EQ(g.send_now, 1) << c.what;
    } else {
      EXPECT_EQ(g.ai_mode, AI_DEFAULT) << c.what;
    }
    if (!c.unit) delete unit;
    if (!c.building) delete building;
    g.target = nullptr;
    Free_World_Lists();
  }
}

TEST_F(MissileGunships, AScriptedHoldSearchesNothing) {
  auto* unit = new GroundBot();
  unit->team = 0;
  unit->position = vec_add(AT, {0, 30000, 0});
  Team_List_Add(unit, &world_lists[0]);
  MissileGunship g(1);
  place(g);
  g.air_path_marker = 1;
  g.Acquire_Target();
  EXPECT_EQ(g.target, nullptr);
  g.air_path_marker = -1;
  g.Acquire_Target();
  EXPECT_EQ(g.target, unit);
  g.target = nullptr;
}

TEST_F(MissileGunships, ThePodsTurnInwardByTheTargetsDistanceFromTheGun) {
  struct Case {
    int32_t variant;
    int32_t distance;  // straight ahead of the gun
    int32_t turn;      // of the right pod; the left turns the other way
  } cases[] = {
      {1, 20000, 45},    // (65536 - 20000) / 1000
      {1, 65536, 0},
      {1, 80000, -14},   // outward, truncated toward zero
      {0, 20000, 0},     // no pods to turn
  };
  for (const Case& c : cases) {
    MissileGunship g(c.variant);
    place(g);
    GroundBot target;
    target.position = vec_add(g.gun.position, {0, c.distance, 0});
    g.target = &target;
    g.Place_Parts();
    EXPECT_EQ(g.left_pod.orientation, mat_from_angles(-c.turn, 0, 0)) << c.distance;
    EXPECT_EQ(g.right_pod.orientation, mat_from_angles(c.turn, 0, 0)) << c.distance;
    // Inward: the left pod points to the right of the nose, the right pod to the left.
    if (c.turn > 0) {
      EXPECT_GT(g.left_pod.orientation.axis1.x, 0);
      EXPECT_LT(g.right_pod.orientation.axis1.x, 0);
    }
    // The aim is left as the gun's.
    EXPECT_EQ(g.aim_orientation, mat_identity);
    // The pods hang from the body at their own places.
    EXPECT_EQ(g.left_pod.position, c.variant == 1 ? vec_add(AT, {-1456, 0, -538}) : vec_add(AT, {-379, -1827, 422}));
    g.target = nullptr;
  }
}

TEST_F(MissileGunships, BothPodsFireInTheLeftPodsWindowAndNothingEndsTheAttackButTheTarget) {
  struct Case {
    const char* what;
    int32_t variant;
    FixVector from_left_pod;
    int drone;
    int pod_shots;  // each pod
  } cases[] = {
      {"straight ahead of the left pod", 1, {0, 30000, 0}, 0, 1},
      {"to the side of the left pod", 1, {10000, 30000, 0}, 0, 0},
      {"on a drone", 1, {0, 30000, 0}, 1, 0},
      {"no pods on variant 0", 0, {0, 30000, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    MissileGunship g(c.variant);
    place(g);
    g.remote_owned = c.drone;
    GroundBot target;
    target.radius = 0;
    target.position = vec_add(g.left_pod.position, c.from_left_pod);
    target.body.position = target.position;
    g.target = &target;
    g.ai_mode = AI_ATTACK;
    g.burst_count = 1000;  // no limit on bursts
    for (WeaponMount* pod : {&g.left_pod, &g.right_pod}) pod->refire_timer = pod->refire_interval;
    const int32_t left = g.left_pod.ammo, right = g.right_pod.ammo;
    g.Attack();
    EXPECT_EQ(left - g.left_pod.ammo, c.pod_shots) << c.what;
    EXPECT_EQ(right - g.right_pod.ammo, c.pod_shots) << c.what;
    EXPECT_EQ(g.target, &target) << c.what;
    EXPECT_EQ(g.ai_mode, AI_ATTACK) << c.what;
    EXPECT_EQ(g.hover_height, 6144) << c.what;
    // A dying target ends it, and the next frame leaves attack mode.
    target.dying_time = 1;
    g.Attack();
    EXPECT_EQ(g.target, nullptr) << c.what;
    EXPECT_EQ(g.net_state.target_id, NO_NET_ID) << c.what;
    g.Attack();
    EXPECT_EQ(g.ai_mode, AI_DEFAULT) << c.what;
  }
}

TEST_F(MissileGunships, BurntOutItLeavesExactlyOneRisingObjectWhereItWas) {
  death_blasts_enabled = 0;
  MissileGunship g(2);
  place(g);
  g.body.damage = g.body.damage_limit + 1;
  int frames = 0;
  FixVector last = g.position;  // where it was when the last frame began
  while (!g.remove && frames < 200) {
    last = g.position;
    g.Update();
    ++frames;
    if (!g.body.hidden) {
      EXPECT_EQ(count_rising(), 0) << frames;
    }
  }
  ASSERT_EQ(g.remove, 1);
  // Another dying step before the removal pass adds none.
  g.Dying_Step();
  ASSERT_EQ(count_rising(), 1);
  for (GameObject* o : listed(LIST_EFFECTS))
    if (dynamic_cast<RisingObject*>(o)) {
      EXPECT_EQ(o->position, last);
    }
}

TEST_F(MissileGunships, DronesAreHitWithoutDamageAndBlastsReachEveryPartAndPod) {
  // Radius 3072: a blast of radius 1000 reaches below 4072.
  struct Case {
    int32_t dx;
    int drone;
    int result;
    int32_t damage;
  } cases[] = {{4071, 0, 1, 100}, {4072, 0, 0, 0}, {4071, 1, 1, 0}};
  for (const Case& c : cases) {
    MissileGunship g(1);
    place(g);
    g.remote_owned = c.drone;
    EXPECT_EQ(g.Blast_Hit(vec_add(AT, {c.dx, 0, 0}), 1000, 100), c.result) << c.dx;
    EXPECT_EQ(g.body.damage, c.damage) << c.dx;
    for (int i = 0; i < MISSILE_GUNSHIP_PARTS; ++i) EXPECT_EQ(g.parts[i].damage, c.damage) << c.dx << " part " << i;
    EXPECT_EQ(g.left_pod.damage, c.damage) << c.dx;
    EXPECT_EQ(g.right_pod.damage, c.damage) << c.dx;
  }
  // A shot down through the right pod where it reaches into the box, the rest hidden.
  for (int drone : {0, 1}) {
    MissileGunship g(1);
    place(g);
    g.body.hidden = 1;
    for (ModelPart& p : g.parts) p.hidden = 1;
    g.remote_owned = drone;
    FixVector hit;
    hit_part = nullptr;
    EXPECT_EQ(g.Hit_Segment(vec_add(AT, {980, -450, 5000}), vec_add(AT, {980, -450, -5000}), &hit), 1) << drone;
    EXPECT_EQ(hit_part, drone ? &drone_hit_part : static_cast<ModelPart*>(&g.right_pod)) << drone;
    EXPECT_EQ(hit_armour, 3);
  }
}

TEST_F(MissileGunships, SixWordsCarryTheBodyAndPartsButNotThePods) {
  MissileGunship g(1);
  g.body.damage = 7;
  for (int i = 0; i < MISSILE_GUNSHIP_PARTS; ++i) g.parts[i].damage = 200 + i;
  g.parts[4].damage = 99999;
  g.left_pod.damage = 55;
  g.Export_Net_Damage();
  const uint16_t sent[6] = {7, 200, 201, 202, 203, 65535};
  for (int w = 0; w < 6; ++w) EXPECT_EQ(g.net_state.part_damage[w], sent[w]) << w;
  for (int w = 6; w < 10; ++w) EXPECT_EQ(g.net_state.part_damage[w], 0) << w;

  MissileGunship r(1);
  BotNetState record;
  for (int w = 0; w < 6; ++w) record.part_damage[w] = sent[w];
  record.part_damage[6] = 900;  // nothing carries a seventh word
  r.Merge_Net_Damage(record);
  EXPECT_EQ(r.body.damage, 7);
  EXPECT_EQ(r.parts[3].damage, 203);
  EXPECT_EQ(r.parts[4].damage, 65535);
  EXPECT_EQ(r.left_pod.damage, 0);
  EXPECT_EQ(r.right_pod.damage, 0);
}

TEST_F(MissileGunships, PressedBelowTheFloorItBouncesUpUnharmed) {
  // Flat ground at 0: the floor is 1024.
  MissileGunship g(1);
  place(g);
  g.position.z = 1000;
  g.velocity = {0, 0, -700};
  g.Follow_Terrain();
  EXPECT_EQ(g.position.z, 1024 + 256);
  EXPECT_EQ(g.velocity.z, 700);
  EXPECT_EQ(g.body.damage, 0);
  EXPECT_EQ(g.dying_time, 0);
  EXPECT_TRUE(listed(LIST_EFFECTS).empty());
}

TEST_F(MissileGunships, VariantZeroHasNoPodsAndEveryOtherVariantIsArmed) {
  MissileGunship plain(0);
  EXPECT_TRUE(plain.left_pod.hidden && plain.right_pod.hidden);
  EXPECT_EQ(plain.left_pod.weapon_type, 0);
  EXPECT_EQ(plain.gun.weapon_type, 2);
  EXPECT_EQ(plain.armour_class, 0);
  for (int32_t v : {1, 2, 7}) {
    MissileGunship g(v);
    EXPECT_EQ(g.left_pod.weapon_type, 52) << v;
    EXPECT_EQ(g.right_pod.ammo, 64) << v;
    EXPECT_EQ(g.gun.weapon_type, 4) << v;
    EXPECT_EQ(g.armour_class, 3) << v;
    EXPECT_EQ(g.hover_height, 12288) << v;
  }
  difficulty = 3;
  EXPECT_EQ(MissileGunship(1).skill, 5);  // not by difficulty
}

}  // namespace
