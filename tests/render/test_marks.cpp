// Terrain marks (paint window, shadows, arrows, the wipe), craters and the segment test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "net/net.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"
#include "tests/platform/frame_fixture.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace {

using drawtest::shaded;

// Maps with a recognisable clean colour map; shade table t maps c to c + t + 1.
class Marks : public drawtest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    init_trig_tables();
    saved_camera_ = camera;
    saved_window_ = paint_window;
    saved_shadows_ = shadows_and_lights;
    saved_play_mode_ = play_mode;
    std::memset(terrain_heights, 0, TERRAIN_CELLS);
    for (int i = 0; i < TERRAIN_CELLS; ++i) terrain_shade_base[i] = uint8_t(8 + i % 50);
    std::memcpy(terrain_shade, terrain_shade_base, TERRAIN_CELLS);
    shadows_and_lights = 1;
    play_mode = 0;
    // Marks painted before this test were clipped to another window; wipe them all once.
    paint_window = {4, 508, 4, 508};
    restore_map_rect();
  }
  void TearDown() override {
    camera = saved_camera_;
    paint_window = saved_window_;
    shadows_and_lights = saved_shadows_;
    play_mode = saved_play_mode_;
    FrameTest::TearDown();
  }

  static uint8_t base(int x, int y) { return terrain_shade_base[y * TERRAIN_SIZE + x]; }
  static uint8_t live(int x, int y) { return terrain_shade[y * TERRAIN_SIZE + x]; }
  static uint8_t& height(int x, int y) { return terrain_heights[y * TERRAIN_SIZE + x]; }
  // The cells whose live colour differs from the clean one.
  static std::vector<std::pair<int, int>> marked() {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < TERRAIN_CELLS; ++i)
      if (terrain_shade[i] != terrain_shade_base[i]) out.push_back({i % TERRAIN_SIZE, i / TERRAIN_SIZE});
    return out;
  }
  static void look(FixVector eye, int32_t yaw) {
    camera.position = eye;
    camera.basis = mat_from_angles(yaw, 0, 0);
  }

 private:
  Camera saved_camera_{};
  PaintWindow saved_window_{};
  int32_t saved_shadows_ = 1, saved_play_mode_ = 0;
};

// --- paint window and wipe ---

TEST_F(Marks, PaintWindowCoversTheViewAndStaysInsideTheMap) {
  struct Case {
    const char* what;
    FixVector eye;
    int32_t yaw;
    PaintWindow window;
  } cases[] = {
      // Looking north (+y) from the middle: 64 cells ahead, 64 to each side, 4 behind.
      {"middle, north", {256 * 1024, 256 * 1024, 5000}, 0, {192, 320, 252, 320}},
      {"middle, east", {256 * 1024, 256 * 1024, 5000}, 3072, {252, 320, 192, 320}},
      // At the low corner looking outward the window clamps to 4 and widens to two cells.
      {"low corner, outward", {1024, 1024, 5000}, 1536, {3, 5, 3, 5}},
      // Beyond the far corner the widened window is kept on the map's last cells.
      {"beyond the far corner, outward", {530 * 1024, 530 * 1024, 5000}, 3584, {507, 509, 507, 509}},
  };
  for (const Case& c : cases) {
    look(c.eye, c.yaw);
    terrain_view_window();
    EXPECT_EQ(paint_window.min_x, c.window.min_x) << c.what;
    EXPECT_EQ(paint_window.max_x, c.window.max_x) << c.what;
    EXPECT_EQ(paint_window.min_y, c.window.min_y) << c.what;
    EXPECT_EQ(paint_window.max_y, c.window.max_y) << c.what;
  }
}

TEST_F(Marks, WipeCopiesTheWindowWithItsLeftNeighbourInFourCellSteps) {
  paint_window = {100, 105, 50, 52};
  restore_map_rect();  // the window of the marks to come
  std::memset(terrain_shade, 0, TERRAIN_CELLS);
  restore_map_rect();
  // Columns 99 .. 99 + 4 * ((5 >> 2) + 1) - 1 = 106 of rows 50..52.
  for (int y = 49; y <= 53; ++y)
    for (int x = 97; x <= 109; ++x) {
      const bool inside = y >= 50 && y <= 52 && x >= 99 && x <= 106;
      EXPECT_EQ(live(x, y), inside ? base(x, y) : 0) << x << "," << y;
    }
}

TEST_F(Marks, WipeReachesMarksPaintedInTheWindowOfThePreviousFrame) {
  // The marks of a frame are clipped to the last view's window; this frame's view looks
  // elsewhere. Wiping only the new window would leave the old shadow on the ground for good.
  look({256 * 1024, 256 * 1024, 5000}, 0);
  terrain_view_window();
  restore_map_rect();
  terrain_paint_shadow(256, 300, 6);
  ASSERT_FALSE(marked().empty());
  look({100 * 1024, 100 * 1024, 5000}, 2048);  // far away, looking south
  terrain_view_window();
  ASSERT_GT(paint_window.min_y, 0);
  ASSERT_LT(paint_window.max_y, 250);
  restore_map_rect();
  EXPECT_TRUE(marked().empty());
}

TEST_F(Marks, WipeBeforeAnyViewStaysInsideTheMap) {
  paint_window = {0, 255, 0, 255};  // the start values: the left neighbour would be column -1
  restore_map_rect();
  std::memset(terrain_shade, 0, TERRAIN_CELLS);
  restore_map_rect();
  // Columns 0..254 of rows 0..255: the window's last column is never painted.
  EXPECT_EQ(live(0, 0), base(0, 0));
  EXPECT_EQ(live(254, 255), base(254, 255));
  EXPECT_EQ(live(0, 256), 0);
}

// --- painting ---

TEST_F(Marks, PolygonRemapsTheCellsBetweenItsEdges) {
  paint_window = {4, 508, 4, 508};
  FlatPolygon square{4, 7, {10, 20, 20, 10}, {10, 10, 20, 20}};
  paint_map_polygon(&square);
  // Rows 10..19; columns from ((10 * 1024 - 512) >> 10) = 9 up to ((20 * 1024 + 512) >> 10) = 20.
  const auto cells = marked();
  EXPECT_EQ(cells.size(), 10u * 11u);
  for (auto [x, y] : cells) {
    EXPECT_TRUE(x >= 9 && x <= 19 && y >= 10 && y <= 19) << x << "," << y;
    EXPECT_EQ(live(x, y), shaded(7, base(x, y)));
  }
}

TEST_F(Marks, PolygonIsClippedToThePaintWindow) {
  paint_window = {15, 40, 12, 40};
  FlatPolygon square{4, 7, {10, 20, 20, 10}, {10, 10, 20, 20}};
  paint_map_polygon(&square);
  EXPECT_EQ(square.count, 4);
  for (auto [x, y] : marked()) EXPECT_TRUE(x >= 14 && x <= 19 && y >= 12 && y <= 19) << x << "," << y;
  EXPECT_EQ(marked().size(), 6u * 8u);

  std::memcpy(terrain_shade, terrain_shade_base, TERRAIN_CELLS);
  paint_window = {100, 200, 100, 200};
  FlatPolygon outside{4, 7, {10, 20, 20, 10}, {10, 10, 20, 20}};
  paint_map_polygon(&outside);
  EXPECT_TRUE(marked().empty());
}

TEST_F(Marks, ShadowIsTwoNestedHexagonsAndNothingWhenSwitchedOff) {
  paint_window = {4, 508, 4, 508};
  terrain_paint_shadow(100, 100, 12);
  const auto cells = marked();
  ASSERT_FALSE(cells.empty());
  int inner = 0;
  for (auto [x, y] : cells) {
    EXPECT_LE(std::abs(x - 100), 13);
    EXPECT_LE(std::abs(y - 100), 12);
    const uint8_t outer = shaded(48, base(x, y));
    if (live(x, y) == outer) continue;
    EXPECT_EQ(live(x, y), shaded(38, outer)) << x << "," << y;
    EXPECT_LE(std::abs(x - 100), 11);
    ++inner;
  }
  EXPECT_GT(inner, 0);
  EXPECT_EQ(live(100, 100), shaded(38, shaded(48, base(100, 100))));

  std::memcpy(terrain_shade, terrain_shade_base, TERRAIN_CELLS);
  shadows_and_lights = 0;
  terrain_paint_shadow(100, 100, 12);
  terrain_paint_arrow(100, 100, 140, 100, 2, 16);
  EXPECT_TRUE(marked().empty());
}

TEST_F(Marks, ShadowsAndArrowsDarkenTheGroundUnderTheDarkFogs) {
  // Shadows and arrows are painted only in missions whose fog fades to dark; the starter
  // palettes of those missions (dusk and night) make them darker than the ground around.
  paint_window = {4, 508, 4, 508};
  for (int sky : {datagen::SKY_DUSK, datagen::SKY_NIGHT}) {
    ASSERT_EQ(datagen::sky_shade_rule(sky), datagen::ShadeRule::DarkFog);
    const auto palette = datagen::sky_palette(sky);
    const auto tables = datagen::sky_shade_tables(sky);
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) std::copy_n(tables.begin() + t * 256, 256, shade_tables[t]);
    auto brightness = [&](uint8_t c) { return palette[c * 3] + palette[c * 3 + 1] + palette[c * 3 + 2]; };
    for (uint8_t ground : {20, 40, 60, 71}) {
      std::memset(terrain_shade_base, ground, TERRAIN_CELLS);
      std::memset(terrain_shade, ground, TERRAIN_CELLS);
      terrain_paint_shadow(200, 200, 8);
      terrain_paint_arrow(300, 200, 364, 200, 2, 16);
      terrain_paint_arrow(300, 300, 364, 300, 2, 42);
      const auto cells = marked();
      ASSERT_FALSE(cells.empty());
      for (auto [x, y] : cells) {
        const uint8_t c = live(x, y);
        ASSERT_TRUE(c >= datagen::TERRAIN_RAMP_FIRST && c <= datagen::TERRAIN_RAMP_LAST) << "a mark stays in the ramp";
        ASSERT_LT(brightness(c), brightness(ground)) << sky << " " << int(ground) << " at " << x << "," << y;
      }
      EXPECT_TRUE(live(330, 200) != ground && live(330, 300) != ground) << "both arrows show";
      // About half as bright at the rim, and darker again in the core.
      EXPECT_NEAR(brightness(live(207, 200)) * 2, brightness(ground), brightness(ground) / 8 + 2) << sky;
      EXPECT_LT(brightness(live(200, 200)), brightness(live(207, 200))) << "the core is darker than the rim";
    }
  }
}

TEST_F(Marks, ArrowPointsFromItsStartToItsHead) {
  paint_window = {4, 508, 4, 508};
  terrain_paint_arrow(100, 200, 164, 200, 2, 16);
  const auto cells = marked();
  ASSERT_FALSE(cells.empty());
  int min_x = 512, max_x = 0, width_near_start = 0, width_at_head = 0;
  for (auto [x, y] : cells) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    EXPECT_EQ(std::abs(y - 200) <= 16, true) << x << "," << y;
    width_near_start += x == 104;
    width_at_head += x == 160;
  }
  EXPECT_LE(min_x, 101);
  EXPECT_GE(max_x, 170);  // the head reaches a quarter of the length past the end point
  EXPECT_LT(width_near_start, width_at_head);
}

TEST_F(Marks, ArrowPaintsTheSameCellsWhereverItIsMovedByWholeCells) {
  // Each cell's count of coats (table 5 adds 6 a coat), by its offset from the arrow's start.
  auto coats = [&](int x0, int y0, int dx, int dy) {
    terrain_paint_arrow(x0, y0, x0 + dx, y0 + dy, 2, 5);
    std::vector<std::pair<std::pair<int, int>, int>> out;
    for (auto [x, y] : marked()) out.push_back({{x - x0, y - y0}, (live(x, y) - base(x, y)) / 6});
    std::memcpy(terrain_shade, terrain_shade_base, TERRAIN_CELLS);
    return out;
  };
  paint_window = {4, 508, 4, 508};
  const auto east = coats(200, 200, 9, 3), south_west = coats(200, 200, -4, 8);
  ASSERT_FALSE(east.empty());
  EXPECT_NE(east, south_west);
  // Where the tail lies over the body a cell takes two coats.
  EXPECT_TRUE(std::any_of(east.begin(), east.end(), [](const auto& c) { return c.second == 2; }));
  const std::pair<int, int> places[] = {{50, 60}, {400, 300}, {12, 480}, {480, 10}, {200, 200}};
  for (auto [x, y] : places) {
    EXPECT_EQ(coats(x, y, 9, 3), east) << x << "," << y;
    EXPECT_EQ(coats(x, y, -4, 8), south_west) << x << "," << y;
    // Across a window's edge the same shape keeps to the window.
    paint_window = {x, x + 100, 4, 508};
    terrain_paint_arrow(x - 4, y, x + 5, y + 3, 2, 5);
    for (auto [cx, cy] : marked()) EXPECT_GE(cx, x - 1) << x << "," << y;
    std::memcpy(terrain_shade, terrain_shade_base, TERRAIN_CELLS);
    paint_window = {4, 508, 4, 508};
  }
}

// --- craters ---

TEST_F(Marks, SmallCraterLowersTheCentreByOne) {
  struct Case {
    uint8_t h0, after;
    bool recoloured;
  } cases[] = {{40, 39, true}, {1, 1, true}, {0, 0, false}};
  for (const Case& c : cases) {
    height(200, 300) = c.h0;
    const uint8_t clean = terrain_shade_base[300 * TERRAIN_SIZE + 200];
    terrain_crater_small(200 * 1024 + 500, 300 * 1024 + 10, 0);
    EXPECT_EQ(height(200, 300), c.after) << int(c.h0);
    EXPECT_EQ(base(200, 300), c.recoloured ? shaded(CRATER_TABLE, clean) : clean) << int(c.h0);
    terrain_shade_base[300 * TERRAIN_SIZE + 200] = clean;
  }
  EXPECT_EQ(height(201, 300), 0);
}

TEST_F(Marks, LargeCraterIsABowlOfThirteenCells) {
  std::memset(terrain_heights, 50, TERRAIN_CELLS);
  const uint8_t clean = base(100, 100);
  terrain_crater_large(100 * 1024, 100 * 1024, 0);
  int changed = 0;
  for (int y = 96; y <= 104; ++y)
    for (int x = 96; x <= 104; ++x) {
      const int d2 = (x - 100) * (x - 100) + (y - 100) * (y - 100);
      const int expected = d2 == 0 ? 48 : d2 <= 4 ? 49 : 50;
      EXPECT_EQ(height(x, y), expected) << x << "," << y;
      if (height(x, y) != 50) {
        ++changed;
        EXPECT_EQ(base(x, y), shaded(CRATER_TABLE, clean));
      }
    }
  EXPECT_EQ(changed, 13);
}

TEST_F(Marks, CraterNeverRaisesACell) {
  std::memset(terrain_heights, 30, TERRAIN_CELLS);
  height(101, 100) = 10;  // already lower than the bowl's floor there
  const uint8_t clean = base(101, 100);
  terrain_make_crater(100 * 1024, 100 * 1024, 0, 3);
  EXPECT_EQ(height(101, 100), 10);
  EXPECT_EQ(base(101, 100), clean);
  EXPECT_LT(height(100, 100), 30);
}

TEST_F(Marks, CratersTouchOnlyCellsInsideTheMapWhateverTheirRadius) {
  std::memset(terrain_heights, 60, TERRAIN_CELLS);
  struct Case {
    int32_t x, y;
    int16_t radius;
  } cases[] = {{0, 0, 20}, {511 * 1024 + 1023, 511 * 1024 + 1023, 20}, {3 * 1024, 256 * 1024, 5},
               {256 * 1024, 256 * 1024, 32767}, {-5000, 600 * 1024, 40}};
  for (const Case& c : cases) terrain_make_crater(c.x, c.y, 0, c.radius);
  // Rows and columns 0, 1 and 511 are never changed; nothing is ever raised.
  for (int k = 0; k < TERRAIN_SIZE; ++k)
    for (int edge : {0, 1, 511}) {
      ASSERT_EQ(height(k, edge), 60) << k << "," << edge;
      ASSERT_EQ(height(edge, k), 60) << edge << "," << k;
    }
  for (int i = 0; i < TERRAIN_CELLS; ++i) ASSERT_LE(terrain_heights[i], 60);
  // The widest crater reaches every other cell: a bowl deeper than the ground everywhere.
  EXPECT_EQ(height(2, 2), 1);
  EXPECT_EQ(height(510, 510), 1);
  // A negative radius makes nothing.
  std::memset(terrain_heights, 60, TERRAIN_CELLS);
  terrain_make_crater(256 * 1024, 256 * 1024, 0, -3);
  EXPECT_EQ(height(256, 256), 60);
}

TEST_F(Marks, NetworkCratersGoThroughTheNetworkLayerFirst) {
  // A lone machine accepts its own craters, so a network game on it still makes them; radii up
  // to 2 are never offered.
  std::memset(terrain_heights, 40, TERRAIN_CELLS);
  play_mode = 1;
  terrain_make_crater(200 * 1024, 200 * 1024, 0, 20);
  EXPECT_LT(height(200, 200), 40);
  terrain_crater_large(300 * 1024, 300 * 1024, 0);
  EXPECT_EQ(height(300, 300), 38);
}

// --- terrain_line_hit ---

// Both ways of stepping through the samples, one at a time and four at a time where there is
// one, each run over the same cases.
std::vector<bool> sight_ways() {
  std::vector<bool> ways = {false};
  if (terrain_line_wide_available()) ways.push_back(true);
  return ways;
}

struct SightWay {
  explicit SightWay(bool wide) { terrain_line_set_wide(wide); }
  ~SightWay() { terrain_line_set_wide(true); }
};

struct LineCase {
  const char* what;
  int32_t x0, y0, z0, x1, y1, z1;
  int32_t hit;
  FixVector at;
};

// Each case both ways: hit or not, and where.
void expect_line_hits(const std::vector<LineCase>& cases) {
  for (const bool wide : sight_ways()) {
    const SightWay way(wide);
    for (const LineCase& c : cases) {
      FixVector out = {-1, -1, -1};
      EXPECT_EQ(terrain_line_hit(c.x0, c.y0, c.z0, c.x1, c.y1, c.z1, &out), c.hit) << c.what << " wide " << wide;
      if (c.hit) {
        EXPECT_EQ(out, c.at) << c.what << " wide " << wide;
      }
    }
  }
}


TEST_F(Marks, LineHitFindsTheFirstPointBelowACellsHeight) {
  // A wall of height 20 (1280 units) across column 110.
  for (int y = 0; y < TERRAIN_SIZE; ++y) height(110, y) = 20;
  expect_line_hits({
      {"over the wall", 100 * 1024, 50 * 1024, 2000, 120 * 1024, 50 * 1024, 2000, 0, {}},
      {"into the wall", 100 * 1024, 50 * 1024, 1000, 120 * 1024, 50 * 1024, 1000, 1, {110 * 1024, 50 * 1024, 1000}},
      {"into the wall backward", 120 * 1024 + 5, 50 * 1024, 1000, 100 * 1024 + 5, 50 * 1024, 1000, 1,
       {110 * 1024 + 5, 50 * 1024, 1000}},
      {"y major into the wall", 110 * 1024 + 100, 40 * 1024, 1500, 110 * 1024 + 300, 60 * 1024, 500, 1,
       {110 * 1024 + 100 + 5 * 10, 45 * 1024, 1500 - 5 * 50}},
      {"no horizontal length", 110 * 1024, 50 * 1024, 0, 110 * 1024, 50 * 1024, 5000, 0, {}},
      // A difference of 1..1023 along the major axis tests the start point only.
      {"short, forward", 109 * 1024 + 1000, 50 * 1024, 1000, 109 * 1024 + 1000 + 500, 50 * 1024, 1000, 0, {}},
      // -1024..-1 tests the start point, then the end point.
      {"short, backward", 111 * 1024 + 10, 50 * 1024, 1000, 110 * 1024 + 900, 50 * 1024, 1000, 1,
       {110 * 1024 + 900, 50 * 1024, 1000}},
  });
}

TEST_F(Marks, LineHitComparesWithTheCellsOwnHeightNotTheSurface) {
  height(50, 50) = 100;  // 6400 units; its neighbours are 0
  FixVector out;
  // Near (51,50) the surface there is below 1000, but the test reads cell 50 whole.
  EXPECT_EQ(terrain_line_hit(50 * 1024 + 900, 50 * 1024, 5000, 50 * 1024 + 900, 52 * 1024, 5000, &out), 1);
  EXPECT_EQ(terrain_line_hit(51 * 1024, 49 * 1024, 100, 51 * 1024, 52 * 1024, 100, &out), 0);
}

TEST_F(Marks, LineHitEdgeCases) {
  // One peak of height 20 (1280 units) at cell (100, 60), the ground 0 around it.
  height(100, 60) = 20;
  constexpr int32_t C = 1024, M = 512;
  expect_line_hits({
      // A level line at the peak's height touches it without going below it.
      {"grazing the top", 90 * C + M, 60 * C + M, 1280, 110 * C + M, 60 * C + M, 1280, 0, {}},
      {"one unit lower", 90 * C + M, 60 * C + M, 1279, 110 * C + M, 60 * C + M, 1279, 1,
       {100 * C + M, 60 * C + M, 1279}},
      // Sinking 64 units a cell from 1900: 1900 - 640 = 1260 at the peak's sample.
      {"sinking onto it", 90 * C + M, 60 * C + M, 1900, 110 * C + M, 60 * C + M, 620, 1,
       {100 * C + M, 60 * C + M, 1260}},
      // Along the cell edge: y = 61 * 1024 is row 61, one unit less is row 60.
      {"along the edge beside it", 90 * C, 61 * C, 0, 110 * C, 61 * C, 0, 0, {}},
      {"along the edge inside it", 90 * C, 61 * C - 1, 0, 110 * C, 61 * C - 1, 0, 1, {100 * C, 61 * C - 1, 0}},
      // A diagonal through the peak's corner samples it.
      {"through the corner", 95 * C, 55 * C, 0, 105 * C, 65 * C, 0, 1, {100 * C, 60 * C, 0}},
      {"zero length below it", 100 * C + M, 60 * C + M, 0, 100 * C + M, 60 * C + M, 5000, 0, {}},
      // Nine samples (cells 91 .. 99) then the end point in cell 101: cell 100 is stepped over.
      {"stepping over it", 91 * C + 600, 60 * C, 0, 101 * C + 500, 60 * C, 0, 0, {}},
      {"ending in it", 90 * C + 600, 60 * C, 0, 100 * C + 500, 60 * C, 0, 1, {100 * C + 500, 60 * C, 0}},
      // Off the map the cells wrap: column -412 is column 100.
      {"off the map", (95 - 512) * C + M, 60 * C + M, 0, (105 - 512) * C + M, 60 * C + M, 0, 1,
       {(100 - 512) * C + M, 60 * C + M, 0}},
      {"a map further up", 95 * C + M, (60 + 512) * C + M, 0, 105 * C + M, (60 + 512) * C + M, 0, 1,
       {100 * C + M, (60 + 512) * C + M, 0}},
  });
}

// The rule written out plainly: samples a whole step (1024 along the major axis) apart from the
// start, |major >> 10| of them, the last one replaced by the end point; the first below its
// cell's height is the hit.
int32_t line_hit_rule(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, FixVector* out) {
  if (x1 == x0 && y1 == y0) return 0;
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0, dz = int64_t(z1) - z0;
  const bool x_major = std::llabs(dx) > std::llabs(dy);
  const int64_t major = x_major ? dx : dy, length = std::llabs(major);
  auto per_step = [&](int64_t d) { return int32_t(std::clamp<int64_t>(d * 1024 / length, INT32_MIN, INT32_MAX)); };
  const int32_t along = major > 0 ? 1024 : -1024;
  const FixVector step =
      x_major ? FixVector{along, per_step(dy), per_step(dz)} : FixVector{per_step(dx), along, per_step(dz)};
  FixVector q = {x0, y0, z0};
  for (int64_t n = std::llabs(major >> 10); n >= 0;) {
    if (q.z < terrain_heights[((q.y >> 10) & TERRAIN_MASK) * TERRAIN_SIZE + ((q.x >> 10) & TERRAIN_MASK)] * 64) {
      *out = q;
      return 1;
    }
    --n;
    q = n == 0 ? FixVector{x1, y1, z1} : vec_add(q, step);
  }
  return 0;
}

TEST_F(Marks, LineHitFollowsTheRuleOnRandomSegmentsOverHills) {
  const datagen::TerrainMaps maps = datagen::make_terrain(datagen::TerrainKind::Hills);
  std::memcpy(terrain_heights, maps.heights.data(), TERRAIN_CELLS);
  uint64_t seed = 99;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(seed >> 32);
  };
  auto within = [&](int32_t lo, int32_t hi) { return int32_t(lo + int64_t(next() % uint32_t(int64_t(hi) - lo + 1))); };
  auto ground = [](int32_t x, int32_t y) { return terrain_height(x, y); };
  int hits = 0, misses = 0;
  for (int i = 0; i < 40000; ++i) {
    int32_t x0, y0, z0, x1, y1, z1;
    switch (i % 5) {
      case 0: {  // eye to eye, up to 64 cells apart, as the units look
        x0 = within(0, 512 * 1024 - 1), y0 = within(0, 512 * 1024 - 1);
        x1 = x0 + within(-65536, 65536), y1 = y0 + within(-65536, 65536);
        z0 = ground(x0, y0) + 2000, z1 = ground(x1, y1) + 2000;
        break;
      }
      case 1:  // short, of every length up to a few cells, near the ground
        x0 = within(0, 512 * 1024 - 1), y0 = within(0, 512 * 1024 - 1);
        x1 = x0 + within(-6000, 6000), y1 = y0 + within(-6000, 6000);
        z0 = ground(x0, y0) + within(-500, 1500), z1 = ground(x1, y1) + within(-500, 1500);
        break;
      case 2:  // long, off the map and across its wrap, at any height
        x0 = within(-600 * 1024, 1100 * 1024), y0 = within(-600 * 1024, 1100 * 1024);
        x1 = within(-600 * 1024, 1100 * 1024), y1 = within(-600 * 1024, 1100 * 1024);
        z0 = within(0, 17000), z1 = within(0, 17000);
        break;
      case 3:  // a shot falling from the sky
        x0 = within(0, 512 * 1024 - 1), y0 = within(0, 512 * 1024 - 1);
        x1 = x0 + within(-100000, 100000), y1 = y0 + within(-100000, 100000);
        z0 = within(10000, 40000), z1 = within(-20000, 5000);
        break;
      default: {  // anywhere out to the limits of the values; now and then millions of cells long
        auto near = [&](int32_t a) {
          return int32_t(std::clamp<int64_t>(int64_t(a) + within(-300000, 300000), INT32_MIN, INT32_MAX));
        };
        x0 = int32_t(next()), y0 = int32_t(next()), z0 = int32_t(next());
        const bool anywhere = i % 2000 == 4;
        x1 = anywhere ? int32_t(next()) : near(x0), y1 = anywhere ? int32_t(next()) : near(y0);
        z1 = anywhere ? int32_t(next()) : near(z0);
        break;
      }
    }
    FixVector expected = {-1, -1, -1};
    const int32_t hit = line_hit_rule(x0, y0, z0, x1, y1, z1, &expected);
    (hit ? hits : misses) += 1;
    for (const bool wide : sight_ways()) {
      const SightWay way(wide);
      FixVector out = {-1, -1, -1};
      ASSERT_EQ(terrain_line_hit(x0, y0, z0, x1, y1, z1, &out), hit)
          << i << " wide " << wide << ": " << x0 << "," << y0 << "," << z0 << " -> " << x1 << "," << y1 << "," << z1;
      if (hit) {
        ASSERT_EQ(out, expected) << i << " wide " << wide;
      }
    }
  }
  // Both outcomes are common enough for the comparison to mean something.
  EXPECT_GT(hits, 4000);
  EXPECT_GT(misses, 4000);
}

}  // namespace
