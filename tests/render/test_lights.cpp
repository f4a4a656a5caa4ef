// The light grid and the light an object is drawn in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/camera.h"
#include "render/lights.h"
#include "render/terrain.h"

namespace {

class Lights : public testing::Test {
 protected:
  void SetUp() override {
    saved_camera_ = camera;
    saved_fog_.assign(std::begin(object_fog_table), std::end(object_fog_table));
    saved_ints_ = {light_level, second_light, sun_level, shadows_and_lights, sun_term};
    clear_lights();
    std::fill(std::begin(object_fog_table), std::end(object_fog_table), uint8_t(32));  // no fog
    std::memset(terrain_shade, 40, TERRAIN_CELLS);
    sun_level = 16;
    shadows_and_lights = 1;
    camera.position = {0, 0, 0};
  }
  void TearDown() override {
    clear_lights();
    camera = saved_camera_;
    std::copy(saved_fog_.begin(), saved_fog_.end(), object_fog_table);
    light_level = saved_ints_[0];
    second_light = saved_ints_[1];
    sun_level = saved_ints_[2];
    shadows_and_lights = saved_ints_[3];
    sun_term = saved_ints_[4];
  }
  static const LightCell& cell(int gx, int gy) { return light_grid.cells[gy][gx]; }
  // The terrain's part of the light of an object over a cell of that colour.
  static int32_t sun_part(uint8_t shade) { return ((shade - 7) >> 2) + sun_level; }

 private:
  Camera saved_camera_{};
  std::vector<uint8_t> saved_fog_;
  std::vector<int32_t> saved_ints_;
};

TEST_F(Lights, ACellShowsAtMostNineLightsAndLaterOnesOnlyFillItsTenthSlot) {
  const int32_t x = 5 * 32768 + 16384, y = 7 * 32768 + 16384;
  for (int i = 0; i < 12; ++i) light_add(x + i * 100, y, 1000, 50 + i);
  EXPECT_EQ(cell(5, 7).count, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cell(5, 7).intensities[i], 50 + i);
  EXPECT_EQ(cell(5, 7).intensities[9], 50 + 11);  // the last one overwrote the unseen slot
  // The tenth and later lights sit nearer to this point, yet the object sees only the first nine.
  light_level_at(x + 1100, y, 1000);
  EXPECT_EQ(second_light, 1);
  EXPECT_EQ(light_level, (58 - 0) >> 1);  // light 8, 300 units away
}

TEST_F(Lights, ALightReachesItsCellAndTheFourBesideItClampedAtTheEdges) {
  light_add(1000, 1000, 0, 10);
  EXPECT_EQ(cell(0, 0).count, 3);  // its own, and the clamped left and lower neighbours
  EXPECT_EQ(cell(1, 0).count, 1);
  EXPECT_EQ(cell(0, 1).count, 1);
  EXPECT_EQ(cell(1, 1).count, 0);
  light_add(8 * 32768, 8 * 32768, 0, 10);
  for (auto [gx, gy] : {std::pair{8, 8}, {9, 8}, {7, 8}, {8, 9}, {8, 7}}) EXPECT_EQ(cell(gx, gy).count, 1);
  clear_lights();
  for (const auto& row : light_grid.cells)
    for (const LightCell& c : row) EXPECT_EQ(c.count, 0);
}

TEST_F(Lights, TheNearestLightWithinReachLightsTheObject) {
  const FixVector p = {100000, 100000, 2000};
  struct Case {
    const char* what;
    std::vector<std::pair<FixVector, int32_t>> lights;  // position, intensity
    int32_t level;
    int32_t second;
  } cases[] = {
      {"none", {}, sun_part(40), 0},
      // Grid cells are far narrower than the reach; height makes up the distance.
      {"exactly at the reach", {{{p.x, p.y, p.z + LIGHT_REACH}, 300}}, sun_part(40), 0},
      {"just inside the reach", {{{p.x, p.y, p.z + LIGHT_REACH - 1}, 300}}, (300 - 255) >> 1, 1},
      {"the nearer of two", {{{p.x + 20480, p.y, p.z}, 100}, {{p.x, p.y - 10240, p.z}, 90}}, (90 - 10) >> 1, 1},
      {"a tie keeps the first", {{{p.x + 10240, p.y, p.z}, 100}, {{p.x - 10240, p.y, p.z}, 40}}, (100 - 10) >> 1, 1},
      {"too weak for its distance", {{{p.x + 30 * 1024, p.y, p.z}, 10}}, 0, 1},
  };
  for (const Case& c : cases) {
    clear_lights();
    for (const auto& [at, intensity] : c.lights) light_add(at.x, at.y, at.z, intensity);
    EXPECT_EQ(light_level_at(p.x, p.y, p.z), c.level) << c.what;
    EXPECT_EQ(light_level, c.level) << c.what;
    EXPECT_EQ(second_light, c.second) << c.what;
  }
}

TEST_F(Lights, DirectionsPointAtTheLightOrTheSun) {
  const FixVector p = {100000, 100000, 2000};
  light_add(p.x, p.y + 5000, p.z, 200);
  light_level_at(p.x, p.y, p.z);
  EXPECT_EQ(light_direction, (FixVector{0, 1024, 0}));
  EXPECT_EQ(sun_direction, vec_normalize_fast(vec_sub(SUN_POINT, p)));

  shadows_and_lights = 0;  // the light modes of the fog: point lights are ignored
  EXPECT_EQ(light_level_at(p.x, p.y, p.z), sun_part(40));
  EXPECT_EQ(second_light, 0);
  EXPECT_EQ(light_direction, sun_direction);
}

TEST_F(Lights, SunTermFollowsTheGroundColourUnderTheObject) {
  struct Case {
    uint8_t shade;
    int32_t term;
  } cases[] = {{8, 16 + 0}, {40, 16 + 8}, {71, 16 + 16}};
  for (const Case& c : cases) {
    terrain_shade[300 * TERRAIN_SIZE + 200] = c.shade;
    EXPECT_EQ(light_level_at(200 * 1024 + 10, 300 * 1024 + 10, 0), c.term) << int(c.shade);
    EXPECT_EQ(sun_term, c.term);
  }
  // Positions off the map read its edge cells.
  terrain_shade[0] = 8;
  terrain_shade[TERRAIN_CELLS - 1] = 71;
  EXPECT_EQ(light_level_at(-50000, -50000, 0), 16);
  EXPECT_EQ(light_level_at(600 * 1024, 600 * 1024, 0), 32);
}

TEST_F(Lights, FogOfTheDistanceToTheCameraRaisesOrLowersTheLevel) {
  for (int i = 0; i < 64; ++i) object_fog_table[i] = uint8_t(i);
  camera.position = {0, 0, 0};
  struct Case {
    int32_t distance;
    int32_t level;
  } cases[] = {
      // Over shade 40 the sun term is ((40 - 7) >> 2) + 16 = 24; the table adds f - 32 at f cells.
      {2 * 1024, 0},    // 24 + 2 - 32 is below 0
      {10 * 1024, 2},   // 24 + 10 - 32
      {40 * 1024, 32},  // 24 + 40 - 32
      {70 * 1024, 55},  // beyond the table: its last entry, 24 + 63 - 32
  };
  for (const Case& c : cases) EXPECT_EQ(light_level_at(c.distance, 0, 0), c.level) << c.distance;
  // The result stays within 0..128.
  std::fill(std::begin(object_fog_table), std::end(object_fog_table), uint8_t(255));
  light_add(50000, 0, 0, 1000);
  EXPECT_EQ(light_level_at(50000, 0, 0), 128);
}

}  // namespace
