// The terrain pictures and the fog tables of a mission.
#include "mission/terrain_load.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/dosfs.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "render/lights.h"
#include "render/terrain.h"

namespace {

constexpr int32_t MAX_SLOPE = 20;

[[noreturn]] void wrong_size(const char* name, int32_t width, int32_t height) {
  fatal_error("%s is %dx%d, not %dx%d.\n", name, width, height, TERRAIN_SIZE, TERRAIN_SIZE);
}

// One picture of exactly the map's size into a map. The size is checked from the header
// before anything is decoded, so a picture claiming a huge size is refused without taking
// memory for it; the loader reports missing and damaged files itself.
void load_map(const char* name, uint8_t* map) {
  if (FILE* file = dos_fopen(name, "rb")) {
    uint8_t header[12];
    const bool whole = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (whole) {
      auto u16 = [&](int at) { return int32_t(header[at] | (header[at + 1] << 8)); };
      const int32_t width = u16(8) - u16(4) + 1, height = u16(10) - u16(6) + 1;
      if (width != TERRAIN_SIZE || height != TERRAIN_SIZE) wrong_size(name, width, height);
    }
  }
  int32_t width = 0, height = 0;
  uint8_t* picture = load_pcx(name, &width, &height);
  if (width != TERRAIN_SIZE || height != TERRAIN_SIZE) {
    std::free(picture);
    wrong_size(name, width, height);
  }
  std::memcpy(map, picture, TERRAIN_CELLS);
  std::free(picture);
}

// The fog term of one distance: 32 - curve(v), held to 0..31.
int32_t fog_term(int64_t v, int32_t mode) {
  int64_t falloff;
  switch (mode) {
    case FOG_CUBIC_DARK:
    case FOG_CUBIC_LIGHT: falloff = (v * v * v) >> 10; break;
    case FOG_QUADRATIC_DARK:
    case FOG_QUADRATIC_LIGHT: falloff = (v * v) >> 5; break;
    default: falloff = v; break;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(32 - falloff, 0, 31));
}

bool light_mode(int32_t mode) { return mode < FOG_CUBIC_DARK || mode > FOG_LINEAR_DARK; }

}  // namespace

void Load_Terrain_Maps() {
  for (int32_t i = 0; i < ROW_WIDTH_TABLE_SIZE; ++i) row_width_table[i] = ((i * 450) >> 10) - 1;
  load_map("topo.pcx", terrain_heights);
  load_map("topc.pcx", terrain_shade);
  terrain_maps[0] = terrain_heights;
  terrain_maps[1] = terrain_shade;
  terrain_maps[2] = terrain_shade_base;
  // Slopes that fall toward +x are lit, those that rise are dark. Neighbours are taken along
  // the flat array (a row's first and last cells see the rows beside them); the map's very
  // first and last cells stand in for the neighbour they lack.
  for (int32_t k = 0; k < TERRAIN_CELLS; ++k) {
    const int32_t before = terrain_heights[std::max(k - 1, 0)];
    const int32_t after = terrain_heights[std::min(k + 1, TERRAIN_CELLS - 1)];
    const int32_t slope = std::clamp((before - after) >> 1, -MAX_SLOPE, MAX_SLOPE);
    const int32_t shade = std::clamp(slope + (terrain_shade[k] >> 2), TERRAIN_RAMP_FIRST, TERRAIN_RAMP_LAST);
    terrain_shade[k] = terrain_shade_base[k] = static_cast<uint8_t>(shade);
  }
}

void Load_Terrain_Heights(const char* path) { load_map(path, terrain_heights); }

void Set_Fog_Tables(int32_t distance, int32_t mode) {
  // The terrain table divides by the distance, and the terrain needs at least one row to draw.
  const int32_t a = std::max(distance, 1);
  REAR_CLIPPING_PLANE = a;
  const bool light = light_mode(mode);
  for (int32_t i = 0; i < FOG_TABLE_SIZE; ++i) {
    const int32_t terrain = fog_term(i * 32 / a, mode);
    const int32_t object = fog_term(i / 2, mode);
    terrain_fog_table[i] = static_cast<uint8_t>(light ? 63 - terrain : terrain);
    object_fog_table[i] = static_cast<uint8_t>(light ? 63 - object : object);
  }
  shadows_and_lights = light ? 0 : shadows_setting;
}
