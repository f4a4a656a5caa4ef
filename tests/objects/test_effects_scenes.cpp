// Effects, mines and pickups seen through the real object passes and the 3D view on the
// starter test ground (world 1, mission 5): every kind of visual effect at once, a mine field
// going off under a driving unit, and spinning pickups with their labels, kept as reviewed
// pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/still_units.h"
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
#include "objects/mine.h"
#include "objects/pickup.h"
#include "objects/rising.h"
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
// The models these scenes show: units and debris, the teleport, the two mines.
constexpr int SHOWN_MODELS[] = {0, TELEPORT_MODEL, 134, 135};

class Scenes : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    stillunits::Hold_Units();
    ASSERT_NO_FATAL_FAILURE(scenefixture::start_high_res(dir_, "vd_scenes"));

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
    stillunits::Release_Units();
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

TEST_F(Scenes, EveryKindOfEffect) {
  place_camera(30, 5000, -90);
  // Left to right across the view, 8 cells ahead of the site: explosion, flash, smoke cloud,
  // fire, smoke, lightning, teleport; the debris is thrown from the middle.
  const int32_t depth = SITE_Y + 8 * CELL;
  const EffectKind kinds[] = {EffectKind::Explosion, EffectKind::ImpactFlash, EffectKind::SmokeCloud,
                              EffectKind::GroundFire, EffectKind::Smoke, EffectKind::Lightning, EffectKind::TeleportIn};
  const int32_t sizes[] = {2000, 3000, 3000, 5000, 2500, 1, 20};
  for (int i = 0; i < 7; ++i) {
    const int32_t x = SITE_X + (i - 3) * 4 * CELL;
    const FixVector at = on_ground(x, depth);
    Spawn_Effect(kinds[i], at.x, at.y, kinds[i] == EffectKind::Smoke ? at.z + 2000 : at.z, sizes[i], 0);
  }
  const FixVector thrown = on_ground(SITE_X + 2 * CELL, SITE_Y);
  Spawn_Effect(EffectKind::Debris, thrown.x, thrown.y, thrown.z, 0, 0);
  EXPECT_EQ(count(LIST_EFFECTS), 8);

  for (int f = 1; f <= 2; ++f) {
    frame_passes();
    draw();
  }
  expect_golden("effects_world.png");
  EXPECT_EQ(count(LIST_EFFECTS), 8);  // the flash goes after its third update
}

TEST_F(Scenes, AMineFieldGoesOffUnderADrivingUnit) {
  // Beside the ridge.
  constexpr int32_t ROAD_X = 6 * CELL;
  place_camera(-4, 3000, -150, 9);
  // Four mines down the unit's road, out of each other's blasts, and two beside it that it
  // never comes near enough.
  for (int i = 0; i < 4; ++i) {
    auto* m = new Mine(0);
    m->net_id = 1 + i;
    m->position = on_ground(SITE_X + ROAD_X, SITE_Y + (8 + 11 * i) * CELL);
    Team_List_Add(m, &world_lists[1]);
  }
  for (int side : {-1, 1}) {
    auto* m = new Mine(0);
    m->position = on_ground(SITE_X + ROAD_X + side * 10 * CELL, SITE_Y + 24 * CELL + 512);
    Team_List_Add(m, &world_lists[1]);
  }
  auto* driver = new GroundBot;
  driver->team = 0;
  driver->armour_class = 13;  // armoured against blasts, so it drives on through the field
  driver->position = on_ground(SITE_X + ROAD_X, SITE_Y);
  driver->speed = 600;
  Team_List_Add(driver, &world_lists[0]);

  for (int f = 1; f <= 64; ++f) {
    // Its driver holds the speed, over the mines as over the ground.
    driver->speed = 600;
    driver->thrust = fix_mul(driver->speed, driver->drag);
    frame_passes();
    draw();
    if (f == 23) expect_golden("minefield.png");
  }
  // The road's mines have gone off or are going off; those beside it lie in wait.
  int waiting = 0;
  for (ObjectListNode* n = world_lists[1]; n; n = n->next) waiting += n->object->dying_time == 0;
  EXPECT_EQ(waiting, 2);
  EXPECT_EQ(driver->dying_time, 0);
}

TEST_F(Scenes, SpinningPickupsWithTheirLabels) {
  place_camera(6, 1500, -40);
  Spawn_Pickup(62, SITE_X - 2 * CELL, SITE_Y + 2 * CELL, 0, -1);  // "RMine"
  Spawn_Pickup(8, SITE_X + 2 * CELL, SITE_Y + 4 * CELL, 0, -1);   // "Plasma"
  auto* rising = new RisingObject;
  rising->position = on_ground(SITE_X + 5 * CELL, SITE_Y + 10 * CELL);
  List_Push(rising, world_lists[LIST_EFFECTS]);
  for (int f = 1; f <= 3; ++f) {
    rtl_delay(300);  // a little of a turn between frames
    frame_passes();
    draw();
  }
  expect_golden("pickups.png");
}

}  // namespace
