// Mission terrains: the 512 x 512 height picture "topo.pcx" and colour picture "topc.pcx" of a
// mission folder, made from the builder's own landscape recipes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/palette_writer.h"

namespace datagen {

constexpr int TERRAIN_MAP_SIZE = 512;

// The landscapes the builder can make. TestGround is flat (height 32) with a checker of
// 16-cell squares and one straight ridge across the middle (see below), for tests and for
// trying things out.
enum class TerrainKind { Hills, Valleys, Plateaus, Craters, TestGround };

// The test ground's ridge: rows TEST_RIDGE_ROW - TEST_RIDGE_HALF_WIDTH + 1 ..
// TEST_RIDGE_ROW + TEST_RIDGE_HALF_WIDTH - 1 of columns TEST_RIDGE_FIRST_COLUMN ..
// TEST_RIDGE_LAST_COLUMN rise to TEST_RIDGE_HEIGHT at its crest row.
constexpr int TEST_GROUND_HEIGHT = 32;
constexpr int TEST_RIDGE_ROW = 256;
constexpr int TEST_RIDGE_HALF_WIDTH = 6;
constexpr int TEST_RIDGE_HEIGHT = 128;
constexpr int TEST_RIDGE_FIRST_COLUMN = 96;
constexpr int TEST_RIDGE_LAST_COLUMN = 416;

// Both pictures of a terrain, 512 x 512 bytes each, row y at y * 512. Heights are in units of
// 64 world units; a colour value c gives the cell the terrain ramp's colour c / 4 before the
// game adds its slope shading.
struct TerrainMaps {
  std::vector<uint8_t> heights;
  std::vector<uint8_t> colours;
};

TerrainMaps make_terrain(TerrainKind kind);

// Writes "topo.pcx" and "topc.pcx" into the folder. The pictures carry a palette for other
// programs only: greys for the heights, the given palette's terrain ramp for the colours.
bool write_terrain(const std::string& folder, const TerrainMaps& maps, const Palette& palette);

// The starter's mission terrains: folder "world_<world>\miss<mission>" of the data folder, the
// landscape, and the sky that suits it.
struct StarterTerrain {
  int world;
  int mission;
  TerrainKind kind;
  int sky;
};
const std::vector<StarterTerrain>& starter_terrains();
bool write_starter_terrains(const std::string& data_folder);

}  // namespace datagen
