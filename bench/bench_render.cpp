// A whole 3D view of 200 lit models (flat, textured and gouraud) with sprites, billboards,
// beams and tracers, through the scene list and the part draw list, presented unpaced: frames
// per second at 320x200 and 640x480.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "objects/gameobject.h"
#include "platform/fixmath.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/poly.h"
#include "render/render.h"

namespace {

constexpr int kModels = 200;
constexpr int kEffects = 40;

alignas(64) TexturePage page;  // as the loader's pages
uint8_t sprite[128 * 128];
uint8_t billboard[BILLBOARD_BYTES];

// A box of half-extent h whose faces are all of one type; corners clockwise from outside.
std::unique_ptr<Polyhedron> box(int32_t h, uint8_t type, int32_t colour) {
  auto p = std::make_unique<Polyhedron>(8, 6);
  for (int i = 0; i < 8; ++i) {
    p->vertices[i] = {(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
    p->normals[i] = vec_normalize(p->vertices[i]);
  }
  const uint8_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const uint8_t uv[4][2] = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
  for (int f = 0; f < 6; ++f) {
    PolyFace& face = p->faces[f];
    face.vertex_count = 4;
    face.face_type = type;
    face.colour = colour + f;
    face.texture_page = 0;
    // Corners clockwise seen from outside: (c0 - c1) x (c2 - c1) points away from the centre.
    const FixVector c0 = p->vertices[quads[f][0]], c1 = p->vertices[quads[f][1]], c2 = p->vertices[quads[f][2]];
    const FixVector n = vec_cross(vec_sub(c0, c1), vec_sub(c2, c1));
    const bool outward = vec_dot(n, vec_add(c0, c2)) > 0;
    for (int k = 0; k < 4; ++k) {
      face.corner[k] = quads[f][outward ? k : 3 - k];
      face.tex_u[k] = uv[k][0];
      face.tex_v[k] = uv[k][1];
    }
  }
  index_faces(*p);
  return p;
}

struct Effect : GameObject {
  void Draw() override {
    GameObject::Draw();
    const FixVector a = position, b = vec_add(position, {3000, 2000, 1500});
    draw_beam(a, b, 200, 250, 255);
    draw_tracer(vec_add(a, {0, 0, 1000}), vec_add(b, {0, 0, 1000}), 253);
    draw_star_glow(b, 300);
  }
};

struct Scene {
  std::vector<std::unique_ptr<Polyhedron>> models;
  std::vector<std::unique_ptr<GameObject>> objects;
};

// The models, pictures and objects, made once; they stay the benchmark's own.
Scene& scene() {
  static Scene s = [] {
    init_trig_tables();
    init_scale_tables();
    std::mt19937 rng(11);
    for (uint8_t& b : page) b = static_cast<uint8_t>(rng() % 255 + 1);
    for (uint8_t& b : sprite) b = static_cast<uint8_t>(rng() % 4 ? rng() % 255 + 1 : 0);
    for (uint8_t& b : billboard) b = static_cast<uint8_t>(rng() % 4 ? rng() % 255 + 1 : 0);

    Scene s;
    const uint8_t types[] = {FACE_FLAT, FACE_TEXTURED, FACE_GOURAUD_SHADED, FACE_GOURAUD_RAMP, FACE_TEXTURED_MASKED};
    for (int m = 0; m < 5; ++m) s.models.push_back(box(600 + 200 * m, types[m], 40 + 10 * m));
    // A field of models in front of the camera, 3 to 60 map cells away.
    for (int i = 0; i < kModels + kEffects; ++i) {
      auto o = i < kModels ? std::make_unique<GameObject>() : std::unique_ptr<GameObject>(std::make_unique<Effect>());
      const int32_t depth = 3000 + static_cast<int32_t>(rng() % 58000);
      const int32_t side = static_cast<int32_t>(rng() % 60000) - 30000;
      o->position = {200000 + side * depth / 60000, 200000 + depth, 1000 + static_cast<int32_t>(rng() % 3000)};
      o->radius = 2000;
      o->body.position = o->position;
      o->body.orientation = mat_from_angles(static_cast<int32_t>(rng() % 4096), static_cast<int32_t>(rng() % 512), 0);
      if (i < kModels) {
        o->body.model = 900 + i % 5;
      } else {
        static const uint8_t effect_kinds[] = {1, 2, 3, 4, 5, 6};
        o->body.draw_kind = effect_kinds[i % 6];
        o->body.size = 800;
      }
      s.objects.push_back(std::move(o));
    }
    return s;
  }();
  return s;
}

// The renderer's tables, camera and light for the scene, from the start state.
void set_scene(Scene& s) {
  bench_start();
  graphics_init();
  for (int t = 0; t < NUM_SHADE_TABLES; ++t)
    for (int c = 0; c < 256; ++c) shade_block[t * 256 + c] = static_cast<uint8_t>((c + t) % 255 + 1);
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
  texture_pages[0] = &page;
  texture_page_count = 1;
  sprite_bitmaps[0] = sprite;
  billboard_bitmaps[0] = billboard;
  for (int m = 0; m < 5; ++m) poly_list[900 + m] = s.models[size_t(m)].get();
  camera.position = {200000, 200000, 4000};
  camera.basis = mat_from_angles(0, -60, 0);
  const FixMatrix& b = camera.basis;
  camera.view =
      mat_from_rows(b.axis0.x, b.axis0.y, b.axis0.z, b.axis1.x, b.axis1.y, b.axis1.z, b.axis2.x, b.axis2.y, b.axis2.z);
  light_direction = vec_normalize({-300, -500, 900});
  light_level = 40;
}

void BM_render_scene(benchmark::State& state) {
  Scene& s = scene();
  set_scene(s);
  svga_mode = static_cast<int32_t>(state.range(0));
  set_graphics_mode(svga_mode);
  int64_t listed = 0;
  for (auto _ : state) {
    std::memset(frame_memory, 0, svga_mode ? HIGH_WIDTH * HIGH_HEIGHT : LOW_WIDTH * LOW_HEIGHT);
    for (auto& o : s.objects) scene_list_add(o.get());
    for (const SceneListNode* n = scene_list_head(); n; n = n->next) ++listed;
    scene_list_draw_all();
    present_frame();
  }
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["objects_listed_per_frame"] = double(listed) / double(state.iterations());
  // Share of the screen the last frame covered, so an empty picture shows.
  const int pixels = svga_mode ? HIGH_WIDTH * HIGH_HEIGHT : LOW_WIDTH * LOW_HEIGHT;
  state.counters["screen_covered"] = double(pixels - std::count(frame_memory, frame_memory + pixels, 0)) / pixels;
  bench_end();
}
BENCHMARK(BM_render_scene)->Arg(0)->Arg(1)->ArgName("hi_res")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
