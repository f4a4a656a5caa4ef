// The unit AI over 100, 400 and 1600 units of two teams (a quarter of them aircraft) on rolling
// ground: each frame every unit runs its patrol script and its random target search; a second
// case searches in every frame (skill 9), the costliest case, each search testing the line of
// sight to every nearer enemy.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "mission/scripts.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/airbot.h"
#include "objects/groundbot.h"
#include "objects/unit_index.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/poly.h"
#include "render/terrain.h"

namespace {

constexpr int32_t MAP = 0x80000;

void rolling_ground() {
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col)
      terrain_heights[row * 512 + col] = static_cast<uint8_t>(60 + ((row * 7 + col * 3) % 64) - ((row ^ col) & 15));
}

int32_t random_coordinate() { return 8192 + (rtl_rand() * 15) % (MAP - 16384); }

// Slot 1: a waypoint, a wait, another waypoint, a wander, and round again.
void patrol_script() {
  scripts_reset();
  const BotScriptLine lines[] = {{SCRIPT_GO, 0, 0}, {SCRIPT_WAIT, 20 * 1024, 0}, {SCRIPT_GO, 1, 0},
                                 {SCRIPT_WANDER, 30 * 1024, 0}, {SCRIPT_LOOP, 1, 0}};
  for (int l = 0; l < 5; ++l) bot_scripts[(l + 1) * NUM_BOT_SCRIPTS + 1] = lines[l];
  for (Waypoint& w : waypoints) w = {random_coordinate(), random_coordinate(), 0};
}

class AiWorld {
 public:
  AiWorld(int units, int32_t skill) {
    init_trig_tables();
    init_scale_tables();
    rtl_srand(4321);
    // The unit bases fit their bodies to model 0: a cube.
    saved_model_ = poly_list[0];
    cube_ = new Polyhedron(8, 0);
    int v = 0;
    for (int32_t x : {-512, 512})
      for (int32_t y : {-512, 512})
        for (int32_t z : {-512, 512}) cube_->vertices[v++] = {x, y, z};
    poly_list[0] = cube_;
    rolling_ground();
    world_reset();
    net_reset();
    bot_reset();
    groundbot_reset();
    Init_World_Lists();
    team_count = 2;
    time_step = 1024;
    patrol_script();
    for (int i = 0; i < units; ++i) {
      Bot* u = (i % 4 == 3) ? static_cast<Bot*>(new AirBot) : static_cast<Bot*>(new GroundBot);
      u->team = static_cast<uint8_t>(i & 1);
      u->net_id = i + 1;
      u->position.x = random_coordinate();
      u->position.y = random_coordinate();
      u->position.z = terrain_height(u->position.x, u->position.y);
      u->heading = rtl_rand() & 4095;
      u->orientation = mat_from_angles(u->heading, 0, 0);
      u->script_slot = 1;
      u->script_line = 1 + i % 5;
      u->skill = skill;
      Team_List_Add(u, &world_lists[u->team]);
      units_.push_back(u);
    }
    // The units stand still, so one fill serves every frame.
    Fill_Unit_Grid();
  }
  ~AiWorld() {
    world_reset();
    scripts_reset();
    for (Waypoint& w : waypoints) w = {};
    team_count = 0;
    poly_list[0] = saved_model_;
    delete cube_;
  }
  // As in the update pass, which runs each unit's AI.
  void Frame() {
    const Unit_Pass_Scope pass;
    for (Bot* u : units_) u->Run_AI();
  }

 private:
  std::vector<Bot*> units_;
  Polyhedron* saved_model_ = nullptr;
  Polyhedron* cube_ = nullptr;
};

// Frames of units running their AI at the given skill, and the per-unit cost at the
// benchmark's count against that at 100.
void run_ai(benchmark::State& state, const char* name, int32_t skill) {
  {
    AiWorld world(static_cast<int>(state.range(0)), skill);
    for (auto _ : state) world.Frame();
  }
  note_growth(state, name, [skill](int units) {
    AiWorld world(units, skill);
    return per_unit_seconds(units, 0.05, [&] { world.Frame(); });
  });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScriptsAndSearches(benchmark::State& state) { run_ai(state, "BM_ScriptsAndSearches", 6); }
BENCHMARK(BM_ScriptsAndSearches)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

void BM_SearchEveryFrame(benchmark::State& state) { run_ai(state, "BM_SearchEveryFrame", 9); }
BENCHMARK(BM_SearchEveryFrame)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

}  // namespace
