#include "tools/terrain_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "tools/noise.h"
#include "tools/pcx_writer.h"
#include "tools/sky_writer.h"

namespace datagen {

namespace {

constexpr int N = TERRAIN_MAP_SIZE;
constexpr int CELLS = N * N;

using Field = std::vector<double>;

// Rescales a field so that its lowest value becomes `low` and its highest `high`.
void stretch(Field& f, double low, double high) {
  const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
  const double a = *lo, span = std::max(*hi - *lo, 1e-9);
  for (double& v : f) v = low + (v - a) / span * (high - low);
}

Field noise_field(int base, int octaves, double gain, uint32_t seed) {
  Field f(CELLS);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) f[size_t(y) * N + x] = fractal_noise(double(x) / N, double(y) / N, base, octaves, gain, seed);
  return f;
}

double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Wrapped distance between two coordinates of the map.
double wrapped(double d) {
  d = std::fmod(std::fabs(d), N);
  return std::min(d, N - d);
}

std::vector<uint8_t> to_bytes(const Field& f) {
  std::vector<uint8_t> out(CELLS);
  for (int i = 0; i < CELLS; ++i) out[size_t(i)] = static_cast<uint8_t>(std::clamp(std::lround(f[size_t(i)]), 0L, 255L));
  return out;
}

// Rolling hills: several octaves of noise, up to 13 cells high.
Field hills() {
  Field h = noise_field(4, 7, 0.55, 11);
  stretch(h, 10, 210);
  return h;
}

// Steep valleys: the noise's middle value becomes the valley floor, flattened at the bottom.
Field valleys() {
  Field n = noise_field(3, 6, 0.5, 23);
  stretch(n, -1, 1);
  Field h(CELLS);
  for (int i = 0; i < CELLS; ++i) h[size_t(i)] = std::pow(std::fabs(n[size_t(i)]), 0.75);
  stretch(h, 0, 1);
  for (double& v : h) v = 18 + 200 * std::max(v - 0.08, 0.0);
  return h;
}

// Mesas: four levels of flat ground with steep steps between them.
Field plateaus() {
  Field n = noise_field(3, 5, 0.45, 37);
  stretch(n, 0, 3.999);
  Field h(CELLS);
  for (int i = 0; i < CELLS; ++i) {
    const double level = std::floor(n[size_t(i)]);
    const double rise = smoothstep(0.82, 1.0, n[size_t(i)] - level);
    h[size_t(i)] = 20 + 42 * (level + rise);
  }
  return h;
}

// Gentle ground scattered with bowls that have raised rims.
Field craters() {
  Field h = noise_field(4, 5, 0.5, 53);
  stretch(h, 40, 80);
  uint32_t state = 7;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFF;
  };
  for (int k = 0; k < 70; ++k) {
    const double cx = next() % N, cy = next() % N;
    const double r = 3 + next() % 26;
    const int reach = int(r * 1.6) + 1;
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const int x = (int(cx) + dx + N) % N, y = (int(cy) + dy + N) % N;
        const double d = std::hypot(wrapped(x - cx), wrapped(y - cy)) / r;
        double shape = 0;  // in cells of height
        if (d < 1)
          shape = (d * d - 1) * 0.12 * r + 0.04 * r;
        else if (d < 1.6)
          shape = 0.04 * r * (1 - (d - 1) / 0.6) * (1 - (d - 1) / 0.6);
        h[size_t(y) * N + x] += shape * 16;  // a cell is 16 height units
      }
  }
  for (double& v : h) v = std::clamp(v, 2.0, 250.0);
  return h;
}

Field test_ground() {
  Field h(CELLS, TEST_GROUND_HEIGHT);
  for (int y = TEST_RIDGE_ROW - TEST_RIDGE_HALF_WIDTH + 1; y < TEST_RIDGE_ROW + TEST_RIDGE_HALF_WIDTH; ++y)
    for (int x = TEST_RIDGE_FIRST_COLUMN; x <= TEST_RIDGE_LAST_COLUMN; ++x) {
      const double c = std::cos(std::numbers::pi / 2 * (y - TEST_RIDGE_ROW) / TEST_RIDGE_HALF_WIDTH);
      h[size_t(y) * N + x] = TEST_GROUND_HEIGHT + (TEST_RIDGE_HEIGHT - TEST_GROUND_HEIGHT) * c * c;
    }
  return h;
}

// Colours: low ground dark, high ground brighter, with a little noise so that flat land is not
// one colour. Values are four times the ramp index; they stay in the ramp's lower half, which
// the fog that fades to light can brighten without leaving the ramp.
std::vector<uint8_t> colour_map(TerrainKind kind, const std::vector<uint8_t>& heights) {
  std::vector<uint8_t> c(CELLS);
  if (kind == TerrainKind::TestGround) {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const int height = heights[size_t(y) * N + x];
        int index = ((x / 16 + y / 16) % 2) ? 24 : 30;
        if (x % 64 == 0 || y % 64 == 0) index = 16;
        if (height > TEST_GROUND_HEIGHT) index = 27 + (height - TEST_GROUND_HEIGHT) / 10;
        c[size_t(y) * N + x] = static_cast<uint8_t>(index * 4 + 2);
      }
    return c;
  }
  const Field grain = noise_field(32, 3, 0.5, 71);
  for (int i = 0; i < CELLS; ++i) {
    const double index = 16 + heights[size_t(i)] * 0.13 + (grain[size_t(i)] - 0.5) * 12;
    c[size_t(i)] = static_cast<uint8_t>(std::clamp(std::lround(index), 10L, 44L) * 4 + 2);
  }
  return c;
}

}  // namespace

TerrainMaps make_terrain(TerrainKind kind) {
  Field h;
  switch (kind) {
    case TerrainKind::Hills: h = hills(); break;
    case TerrainKind::Valleys: h = valleys(); break;
    case TerrainKind::Plateaus: h = plateaus(); break;
    case TerrainKind::Craters: h = craters(); break;
    case TerrainKind::TestGround: h = test_ground(); break;
  }
  TerrainMaps maps;
  maps.heights = to_bytes(h);
  maps.colours = colour_map(kind, maps.heights);
  return maps;
}

bool write_terrain(const std::string& folder, const TerrainMaps& maps, const Palette& palette) {
  Palette greys{}, ramp{};
  for (int v = 0; v < 256; ++v) {
    for (int k = 0; k < 3; ++k) greys[size_t(v) * 3 + k] = static_cast<uint8_t>(v / 4);
    const int index = std::clamp(v / 4, int(TERRAIN_RAMP_FIRST), int(TERRAIN_RAMP_LAST));
    for (int k = 0; k < 3; ++k) ramp[size_t(v) * 3 + k] = palette[size_t(index) * 3 + k];
  }
  const std::filesystem::path dir(folder);
  return write_pcx((dir / "topo.pcx").string(), N, N, maps.heights, greys) &&
         write_pcx((dir / "topc.pcx").string(), N, N, maps.colours, ramp);
}

const std::vector<StarterTerrain>& starter_terrains() {
  static const std::vector<StarterTerrain> list = {
      {1, 1, TerrainKind::Hills, SKY_DAY},        {1, 2, TerrainKind::Valleys, SKY_DUSK},
      {1, 3, TerrainKind::Plateaus, SKY_OVERCAST}, {1, 4, TerrainKind::Craters, SKY_NIGHT},
      {1, 5, TerrainKind::TestGround, SKY_DAY},
  };
  return list;
}

bool write_starter_terrains(const std::string& data_folder) {
  bool ok = true;
  for (const StarterTerrain& t : starter_terrains()) {
    const std::filesystem::path folder = std::filesystem::path(data_folder) /
                                         ("world_" + std::to_string(t.world)) / ("miss" + std::to_string(t.mission));
    ok = ok && write_terrain(folder.string(), make_terrain(t.kind), sky_palette(t.sky));
  }
  return ok;
}

}  // namespace datagen
