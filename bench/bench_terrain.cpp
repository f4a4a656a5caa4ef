// Whole 3D views over a starter terrain: a fixed camera path through the hills with 100 objects
// standing on them, each frame as the mission draws it (shadows, sky, terrain with the objects
// between its rows, wipe, present), unpaced, in frames per second at 320x200 and 640x480.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "machine/dosfs.h"
#include "mission/terrain_load.h"
#include "objects/gameobject.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/poly.h"
#include "render/sky.h"
#include "render/terrain.h"
#include "tools/bitmap_writer.h"
#include "tools/models.h"
#include "tools/poly_writer.h"
#include "tools/sky_writer.h"
#include "tools/terrain_writer.h"

namespace {

constexpr int kObjects = 100;
// The camera path repeats after this many frames: run wraps the frame index, so frame 120 is drawn
// as frame 0.
constexpr int kPathFrames = 120;
// Tanks, vehicles and buildings of the starter library, flat and textured.
constexpr int kModels[] = {773, 81, 757, 768, 500, 501, 502, 762};

// An object that stays where it was placed; before the base draw it calls light_level_at with its
// own position.
struct Standing : GameObject {
  Standing(FixVector at, int32_t model, int32_t r, int32_t yaw) {
    position = at;
    radius = r;
    body.model = model;
    body.position = at;
    body.orientation = mat_from_angles(yaw, 0, 0);
  }
  void Draw() override {
    light_level_at(position.x, position.y, position.z);
    GameObject::Draw();
  }
};

// Owns what world() builds; objects name their models by slot number, which set_world points at
// these polyhedra.
struct World {
  std::vector<std::unique_ptr<Polyhedron>> models;
  std::vector<std::unique_ptr<Standing>> objects;
  std::vector<uint8_t> sky_low, sky_hi;
  // The terrain and texture files, kept until the program ends.
  std::filesystem::path dir;
  // The error_code overload of remove_all does not throw, so a failed removal at program exit is
  // ignored.
  ~World() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// The caller owns the new Polyhedron; vertices and normals keep the model's order, and corner
// numbers and texture coordinates are stored as bytes.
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

// The models, objects, skies and files, made once; they stay the benchmark's own. The objects
// stand on the terrain, so the maps are loaded to place them.
World& world() {
  static World w;
  // Runs on the first call only, so the files are written and the objects placed once however many
  // benchmarks run.
  static const bool built = [] {
    bench_start();
    init_trig_tables();
    init_scale_tables();
    // The process id keeps two runs at once from sharing files.
    w.dir = std::filesystem::temp_directory_path() / ("vd_bench_terrain_" + std::to_string(::getpid()));
    std::filesystem::create_directories(w.dir);
    datagen::write_terrain(w.dir.string(), datagen::make_terrain(datagen::TerrainKind::Hills), datagen::sky_palette(0));
    datagen::write_texture_library((w.dir / "texlib.tex").string());
    // Load_Terrain_Maps takes no path, so the working directory is set first; these maps serve
    // only terrain_height for placing objects.
    dos_chdir(w.dir.c_str());
    Load_Terrain_Maps();

    const datagen::PolyLibrary library = datagen::starter_poly_library();
    // Kept in kModels order, which set_world pairs with models[m].
    for (int slot : kModels) w.models.emplace_back(build(library[size_t(slot)]));
    // Scattered along both sides of the path.
    uint32_t seed = 12345;
    // Fixed seed, low 8 bits dropped: every run places the same objects.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < kObjects; ++i) {
      // Cells 150..349 across and 140..359 down, 1024 units each: draws of 0 give (153600,
      // 143360).
      const int32_t x = (150 + int32_t(next() % 200)) * 1024, y = (140 + int32_t(next() % 220)) * 1024;
      const int model = kModels[next() % std::size(kModels)];
      w.objects.push_back(std::make_unique<Standing>(FixVector{x, y, terrain_height(x, y) + 300}, model, 2500,
                                                     int32_t(next() % 4096)));
    }
    w.sky_low = datagen::make_sky_picture(0, 320, 200);
    w.sky_hi = datagen::make_sky_picture(0, 640, 480);
    bench_end();
    return true;
  }();
  (void)built;
  return w;
}

// The maps, fog, textures, shade tables and models, loaded from the start state.
void set_world(World& w) {
  bench_start();
  graphics_init();
  dos_chdir(w.dir.c_str());
  Load_Terrain_Maps();
  Set_Fog_Tables(63, FOG_LINEAR_DARK);
  load_texture_library("texlib.tex");
  const auto tables = datagen::make_shade_tables(datagen::sky_palette(0));
  // The whole block is copied, then table t gets its own 256 bytes from t * 256.
  std::memcpy(shade_block, tables.data(), sizeof shade_block);
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) std::memcpy(shade_tables[t], shade_block + t * 256, 256);
  // poly_list borrows the models; World keeps owning them.
  for (size_t m = 0; m < std::size(kModels); ++m) poly_list[kModels[m]] = w.models[m].get();
}

void place_camera(int frame) {
  // Frame 119 stands at x = 163840 + 166600 = 330440, cell 322, inside the objects' band.
  const int32_t x = 160 * 1024 + frame * 1400, y = 150 * 1024 + frame * 1500;
  // Wraps at 4096: frame 0 gives 3600, frame 22 gives 4106 & 4095 = 10.
  const int32_t yaw = (frame * 23 + 3600) & 4095;
  camera.position = {x, y, terrain_height(x, y) + 2500};
  camera.basis = mat_from_angles(yaw, -60, 0);
  const FixMatrix& b = camera.basis;
  camera.view =
      mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y, b.axis2.z);
}

void draw_frame(World& w, int frame, bool high) {
  place_camera(frame);
  clear_lights();
  for (const auto& o : w.objects) {
    // >> 10 turns the position into the cell its shadow is painted at.
    terrain_paint_shadow(o->position.x >> 10, o->position.y >> 10, 3);
    scene_list_add(o.get());
  }
  clip_window = {0, 319, 0, 198};
  terrain_view_window();
  // The same formula as place_camera, so the sky follows the heading.
  const int32_t yaw = (frame * 23 + 3600) & 4095;
  if (high)
    walk_terrain_high();
  else
    walk_terrain_low();
  // Yaw 3600 gives 1350 % 320 = 70 columns; the row moves from 140 with the basis's axis1 z
  // component.
  draw_sky_over(svga_mode ? w.sky_hi.data() : w.sky_low.data(), ((yaw * 6) >> 4) % 320,
                140 + ((camera.basis.axis1.z * 184) >> 10), terrain_cover());
  paint_walked_terrain();
  scene_list_draw_all();
  restore_map_rect();
  present_frame();
}

// World is built once; set_world restores its state each run.
void run(benchmark::State& state, int32_t mode, bool high) {
  World& w = world();
  set_world(w);
  svga_mode = mode;
  set_graphics_mode(mode);
  int frame = 0;
  for (auto _ : state) {
    draw_frame(w, frame, high);
    frame = (frame + 1) % kPathFrames;
  }
  // kIsRate divides iterations by elapsed seconds: frames per second.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  set_graphics_mode(0);
  bench_end();
}

// Mode 0 is 320x200, mode 1 640x480; the flag picks walk_terrain_high.
void BM_terrain_view_320x200(benchmark::State& state) { run(state, 0, true); }
void BM_terrain_view_320x200_low_detail(benchmark::State& state) { run(state, 0, false); }
void BM_terrain_view_640x480(benchmark::State& state) { run(state, 1, true); }
BENCHMARK(BM_terrain_view_320x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_terrain_view_320x200_low_detail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_terrain_view_640x480)->Unit(benchmark::kMillisecond);

}  // namespace
