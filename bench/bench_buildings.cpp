// Whole mission frames among the starter buildings and units on the test ground: the object
// passes (removal, grids, update) and the 640x480 view, unpaced, in frames per second. Fields
// of 100 buildings with their draw-order trees and 100 of the type without one, and of 200 and
// 100 tanks and gun turrets in two sides fighting each other (with the damage table empty, so
// that nobody dies and every frame has the same crowd).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "machine/dosfs.h"
#include "mission/frame.h"
#include "mission/mission.h"
#include "mission/terrain_load.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tools/bitmap_writer.h"
#include "tools/building_writer.h"
#include "tools/datagen.h"
#include "tools/ebt_writer.h"
#include "tools/models.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"
#include "units/factory.h"

namespace {

constexpr int SKY = 1;
constexpr int32_t CELL = 1024;
// Starter building types with a draw-order tree, and the one without.
constexpr int32_t kTreeTypes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102, 103, 104, 105};
constexpr int32_t kTreelessType = 11;

Polyhedron* build(const datagen::PolyModel& m) {
  auto* p = new Polyhedron(int32_t(m.vertices.size()), int32_t(m.faces.size()));
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    p->vertices[i] = {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z};
    p->normals[i] = {m.vertices[i].nx, m.vertices[i].ny, m.vertices[i].nz};
  }
  for (size_t f = 0; f < m.faces.size(); ++f) {
    PolyFace& out = p->faces[f];
    const auto& in = m.faces[f];
    out.vertex_count = int32_t(in.corners.size());
    out.colour = in.colour;
    out.texture_page = in.texture_page;
    out.face_type = in.face_type;
    for (size_t k = 0; k < in.corners.size(); ++k) {
      out.corner[k] = uint8_t(in.corners[k].vertex);
      out.tex_u[k] = uint8_t(in.corners[k].u);
      out.tex_v[k] = uint8_t(in.corners[k].v);
    }
  }
  index_faces(*p);
  return p;
}

// The files and models, made once; they stay the benchmark's own.
struct Stock : BenchStock {
  Stock() : BenchStock("buildings") {}
  std::vector<std::unique_ptr<Polyhedron>> models;  // by slot; null where the library is empty
  std::vector<uint8_t> sky;
};

Stock& stock() {
  static Stock s;
  static const bool built = [] {
    datagen::write_terrain(s.dir.string(), datagen::make_terrain(datagen::TerrainKind::TestGround),
                           datagen::sky_palette(SKY));
    datagen::write_texture_library((s.dir / "texlib.tex").string());
    datagen::write_starter_buildings(s.dir.string());
    datagen::write_starter_unit_layouts(s.dir.string());
    const datagen::PolyLibrary library = datagen::starter_poly_library();
    s.models.resize(library.size());
    for (size_t m = 0; m < library.size(); ++m)
      if (!library[m].vertices.empty()) s.models[m].reset(build(library[m]));
    s.sky = datagen::make_sky_picture(SKY, 640, 480);
    return true;
  }();
  (void)built;
  return s;
}

// From the start state: the maps, fog, textures, shades and models, the 640x480 screen.
void set_stage(Stock& s) {
  bench_start();
  init_trig_tables();
  init_scale_tables();
  graphics_init();
  dos_chdir(s.dir.c_str());
  Load_Terrain_Maps();
  Set_Fog_Tables(63, FOG_LINEAR_DARK);
  load_texture_library("texlib.tex");
  const auto tables = datagen::make_shade_tables(datagen::sky_palette(SKY), datagen::sky_shade_rule(SKY));
  std::memcpy(shade_block, tables.data(), sizeof shade_block);
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) std::memcpy(shade_tables[t], shade_block + t * 256, 256);
  for (size_t m = 0; m < s.models.size() && m < std::size(poly_list); ++m)
    poly_list[m] = s.models[m] ? s.models[m].get() : s.models[0].get();
  data_dirs[3] = datagen::dos_name_of_host_path(s.dir.string());
  Init_World_Lists();
  team_count = 2;
  time_step = 1024;
  svga_mode = 1;
  set_graphics_mode(1);
  frame_buffer = frame_memory;
  clip_window = {0, 319, 0, 198};
  // Over the middle of the field, looking north across it.
  const int32_t x = 256 * CELL, y = 262 * CELL;
  bench_look_from({x, y, terrain_height(x, y) + 6000}, 0, -200);
}

void end_stage() {
  set_graphics_mode(0);
  bench_end();
}

// One mission frame: the object passes, then the view.
void mission_frame(Stock& s) {
  Simulate_World();
  terrain_view_window();
  draw_sky(s.sky.data(), 0, 140 + ((camera.basis.axis1.z * 184) >> 10));
  Update_Radar();
  render_terrain_high();
  scene_list_draw_all();
  restore_map_rect();
  present_frame();
}

// `count` on a grid north of the camera, `spacing` cells apart, 10 to a row.
FixVector grid_spot(int i, int32_t spacing) {
  const int32_t x = (256 - 5 * spacing + spacing * (i % 10)) * CELL, y = (280 + spacing * (i / 10)) * CELL;
  return {x, y, terrain_height(x, y)};
}

void run_buildings(benchmark::State& state, bool trees) {
  Stock& s = stock();
  set_stage(s);
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    const FixVector at = grid_spot(i, 8);
    Spawn_Building(trees ? kTreeTypes[i % std::size(kTreeTypes)] : kTreelessType, at.x, at.y, at.z, 0, 0, 0);
  }
  for (auto _ : state) mission_frame(s);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  int standing = 0;
  for (int list : {LIST_PLAYER_BUILDINGS, LIST_ENEMY_BUILDINGS})
    for (ObjectListNode* n = world_lists[list]->next; n; n = n->next) ++standing;
  state.counters["buildings"] = standing;
  end_stage();
}

void BM_buildings_with_trees(benchmark::State& state) { run_buildings(state, true); }
void BM_buildings_without_trees(benchmark::State& state) { run_buildings(state, false); }
BENCHMARK(BM_buildings_with_trees)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_buildings_without_trees)->Arg(100)->Unit(benchmark::kMillisecond);

// Tanks (one side) and gun turrets (the other) alternating on the grid, in each other's reach.
void BM_tanks_and_turrets_fighting(benchmark::State& state) {
  Stock& s = stock();
  set_stage(s);
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    const FixVector at = grid_spot(i, 4);
    const int32_t type = (i + i / 10) % 2 ? 15 : 109;
    Bot* unit = Create_Bot(type);
    unit->team = type < 100 ? 1 : 0;
    unit->position = at;
    unit->net_id = 1000 + i;
    unit->Place_Parts();
    Team_List_Add(unit, &world_lists[unit->team]);
  }
  for (auto _ : state) mission_frame(s);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  end_stage();
}
BENCHMARK(BM_tanks_and_turrets_fighting)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
