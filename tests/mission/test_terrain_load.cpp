// The terrain pictures of a mission folder into the maps, and the fog tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/terrain_load.h"
#include "render/lights.h"
#include "render/terrain.h"
#include "tests/support/test_support.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

class TerrainLoad : public testing::Test {
 protected:
  void SetUp() override {
    // Death tests below re-run the test binary for each EXPECT_EXIT, so the child repeats SetUp
    // and builds its own headless machine and directory.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    start_headless_machine();
    dir_ = fresh_test_dir("vd_terrain_load");
    // Load_Terrain_Maps opens topo.pcx and topc.pcx by bare name, so the DOS side's working
    // directory must be the fresh test directory.
    ASSERT_EQ(dos_chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The DOS file system is reinitialised before the directory is deleted, so the next test
    // starts from a new DOS state.
    dosfs_init();
    fs::remove_all(dir_);
  }
  void write(const std::string& name, int width, int height, const std::vector<uint8_t>& pixels) {
    ASSERT_TRUE(datagen::write_pcx((dir_ / name).string(), width, height, pixels, datagen::general_palette()));
  }
  void write_maps(const std::vector<uint8_t>& heights, const std::vector<uint8_t>& colours) {
    write("topo.pcx", TERRAIN_SIZE, TERRAIN_SIZE, heights);
    write("topc.pcx", TERRAIN_SIZE, TERRAIN_SIZE, colours);
  }
  // Row-major index with rows of TERRAIN_SIZE cells, for example at(50, 100) = 100 * 512 + 50 =
  // 51250.
  static int at(int x, int y) { return y * TERRAIN_SIZE + x; }

  fs::path dir_;
};

TEST_F(TerrainLoad, PicturesFillTheMapsAndTheRowWidthTable) {
  const datagen::TerrainMaps maps = datagen::make_terrain(datagen::TerrainKind::Hills);
  write_maps(maps.heights, maps.colours);
  Load_Terrain_Maps();
  EXPECT_TRUE(std::equal(maps.heights.begin(), maps.heights.end(), terrain_heights));
  EXPECT_EQ(terrain_maps[0], terrain_heights);
  EXPECT_EQ(terrain_maps[1], terrain_shade);
  EXPECT_EQ(terrain_maps[2], terrain_shade_base);
  // After loading, the shade map and its base copy hold identical bytes.
  EXPECT_EQ(0, std::memcmp(terrain_shade, terrain_shade_base, TERRAIN_CELLS));
  for (int i = 0; i < TERRAIN_CELLS; ++i) {
    ASSERT_GE(terrain_shade[i], TERRAIN_RAMP_FIRST);
    ASSERT_LE(terrain_shade[i], TERRAIN_RAMP_LAST);
  }
  // Each product noted below is 450 times the index, and the expected entry is one below that
  // product shifted right by 10, so entry 0 is -1.
  EXPECT_EQ(row_width_table[0], -1);
  EXPECT_EQ(row_width_table[10], 3);    // 4500 >> 10 = 4
  EXPECT_EQ(row_width_table[63], 26);   // 28350 >> 10 = 27
  EXPECT_EQ(row_width_table[127], 54);  // 57150 >> 10 = 55
}

// Shade is the colour shifted right by 2, plus half the height difference between the left and
// right neighbours, held to ±20, then held to the ramp.
TEST_F(TerrainLoad, SlopesAlongXShadeTheColourMapAndSlopesAlongYDoNot) {
  // A ridge along x (its crest is row 100) and a ramp rising toward +x from column 300.
  std::vector<uint8_t> heights(TERRAIN_CELLS, 10), colours(TERRAIN_CELLS, 160);  // 160 / 4 = 40
  // The ridge's rows differ only in y, so every cell's x neighbours share its height.
  for (int x = 0; x < TERRAIN_SIZE; ++x)
    for (int d = -20; d <= 20; ++d) heights[size_t(at(x, 100 + d))] = uint8_t(200 - 9 * std::abs(d));
  // Heights climb 3 per column from 10 at x = 300 to 127 at x = 339, then fall back to 10 at x =
  // 340.
  for (int y = 300; y < 310; ++y)
    for (int x = 300; x < 340; ++x) heights[size_t(at(x, y))] = uint8_t(10 + 3 * (x - 300));
  for (int y = 400; y < 410; ++y)
    for (int x = 300; x < 304; ++x) heights[size_t(at(x, y))] = uint8_t(250 - 60 * (x - 300));
  write_maps(heights, colours);
  Load_Terrain_Maps();
  // Along the ridge the neighbours in x are level: no shading on either flank.
  for (int d = -25; d <= 25; ++d) EXPECT_EQ(terrain_shade[at(50, 100 + d)], 40) << d;
  // Rising toward +x: (h[x-1] - h[x+1]) >> 1 = -3, rounding down at the ramp's foot.
  EXPECT_EQ(terrain_shade[at(310, 305)], 37);
  // Here the left neighbour (299) is off the ramp at 10 and the right one (301) is 13; the
  // arithmetic shift turns -3 into -2.
  EXPECT_EQ(terrain_shade[at(300, 305)], 38);  // (10 - 13) >> 1 = -2
  // Falling steeply toward +x the shading is held to +20.
  EXPECT_EQ(terrain_shade[at(339, 305)], 60);  // (124 - 10) >> 1 = 57
  // The drop from 250 at x = 300 to 130 at x = 302 gives exactly the +20 limit after the shift.
  EXPECT_EQ(terrain_shade[at(301, 405)], 60);  // (250 - 130) >> 1 = 60
  // A sparse stride of 4099 samples cells across many rows.
  for (int i = 0; i < TERRAIN_CELLS; i += 4099) ASSERT_LE(terrain_shade[i], TERRAIN_RAMP_LAST);
}

// Cells are taken as one flat array, so neighbours run across row ends; the first and last cells
// stand in for their own missing neighbour.
TEST_F(TerrainLoad, ColourIsHeldToTheTerrainRampAndTheMapEdgesStayInside) {
  std::vector<uint8_t> heights(TERRAIN_CELLS, 0), colours(TERRAIN_CELLS, 0);
  colours[1] = 255;
  heights[0] = 100;                  // the first cell has no cell before it
  heights[TERRAIN_CELLS - 1] = 100;  // the last has none after it
  heights[TERRAIN_CELLS - 2] = 40;
  write_maps(heights, colours);
  Load_Terrain_Maps();
  EXPECT_EQ(terrain_shade[0], 20);             // itself before it: (100 - 0) >> 1 = 50, held to 20
  // 63 + 20 = 83 lies above the ramp, so the expected 71 is the ramp's top.
  EXPECT_EQ(terrain_shade[1], 71);             // 255 >> 2 = 63, plus (100 - 0) >> 1 held to 20
  EXPECT_EQ(terrain_shade[2], 8);              // colour 0 is held to the ramp's first colour
  EXPECT_EQ(terrain_shade[TERRAIN_CELLS - 1], 8);  // (40 - 100) >> 1 = -30, held to -20, then to 8
  // This cell sees 0 before it and 100 after it: -50, held to -20, giving -20, held to 8.
  EXPECT_EQ(terrain_shade[TERRAIN_CELLS - 2], 8);
}

// EXPECT_EXIT takes its messages as regular expressions, which is why the dots are escaped.
TEST_F(TerrainLoad, PicturesOfAnyOtherSizeAreRefusedByName) {
  const std::vector<uint8_t> good(TERRAIN_CELLS, 10);
  struct Case {
    const char* file;
    int width, height;
    const char* message;
  } cases[] = {
      {"topo.pcx", 511, 512, "topo\\.pcx is 511x512, not 512x512"},
      {"topo.pcx", 512, 513, "topo\\.pcx is 512x513, not 512x512"},
      {"topc.pcx", 256, 256, "topc\\.pcx is 256x256, not 512x512"},
      {"topc.pcx", 4096, 4096, "topc\\.pcx is 4096x4096, not 512x512"},
  };
  for (const Case& c : cases) {
    // Both maps are rewritten with the right size before each case, so only the named picture is
    // wrong.
    write_maps(good, good);
    write(c.file, c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height, 10));
    EXPECT_EXIT(Load_Terrain_Maps(), testing::ExitedWithCode(1), c.message) << c.file;
  }
  write_maps(good, good);
  // With topc.pcx gone, the loader stops at the open step instead of the size check.
  fs::remove(dir_ / "topc.pcx");
  EXPECT_EXIT(Load_Terrain_Maps(), testing::ExitedWithCode(1), "Can't open topc\\.pcx for reading\\.");
}

// --- fog tables ---

std::vector<int> terrain_fog() { return {std::begin(terrain_fog_table), std::end(terrain_fog_table)}; }
// The fog tables are copied into vectors so they can be sliced and compared whole.
std::vector<int> object_fog() { return {std::begin(object_fog_table), std::end(object_fog_table)}; }

// Set_Fog_Tables overwrites REAR_CLIPPING_PLANE and shadows_and_lights, so both are saved and
// restored around each test.
class FogTables : public testing::Test {
 protected:
  void SetUp() override {
    saved_rear_ = REAR_CLIPPING_PLANE;
    saved_shadows_ = shadows_and_lights;
  }
  void TearDown() override {
    REAR_CLIPPING_PLANE = saved_rear_;
    shadows_and_lights = saved_shadows_;
  }

 private:
  int32_t saved_rear_ = 63, saved_shadows_ = 1;
};

TEST_F(FogTables, LinearToDarkOverSixteenCells) {
  // Over 16 cells the terrain table drops about 2 per entry and is 0 from entry 16 on.
  Set_Fog_Tables(16, FOG_LINEAR_DARK);
  EXPECT_EQ(REAR_CLIPPING_PLANE, 16);
  EXPECT_EQ(shadows_and_lights, 1);
  const auto t = terrain_fog();
  EXPECT_EQ(std::vector<int>(t.begin(), t.begin() + 5), (std::vector<int>{31, 30, 28, 26, 24}));
  for (int i = 16; i < 64; ++i) EXPECT_EQ(t[size_t(i)], 0) << i;
  const auto o = object_fog();
  // The object table fades more slowly and never reaches 0: its last two entries are still 1.
  EXPECT_EQ(std::vector<int>(o.begin(), o.begin() + 7), (std::vector<int>{31, 31, 31, 31, 30, 30, 29}));
  EXPECT_EQ(o[62], 1);
  EXPECT_EQ(o[63], 1);
}

TEST_F(FogTables, CubicToDarkOverTheWholeTable) {
  // The cubic curve stays at full shade through entry 25, and the object table matches the terrain
  // table except for its last entry.
  Set_Fog_Tables(63, FOG_CUBIC_DARK);
  const auto t = terrain_fog();
  for (int i = 0; i <= 25; ++i) EXPECT_EQ(t[size_t(i)], 31) << i;
  EXPECT_EQ(t[26], 30);
  EXPECT_EQ(t[32], 28);
  EXPECT_EQ(t[48], 19);
  EXPECT_EQ(t[62], 3);
  EXPECT_EQ(t[63], 0);
  auto o = object_fog();
  EXPECT_EQ(o[63], 3);
  // Zeroing the one differing entry lets the rest be compared as a whole.
  o[63] = 0;
  EXPECT_EQ(o, t);
}

TEST_F(FogTables, EveryModeAndTheLightModesMirrorTheDarkOnes) {
  struct Case {
    int32_t mode;
    int32_t at_10;  // terrain entry 10 with a fog distance of 32
  } cases[] = {{0, 31}, {1, 32 - (100 >> 5)}, {2, 22}};
  for (const Case& c : cases) {
    // Modes 0 to 2 fade to dark and keep shadows on; adding 3 selects the light version, which
    // turns shadows off.
    Set_Fog_Tables(32, c.mode);
    EXPECT_EQ(terrain_fog_table[10], std::min(c.at_10, 31)) << c.mode;
    const auto dark_terrain = terrain_fog(), dark_object = object_fog();
    EXPECT_EQ(shadows_and_lights, 1);
    Set_Fog_Tables(32, c.mode + 3);
    EXPECT_EQ(shadows_and_lights, 0) << c.mode + 3;
    for (int i = 0; i < 64; ++i) {
      // Each light entry is 63 minus the matching dark entry, so 31 becomes 32 and 0 becomes 63.
      EXPECT_EQ(terrain_fog_table[i], 63 - dark_terrain[size_t(i)]) << c.mode + 3 << " " << i;
      EXPECT_EQ(object_fog_table[i], 63 - dark_object[size_t(i)]) << c.mode + 3 << " " << i;
    }
  }
  // Unknown modes fade linearly to light.
  Set_Fog_Tables(32, FOG_LINEAR_LIGHT);
  const auto linear = terrain_fog();
  // Modes past the known range, or below it, fall back to the linear light table.
  for (int32_t mode : {6, 99, -1}) {
    Set_Fog_Tables(32, mode);
    EXPECT_EQ(terrain_fog(), linear) << mode;
    EXPECT_EQ(shadows_and_lights, 0);
  }
}

TEST_F(FogTables, ADistanceBelowOneCountsAsOne) {
  // With a distance of 1, q = 32 i: entry 0 is the nearest shade (31, or 63 - 31 = 32 to
  // light) and from entry 1 on the far end (0, or 63).
  for (int32_t distance : {0, -5, INT32_MIN}) {
    // Zero, a small negative value and the most negative int32 are all raised to 1.
    Set_Fog_Tables(distance, FOG_CUBIC_DARK);
    EXPECT_EQ(REAR_CLIPPING_PLANE, 1) << distance;
    EXPECT_EQ(terrain_fog_table[0], 31) << distance;
    EXPECT_EQ(terrain_fog_table[1], 0) << distance;
    Set_Fog_Tables(distance, FOG_LINEAR_LIGHT);
    EXPECT_EQ(REAR_CLIPPING_PLANE, 1) << distance;
    EXPECT_EQ(terrain_fog_table[0], 32) << distance;
    EXPECT_EQ(terrain_fog_table[1], 63) << distance;
  }
}

}  // namespace
