// 200 walkers of the armed kinds (the light and large two-legged ones, the three four-legged
// ones, the turreted and the shielded one, and a few giants) in two sides fighting each other
// on flat ground, with their starter shapes and keyframes, unpaced, in frames per second. Each
// frame runs the object passes and then draws the view at 320x200: once with the camera looking
// down on the battle, so that every walker is listed, posed and drawn, and once with the camera
// turned up to the sky, so that none is: the keyframe blends are then skipped, the legs follow
// by position alone and nothing is drawn. The ground is not drawn, being the same work either
// way. The damage table stays empty, so nobody dies and every frame has the same crowd.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "machine/dosfs.h"
#include "mission/frame.h"
#include "objects/animation.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"
#include "tools/animation_writer.h"
#include "tools/models.h"
#include "tools/poly_writer.h"
#include "units/biped.h"
#include "units/heavybiped.h"
#include "units/mantis.h"
#include "units/quadped.h"
#include "units/scorpion.h"
#include "units/seeth.h"

namespace {

constexpr int32_t CELL = 1024;
constexpr int kWalkers = 200;
// Frames between two regroupings: at the speed of an attack they drift a few cells.
constexpr int64_t REGROUP_FRAMES = 64;
// The battle's middle; the sides face each other across it in ranks of 20, 2.5 cells apart.
constexpr int32_t MID_X = 256 * CELL, MID_Y = 256 * CELL;

// The starter models, written once where the real loader reads them.
BenchStock& stock() {
  static BenchStock s("walkers");
  static const bool built = [] {
    datagen::write_poly_library((s.dir / "polys.lib").string(), datagen::starter_poly_library());
    return true;
  }();
  (void)built;
  return s;
}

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

// The kinds in turn: three light two-legged, three four-legged, two large two-legged, the
// turreted one and the shielded one; and a giant one in every twenty.
GroundBot* make_walker(int i) {
  if (i % 20 == 19) return new Mantis(0);
  switch (i % 10) {
    case 0: case 1: case 2: return new Biped(i % 10);
    case 3: case 4: case 5: return new Quadped(i % 10 - 3);
    case 6: case 7: return new HeavyBiped(i % 10 - 6);
    case 8: return new Seeth(0);
    default: return new Scorpion(0);
  }
}

struct WalkerField {
  std::vector<GroundBot*> walkers;
  std::vector<FixVector> starts;

  WalkerField() {
    BenchStock& s = stock();
    bench_start();
    init_trig_tables();
    init_scale_tables();
    graphics_init();
    for (int t = 0; t < NUM_SHADE_TABLES; ++t)
      for (int c = 0; c < 256; ++c) shade_block[t * 256 + c] = static_cast<uint8_t>((c + t) % 255 + 1);
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
    set_graphics_mode(0);
    dos_chdir(s.dir.c_str());
    load_poly_library("polys.lib");
    Init_World_Lists();
    team_count = 2;
    std::memset(terrain_heights, 32, TERRAIN_CELLS);
    time_step = 1024;
    rtl_srand(5);
    const double scales[3] = {1.0, 1.25, 1.6};
    for (int v = 0; v < 3; ++v) {
      animation_sets[v] = loaded(datagen::biped_animation(scales[v]));
      animation_sets[3 + v] = loaded(datagen::quadped_animation(v));
    }
    animation_sets[12] = loaded(datagen::scorpion_animation());
    animation_sets[13] = loaded(datagen::seeth_animation());
    animation_sets[14] = loaded(datagen::mantis_animation());
    animation_sets[15] = loaded(datagen::heavy_biped_animation(0));
    animation_sets[16] = loaded(datagen::heavy_biped_animation(1));
    // Side 0 south of the middle facing north, side 1 north facing south, 12 cells between
    // their front ranks: well within each other's reach.
    for (int i = 0; i < kWalkers; ++i) {
      GroundBot* w = make_walker(i);
      w->team = uint8_t(i & 1);
      const int rank = (i / 2) / 20, file = (i / 2) % 20;
      const int32_t away = 6 * CELL + rank * (5 * CELL / 2);
      const int32_t x = MID_X + (file * 5 - 48) * CELL / 2, y = w->team ? MID_Y + away : MID_Y - away;
      w->position = {x, y, terrain_height(x, y)};
      w->heading = w->team ? 2048 : 0;
      w->Place_Parts();
      Team_List_Add(w, &world_lists[w->team]);
      walkers.push_back(w);
      starts.push_back(w->position);
    }
  }

  // The battle closes in and drifts; every so often the walkers go back to their places, so
  // that the view keeps seeing (or not seeing) the same crowd.
  void regroup() {
    for (size_t i = 0; i < walkers.size(); ++i) {
      walkers[i]->position = starts[i];
      walkers[i]->heading = walkers[i]->team ? 2048 : 0;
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

  // High over the south side's rear, looking down on the battle; or up into the empty sky.
  static void aim_camera(bool at_battle) {
    bench_look_from({MID_X, MID_Y - 20 * CELL, 50 * CELL}, 0, at_battle ? -800 : 1024);
    light_direction = vec_normalize({-300, -500, 900});
    light_level = 40;
  }

  // One frame: the object passes, then the view. Returns the walkers the view listed.
  int frame() {
    Simulate_World();
    std::memset(frame_memory, 0, LOW_WIDTH * LOW_HEIGHT);
    Update_Radar();
    int listed = 0;
    for (const GroundBot* w : walkers) listed += w->on_screen;
    scene_list_draw_all();
    present_frame();
    return listed;
  }
};

void BM_walkers(benchmark::State& state) {
  WalkerField field;
  const bool in_view = state.range(0) != 0;
  WalkerField::aim_camera(in_view);
  int64_t listed = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (++frames % REGROUP_FRAMES == 0) {
      state.PauseTiming();
      field.regroup();
      state.ResumeTiming();
    }
    listed += field.frame();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["walkers_in_view"] = double(listed) / double(std::max<int64_t>(1, state.iterations()));
  // Share of the screen the last frame covered, so an empty view shows.
  const int pixels = LOW_WIDTH * LOW_HEIGHT;
  state.counters["screen_covered"] = double(pixels - std::count(frame_memory, frame_memory + pixels, 0)) / pixels;
  // Shots in flight: the sides are fighting.
  int shots = 0;
  for (ObjectListNode* n = world_lists[LIST_PROJECTILES]; n; n = n->next)
    if (n->object) ++shots;
  state.counters["shots"] = shots;
}

}  // namespace

// Argument 1: every walker in view; 0: none in view.
BENCHMARK(BM_walkers)->Arg(1)->Arg(0)->ArgName("in_view")->Unit(benchmark::kMillisecond)->UseRealTime();
