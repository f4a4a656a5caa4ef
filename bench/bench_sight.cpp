// The segment test against the height map as the unit AI uses it for its line of sight: 4096
// segments between points 2000 units above the ground, up to 64 cells apart in any direction,
// on the AI benchmarks' rolling ground and on the starter hills. Reports nanoseconds a test,
// the share of segments that hit, and the cells a test steps over before it stops.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "render/marks.h"
#include "render/terrain.h"
#include "tools/terrain_writer.h"

namespace {

struct Segment {
  FixVector a, b;
};

void rolling_ground() {
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col)
      terrain_heights[row * 512 + col] = static_cast<uint8_t>(60 + ((row * 7 + col * 3) % 64) - ((row ^ col) & 15));
}

std::vector<Segment> eye_segments() {
  std::vector<Segment> out;
  uint32_t seed = 2024;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  while (out.size() < 4096) {
    const int32_t x = 16 * 1024 + int32_t(next() % (480 * 1024)), y = 16 * 1024 + int32_t(next() % (480 * 1024));
    const int32_t dx = int32_t(next() % (128 * 1024)) - 64 * 1024, dy = int32_t(next() % (128 * 1024)) - 64 * 1024;
    if (int64_t(dx) * dx + int64_t(dy) * dy > int64_t(64 * 1024) * (64 * 1024)) continue;
    const int32_t x1 = x + dx, y1 = y + dy;
    out.push_back({{x, y, terrain_height(x, y) + 2000}, {x1, y1, terrain_height(x1, y1) + 2000}});
  }
  return out;
}

void time_tests(benchmark::State& state, const std::vector<Segment>& segments) {
  size_t i = 0;
  for (auto _ : state) {
    const Segment& s = segments[i];
    FixVector at;
    benchmark::DoNotOptimize(terrain_line_hit(s.a.x, s.a.y, s.a.z, s.b.x, s.b.y, s.b.z, &at));
    i = (i + 1) % segments.size();
  }
}

void run(benchmark::State& state, bool hills) {
  bench_start();
  if (hills) {
    const datagen::TerrainMaps maps = datagen::make_terrain(datagen::TerrainKind::Hills);
    std::memcpy(terrain_heights, maps.heights.data(), TERRAIN_CELLS);
  } else {
    rolling_ground();
  }
  const std::vector<Segment> segments = eye_segments();
  int64_t hits = 0, cells = 0;
  for (const Segment& s : segments) {
    FixVector at;
    const bool hit = terrain_line_hit(s.a.x, s.a.y, s.a.z, s.b.x, s.b.y, s.b.z, &at) != 0;
    hits += hit;
    const FixVector end = hit ? at : s.b;
    cells += std::max(std::abs(end.x - s.a.x), std::abs(end.y - s.a.y)) >> 10;
  }
  time_tests(state, segments);
  state.counters["hit_share"] = double(hits) / double(segments.size());
  state.counters["cells_per_test"] = double(cells) / double(segments.size());
  bench_end();
}

// Level segments of a given number of cells 2000 units above flat ground, in every direction:
// the cost of a test that runs its whole length.
void BM_sight_clear(benchmark::State& state) {
  bench_start();
  std::memset(terrain_heights, 10, TERRAIN_CELLS);
  const int32_t length = int32_t(state.range(0)) * 1024 + 300;
  std::vector<Segment> segments;
  for (int i = 0; i < 64; ++i) {
    const int32_t x = 100 * 1024 + i * 777, y = 100 * 1024 + i * 555, across = i * 131 % length;
    segments.push_back(i & 1 ? Segment{{x, y, 2000}, {x + length, y + across, 2000}}
                             : Segment{{x, y, 2000}, {x + across, y + length, 2000}});
  }
  time_tests(state, segments);
  bench_end();
}

void BM_sight_rolling_ground(benchmark::State& state) { run(state, false); }
void BM_sight_hills(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_sight_rolling_ground);
BENCHMARK(BM_sight_hills);
BENCHMARK(BM_sight_clear)->Arg(8)->Arg(16)->Arg(64);

}  // namespace
