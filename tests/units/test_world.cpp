// A living world: twenty-four units of the unarmed ground classes spawned in clusters on the
// plateaus terrain, run for 600 frames through the object passes and drawn by the 3D view on
// the virtual clock. They stand on the ground, slide off the plateau's edge, push each other
// apart, and those that die fire their death events once and leave growing scorches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "mission/events.h"
#include "tests/support/still_units.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/frame.h"
#include "mission/mission.h"
#include "mission/terrain_load.h"
#include "net/net.h"
#include "objects/objects.h"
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
#include "tests/support/test_support.h"
#include "tests/units/units_fixture.h"
#include "tools/animation_writer.h"
#include "tools/bitmap_writer.h"
#include "tools/datagen.h"
#include "tools/models.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"
#include "units/factory.h"

namespace fs = std::filesystem;

namespace {

constexpr int FRAMES = 600;
constexpr int PICTURE_FRAME = 300;
constexpr int SKY = 1;  // dusk: a sky for the dark fog, under which scorches show
constexpr int32_t CELL = 1024;
constexpr int32_t CAMERA_YAW = 4040;

// One spawn: type at map cell (cx, cy), its death events, and the frame it is destroyed
// (0: it lives).
struct SpawnAt {
  int32_t type, cx, cy, row1, row2, dies_at;
};

// Cluster A on the flat lowland west of the plateau, B on the plateau's western edge, C and
// D on its top; one unit alone on the top dies early so that its scorch can be measured.
const SpawnAt SPAWNS[] = {
    {0, 274, 292, 0, 0, 0},       {1, 274, 292, 0, 0, 0},       {2, 274, 292, 0, 0, 0},
    {3, 274, 292, 0, 0, 0},       {4, 274, 292, 0, 0, 0},       {5, 274, 292, 0, 0, 0},
    {9, 274, 292, 0, 0, 0},       {10, 274, 292, 0, 0, 0},      {11, 294, 316, 0, 0, 0},
    {21, 294, 316, 0, 0, 0},      {22, 294, 316, 0, 0, 0},      {30, 294, 316, 0, 0, 0},
    {18, 294, 316, 0, 0, 0},      {19, 294, 316, 0, 0, 0},      {20, 294, 316, 0, 0, 0},
    {28, 294, 316, 0, 0, 0},      {29, 306, 318, 0, 0, 0},      {32, 306, 318, 0, 0, 0},
    {115, 302, 304, 61, 71, 320}, {116, 302, 304, 62, 0, 320},  {117, 302, 304, 0, 73, 320},
    {121, 302, 304, 64, 74, 280}, {122, 302, 304, 65, 75, 296}, {6, 300, 294, 50, 51, 100},
};
constexpr int VICTIM = 23;  // the lone unit
constexpr int SLOPE_FIRST = 8, SLOPE_LAST = 15;
constexpr int FLAT_FIRST = 0, FLAT_LAST = 7;

int32_t net_id_of(int i) { return 1000 + 10 * i; }

class LivingWorld : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    stillunits::Hold_Units();
    ASSERT_NO_FATAL_FAILURE(scenefixture::start_high_res(dir_, "vd_world"));

    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(datagen::TerrainKind::Plateaus),
                                       datagen::sky_palette(SKY)));
    Load_Terrain_Maps();
    // Dark fog keeps shadows and scorches on.
    Set_Fog_Tables(63, FOG_LINEAR_DARK);
    scenefixture::load_shades(SKY);
    scenefixture::load_explosions(dir_);
    // Every unit's own shapes, and the teleport that brings the enemies in.
    const auto library = datagen::starter_poly_library();
    for (size_t m = 0; m < library.size() && m < std::size(poly_list); ++m) {
      if (library[m].vertices.empty()) continue;
      models_.push_back(rendertest::make_poly(library[m]));
      poly_list[m] = models_.back().get();
    }
    sky_ = datagen::make_sky_picture(SKY, 640, 480);
    // The walkers walk in their starter keyframes.
    ASSERT_TRUE(datagen::write_starter_animations(dir_.string()));
    const std::string saved[2] = {data_dirs[0], data_dirs[1]};
    data_dirs[0] = data_dirs[1] = datagen::dos_name_of_host_path(dir_.string());
    Load_Animations();
    data_dirs[0] = saved[0];
    data_dirs[1] = saved[1];
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);

    Init_World_Lists();
    // The same scatter and timers whatever ran before. The flat group parts fully only for some
    // draws (each unit answers one contact a frame): this one does.
    rtl_srand(6);
  }

  void TearDown() override {
    Free_Animations();
    set_graphics_mode(0);
    dosfs_init();
    fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  // High over the plateau's western edge, looking north over the slope, the lowland below it
  // and the plateau's top.
  static void place_camera() {
    const int32_t x = 297 * CELL, y = 292 * CELL;
    scenefixture::look_from({x, y, terrain_height(x, y) + 3500}, CAMERA_YAW, -110);
  }

  // One mission frame: the object passes, then the view.
  void frame() {
    place_camera();
    terrain_view_window();
    Simulate_World();
  }

  void draw() { scenefixture::draw_view(sky_, ((CAMERA_YAW * 6) >> 4) % 320); }

  void expect_golden(const std::string& name) { scenefixture::expect_golden("units", SKY, name); }

  // The live unit with this id, or null.
  static Bot* unit(int32_t id) {
    for (int t = 0; t < team_count; ++t)
      for (ObjectListNode* n = world_lists[t]; n; n = n->next)
        if (n->object->net_id == id) return static_cast<Bot*>(n->object);
    return nullptr;
  }

  // The radius of the scorch round a cell, from its width along the cell's row (2r + 1).
  static int32_t scorch_radius(int32_t cx, int32_t cy) {
    int32_t width = 0;
    for (int32_t d = -12; d <= 12; ++d) {
      const int32_t i = (cy & TERRAIN_MASK) * TERRAIN_SIZE + ((cx + d) & TERRAIN_MASK);
      if (terrain_shade[i] != terrain_shade_base[i]) ++width;
    }
    return width / 2;
  }

  static int32_t min_gap(int first, int last) {
    int32_t gap = INT32_MAX;
    for (int i = first; i <= last; ++i)
      for (int j = i + 1; j <= last; ++j) {
        const Bot *a = unit(net_id_of(i)), *b = unit(net_id_of(j));
        FixVector d = vec_sub(a->position, b->position);
        d.z = 0;
        // Reach as the units measure it, by the fast length.
        gap = std::min(gap, vec_length_fast(d));
      }
    return gap;
  }

  // The least distance between two units less their two radii, by the fast length.
  static int32_t min_slack(int first, int last) {
    int32_t slack = INT32_MAX;
    for (int i = first; i <= last; ++i)
      for (int j = i + 1; j <= last; ++j) {
        const Bot *a = unit(net_id_of(i)), *b = unit(net_id_of(j));
        FixVector d = vec_sub(a->position, b->position);
        d.z = 0;
        slack = std::min(slack, vec_length_fast(d) - a->radius - b->radius);
      }
    return slack;
  }

  fs::path dir_;
  std::vector<uint8_t> sky_;

 private:
  std::vector<std::unique_ptr<Polyhedron>> models_;
};

TEST_F(LivingWorld, EveryGroundClassStandsSlidesPushesApartAndDies) {
  for (int i = 0; i < int(std::size(SPAWNS)); ++i) {
    const SpawnAt& s = SPAWNS[i];
    Spawn_Bot(s.type, s.cx * CELL, s.cy * CELL, 0, 1, s.row1, s.row2, 0, net_id_of(i));
  }
  int32_t slope_ground_before[std::size(SPAWNS)] = {};
  std::vector<int32_t> scorches;
  int32_t flat_gap_before = 0;
  std::map<int32_t, int> seen_dying;
  // Units that touch evade, driving back from the contact: those may leave the slope uphill.
  bool evaded[std::size(SPAWNS)] = {};

  for (int f = 1; f <= FRAMES; ++f) {
    for (int i = 0; i < int(std::size(SPAWNS)); ++i)
      if (SPAWNS[i].dies_at == f)
        if (Bot* u = unit(net_id_of(i))) u->body.damage = u->body.damage_limit + 1;

    frame();

    if (f == 1) {
      flat_gap_before = min_gap(FLAT_FIRST, FLAT_LAST);
      for (int i = SLOPE_FIRST; i <= SLOPE_LAST; ++i) {
        const Bot* u = unit(net_id_of(i));
        slope_ground_before[i] = terrain_height(u->position.x, u->position.y);
      }
    }
    // Every standing unit is on the ground: at most one frame's move away from it.
    for (int i = 0; i < int(std::size(SPAWNS)); ++i) {
      const Bot* u = unit(net_id_of(i));
      if (!u) continue;
      if (u->dying_time) ++seen_dying[i];
      if (u->ai_mode == AI_EVADE) evaded[i] = true;
      // The scorpion's long body stands clear of a slope: 2 x its pitch above the ground facing
      // uphill, 8 x the pitch's size facing downhill.
      const int32_t clear = SPAWNS[i].type != 18 ? 0 : u->pitch > 0 ? 2 * u->pitch : -8 * u->pitch;
      EXPECT_NEAR(u->position.z, terrain_height(u->position.x, u->position.y) + clear, 128)
          << "unit " << i << " frame " << f;
    }
    if (const Bot* v = unit(net_id_of(VICTIM)); v && v->dying_time > 0)
      scorches.push_back(scorch_radius(v->position.x >> 10, v->position.y >> 10));

    draw();
    if (f == PICTURE_FRAME) expect_golden("world_300.png");
  }

  // Slid down the plateau's edge onto the lowland (height byte 62) below it; an evade after a
  // contact drives a unit and may take it back up, but most end below.
  int below = 0;
  for (int i = SLOPE_FIRST; i <= SLOPE_LAST; ++i) {
    const Bot* u = unit(net_id_of(i));
    ASSERT_NE(u, nullptr) << i;
    const int32_t ground = terrain_height(u->position.x, u->position.y);
    const bool slid = ground < slope_ground_before[i] && ground <= 62 * 64 + 64;
    if (!evaded[i]) {
      EXPECT_TRUE(slid) << "unit " << i;
    }
    below += slid;
  }
  EXPECT_GE(below, 6);
  // Spawned on top of each other, pushed apart until each is out of the others' reach (the sum
  // of their radii); the push weakens with the distance, so the last units stop at its edge.
  EXPECT_LT(flat_gap_before, 2048);
  EXPECT_GE(min_slack(FLAT_FIRST, FLAT_LAST), -16);

  // The dead are gone, each death event fired once; the living fired nothing.
  std::multiset<int32_t> rows;
  for (const EventCall& e : Fired_Events()) rows.insert(e.row);
  std::multiset<int32_t> expected_rows;
  for (int i = 0; i < int(std::size(SPAWNS)); ++i) {
    const SpawnAt& s = SPAWNS[i];
    EXPECT_EQ(unit(net_id_of(i)) == nullptr, s.dies_at != 0) << "unit " << i;
    if (!s.dies_at) continue;
    EXPECT_GT(seen_dying[i], 0) << "unit " << i;
    if (s.row1) expected_rows.insert(s.row1);
    if (s.row2) expected_rows.insert(s.row2);
  }
  EXPECT_EQ(rows, expected_rows);

  // The lone unit's scorch: radius 5 + the whole part of its dying counter, for the first
  // 4096 time units (two frames of 512 each step), then none.
  ASSERT_GE(scorches.size(), 9u);
  const std::vector<int32_t> growing = {5, 5, 6, 6, 7, 7, 8, 8, 0};
  EXPECT_EQ(std::vector<int32_t>(scorches.begin(), scorches.begin() + 9), growing);
}

}  // namespace
