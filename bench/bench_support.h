// Each benchmark starts from every module's start state on a fresh headless machine, unpaced,
// and leaves the start state behind, so that benchmarks never see each other's tables (see
// tests/support/reset.h). What a benchmark puts into a table stays its own.
#pragma once

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "machine/machine.h"
#include "objects/damage.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "tests/support/reset.h"

inline void bench_start() {
  reset_modules();
  MachineSettings s;
  s.display = DisplayKind::Headless;
  s.clock = ClockKind::Real;
  s.pacing = false;
  machine_init(s);
}

inline void bench_end() { reset_modules(); }

// Processor seconds this thread has used: what the goal ratios are measured in, so that other
// work on a loaded machine does not count.
inline double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Keeps the calling thread, and the processes it starts, on one processor while it lives: the
// quickest of those the process may use, timed once a process by the same short loop on each.
// A machine's processors need not run alike (a virtual machine's may share a core with other
// work and run a third slower, every time), and a ratio or a difference of two measures taken
// on different ones compares the processors, not the code.
class OnQuickestProcessor {
 public:
  OnQuickestProcessor() {
    if (sched_getaffinity(0, sizeof(saved_), &saved_) != 0) return;
    const int cpu = quickest(saved_);
    if (cpu < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof(one), &one) == 0;
  }
  ~OnQuickestProcessor() {
    if (pinned_) sched_setaffinity(0, sizeof(saved_), &saved_);
  }
  OnQuickestProcessor(const OnQuickestProcessor&) = delete;
  OnQuickestProcessor& operator=(const OnQuickestProcessor&) = delete;

 private:
  // Processor seconds of a fixed loop of arithmetic and reads from the first level of cache.
  static double loop_seconds() {
    static uint32_t table[4096];
    for (uint32_t i = 0; i < 4096; ++i) table[i] = i * 2654435761u;
    uint32_t x = 1;
    const double start = thread_seconds();
    for (int i = 0; i < 400000; ++i) x = table[(x ^ (x >> 7)) & 4095] + x * 747796405u + 1;
    benchmark::DoNotOptimize(x);
    return thread_seconds() - start;
  }
  // The allowed processor with the quickest loop (best of three), or -1 when there is no choice.
  static int quickest(const cpu_set_t& allowed) {
    static const int chosen = [&] {
      if (CPU_COUNT(&allowed) < 2) return -1;
      int best = -1;
      double best_seconds = 0;
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof(one), &one) != 0) continue;
        double seconds = loop_seconds();
        for (int run = 0; run < 2; ++run) seconds = std::min(seconds, loop_seconds());
        if (best < 0 || seconds < best_seconds) best = cpu, best_seconds = seconds;
      }
      sched_setaffinity(0, sizeof(allowed), &allowed);
      return best;
    }();
    return chosen;
  }
  cpu_set_t saved_{};
  bool pinned_ = false;
};

// The machine set up as BM_present_frame_640x480 has it: a patterned 640x480 frame to show.
inline void present_start_640x480() {
  bench_start();
  graphics_init();
  for (int i = 0; i < FRAME_BYTES; ++i) frame_memory[i] = static_cast<uint8_t>(i * 7);
  frame_buffer = frame_memory;
  svga_mode = 1;
  set_graphics_mode(1);
}

// Processor seconds of one 640x480 present_frame, over at least `window` seconds of presents:
// the baseline a benchmark times beside its own measure, so that both see the same load.
inline double present_seconds_640x480(double window) {
  present_start_640x480();
  int64_t presents = 0;
  const double start = thread_seconds();
  double now = start;
  do {
    for (int i = 0; i < 64; ++i) present_frame();
    presents += 64;
    now = thread_seconds();
  } while (now - start < window);
  bench_end();
  return (now - start) / double(presents);
}

// Measures kept by the benchmarks for BM_Goals (bench_goals.cpp), which runs last and reports
// the goals as ratios of them; each key keeps every sample taken in the run.
inline std::map<std::string, std::vector<double>>& bench_notes() {
  static std::map<std::string, std::vector<double>> notes;
  return notes;
}
inline void bench_note(const std::string& key, double value) { bench_notes()[key].push_back(value); }
// The median of a key's samples, or 0 when the run did not take it.
inline double bench_noted(const std::string& key) {
  auto found = bench_notes().find(key);
  if (found == bench_notes().end() || found->second.empty()) return 0;
  std::vector<double> v = found->second;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A folder of the files a benchmark writes once, its own until the program ends.
struct BenchStock {
  std::filesystem::path dir;
  explicit BenchStock(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / ("vd_bench_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
  }
  ~BenchStock() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  BenchStock(const BenchStock&) = delete;
  BenchStock& operator=(const BenchStock&) = delete;
};

// A cube 1024 on a side round the origin, the stand-in shape of every body.
inline void shape_cube(Polyhedron& cube) {
  int k = 0;
  for (int32_t x : {-512, 512})
    for (int32_t y : {-512, 512})
      for (int32_t z : {-512, 512}) cube.vertices[k++] = {x, y, z};
}

// The camera at `at`, turned by the given angles.
inline void bench_look_from(FixVector at, int32_t yaw, int32_t pitch) {
  camera.position = at;
  camera.basis = mat_from_angles(yaw, pitch, 0);
  const FixMatrix& b = camera.basis;
  camera.view =
      mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y, b.axis2.z);
}

// A 20 x 20 field of ground units, 6 cells apart from cell 196 on, on flat ground, the two
// teams alternating, every body a cube at model 0; from the start state, which it leaves
// behind. The world lists own the units.
struct UnitField {
  static constexpr int kUnits = 400;
  UnitField() {
    bench_start();
    init_trig_tables();
    init_scale_tables();
    Init_Damage_Table();
    Init_World_Lists();
    std::memset(terrain_heights, 32, TERRAIN_CELLS);
    time_step = 1024;
    shape_cube(cube);
    poly_list[0] = &cube;
    for (int i = 0; i < kUnits; ++i) {
      auto* u = new GroundBot;
      u->team = uint8_t(i & 1);
      const int32_t x = (196 + 6 * (i % 20)) * 1024, y = (196 + 6 * (i / 20)) * 1024;
      u->position = {x, y, terrain_height(x, y)};
      u->Place_Parts();
      Team_List_Add(u, &world_lists[u->team]);
      units.push_back(u);
    }
  }
  ~UnitField() { bench_end(); }
  UnitField(const UnitField&) = delete;
  UnitField& operator=(const UnitField&) = delete;
  Polyhedron cube{8, 0};
  std::vector<GroundBot*> units;
};

// Processor seconds per unit per frame of `frame` over at least `window` seconds.
template <typename Frame>
double per_unit_seconds(int units, double window, Frame frame) {
  int64_t frames = 0;
  const double start = thread_seconds();
  double now = start;
  do {
    frame();
    ++frames;
    now = thread_seconds();
  } while (now - start < window);
  return (now - start) / double(frames) / units;
}

// A pass's per-unit cost at `units` over that at 100, both timed here by `timed(n)` (which sets
// up a world of n units and returns per_unit_seconds over it), taken in turn three times, the
// median kept: both sizes see the same load and the same processor, so the ratio holds under
// load.
// Reported in the counter "per_unit_vs_100" and kept under "<name>/growth".
template <typename Timed>
void note_growth(benchmark::State& state, const std::string& name, Timed timed) {
  const int units = static_cast<int>(state.range(0));
  if (units == 100) return;
  const OnQuickestProcessor pinned;
  std::vector<double> ratios;
  for (int round = 0; round < 3; ++round) {
    const double small = timed(100);
    ratios.push_back(timed(units) / small);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["per_unit_vs_100"] = ratios[1];
  if (units == 1600) bench_note(name + "/growth", ratios[1]);
}
