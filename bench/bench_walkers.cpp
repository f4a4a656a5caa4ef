// The object passes of 200 light two-legged walkers in two sides fighting each other on flat
// ground, unpaced, in frames per second: once with every walker listed by the view of the
// previous frame (they pose and turn every part) and once with none listed (the keyframe blends
// are skipped and the legs follow by position alone). Nothing is drawn, so the difference is
// the keyframe and part-turning work alone. The damage table stays empty, so nobody dies and
// every frame has the same crowd.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "objects/animation.h"
#include "tools/animation_writer.h"
#include "units/biped.h"

namespace {

AnimationSet* loaded(const datagen::AniSet& s) {
  auto* set = new AnimationSet;
  for (int k = 0; k < ANIMATION_FRAMES; ++k)
    for (int r = 0; r < ANIMATION_PARTS; ++r) {
      const datagen::AniRecord& a = s.frames[k][r];
      set->frames[k][r] = {a.angle_x, a.angle_y, a.angle_z, {a.x, a.y, a.z}};
    }
  set->step_length = s.step_length;
  return set;
}

struct WalkerField {
  static constexpr int kWalkers = 200;
  Polyhedron cube{8, 0};
  std::vector<Biped*> walkers;

  WalkerField() {
    bench_start();
    init_trig_tables();
    init_scale_tables();
    Init_World_Lists();
    team_count = 2;
    std::memset(terrain_heights, 32, TERRAIN_CELLS);
    time_step = 1024;
    int k = 0;
    for (int32_t x : {-512, 512})
      for (int32_t y : {-512, 512})
        for (int32_t z : {-512, 512}) cube.vertices[k++] = {x, y, z};
    for (Polyhedron*& model : poly_list) model = &cube;
    const double scales[3] = {1.0, 1.25, 1.6};
    for (int v = 0; v < 3; ++v) animation_sets[v] = loaded(datagen::biped_animation(scales[v]));
    // Two facing ranks of 100, 24 cells apart: each side in the other's reach.
    for (int i = 0; i < kWalkers; ++i) {
      auto* b = new Biped(i % 3);
      b->team = uint8_t(i & 1);
      const int32_t x = (200 + 4 * ((i / 2) % 50)) * 1024, y = (240 + 24 * b->team + 4 * (i / 100)) * 1024;
      b->position = {x, y, terrain_height(x, y)};
      b->heading = b->team ? 2048 : 0;
      b->Place_Parts();
      Team_List_Add(b, &world_lists[b->team]);
      walkers.push_back(b);
    }
  }
  ~WalkerField() {
    for (AnimationSet*& set : animation_sets) {
      delete set;
      set = nullptr;
    }
    bench_end();
  }
  WalkerField(const WalkerField&) = delete;
  WalkerField& operator=(const WalkerField&) = delete;

  void frame(int32_t in_view) {
    for (Biped* b : walkers) b->on_screen = in_view;
    Remove_Dead_Objects();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
  }
};

void BM_walkers(benchmark::State& state) {
  WalkerField field;
  const int32_t in_view = int32_t(state.range(0));
  for (auto _ : state) field.frame(in_view);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Argument 1: all in view; 0: all out of view.
BENCHMARK(BM_walkers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
