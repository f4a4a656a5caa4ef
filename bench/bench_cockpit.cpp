// The cockpit overlay of view 0 (picture, gun icons, heading tape, clock, reticle and the
// weapons, power and radar displays) with 0, 50 and 100 radar blips, at 320x200 and 640x480.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "machine/dosfs.h"
#include "mission/cockpit.h"
#include "mission/player.h"
#include "mission/visual.h"
#include "platform/font.h"
#include "platform/packed.h"
#include "platform/video.h"
#include "render/poly.h"
#include "tools/cockpit_writer.h"
#include "tools/datagen.h"
#include "tools/font_writer.h"
#include "tools/palette_writer.h"
#include "tools/sky_writer.h"

namespace {

// Sets up view 0's cockpit once and then redraws only its overlay each frame; the constructor must
// run before any frame, and the destructor tears down the shared screen and font state.
class CockpitScene {
 public:
  // hi picks the screen mode, 0 for 320x200 and 1 for 640x480, and comes from the benchmark's
  // second argument.
  explicit CockpitScene(int hi) {
    bench_start();
    init_trig_tables();
    init_scale_tables();
    graphics_init();
    svga_mode = hi;
    set_graphics_mode(hi);
    frame_buffer = frame_memory;
    const auto tables = datagen::sky_shade_tables(0);
    std::copy(tables.begin(), tables.end(), shade_block);
    // Each shade table is a 256-byte window into the one block, so shade_tables[t] points at
    // offset t * 256.
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
    // The process id in the folder name keeps benchmark processes running at once from sharing one
    // font folder.
    dir_ = std::filesystem::temp_directory_path() / ("vd_bench_cockpit_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Both fonts are written, 8 high for the low mode and 16 high for the high mode, so either
    // mode finds its font.
    datagen::write_font_pcx((dir_ / "font.pcx").string(), 8);
    datagen::write_font_pcx((dir_ / "svgafont.pcx").string(), 16);
    dos_chdir(datagen::dos_name_of_host_path(dir_.string()).c_str());
    load_font("font.pcx");
    load_font_hi("svgafont.pcx");
    picture_ = datagen::make_cockpit_picture(1, hi ? HIGH_WIDTH : LOW_WIDTH, hi ? HIGH_HEIGHT : LOW_HEIGHT);
    cockpit_image = pack_cockpit(picture_.data());
    // Every model a bare cube: the bot needs its parts' shapes, the overlay draws none.
    cube_ = std::make_unique<Polyhedron>(8, 0);
    int v = 0;
    for (int32_t x : {-512, 512})
      for (int32_t y : {-512, 512})
        for (int32_t z : {-512, 512}) cube_->vertices[v++] = {x, y, z};
    for (Polyhedron*& model : poly_list) model = cube_.get();
    Init_World_Lists();
    player_ = new Player(101);
    player_->position = {200000, 200000, 0};
    Team_List_Add(player_, &world_lists[0]);
    player_->Place_Parts();
    // The camera sits at the player's first part with both bases identity.
    camera = {player_->parts[0].position, mat_identity, mat_identity};
    // Blips spread over the radar's whole range, every kind.
    for (int i = 0; i < MAX_RADAR_BLIPS; ++i)
      blips_[i] = {(i * 37) % 280 - 140, (i * 53) % 200 - 100, i % 4};
  }
  ~CockpitScene() {
    cockpit_image = PackedImage{};
    bench_end();
    std::filesystem::remove_all(dir_);
  }

  void frame(int blips) {
    // Only the first `blips` of the prepared set are copied in, so a count of 0 draws an empty
    // radar.
    std::copy(blips_, blips_ + blips, radar_blips);
    radar_blip_count = blips;
    clip_window = {0, 319, 0, 198};
    Draw_Cockpit(player_);
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Polyhedron> cube_;
  std::vector<uint8_t> picture_;
  Player* player_ = nullptr;  // the world lists own it
  // Worked for blip 5: x = 185 % 280 - 140 = 45, y = 265 % 200 - 100 = -35, kind 5 % 4 = 1.
  RadarBlip blips_[MAX_RADAR_BLIPS] = {};
};

void BM_CockpitOverlay(benchmark::State& state) {
  CockpitScene scene(static_cast<int>(state.range(1)));
  const int blips = static_cast<int>(state.range(0));
  for (auto _ : state) scene.frame(blips);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Six cases in all: each of the three blip counts at both screen modes.
BENCHMARK(BM_CockpitOverlay)
    ->ArgNames({"blips", "hi"})
    ->ArgsProduct({{0, 50, 100}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
