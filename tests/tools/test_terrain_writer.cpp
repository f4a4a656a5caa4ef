// The starter terrains and skies: the mission-folder layout, the pictures' sizes, and the
// sky palettes' terrain ramp that keeps shaded ramp colours inside the ramp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/terrain_load.h"
#include "platform/pcx.h"
#include "platform/video.h"
#include "render/terrain.h"
#include "tests/support/test_support.h"
#include "tests/support/starter_cache.h"
#include "tools/datagen.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace fs = std::filesystem;

namespace {

class TerrainWriter : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
  }
  void TearDown() override { dosfs_init(); }
};

TEST_F(TerrainWriter, StarterDataHoldsTheMissionTerrainsAndTheSkies) {
  const fs::path start = fs::temp_directory_path() / ("vdt" + std::to_string(::getpid()));
  fs::remove_all(start);
  // The folder name carries the process id, so two test runs at once do not share a folder, and
  // any leftover from an earlier run with the same id is removed first.
  ASSERT_TRUE(vd_test::install_starter_data(start.string()));
  // The starter data's game files sit under GAMEDATA. World and mission folders hang from it, and
  // the sky pictures and palettes sit in SCREENS.
  const fs::path data = start / "GAMEDATA";

  ASSERT_EQ(datagen::starter_terrains().size(), 5u);
  for (const auto& t : datagen::starter_terrains()) {
    const fs::path folder = data / ("world_" + std::to_string(t.world)) / ("miss" + std::to_string(t.mission));
    // Load_Terrain_Maps reads from the DOS current folder, so this change of folder must come
    // before it.
    ASSERT_EQ(dos_chdir(folder.c_str()), 0) << folder;
    Load_Terrain_Maps();  // refuses anything that is not 512 x 512
    const auto [low, high] = std::minmax_element(terrain_heights, terrain_heights + TERRAIN_CELLS);
    if (t.kind == datagen::TerrainKind::TestGround) {
      EXPECT_EQ(*low, datagen::TEST_GROUND_HEIGHT);
      EXPECT_EQ(*high, datagen::TEST_RIDGE_HEIGHT);
      // A cell's index is row * TERRAIN_SIZE + column. Column 256 on the ridge row holds the ridge
      // height, and the same column TEST_RIDGE_HALF_WIDTH rows further down is back at ground
      // height.
      EXPECT_EQ(terrain_heights[datagen::TEST_RIDGE_ROW * TERRAIN_SIZE + 256], datagen::TEST_RIDGE_HEIGHT);
      EXPECT_EQ(terrain_heights[(datagen::TEST_RIDGE_ROW + datagen::TEST_RIDGE_HALF_WIDTH) * TERRAIN_SIZE + 256],
                datagen::TEST_GROUND_HEIGHT);
    } else {
      // Every terrain other than the test ground must span more than 60 height units between its
      // lowest and highest cell.
      EXPECT_GT(*high - *low, 60) << "mission " << t.mission << " has relief";
    }
    EXPECT_GE(t.sky, 0);
    EXPECT_LT(t.sky, datagen::STARTER_SKY_COUNT);
  }

  for (int sky = 0; sky < datagen::STARTER_SKY_COUNT; ++sky) {
    const fs::path screens = data / "SCREENS";
    const std::string n = std::to_string(sky);
    // Each sky has a 320x200 and a 640x480 picture, each compared pixel for pixel with what the
    // generator makes.
    for (auto [name, w, h] : {std::tuple{"sky" + n + ".pcx", 320, 200}, std::tuple{"ssky" + n + ".pcx", 640, 480}}) {
      int32_t width = 0, height = 0;
      uint8_t* picture = load_pcx((screens / name).c_str(), &width, &height);
      EXPECT_EQ(width, w) << name;
      EXPECT_EQ(height, h) << name;
      EXPECT_EQ(std::vector<uint8_t>(picture, picture + size_t(w) * h), datagen::make_sky_picture(sky, w, h)) << name;
      std::free(picture);
    }
    load_palette((screens / ("sky" + n + ".pal")).c_str());
    const datagen::Palette expected = datagen::sky_palette(sky);
    // 768 bytes are 256 colours of three components each.
    EXPECT_EQ(std::memcmp(palette, expected.data(), 768), 0) << sky;
    const auto tables = datagen::sky_shade_tables(sky);
    // Colour 0 is left out, so only colours 1 to 255 of each table are compared.
    for (int t = 0; t < NUM_SHADE_TABLES; ++t)
      for (int c = 1; c < 256; ++c) ASSERT_EQ(shade_tables[t][c], tables[size_t(t) * 256 + c]) << sky;
  }
  fs::remove_all(start);
}

TEST_F(TerrainWriter, SkyPalettesKeepTheTerrainRampAndTheOtherColoursApart) {
  // The painter interpolates between palette indices, so a shaded ramp colour must stay in the
  // ramp; and what models show must never shade into it, or it would change with the mission.
  const datagen::Palette general = datagen::general_palette();
  auto in_ramp = [](int c) { return c >= datagen::TERRAIN_RAMP_FIRST && c <= datagen::TERRAIN_RAMP_LAST; };
  for (int sky = 0; sky < datagen::STARTER_SKY_COUNT; ++sky) {
    const datagen::Palette p = datagen::sky_palette(sky);
    // The three components of colour 8 must add up to zero.
    EXPECT_EQ(p[8 * 3] + p[8 * 3 + 1] + p[8 * 3 + 2], 0) << "the ramp starts at black";
    // Comparing against the previous sum minus one means each ramp colour must be at least as
    // bright as the one before. For example, 30 after 30 passes because 30 > 29.
    for (int c = datagen::TERRAIN_RAMP_FIRST + 1; c <= datagen::TERRAIN_RAMP_LAST; ++c)
      EXPECT_GT(p[c * 3] + p[c * 3 + 1] + p[c * 3 + 2], p[(c - 1) * 3] + p[(c - 1) * 3 + 1] + p[(c - 1) * 3 + 2] - 1)
          << sky << " " << c;
    // From colour 72 to the end, every sky palette matches the general palette byte for byte.
    EXPECT_TRUE(std::equal(p.begin() + 72 * 3, p.end(), general.begin() + 72 * 3)) << "object colours unchanged";
    const auto tables = datagen::sky_shade_tables(sky);
    for (int t = 0; t < 128; ++t)
      for (int c = 1; c < 256; ++c) {
        const int shaded = tables[size_t(t) * 256 + c];
        // The check runs both ways: a ramp colour never shades out of the ramp, and a colour
        // outside the ramp never shades into it.
        ASSERT_EQ(in_ramp(shaded), in_ramp(c)) << "sky " << sky << " table " << t << " colour " << c << " gives " << shaded;
      }
    // Under the dark fogs, where three of the upper tables darken the ramp, the backdrop
    // keeps out of it too.
    if (datagen::sky_shade_rule(sky) == datagen::ShadeRule::DarkFog) {
      // Only dark-fog skies are checked, and both backdrop sizes must use no ramp index at all.
      for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 480}})
        for (uint8_t c : datagen::make_sky_picture(sky, w, h)) ASSERT_FALSE(in_ramp(c)) << "sky " << sky;
    }
  }
}

TEST_F(TerrainWriter, ColourMapsStayInTheRampsLowerHalf) {
  for (auto kind : {datagen::TerrainKind::Hills, datagen::TerrainKind::Valleys, datagen::TerrainKind::Plateaus,
                    datagen::TerrainKind::Craters, datagen::TerrainKind::TestGround}) {
    const datagen::TerrainMaps maps = datagen::make_terrain(kind);
    ASSERT_EQ(maps.heights.size(), size_t(TERRAIN_CELLS));
    ASSERT_EQ(maps.colours.size(), size_t(TERRAIN_CELLS));
    const auto [low, high] = std::minmax_element(maps.colours.begin(), maps.colours.end());
    // Each colour-map value shifted right by two must fall on a ramp index. For example, 179 >> 2
    // is 44 and passes the upper bound, while 180 >> 2 is 45 and fails it.
    EXPECT_GE(*low >> 2, datagen::TERRAIN_RAMP_FIRST) << int(kind);
    EXPECT_LE(*high >> 2, 44) << int(kind);
  }
}

}  // namespace
