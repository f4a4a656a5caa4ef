// The object passes of 100 and 200 aircraft of every flying type, both sides, flying the
// aircraft mission's bot scripts (waypoints across the ridge, wanders, landings, attack orders)
// over the builder's test ground and its ridge, unpaced, in frames per second. Each frame every
// craft steers, feels the terrain ahead, behind and beside it, holds its height and paints its
// shadow; those that meet the other side fight.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <string>

#include "bench/bench_support.h"
#include "machine/dosfs.h"
#include "mission/frame.h"
#include "mission/mission.h"
#include "mission/scripts.h"
#include "mission/terrain_load.h"
#include "render/lights.h"
#include "render/marks.h"
#include "tests/support/air_mission.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"
#include "units/factory.h"

namespace {

constexpr int32_t CELL = 1024;

// The test ground's pictures and the mission's scripts, written once.
BenchStock& stock() {
  static BenchStock s("air");
  static const bool built = [] {
    datagen::write_terrain(s.dir.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                           datagen::sky_palette(0));
    datagen::write_mission_folder(s.dir.string(), airmission::mission());
    return true;
  }();
  (void)built;
  return s;
}

struct AirField {
  Polyhedron cube{8, 0};

  explicit AirField(int count) {
    BenchStock& s = stock();
    bench_start();
    init_trig_tables();
    init_scale_tables();
    shape_cube(cube);
    for (Polyhedron*& model : poly_list) model = &cube;
    dos_chdir(s.dir.c_str());
    Load_Terrain_Maps();
    // The shadows are painted and wiped round the whole field, as round a view that shows it.
    paint_window = {150, 400, 150, 400};
    Init_World_Lists();
    team_count = 2;
    time_step = 1024;
    rtl_srand(77);
    Load_Mission_Data();  // the scripts
    const auto& wp = airmission::WAYPOINTS;
    for (size_t i = 0; i < std::size(wp); ++i) {
      waypoints[i] = {wp[i].x * CELL, wp[i].y * CELL, 0};
      waypoints[i].z = terrain_height(waypoints[i].x, waypoints[i].y);
    }
    // Every flying type in turn with its mission script, on a 20-wide grid 5 cells apart round
    // the waypoints, so that the two sides meet.
    const auto& craft = airmission::AIRCRAFT;
    for (int i = 0; i < count; ++i) {
      const airmission::Placed& p = craft[size_t(i) % std::size(craft)];
      const int32_t x = (200 + 5 * (i % 20)) * CELL, y = (210 + 5 * (i / 20)) * CELL;
      Spawn_Bot(p.type, x, y, 0, p.script, 0, 0, p.heading, 1000 + 5 * i);
    }
  }
  ~AirField() { bench_end(); }
  AirField(const AirField&) = delete;
  AirField& operator=(const AirField&) = delete;

  // The shadows the last frame painted wiped, as a view wipes them, then the object passes.
  static void frame() {
    restore_map_rect();
    Simulate_World();
  }
};

int flying() {
  int n = 0;
  for (int t = 0; t < team_count; ++t)
    for (ObjectListNode* node = world_lists[t]; node; node = node->next) ++n;
  return n;
}

// Each iteration flies a fresh field for a fixed stretch of frames, so that every iteration
// sees the same crowd, however many the fights bring down as it goes.
constexpr int kFramesPerRun = 60;

void BM_aircraft(benchmark::State& state) {
  int left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      AirField field(int(state.range(0)));
      state.ResumeTiming();
      for (int f = 0; f < kFramesPerRun; ++f) AirField::frame();
      state.PauseTiming();
      left = flying();
    }
    state.ResumeTiming();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()) * kFramesPerRun, benchmark::Counter::kIsRate);
  state.counters["aircraft_left"] = left;
}

}  // namespace

BENCHMARK(BM_aircraft)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
