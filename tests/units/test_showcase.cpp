// The units-and-buildings mission: every starter building and every unit of the vehicle,
// turret and beacon classes on the test ground under a dusk sky, loaded from a mission folder
// and run through the object passes on the virtual clock. The tanks go for the other side's
// buildings, the turrets and tripods fight, one building is shot down, and the reviewed views
// show the buildings from four sides, the collapse, the tanks firing, the turrets' aiming lines
// and the beacon, in the high and the low resolution.
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "net/net.h"
#include "objects/effects.h"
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
#include "tests/support/showcase_mission.h"
#include "tests/support/test_support.h"
#include "tests/units/units_fixture.h"
#include "tools/bitmap_writer.h"
#include "tools/building_writer.h"
#include "tools/datagen.h"
#include "tools/ebt_writer.h"
#include "tools/mission_writer.h"
#include "tools/models.h"
#include "tools/terrain_writer.h"
#include "units/beacon.h"
#include "units/build.h"
#include "units/factory.h"
#include "units/gunturret.h"
#include "units/tank.h"

namespace fs = std::filesystem;

namespace {

constexpr int SKY = 1;  // dusk: a dark fog, under which the aiming lines show
constexpr int32_t CELL = 1024;

using namespace showcase;

class Showcase : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(scenefixture::start_high_res(dir_, "vd_showcase"));
    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                                       datagen::sky_palette(SKY)));
    Load_Terrain_Maps();
    Set_Fog_Tables(63, FOG_LINEAR_DARK);
    scenefixture::load_shades(SKY);
    scenefixture::load_explosions(dir_);
    scenefixture::load_weapon_art(dir_);
    ASSERT_TRUE(datagen::write_texture_library((dir_ / "texlib.tex").string()));
    load_texture_library("texlib.tex");
    std::copy(std::begin(poly_list), std::end(poly_list), saved_models_);
    const auto library = datagen::starter_poly_library();
    for (size_t m = 0; m < library.size() && m < std::size(poly_list); ++m) {
      if (library[m].vertices.empty()) continue;
      models_.push_back(rendertest::make_poly(library[m]));
      poly_list[m] = models_.back().get();
    }
    for (Polyhedron*& model : poly_list)
      if (!model) model = models_.front().get();
    sky_hi_ = datagen::make_sky_picture(SKY, 640, 480);
    sky_low_ = datagen::make_sky_picture(SKY, 320, 200);
    data_dirs[3] = datagen::dos_name_of_host_path(dir_.string());
    ASSERT_TRUE(datagen::write_starter_buildings(dir_.string()));
    ASSERT_TRUE(datagen::write_starter_unit_layouts(dir_.string()));

    Init_World_Lists();
    rtl_srand(1);
    team_count = 2;
    time_step = 512;
    play_mode = 0;
    unit_factory_reset();
    factory_reset();
    units_reset();
    local_player = nullptr;
    Clear_Fired_Events();
  }

  void TearDown() override {
    scripts_reset();
    layout_reset();
    Free_World_Lists();
    unit_factory_reset();
    Clear_Unit_Grid();
    Clear_Building_Grid();
    scene_list_draw_all();
    free_bitmap_libraries();
    free_texture_library();
    std::copy(std::begin(saved_models_), std::end(saved_models_), poly_list);
    svga_mode = 0;
    set_graphics_mode(0);
    dosfs_init();
    fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  // One mission frame of the object passes.
  static void frame() {
    Remove_Dead_Objects();
    clear_lights();
    if (building_grid_dirty) {
      building_grid_dirty = 0;
      Clear_Building_Grid();
      Fill_Building_Grid();
    }
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
  }

  // The view from `eye` (cells, height above the ground) toward `at`, in either mode, compared
  // with its reviewed picture.
  void view(const std::string& name, Spot eye, int32_t height, Spot at, int32_t pitch, bool high) {
    svga_mode = high ? 1 : 0;
    set_graphics_mode(high ? 1 : 0);
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    const int32_t dx = (at.x - eye.x) * CELL, dy = (at.y - eye.y) * CELL;
    // The heading whose forward axis points most nearly at the spot.
    int32_t yaw = 0;
    int64_t best = INT64_MIN;
    for (int32_t a = 0; a < 4096; a += 8) {
      const FixVector ahead = mat_from_angles(a, 0, 0).axis1;
      const int64_t facing = int64_t{ahead.x} * dx + int64_t{ahead.y} * dy;
      if (facing > best) {
        best = facing;
        yaw = a;
      }
    }
    const int32_t x = eye.x * CELL, y = eye.y * CELL;
    scenefixture::look_from({x, y, terrain_height(x, y) + height}, yaw, pitch);
    terrain_view_window();
    std::memset(frame_memory, 0, FRAME_BYTES);
    const std::vector<uint8_t>& sky = high ? sky_hi_ : sky_low_;
    draw_sky(sky.data(), ((yaw * 6) >> 4) % 320, 140 + ((camera.basis.axis1.z * 184) >> 10));
    Update_Radar();  // lists what the view shows
    if (high) render_terrain_high();
    else render_terrain_low();
    scene_list_draw_all();
    restore_map_rect();
    present_frame();
    expect_golden(name, high);
  }

  void expect_golden(const std::string& name, bool high) {
    const int w = high ? HIGH_WIDTH : LOW_WIDTH, h = high ? HIGH_HEIGHT : LOW_HEIGHT;
    const auto pal = datagen::sky_palette(SKY);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = pal[size_t(frame_memory[i]) * 3 + size_t(c)];
        rgb[size_t(i) * 3 + size_t(c)] = uint8_t(v * 4 + v / 16);
      }
    const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/units/golden/" + name;
    if (std::getenv("VD_UPDATE_GOLDEN")) {
      ASSERT_TRUE(png_write_rgb(golden, w, h, rgb.data()));
    }
    if (!png_matches(golden, w, h, rgb)) {
      const std::string actual = std::string(VD_TEST_BINARY_DIR) + "/" + name;
      png_write_rgb(actual, w, h, rgb.data());
      ADD_FAILURE() << "the view differs from " << golden << "; see " << actual;
    }
  }

  template <class T>
  static std::vector<T*> all_of() {
    std::vector<T*> out;
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next)
        if (auto* u = dynamic_cast<T*>(n->object)) out.push_back(u);
    return out;
  }

  static Building* building_of_type(int32_t type) {
    for (int list : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS})
      for (ObjectListNode* n = world_lists[list] ? world_lists[list]->next : nullptr; n; n = n->next)
        if (n->object->type == type) return static_cast<Building*>(n->object);
    return nullptr;
  }

  fs::path dir_;
  std::vector<uint8_t> sky_hi_, sky_low_;

 private:
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::vector<std::unique_ptr<Polyhedron>> models_;
};

}  // namespace

TEST_F(Showcase, TanksTurretsVehiclesAndEveryBuildingOnTheTestGround) {
  const datagen::MissionFolder m = showcase::mission();
  const std::vector<int32_t> building_types = datagen::starter_building_types();
  ASSERT_TRUE(datagen::write_mission_folder(dir_.string(), m));
  ASSERT_TRUE(Load_Mission_Layout());
  // The layout's player's bot takes no part.
  if (local_player) {
    local_player->remove = 1;
    Remove_Dead_Objects();
    Drop_Dead_References(false);
    local_player = nullptr;
  }
  Load_Mission_Data();
  // Every unit exactly on its spot, facing north, without the spawn's scatter.
  for (int t = 0; t < team_count; ++t)
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      auto* u = static_cast<Bot*>(n->object);
      for (int i = 0; i < int(std::size(UNIT_TYPES)); ++i)
        if (UNIT_TYPES[i] == u->type) {
          const Spot s = unit_spot(u->type, i);
          u->position = {s.x * CELL, s.y * CELL, terrain_height(s.x * CELL, s.y * CELL)};
        }
    }
  ASSERT_EQ(all_of<Tank>().size(), 8u);
  ASSERT_EQ(all_of<GunTurret>().size(), 3u);
  for (int32_t type : building_types) ASSERT_NE(building_of_type(type), nullptr) << type;

  frame();
  // A building of three pieces (a pad, a tower on it, a shed beside) from four sides, each
  // view from midway to its neighbours.
  const Spot pad = {FIRST_COLUMN + COLUMN_STEP, ENEMY_ROW};
  view("showcase_south.png", {pad.x, pad.y - 10}, 2500, pad, -40, true);
  view("showcase_east.png", {pad.x + 10, pad.y}, 2500, pad, -40, true);
  view("showcase_north.png", {pad.x, pad.y + 10}, 2500, pad, -40, true);
  view("showcase_west.png", {pad.x - 10, pad.y}, 2500, pad, -40, true);
  view("showcase_south_low.png", {pad.x, pad.y - 10}, 2500, pad, -40, false);

  // The tanks find the other side's buildings first and open fire on them.
  int fired_frame = 0;
  for (int f = 2; f <= 400 && !fired_frame; ++f) {
    frame();
    for (Tank* t : all_of<Tank>())
      if (t->burst_count > 0 && t->target && t->target->type < 100 && !fired_frame) fired_frame = f;
  }
  ASSERT_NE(fired_frame, 0) << "no tank fired at a building";
  view("showcase_tanks.png", {195, 288}, 2500, {195, ENEMY_ROW}, -60, true);
  view("showcase_tanks_low.png", {195, 288}, 2500, {195, ENEMY_ROW}, -60, false);

  // The turrets' aiming lines on the ground, seen from above.
  for (GunTurret* g : all_of<GunTurret>()) EXPECT_TRUE(g->target != nullptr || g->aim_yaw != 0);
  view("showcase_turrets.png", {200, 304}, 9000, {200, 318}, -500, true);

  // The beacon, its lit lamp glowing.
  ASSERT_EQ(all_of<Beacon>().size(), 1u);
  view("showcase_beacon.png", {300, 284}, 1800, {300, 290}, 60, true);

  // One of the player's side's buildings shot down: its parts fall as their supports go.
  Building* victim = building_of_type(104);
  ASSERT_NE(victim, nullptr);
  victim->body.damage = victim->body.damage_limit + 1;
  for (int f = 0; f < 12; ++f) frame();
  const Spot v = {static_cast<int32_t>(victim->position.x / CELL), static_cast<int32_t>(victim->position.y / CELL)};
  view("showcase_collapse.png", {v.x - 6, v.y - 10}, 3000, v, -150, true);
  for (int f = 0; f < 40 && building_of_type(104); ++f) frame();
  EXPECT_EQ(building_of_type(104), nullptr) << "the shot-down building is still standing";
}
