// A frame of the world's passes with 1, 8 and 16 player's bots walking among 400 ground units on
// rolling ground: the grids, the update pass (each bot's controls, terrain, walk cycle, contact
// and part placement) and the view's marking of what is on screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/bot.h"
#include "objects/groundbot.h"
#include "objects/objects.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/fade.h"
#include "platform/startup.h"
#include "render/camera.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "tools/animation_writer.h"
#include "tools/datagen.h"

namespace {

// random_point keeps every placement 8192 inside each edge of this extent.
constexpr int32_t MAP = 0x80000;
constexpr int UNITS = 400;

// Heights run from 45 to 123: a ramp of period 64 along rows and columns, roughened by the low
// bits of row XOR col.
void rolling_ground() {
  for (int row = 0; row < 512; ++row)
    for (int col = 0; col < 512; ++col)
      terrain_heights[row * 512 + col] = static_cast<uint8_t>(60 + ((row * 7 + col * 3) % 64) - ((row ^ col) & 15));
}

FixVector random_point() {
  // x lands in [8192, MAP - 8192).
  const int32_t x = 8192 + (rtl_rand() * 15) % (MAP - 16384);
  const int32_t y = 8192 + (rtl_rand() * 15) % (MAP - 16384);
  return {x, y, terrain_height(x, y)};
}

// Builds a whole world in the program's globals and restores them in its destructor, so only one
// Field can be live at a time.
class Field {
 public:
  explicit Field(int players) {
    init_trig_tables();
    init_scale_tables();
    rtl_srand(12345);
    // An eight-corner cube fills each empty poly_list slot, so every model a unit uses has
    // geometry; saved_models_ keeps the old entries for the destructor.
    cube_ = std::make_unique<Polyhedron>(8, 0);
    int v = 0;
    for (int32_t x : {-512, 512})
      for (int32_t y : {-512, 512})
        for (int32_t z : {-512, 512}) cube_->vertices[v++] = {x, y, z};
    for (int i = 0; i < MAX_POLYHEDRA; ++i) {
      saved_models_[i] = poly_list[i];
      if (!poly_list[i]) poly_list[i] = cube_.get();
    }
    // A per-process temporary directory keeps concurrent runs apart; both data_dirs entries point
    // at it, so Load_Animations reads the animations just written.
    dir_ = std::filesystem::temp_directory_path() / ("vd_bench_player_" + std::to_string(::getpid()));
    datagen::write_starter_animations(dir_.string());
    saved_dirs_[0] = data_dirs[0];
    saved_dirs_[1] = data_dirs[1];
    data_dirs[0] = data_dirs[1] = datagen::dos_name_of_host_path(dir_.string());
    Load_Animations();
    rolling_ground();
    world_reset();
    net_reset();
    bot_reset();
    groundbot_reset();
    player_reset();
    squad_reset();
    Init_World_Lists();
    time_step = 1024;
    for (int i = 0; i < UNITS; ++i) {
      auto* u = new GroundBot;
      u->team = 1;
      u->net_id = i + 1;
      u->position = random_point();
      u->heading = rtl_rand() & 4095;
      u->orientation = mat_from_angles(u->heading, 0, 0);
      u->speed = 400;
      // Ground units go on world_lists[1], players on world_lists[0], each with a distinct net_id.
      Team_List_Add(u, &world_lists[1]);
    }
    // Every bot walks on the same stick: a slow walk with a gentle turn.
    controls = Controls{};
    controls.axes[0] = 20;
    controls.axes[1] = -40;
    for (int i = 0; i < players; ++i) {
      // Chassis cycle 1 to 7, so sixteen players use each chassis two or three times.
      squad[1].chassis = static_cast<uint8_t>(1 + i % 7);
      current_bot = 1;
      auto* p = new Player(0);
      p->team = 0;
      p->net_id = 10100 + 100 * i;
      p->position = random_point();
      p->on_screen = 1;
      Team_List_Add(p, &world_lists[0]);
      // The first player becomes local_player, and the camera is set from its position and
      // orientation.
      if (!local_player) local_player = p;
    }
    view_mode = 2;
    camera = {local_player->position, local_player->orientation, local_player->orientation};
    Fill_Unit_Grid();
  }
  ~Field() {
    while (scene_list_head()) scene_list_draw_all();
    world_reset();
    local_player = nullptr;
    controls = Controls{};
    squad_reset();
    player_reset();
    Free_Animations();
    data_dirs[0] = saved_dirs_[0];
    data_dirs[1] = saved_dirs_[1];
    for (int i = 0; i < MAX_POLYHEDRA; ++i) poly_list[i] = saved_models_[i];
    // Zeroed so later benchmarks do not find the rolling ground.
    std::memset(terrain_heights, 0, sizeof terrain_heights);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::unique_ptr<Polyhedron> cube_;
  Polyhedron* saved_models_[MAX_POLYHEDRA] = {};
  std::filesystem::path dir_;
  std::string saved_dirs_[2];
};

void BM_PlayersAmongUnits(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Clear_Unit_Grid();
    Fill_Unit_Grid();
    Update_World_Objects();
    state.PauseTiming();
    scene_list_draw_all();  // drawing is the renderer's to time
    state.ResumeTiming();
  }
  // Items are players, so the rate counts player-frames per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_PlayersAmongUnits)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
