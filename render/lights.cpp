// The light grid and object lighting.
#include "render/lights.h"

#include <algorithm>
#include <iterator>

#include "render/camera.h"
#include "render/terrain.h"

LightGrid light_grid;

int32_t light_level = 32;
FixVector light_direction = {0, 0, FIX_ONE};
int32_t second_light = 0;
FixVector sun_direction = {0, 0, FIX_ONE};
int32_t sun_term = 0;
int32_t sun_level = 16;
int32_t shadows_and_lights = 1;
int32_t shadows_setting = 1;
uint8_t object_fog_table[64];

namespace {

// Maps a world coordinate to its light-grid cell, 32768 units each, clamped to 0..15. For example
// 600000 >> 15 = 18, which is held at 15.
int32_t grid_index(int32_t world) { return std::clamp(world >> 15, 0, LIGHT_GRID_SIZE - 1); }

}  // namespace

void clear_lights() {
  for (auto& row : light_grid.cells)
    for (LightCell& cell : row) cell.count = 0;
}

void light_add(int32_t x, int32_t y, int32_t z, int32_t intensity) {
  const int32_t gx = x >> 15, gy = y >> 15;
  // The light's own cell and its four side neighbours. Near the map's edge a neighbour clamps onto
  // the same cell, so at gx = 0 cell 0 takes the light twice.
  const int32_t around[5][2] = {{gx, gy}, {gx + 1, gy}, {gx - 1, gy}, {gx, gy + 1}, {gx, gy - 1}};
  for (const auto& g : around) {
    LightCell& cell = light_grid.cells[std::clamp(g[1], 0, LIGHT_GRID_SIZE - 1)]
                                      [std::clamp(g[0], 0, LIGHT_GRID_SIZE - 1)];
    // A full cell keeps taking lights into its unseen tenth slot.
    const int32_t s = std::clamp(cell.count, 0, MAX_CELL_LIGHTS);
    cell.positions[s] = {x, y, z};
    cell.intensities[s] = intensity;
    if (s < MAX_CELL_LIGHTS) cell.count = s + 1;
  }
}

int32_t light_level_at(int32_t x, int32_t y, int32_t z) {
  const FixVector p = {x, y, z};
  const int32_t cx = std::clamp(x >> 10, 0, TERRAIN_MASK), cy = std::clamp(y >> 10, 0, TERRAIN_MASK);
  // The terrain shade under the object, offset and quartered, plus sun_level. Shade 15 gives ((15
  // - 7) >> 2) + 16 = 18, and shade 3 gives -1 + 16 = 15.
  sun_term = ((terrain_shade[cy * TERRAIN_SIZE + cx] - 7) >> 2) + sun_level;
  sun_direction = vec_normalize_fast(vec_sub(SUN_POINT, p));

  const LightCell& cell = light_grid.cells[grid_index(y)][grid_index(x)];
  int32_t nearest = -1;
  // Only lights strictly nearer than LIGHT_REACH count; on equal distances the earlier slot is
  // kept.
  int32_t nearest_distance = LIGHT_REACH;
  for (int32_t i = 0; i < std::clamp(cell.count, 0, MAX_CELL_LIGHTS); ++i) {
    const int32_t d = vec_length_fast(vec_sub(p, cell.positions[i]));
    if (d >= 0 && d < nearest_distance) {
      nearest = i;
      nearest_distance = d;
    }
  }

  int64_t level;
  if (nearest >= 0 && shadows_and_lights != 0) {
    light_direction = vec_normalize_fast(vec_sub(cell.positions[nearest], p));
    // Intensity less the distance in cells, halved. Intensity 100 at 20480 units gives (100 - 20)
    // >> 1 = 40.
    level = (int64_t(cell.intensities[nearest]) - (nearest_distance >> 10)) >> 1;
    second_light = 1;
  } else {
    second_light = 0;
    level = sun_term;
    light_direction = sun_direction;
  }

  // The fog entry is picked by the camera distance in cells, capped at 63. Subtracting 32 makes an
  // entry of 32 neutral, and the sum is held to 0..128.
  const int32_t f = std::clamp(vec_length_fast(vec_sub(p, camera.position)) >> 10, 0, 63);
  level = std::clamp<int64_t>(level + object_fog_table[f] - 32, 0, 128);
  light_level = static_cast<int32_t>(level);
  return light_level;
}

void lights_reset() {
  light_grid = LightGrid{};
  light_level = 32;
  light_direction = {0, 0, FIX_ONE};
  second_light = 0;
  sun_direction = {0, 0, FIX_ONE};
  sun_term = 0;
  sun_level = 16;
  shadows_and_lights = 1;
  shadows_setting = 1;
  std::fill(std::begin(object_fog_table), std::end(object_fog_table), uint8_t{0});
}
