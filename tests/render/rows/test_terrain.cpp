// The ground height, and the terrain painter over the builder's terrains: a flight in both
// screen modes that leaves nothing unpainted below the horizon, objects hidden behind a ridge,
// the two detail levels, and views that look straight up or down or past the fog table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "mission/terrain_load.h"
#include "objects/gameobject.h"
#include "platform/span_wide.h"
#include "render/marks.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tests/render/render_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/test_support.h"
#include "tools/bitmap_writer.h"
#include "tools/models.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;
using namespace rendertest;

namespace {

// --- terrain_height ---

class TerrainHeight : public testing::Test {
 protected:
  void SetUp() override { std::memset(terrain_heights, 0, TERRAIN_CELLS); }
  static void set(int x, int y, uint8_t h) { terrain_heights[y * TERRAIN_SIZE + x] = h; }
};

TEST_F(TerrainHeight, CornersAndPointsBetweenThem) {
  set(10, 20, 10);
  set(11, 20, 20);
  set(10, 21, 30);
  set(11, 21, 40);
  struct Case {
    int32_t x, y, height;
  } cases[] = {
      {10 * 1024, 20 * 1024, 640},                // a corner is byte * 64
      {11 * 1024, 20 * 1024, 1280},
      {10 * 1024, 21 * 1024, 1920},
      {11 * 1024, 21 * 1024, 2560},
      {10 * 1024 + 512, 20 * 1024, 960},          // half-way between heights 10 and 20
      {10 * 1024, 20 * 1024 + 512, 1280},         // half-way between 10 and 30
      {10 * 1024 + 512, 20 * 1024 + 512, 1600},   // the middle of all four
      {10 * 1024 + 256, 20 * 1024, 800},
      {10 * 1024 + 512 + TERRAIN_SIZE * 1024, 20 * 1024, 960},  // the map repeats
  };
  for (const Case& c : cases) EXPECT_EQ(terrain_height(c.x, c.y), c.height) << c.x << "," << c.y;
}

TEST_F(TerrainHeight, LastRowAndColumnStandInForTheirMissingNeighbours) {
  // Beyond the last column lies the next row's first cell in the flat map, and beyond the last
  // row nothing at all; the edge cells keep their own height instead.
  set(511, 100, 40);
  set(0, 101, 200);
  set(300, 511, 50);
  set(511, 511, 60);
  EXPECT_EQ(terrain_height(511 * 1024 + 512, 100 * 1024), 40 * 64);
  EXPECT_EQ(terrain_height(300 * 1024, 511 * 1024 + 1023), 50 * 64);
  EXPECT_EQ(terrain_height(511 * 1024 + 1023, 511 * 1024 + 1023), 60 * 64);
}

// --- the painter ---

// Looking from `eye` with the given yaw and pitch.
void aim(FixVector eye, int32_t yaw, int32_t pitch) {
  camera.position = eye;
  camera.basis = mat_from_angles(yaw, pitch, 0);
  const FixMatrix& b = camera.basis;
  camera.view =
      mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y, b.axis2.z);
}

// An object of the scene list showing a model of the starter library, counting its draws.
struct Thing : GameObject {
  Thing(FixVector at, int32_t model_slot, int32_t r) {
    position = at;
    radius = r;
    body.model = model_slot;
    body.position = at;
  }
  void Draw() override {
    ++draws;
    GameObject::Draw();
  }
  int draws = 0;
};

class TerrainView : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    start_headless_machine();
    // A folder of the test's own, apart from the other tests' and from the other row paths'
    // processes; kept when the test fails, for the pictures its failures name.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / ("vd_terrain_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
    std::copy(std::begin(poly_list), std::end(poly_list), saved_models_);
    saved_fog_ = {std::begin(terrain_fog_table), std::end(terrain_fog_table)};
    saved_shadows_ = shadows_and_lights;
  }
  void TearDown() override {
    scene_list_draw_all();
    std::copy(std::begin(saved_models_), std::end(saved_models_), poly_list);
    std::copy(saved_fog_.begin(), saved_fog_.end(), terrain_fog_table);
    shadows_and_lights = saved_shadows_;
    dosfs_init();
    if (!HasFailure()) fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  // A starter terrain through the mission loader, by default with fog that fades to light at
  // 63 cells.
  void load(datagen::TerrainKind kind, int32_t fog_mode = FOG_LINEAR_LIGHT) {
    ASSERT_TRUE(datagen::write_terrain(dir_.string(), datagen::make_terrain(kind), datagen::sky_palette(0)));
    Load_Terrain_Maps();
    Set_Fog_Tables(63, fog_mode);
  }

  // The shade tables of a starter sky's palette.
  static void use_sky_palette(int sky) {
    const auto tables = datagen::sky_shade_tables(sky);
    std::copy(tables.begin(), tables.end(), shade_block);
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
  }

  void place_model(int slot, const datagen::PolyModel& m) {
    models_.push_back(make_poly(m));
    poly_list[slot] = models_.back().get();
  }

  // Sky row of the view as the mission frame computes it (200-line scale), and the backdrop.
  static int32_t sky_horizon() { return 140 + ((camera.basis.axis1.z * 184) >> 10); }
  void draw_backdrop(int32_t yaw) {
    const auto& picture = svga_mode ? sky_hi_ : sky_low_;
    draw_sky(picture.data(), ((yaw * 6) >> 4) % 320, sky_horizon());
  }

  // The first screen row of the current mode below the sky.
  static int first_ground_row() {
    const int32_t b = std::clamp(sky_horizon(), 1, 198);
    return svga_mode ? (b * 2457) >> 10 : b;
  }

  // Pixels below the sky that nothing painted (the sky clears them to 0). The terrain's last
  // column (pixels 318-319 or 636-639) is left to the view's frame and not counted.
  static int unpainted_below_horizon() {
    const int width = svga_mode ? 636 : 318, height = svga_mode ? HIGH_HEIGHT : LOW_HEIGHT;
    int count = 0;
    for (int y = first_ground_row(); y < height; ++y)
      for (int x = 0; x < width; ++x) count += frame_memory[y * drawtest::pitch() + x] == 0;
    return count;
  }

  // The frame as RGB through a starter sky's palette.
  static std::vector<uint8_t> frame_rgb(int sky) {
    const auto pal = datagen::sky_palette(sky);
    const int w = svga_mode ? HIGH_WIDTH : LOW_WIDTH, h = svga_mode ? HIGH_HEIGHT : LOW_HEIGHT;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = pal[size_t(frame_memory[i]) * 3 + size_t(c)];
        rgb[size_t(i) * 3 + size_t(c)] = uint8_t(v * 4 + v / 16);
      }
    return rgb;
  }

  // Compares the frame with a reviewed picture in tests/render/golden (VD_UPDATE_GOLDEN=1
  // writes it instead); a differing frame is left in the test's folder for a look.
  void expect_golden(const std::string& name, int sky) {
    const int w = svga_mode ? HIGH_WIDTH : LOW_WIDTH, h = svga_mode ? HIGH_HEIGHT : LOW_HEIGHT;
    const std::vector<uint8_t> rgb = frame_rgb(sky);
    const std::string golden = std::string(VD_TEST_SOURCE_DIR) + "/tests/render/golden/" + name;
    if (std::getenv("VD_UPDATE_GOLDEN")) {
      ASSERT_TRUE(png_write_rgb(golden, w, h, rgb.data()));
    }
    if (!png_matches(golden, w, h, rgb))
      ADD_FAILURE() << "the view differs from " << golden << "; see " << keep_view(name, sky);
  }

  // The frame as a picture `name` in the test's folder, which a failing test keeps; its path.
  std::string keep_view(const std::string& name, int sky) const {
    const std::string path = (dir_ / name).string();
    const std::vector<uint8_t> rgb = frame_rgb(sky);
    png_write_rgb(path, svga_mode ? HIGH_WIDTH : LOW_WIDTH, svga_mode ? HIGH_HEIGHT : LOW_HEIGHT, rgb.data());
    return path;
  }

  // One view as the mission frame draws it: sky, paint window, terrain, the rest of the list.
  void draw_view(int32_t yaw, bool high = true) {
    std::memset(frame_memory, 0, FRAME_BYTES);
    draw_backdrop(yaw);
    terrain_view_window();
    if (high)
      render_terrain_high();
    else
      render_terrain_low();
    scene_list_draw_all();
  }

  fs::path dir_;
  std::vector<uint8_t> sky_low_ = datagen::make_sky_picture(0, 320, 200);
  std::vector<uint8_t> sky_hi_ = datagen::make_sky_picture(0, 640, 480);

 private:
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::vector<std::unique_ptr<Polyhedron>> models_;
  std::vector<uint8_t> saved_fog_;
  int32_t saved_shadows_ = 1;
};

// A path over the hills: climbing, turning through every direction of the compass (and so
// every kind of row walk) and pitching up and down.
struct PathPoint {
  FixVector eye;
  int32_t yaw, pitch;
};
std::vector<PathPoint> hill_flight(int frames) {
  std::vector<PathPoint> path;
  for (int f = 0; f < frames; ++f) {
    const int32_t x = 200 * 1024 + f * 2300, y = 180 * 1024 + f * 1700;
    const int32_t yaw = (f * 4096 / frames + 300) & 4095;
    const int32_t pitch = ((f % 5) - 2) * 60;
    path.push_back({{x, y, terrain_height(x, y) + 2200 + (f % 3) * 1500}, yaw, pitch});
  }
  return path;
}

TEST_F(TerrainView, FlightOverHillsLeavesNothingUnpaintedBelowTheHorizon) {
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    clip_window = {0, 319, 0, 198};
    const auto path = hill_flight(32);
    for (size_t f = 0; f < path.size(); ++f) {
      aim(path[f].eye, path[f].yaw, path[f].pitch);
      draw_view(path[f].yaw);
      EXPECT_EQ(unpainted_below_horizon(), 0) << "mode " << mode << " frame " << f;
      if (f == 3) expect_golden(mode ? "terrain_hills_640.png" : "terrain_hills_320.png", 0);
    }
  }
}

// The row walks' spans written up to 16 columns at a time, the 320x200 strips painted 32
// columns and the 640x480 strips 16 columns at a time, all with wide stores, give the plain
// loops' bytes, along the whole flight over the hills.
TEST_F(TerrainView, WideStripsPaintThePlainBytes) {
  const bool was_wide = set_wide_spans(true);
  if (!wide_spans_enabled()) GTEST_SKIP() << "no 64-byte row path here (the processor lacks AVX-512 VBMI, or VD_ROWS caps it): only the plain loops run";
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    clip_window = {0, 319, 0, 198};
    for (const PathPoint& at : hill_flight(32)) {
      aim(at.eye, at.yaw, at.pitch);
      set_wide_spans(false);
      // The columns carry a little from one view to the next: both draws start from this view's.
      draw_view(at.yaw);
      draw_view(at.yaw);
      const std::vector<uint8_t> plain(frame_memory, frame_memory + FRAME_BYTES);
      set_wide_spans(true);
      draw_view(at.yaw);
      ASSERT_TRUE(std::equal(plain.begin(), plain.end(), frame_memory)) << "mode " << mode << " yaw " << at.yaw;
    }
  }
  set_wide_spans(was_wide);
}

// In 320x200 at low detail the wide painter fills the column pairs 16 at a time; along the
// whole flight over the hills it gives the plain loop's bytes.
TEST_F(TerrainView, WideColumnPairsPaintThePlainBytesAtLowDetail) {
  const bool was_wide = set_wide_spans(true);
  if (!wide_spans_enabled()) GTEST_SKIP() << "no 64-byte row path here (the processor lacks AVX-512 VBMI, or VD_ROWS caps it): only the plain loops run";
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  svga_mode = 0;
  clip_window = {0, 319, 0, 198};
  for (const PathPoint& at : hill_flight(32)) {
    aim(at.eye, at.yaw, at.pitch);
    set_wide_spans(false);
    draw_view(at.yaw, false);
    draw_view(at.yaw, false);
    const std::vector<uint8_t> plain(frame_memory, frame_memory + FRAME_BYTES);
    set_wide_spans(true);
    draw_view(at.yaw, false);
    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), frame_memory)) << "yaw " << at.yaw;
  }
  set_wide_spans(was_wide);
}

// Views at the edges of the projection's ranges: the map's wrap, cameras far above or below the
// ground and at the height where the 64-byte projection hands over to the plain one, views
// straight up or down.
struct WalkEdge {
  int32_t x, y, above;  // the eye's height over the ground, or its height when `absolute`
  bool absolute;
  int32_t yaw, pitch;
};
constexpr WalkEdge WALK_EDGES[] = {
    {511 * 1024 + 700, 2 * 1024, 3000, false, 1500, -100},  // rows across the map's corner
    {5 * 1024, 509 * 1024, 3000, false, 3600, 0},
    {300 * 1024, 300 * 1024, 100, false, 700, -40},        // skimming the ground
    {300 * 1024, 300 * 1024, -5000, true, 200, 0},         // below the ground
    {300 * 1024, 300 * 1024, 1 << 30, true, 2500, -300},   // the last wide height
    {300 * 1024, 300 * 1024, (1 << 30) + 1, true, 2500, -300},
    {300 * 1024, 300 * 1024, -(1 << 30), true, 900, 300},
    {300 * 1024, 300 * 1024, -2147480000, true, 900, 300},  // differences past 32 bits
    {250 * 1024, 260 * 1024, 4000, false, 1000, -1024},  // straight down
    {250 * 1024, 260 * 1024, 4000, false, 3000, 1024},   // straight up
};

// The wide row walks project 16 cells at a time; at the edges of the projection's ranges
// (the map's wrap, cameras far above or below the ground and at the height where the wide
// projection hands over to the plain one, views straight up or down) they give the plain
// walks' bytes too.
TEST_F(TerrainView, WideWalksProjectAsThePlainOnesAtTheEdges) {
  const bool was_wide = set_wide_spans(true);
  if (!wide_spans_enabled()) GTEST_SKIP() << "no 64-byte row path here (the processor lacks AVX-512 VBMI, or VD_ROWS caps it): only the plain loops run";
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    clip_window = {0, 319, 0, 198};
    for (const WalkEdge& c : WALK_EDGES) {
      const int32_t z = c.absolute ? c.above : terrain_height(c.x, c.y) + c.above;
      aim({c.x, c.y, z}, c.yaw, c.pitch);
      set_wide_spans(false);
      draw_view(c.yaw);
      draw_view(c.yaw);
      const std::vector<uint8_t> plain(frame_memory, frame_memory + FRAME_BYTES);
      set_wide_spans(true);
      draw_view(c.yaw);
      ASSERT_TRUE(std::equal(plain.begin(), plain.end(), frame_memory))
          << "mode " << mode << " at " << c.x << "," << c.y << "," << z << " yaw " << c.yaw;
    }
  }
  set_wide_spans(was_wide);
}

// The 32-byte forms stand in for the 64-byte ones where those are off: row walks projecting 8
// cells at a time in doubles (with no height limit) and writing spans of up to 16 columns, and
// the 640x480 strips painted 8 columns a store. Along the flight over the hills in both modes,
// and at the walks' edges, they give the plain loops' bytes.
TEST_F(TerrainView, ThirtyTwoByteFormsPaintThePlainBytes) {
  const bool was_wide = set_wide_spans(false);
  const bool was_32 = set_terrain_32(true);
  if (!terrain_32_enabled()) {
    set_wide_spans(was_wide);
    GTEST_SKIP() << "no 32-byte row path here (the processor lacks AVX2, or VD_ROWS caps it): only the plain loops run";
  }
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  std::vector<PathPoint> views = hill_flight(32);
  for (const WalkEdge& c : WALK_EDGES)
    views.push_back({{c.x, c.y, c.absolute ? c.above : terrain_height(c.x, c.y) + c.above}, c.yaw, c.pitch});
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    clip_window = {0, 319, 0, 198};
    for (const PathPoint& at : views) {
      aim(at.eye, at.yaw, at.pitch);
      set_terrain_32(false);
      // The columns carry a little from one view to the next: both draws start from this view's.
      draw_view(at.yaw);
      draw_view(at.yaw);
      const std::vector<uint8_t> plain(frame_memory, frame_memory + FRAME_BYTES);
      set_terrain_32(true);
      draw_view(at.yaw);
      ASSERT_TRUE(std::equal(plain.begin(), plain.end(), frame_memory))
          << "mode " << mode << " at " << at.eye.x << "," << at.eye.y << "," << at.eye.z << " yaw " << at.yaw;
    }
  }
  set_terrain_32(was_32);
  set_wide_spans(was_wide);
}

TEST_F(TerrainView, ShadowsOnTheDuskValleysAreDarkPatches) {
  // The valleys go with the dusk sky, whose fog fades to dark and paints shadows.
  load(datagen::TerrainKind::Valleys, FOG_QUADRATIC_DARK);
  ASSERT_EQ(shadows_and_lights, 1);
  use_sky_palette(datagen::SKY_DUSK);
  sky_low_ = datagen::make_sky_picture(datagen::SKY_DUSK, 320, 200);
  svga_mode = 0;
  // Over a valley floor, looking north and down.
  const int32_t x = 152 * 1024 + 512, y = 404 * 1024 + 512;
  aim({x, y, terrain_height(x, y) + 5000}, 0, -300);
  terrain_view_window();
  // Three units' shadows ahead, of radius 3, 5 and 8 cells.
  terrain_paint_shadow(146, 414, 3);
  terrain_paint_shadow(154, 418, 5);
  terrain_paint_shadow(158, 430, 8);
  draw_view(0);
  expect_golden("terrain_shadows_320.png", datagen::SKY_DUSK);
  // The shadowed ground is darker than the same cells unshadowed.
  const std::vector<uint8_t> shadowed(frame_memory, frame_memory + FRAME_BYTES);
  restore_map_rect();
  draw_view(0);
  const auto pal = datagen::sky_palette(datagen::SKY_DUSK);
  auto brightness = [&](uint8_t c) { return pal[c * 3] + pal[c * 3 + 1] + pal[c * 3 + 2]; };
  int darker = 0, lighter = 0;
  for (int i = 0; i < 64000; ++i) {
    darker += brightness(shadowed[size_t(i)]) < brightness(frame_memory[i]);
    lighter += brightness(shadowed[size_t(i)]) > brightness(frame_memory[i]);
  }
  EXPECT_GT(darker, 1500);
  EXPECT_EQ(lighter, 0);
}

TEST_F(TerrainView, EveryStarterTerrainIsPaintedInBothModes) {
  use_sky_palette(0);
  for (auto kind : {datagen::TerrainKind::Valleys, datagen::TerrainKind::Plateaus, datagen::TerrainKind::Craters}) {
    load(kind);
    for (int32_t mode : {0, 1}) {
      svga_mode = mode;
      for (int32_t yaw : {0, 700, 1536, 2900}) {
        const int32_t x = 300 * 1024, y = 240 * 1024;
        aim({x, y, terrain_height(x, y) + 3000}, yaw, -80);
        draw_view(yaw);
        EXPECT_EQ(unpainted_below_horizon(), 0) << "terrain " << int(kind) << " mode " << mode << " yaw " << yaw;
      }
    }
  }
}

TEST_F(TerrainView, LowDetailPaintsColumnPairsAndIsTheSameAsHighIn640x480) {
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  aim({250 * 1024, 250 * 1024, terrain_height(250 * 1024, 250 * 1024) + 2500}, 900, -60);

  svga_mode = 0;
  draw_view(900, true);
  // The high-detail spans never reach the last column, so its pixels keep the sky's clear.
  EXPECT_EQ(frame_memory[150 * 320 + 318], 0);
  EXPECT_EQ(frame_memory[150 * 320 + 319], 0);
  draw_view(900, false);
  EXPECT_EQ(unpainted_below_horizon(), 0);
  // Four pixels of a row share one colour, and four rows of a column usually do too.
  for (int y = first_ground_row(); y < 200; ++y)
    for (int x = 0; x < 320; x += 4)
      for (int k = 1; k < 4; ++k) ASSERT_EQ(frame_memory[y * 320 + x + k], frame_memory[y * 320 + x]) << x << "," << y;
  EXPECT_NE(frame_memory[150 * 320 + 318], 0);

  svga_mode = 1;
  draw_view(900, true);
  const std::vector<uint8_t> high(frame_memory, frame_memory + FRAME_BYTES);
  draw_view(900, false);
  EXPECT_TRUE(std::equal(high.begin(), high.end(), frame_memory));
}

TEST_F(TerrainView, AnObjectBehindTheRidgeIsHiddenByTheNearerRows) {
  load(datagen::TerrainKind::TestGround);
  use_sky_palette(0);
  const datagen::PolyLibrary library = datagen::starter_poly_library();
  constexpr int TOWER = 502;  // office tower, 4000 high, standing on its origin, textured
  ASSERT_FALSE(library[TOWER].faces.empty());
  place_model(TOWER, library[TOWER]);
  ASSERT_TRUE(datagen::write_texture_library((dir_ / "texlib.tex").string()));
  load_texture_library("texlib.tex");
  light_level = 40;
  light_direction = vec_normalize({-600, -500, 800});

  const int32_t ground = datagen::TEST_GROUND_HEIGHT * 64;
  const int32_t centre_x = 256 * 1024 + 512;
  // From the low ground south of the ridge, looking north across it.
  const FixVector eye = {centre_x, (datagen::TEST_RIDGE_ROW - 25) * 1024, ground + 1400};
  const FixVector behind = {centre_x, (datagen::TEST_RIDGE_ROW + 15) * 1024, ground};
  const FixVector before = {centre_x, (datagen::TEST_RIDGE_ROW - 12) * 1024, ground};
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    aim(eye, 0, -30);
    draw_view(0);
    const std::vector<uint8_t> empty(frame_memory, frame_memory + FRAME_BYTES);
    EXPECT_EQ(unpainted_below_horizon(), 0);

    Thing hidden(behind, TOWER, 2500);
    scene_list_add(&hidden);
    draw_view(0);
    EXPECT_EQ(hidden.draws, 1) << "the tower is listed and drawn";
    const std::string size = mode ? "640" : "320";
    if (!std::equal(empty.begin(), empty.end(), frame_memory))
      ADD_FAILURE() << "mode " << mode << ": the tower behind the ridge shows; see "
                    << keep_view("terrain_ridge_hidden_" + size + ".png", 0);

    Thing seen(before, TOWER, 2500);
    scene_list_add(&seen);
    scene_list_add(&hidden);
    draw_view(0);
    // The tower's look belongs to the model library and the polyhedron drawer, so this view is
    // not compared: it is kept in the test's folder, which a failure names, and VD_UPDATE_GOLDEN=1
    // writes it over the reviewed one in tests/render/golden where it differs.
    const std::string view = keep_view("terrain_ridge_" + size + ".png", 0);
    const std::string reviewed = std::string(VD_TEST_SOURCE_DIR) + "/tests/render/golden/terrain_ridge_" + size + ".png";
    if (std::getenv("VD_UPDATE_GOLDEN") &&
        !png_matches(reviewed, mode ? HIGH_WIDTH : LOW_WIDTH, mode ? HIGH_HEIGHT : LOW_HEIGHT, frame_rgb(0)))
      fs::copy_file(view, reviewed, fs::copy_options::overwrite_existing);
    EXPECT_EQ(seen.draws, 1) << "see " << view;
    EXPECT_FALSE(std::equal(empty.begin(), empty.end(), frame_memory)) << "mode " << mode << ": see " << view;
  }
  free_texture_library();
}

TEST_F(TerrainView, LookingStraightUpOrDownDrawsWithoutDividingByZero) {
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  const FixVector eye = {100 * 1024, 100 * 1024, terrain_height(100 * 1024, 100 * 1024) + 3000};
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    for (int32_t pitch : {-1024, 1024})
      for (int32_t yaw : {0, 1000}) {
        aim(eye, yaw, pitch);
        ASSERT_EQ(camera.basis.axis1.x, 0);
        ASSERT_EQ(camera.basis.axis1.y, 0);
        draw_view(yaw);
        if (pitch < 0) {
          EXPECT_EQ(unpainted_below_horizon(), 0) << "mode " << mode << " yaw " << yaw;
        }
      }
  }
}

TEST_F(TerrainView, RowsBeyondTheFogTableUseItsLastEntry) {
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  svga_mode = 0;
  const FixVector eye = {300 * 1024, 300 * 1024, terrain_height(300 * 1024, 300 * 1024) + 2500};
  aim(eye, 300, -40);
  draw_view(300);
  const std::vector<uint8_t> at_63(frame_memory, frame_memory + 64000);
  // The console may set the rear plane up to 119 cells; rows start that far away but the
  // fog table ends at 63, and so does the walk of every row.
  for (int32_t rear : {64, 90, 119}) {
    REAR_CLIPPING_PLANE = rear;
    draw_view(300);
    EXPECT_EQ(unpainted_below_horizon(), 0) << rear;
    int differing = 0;
    for (int i = first_ground_row() * 320; i < 64000; ++i) differing += frame_memory[i] != at_63[size_t(i)];
    // The same ground, from rows that start at other cells: only a few pixels move.
    EXPECT_LT(differing, 64000 / 8) << rear;
  }
}

// The sky drawn after the ground's walks leaves alone what the ground then paints over; the
// frame comes out as when the whole sky is drawn first. Objects stand in the view, drawn over
// the pixels between the rows, and the frame starts with noise, so that a pixel left out that
// the ground does not paint shows. Both modes and details, the plain and wide forms, and a
// narrower window.
TEST_F(TerrainView, SkyOverTheWalkedGroundGivesTheSameFrame) {
  load(datagen::TerrainKind::Hills);
  use_sky_palette(0);
  const datagen::PolyLibrary library = datagen::starter_poly_library();
  constexpr int TOWER = 502;
  place_model(TOWER, library[TOWER]);
  ASSERT_TRUE(datagen::write_texture_library((dir_ / "texlib.tex").string()));
  load_texture_library("texlib.tex");
  light_level = 40;
  const SpanForm was_form = span_form();
  std::vector<uint8_t> noise(FRAME_BYTES);
  uint32_t seed = 99;
  for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  struct Pass {
    int32_t mode;
    bool high, wide;
    ClipWindow window;
  } passes[] = {
      {0, true, false, {0, 319, 0, 198}},  {0, true, true, {0, 319, 0, 198}},  {0, false, false, {0, 319, 0, 196}},
      {0, false, true, {0, 319, 0, 196}},  {0, true, true, {20, 299, 10, 150}}, {1, true, false, {0, 319, 0, 198}},
      {1, true, true, {0, 319, 0, 198}},   {1, false, true, {0, 319, 0, 198}},
  };
  for (const Pass& pass : passes) {
    svga_mode = pass.mode;
    set_wide_spans(pass.wide);
    auto path = hill_flight(24);
    // Steeply up and down too: the ground then covers nearly all or little of the view.
    path.push_back({path[5].eye, path[5].yaw, 300});
    path.push_back({path[6].eye, path[6].yaw, -400});
    for (const PathPoint& at : path) {
      aim(at.eye, at.yaw, at.pitch);
      const auto& picture = svga_mode ? sky_hi_ : sky_low_;
      const int32_t offset = ((at.yaw * 6) >> 4) % 320;
      std::vector<std::unique_ptr<Thing>> things;
      for (int i = 0; i < 6; ++i) {
        const int32_t x = at.eye.x + (i - 2) * 3000 + int32_t(camera.basis.axis1.x) * (6 + 5 * i);
        const int32_t y = at.eye.y + int32_t(camera.basis.axis1.y) * (6 + 5 * i);
        things.push_back(std::make_unique<Thing>(FixVector{x, y, terrain_height(x, y)}, TOWER, 2500));
      }
      auto draw = [&](bool over) {
        std::copy(noise.begin(), noise.end(), frame_memory);
        clip_window = pass.window;
        for (const auto& t : things) scene_list_add(t.get());
        terrain_view_window();
        if (over) {
          if (pass.high)
            walk_terrain_high();
          else
            walk_terrain_low();
          draw_sky_over(picture.data(), offset, sky_horizon(), terrain_cover());
          paint_walked_terrain();
        } else {
          draw_sky(picture.data(), offset, sky_horizon());
          if (pass.high)
            render_terrain_high();
          else
            render_terrain_low();
        }
        scene_list_draw_all();
        return std::vector<uint8_t>(frame_memory, frame_memory + FRAME_BYTES);
      };
      // The columns carry a little from one view to the next: both draws start from this view's.
      draw(false);
      const std::vector<uint8_t> whole_sky = draw(false);
      draw(false);
      ASSERT_TRUE(draw(true) == whole_sky) << "mode " << pass.mode << (pass.high ? " high" : " low")
                                           << (pass.wide ? " wide" : " plain") << " yaw " << at.yaw << " pitch "
                                           << at.pitch << " window " << pass.window.x0 << "," << pass.window.y1;
    }
  }
  set_span_form(was_form);
  free_texture_library();
}

TEST_F(TerrainView, ObjectsAreDrawnBetweenTheRowsThatLieBeyondThem) {
  load(datagen::TerrainKind::TestGround);
  svga_mode = 0;
  aim({256 * 1024, 100 * 1024, 4000}, 0, -20);
  // Records how much of the view's bottom row, which only the nearest rows reach, was painted
  // when the list drew it.
  struct Probe : GameObject {
    explicit Probe(int32_t y) {
      position = {256 * 1024, y, 2048};
      radius = 100;
    }
    void Draw() override {
      drawn = true;
      for (int x = 0; x < 318; ++x) bottom_painted += frame_memory[199 * 320 + x] != 0;
    }
    bool drawn = false;
    int bottom_painted = 0;
  };
  Probe far(150 * 1024), near(100 * 1024 + 600);
  scene_list_add(&far);
  scene_list_add(&near);
  std::memset(frame_memory, 0, FRAME_BYTES);
  terrain_view_window();
  render_terrain_high();
  // The far probe came between the rows, before the near ground was painted over it; the one
  // nearer than every row is left for the end of the view.
  EXPECT_TRUE(far.drawn);
  EXPECT_EQ(far.bottom_painted, 0);
  EXPECT_FALSE(near.drawn);
  ASSERT_NE(scene_list_head(), nullptr);
  EXPECT_EQ(scene_list_head()->object, &near);
  scene_list_draw_all();
  EXPECT_TRUE(near.drawn);
  EXPECT_EQ(near.bottom_painted, 318);
}

}  // namespace
