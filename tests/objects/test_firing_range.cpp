// A firing range on the starter test ground (world 1, mission 5): one fixed mount fires every
// gun and beam weapon once at ten units standing in an arc, through the real object passes and
// the 3D view. Each unit ends with the damage the tables give for the weapons that hit it and
// its armour, credited to the mount's owner; pictures of the shots in flight and of their
// impacts are kept as reviewed references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
#include "objects/groundbot.h"
#include "objects/weapons.h"
#include "objects/world.h"
#include "platform/fade.h"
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
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t CELL = 1024;
constexpr int32_t OWNER = 105;  // the owner id of a player's mounts (player 5)
constexpr int32_t RANGE = 24 * CELL;
constexpr int32_t MOUNT_X = 256 * CELL, MOUNT_Y = 200 * CELL;
constexpr int32_t BODY_HEIGHT = 1024;  // a ground unit's body stands this far above its feet
constexpr int TARGETS = 10;
constexpr int FRAMES = 16;
constexpr int FLIGHT_FRAME = 3, IMPACT_FRAME = 6;

// Every gun and beam: the weapon id and the target it is fired at.
struct Shot {
  int32_t weapon, target;
};
constexpr Shot SHOTS[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4},  {6, 5},
                          {7, 6}, {8, 7}, {9, 8}, {10, 9}, {66, 0}, {67, 1}};

// Each target's armour class, and the damage it takes, worked out from the weapon and damage
// tables at a time step of 1024: lasers and plasma by the direct-hit row, guns (one frame of
// fire, k x 1024 >> 10) by the gun row.
constexpr int32_t ARMOUR[TARGETS] = {0, 1, 2, 3, 4, 13, 0, 2, 13, 3};
constexpr int32_t DAMAGE[TARGETS] = {
    234 + 234,  // 200 x 1200, and the light rapid-fire's 200 x 1200
    300 + 512,  // 300 x 1024, and the heavy rapid-fire's 512 x 1024
    312,        // 400 x 800
    85,         // 30mm: 85 x 1024
    130,        // 50mm: 130 x 1024
    22,         // 70mm: 235 x 100
    1800,       // light rail gun: 3072 x 600
    1406,       // plasma: 1800 x 800
    300,        // heavy rail gun: 3072 x 100
    1289,       // heavy plasma: 2200 x 600
};

class FiringRange : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    stillunits::Hold_Units();
    ASSERT_NO_FATAL_FAILURE(scenefixture::start_high_res(dir_, "vd_range"));

    const datagen::StarterTerrain* ground = scenefixture::test_ground();
    ASSERT_NE(ground, nullptr);
    sky_index_ = ground->sky;
    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(ground->kind),
                                       datagen::sky_palette(sky_index_)));
    Load_Terrain_Maps();
    Set_Fog_Tables(63, FOG_LINEAR_LIGHT);
    scenefixture::load_shades(sky_index_);
    scenefixture::load_explosions(dir_);
    saved_model_ = poly_list[0];
    model_ = rendertest::make_poly(datagen::starter_poly_library()[0]);
    poly_list[0] = model_.get();
    sky_ = datagen::make_sky_picture(sky_index_, 640, 480);

    Init_World_Lists();
    damage_reset();
    weapons_reset();
    Init_Damage_Table();
    rtl_srand(1);
    team_count = 2;
    time_step = 1024;
    play_mode = 0;
    local_player = nullptr;
  }

  void TearDown() override {
    stillunits::Release_Units();
    damage_reset();
    Free_World_Lists();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    scene_list_draw_all();
    free_bitmap_libraries();
    poly_list[0] = saved_model_;
    svga_mode = 0;
    set_graphics_mode(0);
    dosfs_init();
    fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  static int32_t ground(int32_t x, int32_t y) { return terrain_height(x, y); }

  // Target i stands on an arc of 80 degrees in front of the mount.
  static FixVector target_feet(int i) {
    const double a = (-40.0 + 80.0 * i / (TARGETS - 1)) * M_PI / 180.0;
    const int32_t x = MOUNT_X + int32_t(std::lround(RANGE * std::sin(a)));
    const int32_t y = MOUNT_Y + int32_t(std::lround(RANGE * std::cos(a)));
    return {x, y, ground(x, y)};
  }

  static FixVector muzzle() { return {MOUNT_X, MOUNT_Y, ground(MOUNT_X, MOUNT_Y) + BODY_HEIGHT}; }

  // Level, facing a point: forward towards it, up straight up.
  static FixMatrix aim_at(FixVector at) {
    FixVector d = vec_sub(at, muzzle());
    d.z = 0;
    const FixVector forward = vec_normalize(d);
    const FixVector up = {0, 0, FIX_ONE};
    return {vec_cross(forward, up), forward, up};
  }

  static void place_camera() {
    scenefixture::look_from({MOUNT_X, MOUNT_Y - 8 * CELL, ground(MOUNT_X, MOUNT_Y) + 4000}, 30, -110);
  }

  // One mission frame's object passes.
  static void frame_passes() {
    place_camera();
    terrain_view_window();
    Remove_Dead_Objects();
    clear_lights();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
  }

  void draw() { scenefixture::draw_view(sky_, 0); }

  void expect_golden(const std::string& name) { scenefixture::expect_golden("objects", sky_index_, name); }

  static int count_shots() {
    int n = 0;
    for (ObjectListNode* node = world_lists[LIST_PROJECTILES]->next; node; node = node->next) ++n;
    return n;
  }

  fs::path dir_;
  int sky_index_ = 0;
  std::vector<uint8_t> sky_;

 private:
  Polyhedron* saved_model_ = nullptr;
  std::unique_ptr<Polyhedron> model_;
};

TEST_F(FiringRange, EveryGunAndBeamHitsItsTargetForTheTablesDamage) {
  GroundBot* targets[TARGETS];
  for (int i = 0; i < TARGETS; ++i) {
    auto* u = new GroundBot;
    u->team = 1;
    u->position = target_feet(i);
    u->armour_class = ARMOUR[i];
    u->net_id = 2000 + i;
    Team_List_Add(u, &world_lists[1]);
    targets[i] = u;
  }
  frame_passes();  // the units take their stand

  WeaponMount mount;
  for (const Shot& s : SHOTS) {
    mount.Release_Sounds();
    mount.Set_Type(s.weapon);
    mount.owner_id = OWNER;
    mount.position = muzzle();
    mount.orientation = aim_at(targets[s.target]->body.position);
    mount.refire_timer = mount.refire_interval;
    ASSERT_EQ(mount.Fire(), 1) << s.weapon;
  }
  // Lasers, plasma bolts and the guns' tracers are flying; the guns' rays have hit already.
  EXPECT_EQ(count_shots(), 12);
  EXPECT_EQ(targets[3]->body.damage, DAMAGE[3]);
  EXPECT_EQ(targets[6]->body.damage, DAMAGE[6]);

  for (int f = 1; f <= FRAMES; ++f) {
    frame_passes();
    draw();
    if (f == FLIGHT_FRAME) expect_golden("range_flight.png");
    if (f == IMPACT_FRAME) expect_golden("range_impact.png");
  }

  for (int i = 0; i < TARGETS; ++i) {
    EXPECT_EQ(targets[i]->body.damage, DAMAGE[i]) << "target " << i;
    EXPECT_EQ(targets[i]->last_attacker, OWNER) << "target " << i;
    EXPECT_EQ(targets[i]->dying_time, 0);
  }
  EXPECT_EQ(count_shots(), 0);  // every shot spent
  mount.Release_Sounds();
}

}  // namespace
