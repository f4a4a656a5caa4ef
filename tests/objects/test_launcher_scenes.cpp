// Launcher shots seen through the real object passes and the 3D view on the starter test ground
// (world 1, mission 5): every rocket, missile, shell and special shot fired down its own lane
// at a unit, in flight and at impact, and a nuclear blast's ground ring spreading, kept as
// reviewed pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/mission.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/effects.h"
#include "objects/factory.h"
#include "objects/fire.h"
#include "objects/groundbot.h"
#include "objects/shots.h"
#include "objects/weapons.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/font.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;
constexpr int32_t SITE_X = 256 * CELL, SITE_Y = 200 * CELL;
// The models these scenes show: units, and the rockets, shells, alien shots and missiles.
constexpr int SHOWN_MODELS[] = {0, 16, 137, 138, 423, 424, 425, 426, 427, 711, 712};

class Launchers : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(scenefixture::start_high_res(dir_, "vd_launchers"));

    const datagen::StarterTerrain* ground = scenefixture::test_ground();
    ASSERT_NE(ground, nullptr);
    sky_index_ = ground->sky;
    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(ground->kind),
                                       datagen::sky_palette(sky_index_)));
    Load_Terrain_Maps();
    Set_Fog_Tables(63, FOG_LINEAR_LIGHT);
    scenefixture::load_shades(sky_index_);
    scenefixture::load_explosions(dir_);
    ASSERT_NO_FATAL_FAILURE(scenefixture::load_weapon_art(dir_));
    models_.show(SHOWN_MODELS, std::size(SHOWN_MODELS));
    sky_ = datagen::make_sky_picture(sky_index_, 640, 480);

    scenefixture::reset_object_modules();
    Init_World_Lists();
    Init_Damage_Table();
    rtl_srand(1);
    time_step = 1024;
    local_player = nullptr;
  }

  void TearDown() override {
    scenefixture::reset_object_modules();
    scene_list_draw_all();
    free_bitmap_libraries();
    models_.restore();
    svga_mode = 0;
    set_graphics_mode(0);
    dosfs_init();
    fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  static int32_t ground(int32_t x, int32_t y) { return terrain_height(x, y); }
  static FixVector on_ground(int32_t x, int32_t y) { return {x, y, ground(x, y)}; }

  // Looking along +y, a little down, from `back` cells behind the site, `right` cells to its
  // right and `up` above it.
  static void place_camera(int32_t back, int32_t up, int32_t pitch, int32_t right = 0) {
    scenefixture::look_from({SITE_X + right * CELL, SITE_Y - back * CELL, ground(SITE_X, SITE_Y) + up}, 0, pitch);
  }

  // One mission frame's object passes.
  static void frame_passes() {
    terrain_view_window();
    Remove_Dead_Objects();
    clear_lights();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
  }

  void draw() { scenefixture::draw_view(sky_, 0); }

  void expect_golden(const std::string& name) { scenefixture::expect_golden("objects", sky_index_, name); }

  static int count(int list) {
    int n = 0;
    for (ObjectListNode* node = world_lists[list]->next; node; node = node->next) ++n;
    return n;
  }

  fs::path dir_;
  int sky_index_ = 0;
  std::vector<uint8_t> sky_;

 private:
  scenefixture::ShownModels models_;
};

// Each lane: the weapon, and the distance of its target in cells.
struct Lane {
  int32_t weapon, cells;
};
// Rockets, the howitzer shell, missiles (infrared, radar, torpedo), the nova, the flame, the
// psycho, zap and two alien shots.
constexpr Lane LANES[] = {{50, 28}, {51, 28}, {64, 40}, {54, 16}, {55, 16}, {75, 24},
                          {59, 22}, {63, 14}, {68, 20}, {69, 14}, {70, 5},  {72, 20}};
constexpr int LANE_COUNT = int(std::size(LANES));
constexpr int32_t LANE_GAP = 2;

TEST_F(Launchers, EveryShotInFlightAndAtImpact) {
  place_camera(22, 14000, -260);
  for (int i = 0; i < LANE_COUNT; ++i) {
    const int32_t x = SITE_X + (i - LANE_COUNT / 2) * LANE_GAP * CELL;
    GroundBot* target = nullptr;
    if (LANES[i].cells > 0) {
      target = new GroundBot;
      target->team = 1;
      target->armour_class = 13;
      target->net_id = 3000 + i;
      target->position = on_ground(x, SITE_Y + LANES[i].cells * CELL);
      Team_List_Add(target, &world_lists[1]);
    }
    // From 2000 up, aimed at where the target's body stands (the shells level).
    const FixVector muzzle = {x, SITE_Y, ground(x, SITE_Y) + 2000};
    FixMatrix aim = mat_identity;
    if (target) {
      const FixVector body = {x, target->position.y, target->position.z + 1024};
      const FixVector forward = vec_normalize(vec_sub(body, muzzle));
      const FixVector right = vec_normalize(vec_cross(forward, {0, 0, FIX_ONE}));
      aim = {right, forward, vec_cross(right, forward)};
    }
    fire_target = target;
    Fire_Projectile(LANES[i].weapon, muzzle, aim, 105);
    fire_target = nullptr;
  }
  EXPECT_EQ(count(LIST_PROJECTILES), LANE_COUNT);
  const struct {
    int frame;
    const char* name;
  } pictures[] = {{3, "launch_flight.png"}, {9, "launch_impact.png"}};
  int frame = 0;
  for (const auto& p : pictures) {
    while (frame < p.frame) {
      frame_passes();
      draw();
      ++frame;
    }
    expect_golden(p.name);
  }
}

TEST_F(Launchers, TheShellsArcAcrossTheViewAndBurst) {
  place_camera(0, 4000, 60);
  // Fired along +x across the view, pitched 30 degrees down from high up: the fuel-air shell
  // bursts as it comes down within 4096 of the ground, the mortar shell falls on to it.
  BallisticShell* shells[2] = {};
  for (int32_t weapon : {57, 58}) {
    const int32_t y = SITE_Y + (weapon == 57 ? 16 : 32) * CELL;
    const int32_t x = SITE_X - (weapon == 57 ? 18 : 24) * CELL;
    const int32_t up = weapon == 57 ? 6000 : 8000;
    Fire_Projectile(weapon, {x, y, ground(x, y) + up}, mat_from_angles(-1024, -341, 0), 105);
    shells[weapon - 57] = dynamic_cast<BallisticShell*>(world_lists[LIST_PROJECTILES]->next->object);
    ASSERT_NE(shells[weapon - 57], nullptr);
  }
  MortarShell* mortar = static_cast<MortarShell*>(shells[0]);
  FuelAirShell* fuel_air = static_cast<FuelAirShell*>(shells[1]);
  int frame = 0;
  auto run_until = [&](auto done) {
    while (!done() && frame < 200) {
      frame_passes();
      draw();
      ++frame;
    }
  };
  run_until([&] { return frame == 12; });
  expect_golden("shells_flight.png");
  run_until([&] { return fuel_air->dying_time != 0; });
  EXPECT_EQ(fuel_air->ground_hit, 1);
  EXPECT_EQ(mortar->dying_time, 0);
  expect_golden("fuelair_burst.png");
  run_until([&] { return mortar->dying_time != 0; });
  EXPECT_EQ(mortar->ground_hit, 1);
  expect_golden("mortar_impact.png");
}

TEST_F(Launchers, ANuclearBlastsRingLiftsTheGround) {
  place_camera(45, 7000, -120);
  auto* nuke = new NukeMissile;
  nuke->position = on_ground(SITE_X + 6 * CELL, SITE_Y + 6 * CELL);
  nuke->position.z += 100;
  nuke->shot_velocity = {0, 512, 0};
  nuke->step_count = 5;
  nuke->damage = 45056;
  nuke->owner_id = 105;
  List_Push(nuke, world_lists[LIST_PROJECTILES]);
  draw();  // the view's first frame, so that what the screen keeps between frames is this scene's
  frame_passes();
  ASSERT_NE(nuke->dying_time, 0);
  int frame = 0;
  for (int at : {0, 20, 60}) {
    while (frame < at) {
      frame_passes();
      draw();
      ++frame;
    }
    draw();
    expect_golden("nuke_" + std::to_string(at) + ".png");
  }
}

}  // namespace
