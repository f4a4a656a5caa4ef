// A frame of the world's passes with 4, 8 and 16 computer bots of the seven chassis fighting
// among 200 enemy units on flat ground: the grids, the update pass (each bot's target search,
// aim, line-of-fire probe, fire, dodge and steering, its walk and parts, and every shot in
// flight) and the removal of spent shots. Their guns never run dry, so the fight goes on.
#include <benchmark/benchmark.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "frontend/squad.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "objects/animation.h"
#include "objects/objects.h"
#include "objects/weapons.h"
#include "platform/startup.h"
#include "tools/animation_writer.h"
#include "tools/datagen.h"

namespace {

constexpr int kUnits = 200;
constexpr int32_t CELL = 1024;

class Battle {
 public:
  explicit Battle(int bots) {
    bench_start();
    init_trig_tables();
    init_scale_tables();
    Init_Damage_Table();
    Init_World_Lists();
    New_Game();
    rtl_srand(12345);
    std::memset(terrain_heights, 32, TERRAIN_CELLS);
    time_step = 1024;
    unlimited_ammo = 1;
    int k = 0;
    for (int32_t x : {-512, 512})
      for (int32_t y : {-512, 512})
        for (int32_t z : {-512, 512}) cube_.vertices[k++] = {x, y, z};
    for (Polyhedron*& model : poly_list) model = &cube_;
    dir_ = std::filesystem::temp_directory_path() / ("vd_bench_cpu_" + std::to_string(::getpid()));
    datagen::write_starter_animations(dir_.string());
    data_dirs[0] = data_dirs[1] = datagen::dos_name_of_host_path(dir_.string());
    Load_Animations();

    // The enemies: a 10 x 20 block, 6 cells apart, that outlasts the run.
    for (int i = 0; i < kUnits; ++i) {
      auto* u = new GroundBot;
      u->team = 1;
      u->net_id = i + 1;
      const int32_t x = (220 + 6 * (i % 10)) * CELL, y = (196 + 6 * (i / 10)) * CELL;
      u->position = {x, y, terrain_height(x, y)};
      u->body.damage_limit = 1 << 28;
      u->Place_Parts();
      Team_List_Add(u, &world_lists[1]);
    }
    // The bots in a line west of the block, each already on the unit across from it; their
    // scripts bring them back to the block's middle between fights.
    waypoints[0] = {250 * CELL, 250 * CELL, terrain_height(250 * CELL, 250 * CELL)};
    for (int i = 0; i < bots; ++i) {
      auto* p = new Player(101 + i % 7);
      const int32_t x = 200 * CELL, y = (200 + 7 * i) * CELL;
      p->position = {x, y, terrain_height(x, y)};
      p->heading = 3072;  // facing east, toward the block
      p->team = 0;
      p->net_id = 10100 + 100 * i;
      p->on_screen = 1;
      p->Update();
      Team_List_Add(p, &world_lists[0]);
    }
    for (ObjectListNode* n = world_lists[0]; n; n = n->next) {
      auto* p = static_cast<Player*>(n->object);
      int32_t nearest = INT32_MAX;
      for (ObjectListNode* e = world_lists[1]; e; e = e->next) {
        const int32_t d = vec_length_fast(vec_sub(e->object->position, p->position));
        if (d < nearest) {
          nearest = d;
          p->target = e->object;
        }
      }
      p->ai_mode = AI_ATTACK;
    }
    Fill_Unit_Grid();
  }
  ~Battle() {
    while (scene_list_head()) scene_list_draw_all();
    Free_Animations();
    std::filesystem::remove_all(dir_);
    bench_end();
  }
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

 private:
  Polyhedron cube_{8, 0};
  std::filesystem::path dir_;
};

void BM_ComputerPlayersFighting(benchmark::State& state) {
  Battle battle(static_cast<int>(state.range(0)));
  int64_t shots = 0;
  for (auto _ : state) {
    Remove_Dead_Objects();
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
    state.PauseTiming();
    scene_list_draw_all();  // drawing is the renderer's to time
    for (ObjectListNode* n = world_lists[0]; n; n = n->next)
      if (static_cast<Player*>(n->object)->primary_mounts[0].refire_timer == time_step) ++shots;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Shots of the bots' first guns per frame, to show that the fight goes on.
  state.counters["shots_per_frame"] = double(shots) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_ComputerPlayersFighting)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
