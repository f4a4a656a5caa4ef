// The per-frame world passes over 100, 400 and 1600 ground units (and a building for every ten)
// on rolling ground: rebuilding the sector grid, the update pass (terrain following, movement
// and pushing apart), the radar scan, and the removal pass deleting ten units a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/bot.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/poly.h"
#include "render/terrain.h"

namespace {

constexpr int32_t MAP = 0x80000;

struct Building : SyncedObject {};

// Hills of a few dozen height steps, the same every run.
void rolling_ground() {
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col)
      terrain_heights[row * 512 + col] = static_cast<uint8_t>(60 + ((row * 7 + col * 3) % 64) - ((row ^ col) & 15));
}

FixVector random_point() {
  const int32_t x = 8192 + (rtl_rand() * 15) % (MAP - 16384);
  const int32_t y = 8192 + (rtl_rand() * 15) % (MAP - 16384);
  return {x, y, terrain_height(x, y)};
}

GroundBot* add_unit(int i) {
  auto* u = new GroundBot;
  u->team = static_cast<uint8_t>(i & 1);
  u->net_id = i + 1;
  u->position = random_point();
  u->heading = rtl_rand() & 4095;
  u->orientation = mat_from_angles(u->heading, 0, 0);
  u->speed = 400;
  u->turn_rate = (i % 5) - 2;
  Team_List_Add(u, &world_lists[u->team]);
  return u;
}

// A world of `units` units and units / 10 buildings, with the grids filled.
class World {
 public:
  explicit World(int units) : cube_(8, 0) {
    bench_start();
    init_trig_tables();
    init_scale_tables();
    rtl_srand(12345);
    int v = 0;
    for (int32_t x : {-512, 512})
      for (int32_t y : {-512, 512})
        for (int32_t z : {-512, 512}) cube_.vertices[v++] = {x, y, z};
    poly_list[0] = &cube_;
    rolling_ground();
    Init_World_Lists();
    time_step = 1024;
    for (int i = 0; i < units; ++i) add_unit(i);
    for (int i = 0; i < units / 10; ++i) {
      auto* b = new Building;
      b->position = random_point();
      b->radius = 0x1000;
      b->team = static_cast<uint8_t>(i & 1);
      List_Push(b, world_lists[i & 1 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS]);
    }
    player_ = static_cast<Bot*>(world_lists[0]->object);
    local_player = player_;
    local_team = 0;
    camera = {player_->position, player_->orientation, player_->orientation};
    Fill_Building_Grid();
    Fill_Unit_Grid();
  }
  ~World() { bench_end(); }

 private:
  Polyhedron cube_;
  Bot* player_ = nullptr;
};

void BM_WorldGrids(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Clear_Building_Grid();
    Fill_Building_Grid();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void update_frame() {
  Clear_Unit_Grid();
  Fill_Unit_Grid();
  Update_World_Objects();
}

void BM_WorldUpdate(benchmark::State& state) {
  {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) update_frame();
  }
  note_growth(state, "BM_WorldUpdate", [](int units) {
    World world(units);
    return per_unit_seconds(units, 0.05, update_frame);
  });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WorldRadar(benchmark::State& state) {
  World world(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    radar_blip_count = 0;
    Update_Radar();
    state.PauseTiming();
    scene_list_draw_all();  // drawing is the renderer's to time
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WorldRemoval(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  World world(units);
  int next = units;
  for (auto _ : state) {
    state.PauseTiming();
    // Ten units of the enemy side go, ten new ones come in.
    int marked = 0;
    for (ObjectListNode* n = world_lists[1]; n && marked < 10; n = n->next, ++marked) n->object->remove = 1;
    state.ResumeTiming();
    Remove_Dead_Objects();
    state.PauseTiming();
    for (int i = 0; i < marked; ++i) add_unit(2 * next++ + 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * units);
}

}  // namespace

BENCHMARK(BM_WorldGrids)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldUpdate)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldRadar)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldRemoval)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
