// The aircraft mission loaded from its folder on the test ground and run through the object
// passes on the virtual clock, with reviewed views: each kind of craft hovering over its
// shadow, a light craft attacking, craft resting on the ground during a scripted wait, a light
// craft losing an engine, rolling over and crashing in fire, a jet's strafing pass, the gunship
// with its lightning, and the rising wreck a burnt-out missile gunship leaves; in the high and
// the low resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "mission/scripts.h"
#include "mission/terrain_load.h"
#include "objects/airbot.h"
#include "objects/effects.h"
#include "objects/fire.h"
#include "objects/rising.h"
#include "objects/world.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/air_mission.h"
#include "tests/support/png_read.h"
#include "tests/support/mission_scene.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tools/datagen.h"
#include "tools/ebt_writer.h"
#include "tools/building_writer.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/terrain_writer.h"
#include "units/factory.h"
#include "units/unit.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;
constexpr double ANGLE_UNITS_PER_RADIAN = 4096 / (2 * 3.14159265358979);

class AirShow : public scenefixture::MissionScene {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("vd_airshow", 1024)); }

  // The mission from its folder, without the player's bot.
  void load_mission() { ASSERT_NO_FATAL_FAILURE(MissionScene::load_mission(airmission::mission())); }

  // One mission frame of the object passes, counted.
  void frame() {
    MissionScene::frame();
    ++frames_;
  }

  // Runs frames until `done` holds, at most `limit`; whether it came to hold.
  bool run_until(const std::function<bool()>& done, int limit) {
    for (int f = 0; f < limit; ++f) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  // The view from `eye` toward `at` (world units), in either mode, compared with its reviewed
  // picture.
  void view(const std::string& name, FixVector eye, FixVector at, bool high) {
    const double dx = double(at.x) - eye.x, dy = double(at.y) - eye.y, dz = double(at.z) - eye.z;
    // Heading 0 looks along +y and grows toward -x.
    const int32_t yaw = int32_t(std::lround(std::atan2(-dx, dy) * ANGLE_UNITS_PER_RADIAN)) & 4095;
    const int32_t pitch = int32_t(std::lround(std::atan2(dz, std::hypot(dx, dy)) * ANGLE_UNITS_PER_RADIAN));
    scenefixture::look_from(eye, yaw, pitch);
    // One more frame with the marks' window round this view, so that the shadows and marks the
    // frame paints fall where the view shows them, as from one frame to the next in the game.
    terrain_view_window();
    frame();
    whole_view(name, eye, yaw, pitch, high);
  }

  // The view of a craft from `back` cells behind it (along its heading), `side` cells to its
  // right and `up` above it, looking at the point `ahead` cells before it at `drop` below it.
  void view_of(const std::string& name, const AirBot& a, double back, double side, int32_t up, double ahead,
               int32_t drop, bool high = true) {
    const FixVector fwd = mat_from_angles(a.heading, 0, 0).axis1, right = mat_from_angles(a.heading, 0, 0).axis0;
    const auto along = [&](double f, double r) {
      return FixVector{a.position.x + int32_t((fwd.x * f + right.x * r) * CELL / 1024),
                       a.position.y + int32_t((fwd.y * f + right.y * r) * CELL / 1024), a.position.z};
    };
    FixVector eye = along(-back, side);
    eye.z = std::max(a.position.z + up, terrain_height(eye.x, eye.y) + 600);
    FixVector at = along(ahead, 0);
    at.z = a.position.z - drop;
    view(name, eye, at, high);
  }

  // The craft and its shadow, 10240 ahead and 10240 below it along its own axes, seen from
  // behind, to the right and above, looking at the point midway between them.
  void view_with_shadow(const std::string& name, const AirBot& a, bool high = true) {
    const FixVector shadow = vec_sub(vec_add(a.position, vec_scale(a.orientation.axis1, 10240)),
                                     vec_scale(a.orientation.axis2, 10240));
    const FixVector mid = {(a.position.x + shadow.x) / 2, (a.position.y + shadow.y) / 2,
                           (a.position.z + terrain_height(shadow.x, shadow.y)) / 2};
    const FixVector ahead = mat_from_angles(a.heading, 0, 0).axis1, right = mat_from_angles(a.heading, 0, 0).axis0;
    FixVector eye = vec_add(mid, vec_add(vec_scale(ahead, -14 * CELL), vec_scale(right, 7 * CELL)));
    eye.z = a.position.z + 3000;
    view(name, eye, mid, high);
  }

  // From behind and above a craft, past it toward what it goes for, looking at the point a
  // third of the way from the craft to it.
  void view_past(const std::string& name, const AirBot& a, const GameObject& goal, int32_t back, int32_t up) {
    const double dx = double(goal.position.x) - a.position.x, dy = double(goal.position.y) - a.position.y;
    const double d = std::max(1.0, std::hypot(dx, dy));
    const FixVector eye = {a.position.x - int32_t(dx / d * back) + int32_t(dy / d * back / 3),
                           a.position.y - int32_t(dy / d * back) - int32_t(dx / d * back / 3), a.position.z + up};
    const FixVector at = {a.position.x + int32_t(dx / 3), a.position.y + int32_t(dy / 3),
                          (2 * a.position.z + goal.position.z) / 3};
    view(name, eye, at, true);
  }

  // The craft of a spawn type (the first, if the spawn made copies), or null once it is gone.
  static AirBot* craft(int32_t type) {
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next)
        if (n->object && n->object->type == type)
          if (auto* a = dynamic_cast<AirBot*>(n->object)) return a;
    return nullptr;
  }

  template <class T>
  static T* first_in(int list) {
    for (ObjectListNode* n = world_lists[list]; n; n = n->next)
      if (auto* o = dynamic_cast<T*>(n->object)) return o;
    return nullptr;
  }

  // Everything but `a` taken away: units of both sides, buildings, shots and effects.
  static void keep_only(AirBot* a) {
    for (int list = 0; list < WORLD_LIST_COUNT; ++list)
      for (ObjectListNode* n = world_lists[list]; n; n = n->next)
        if (n->object && n->object != a)
          n->object->remove = 1;
    Remove_Dead_Objects();
    building_grid_dirty = 1;
  }

  static int32_t above_ground(const AirBot& a) { return a.position.z - terrain_height(a.position.x, a.position.y); }

  int frames_ = 0;
};

}  // namespace

// Each kind alone over the test ground (everything else taken away, so that nothing fights),
// flying its script at its cruise height; seen from behind and above, its shadow on the
// ground ahead of it.
TEST_F(AirShow, EachKindHoversOverItsShadow) {
  struct Shown {
    int32_t type;
    const char* name;
  };
  for (const Shown s : {Shown{12, "air_light_craft.png"}, Shown{23, "air_gunship.png"},
                        Shown{24, "air_lightning_gunship.png"}, Shown{119, "air_missile_gunship.png"},
                        Shown{112, "air_transport.png"}, Shown{14, "air_light_craft_armed.png"},
                        Shown{118, "air_missile_gunship_podless.png"}}) {
    ASSERT_NO_FATAL_FAILURE(load_mission());
    AirBot* a = craft(s.type);
    ASSERT_NE(a, nullptr) << s.type;
    keep_only(a);
    // The transport waits on the ground first; the others are at their heights by then.
    ASSERT_TRUE(run_until([&] { return !a->landing && frames_ > 40; }, 300)) << s.type;
    for (int f = 0; f < 30; ++f) frame();
    EXPECT_GT(above_ground(*a), 3000) << s.type;
    view_with_shadow(s.name, *a);
    if (s.type == 12) view_with_shadow("air_light_craft_low.png", *a, false);
    a->remove = 1;
    frame();
  }
}

// The unarmed aircraft rests on the ground through its first scripted wait, seen from the
// south-west, the tanks and the own side's buildings beyond it.
TEST_F(AirShow, TheTransportRestsOnTheGroundThroughAWait) {
  ASSERT_NO_FATAL_FAILURE(load_mission());
  AirBot* transport = craft(112);
  ASSERT_NE(transport, nullptr);
  ASSERT_TRUE(run_until([&] { return transport->landing && above_ground(*transport) <= 1024; },
                        airmission::LANDING_FRAMES));
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(transport->landing, 1);
  const FixVector at = transport->position;
  const FixVector eye = {at.x - 6 * CELL, at.y - 8 * CELL, at.z + 2000};
  view("air_landed.png", eye, at, true);
  view("air_landed_low.png", eye, at, false);
}

// A light craft finds an enemy and attacks it: nose and gun on the target, a shot in flight.
TEST_F(AirShow, ALightCraftAttacks) {
  ASSERT_NO_FATAL_FAILURE(load_mission());
  AirBot* shooter = nullptr;
  ASSERT_TRUE(run_until(
      [&] {
        for (int32_t type : {12, 13, 14}) {
          AirBot* a = craft(type);
          if (a && a->ai_mode == 1 && a->target && a->burst_count > 0) shooter = a;
        }
        return shooter != nullptr;
      },
      400));
  ASSERT_NE(first_in<GameObject>(LIST_PROJECTILES), nullptr) << "its shot is in flight";
  view_past("air_attack.png", *shooter, *shooter->target, 5 * CELL, 1500);
}

// Losing its left tail part, a light craft (alone over the ground) rolls over and falls without
// thrust; striking the ground it is destroyed in fire and an explosion.
TEST_F(AirShow, ALightCraftLosesAnEngineAndCrashes) {
  ASSERT_NO_FATAL_FAILURE(load_mission());
  for (int f = 0; f < 40; ++f) frame();
  auto* victim = dynamic_cast<UnitShell<AirBot>*>(craft(12));
  ASSERT_NE(victim, nullptr);
  keep_only(victim);  // alone, so that nothing else hits it
  for (int f = 0; f < 10; ++f) frame();
  ModelPart* tail = victim->Part(3);
  ASSERT_NE(tail, nullptr);
  tail->damage = tail->damage_limit + 1;
  for (int f = 0; f < 8; ++f) frame();
  EXPECT_EQ(victim->dying_time, 0);
  EXPECT_GT(victim->roll, 100) << "rolled over to the lost side";
  view_of("air_engine_loss.png", *victim, 8, -3, 1000, 4, 1500);
  // The fall's damage may finish it in the air; the wreck falls on and strikes the ground.
  ASSERT_TRUE(run_until([&] { return victim->dying_time != 0; }, 100));
  FixVector down{};
  const auto fire_under = [&] {
    for (ObjectListNode* n = world_lists[LIST_EFFECTS]; n; n = n->next) {
      auto* fire = dynamic_cast<GroundFire*>(n->object);
      if (fire && std::abs(fire->position.x - victim->position.x) < 2 * CELL &&
          std::abs(fire->position.y - victim->position.y) < 2 * CELL) {
        down = fire->position;
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(run_until(fire_under, 15)) << "the wreck struck the ground in fire";
  frame();
  const FixVector ground = {down.x, down.y, terrain_height(down.x, down.y)};
  view("air_crash.png", {ground.x - 8 * CELL, ground.y - 12 * CELL, ground.z + 5000}, ground, true);
}

// A jet on its strafing pass: it takes the nearest enemy and dives at it, firing.
TEST_F(AirShow, AJetsStrafingPass) {
  ASSERT_NO_FATAL_FAILURE(load_mission());
  AirBot* jet = craft(103);
  ASSERT_NE(jet, nullptr);
  ASSERT_TRUE(run_until(
      [&] {
        return jet->ai_mode == 1 && jet->target &&
               vec_length_fast(vec_sub(jet->target->position, jet->position)) < 30 * CELL;
      },
      600));
  view_past("air_jet_pass.png", *jet, *jet->target, 5 * CELL, 800);
}

// A missile gunship burns out: when its body has gone it leaves one rising wreck where it was.
TEST_F(AirShow, ABurntOutMissileGunshipLeavesARisingWreck) {
  ASSERT_NO_FATAL_FAILURE(load_mission());
  for (int f = 0; f < 40; ++f) frame();
  AirBot* heavy = craft(118);
  ASSERT_NE(heavy, nullptr);
  heavy->body.damage = heavy->body.damage_limit + 1;
  ASSERT_TRUE(run_until([&] { return first_in<RisingObject>(LIST_EFFECTS) != nullptr; }, 200));
  RisingObject* wreck = first_in<RisingObject>(LIST_EFFECTS);
  for (int f = 0; f < 8; ++f) frame();
  const FixVector at = wreck->position;
  view("air_rising.png", {at.x - 5 * CELL, at.y - 9 * CELL, at.z + 500}, at, true);
}
