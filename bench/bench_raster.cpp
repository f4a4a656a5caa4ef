// Polygon-fill and sprite throughput in both screen modes, in pixels per second and as a ratio
// to a plain memset of as many bytes into the frame, so it shows how close the fillers come to
// the memory limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <type_traits>
#include <vector>

#include "bench/bench_support.h"
#include "platform/raster.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"

namespace {

constexpr int kPolygons = 256;
constexpr int kSprites = 128;

uint8_t shade_storage[NUM_SHADE_TABLES][256];
// Starts a cache line as the loader's pages do, wherever the linker puts it.
alignas(64) uint8_t texture[64 * 64];
uint8_t bitmap[128 * 128];

// The tables the fillers read, set afresh for each benchmark.
void set_tables() {
  bench_start();
  for (int d = 0; d < 320; ++d)
    for (int n = 0; n < 256; ++n)
      div_table[d][n] = static_cast<int16_t>(static_cast<uint16_t>(d == 0 ? n : n * 256 / d));
  // Remaps that never give 0, so drawn pixels can be counted on a cleared frame.
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) {
    for (int p = 0; p < 256; ++p) shade_storage[t][p] = shade_block[t * 256 + p] = static_cast<uint8_t>(p % 200 + 1);
    shade_tables[t] = shade_storage[t];
  }
  std::mt19937 rng(5);
  for (uint8_t& b : texture) b = static_cast<uint8_t>(rng() % 255 + 1);
  for (uint8_t& b : bitmap) b = static_cast<uint8_t>(rng() % 255 + 1);
}

// Convex clockwise polygons of 3 to 6 points inside the 320x200 window, 8 to 60 pixels across.
struct Outline {
  int count;
  int32_t x[6], y[6];
};

std::vector<Outline> outlines() {
  std::mt19937 rng(17);
  std::vector<Outline> out(kPolygons);
  for (Outline& o : out) {
    o.count = 3 + static_cast<int>(rng() % 4);
    const double r = 8 + rng() % 53;
    const double cx = r + rng() % static_cast<unsigned>(320 - 2 * r);
    const double cy = r + rng() % static_cast<unsigned>(199 - 2 * r);
    const double start = (rng() % 360) * std::numbers::pi / 180;
    for (int i = 0; i < o.count; ++i) {
      o.x[i] = static_cast<int32_t>(cx + r * std::cos(start + 2 * std::numbers::pi * i / o.count));
      o.y[i] = static_cast<int32_t>(cy + r * std::sin(start + 2 * std::numbers::pi * i / o.count));
    }
  }
  return out;
}

template <typename Poly>
std::vector<Poly> records() {
  std::vector<Poly> polys;
  int k = 0;
  for (const Outline& o : outlines()) {
    Poly p{};
    p.count = o.count;
    for (int i = 0; i < o.count; ++i) {
      p.x[i] = o.x[i];
      p.y[i] = o.y[i];
      if constexpr (std::is_same_v<Poly, FlatPolygon>) {
        p.colour = 1 + k % 60;
      } else if constexpr (std::is_same_v<Poly, GouraudPolygon>) {
        p.value[i] = 1 + (k * 7 + i * 31) % 120;
      } else {
        p.u[i] = (i * 23) % 64;
        p.v[i] = (i * 41 + k) % 64;
      }
    }
    if constexpr (std::is_same_v<Poly, TexturedPolygon>) {
      p.texture = texture;
      p.light = k % 128;
    }
    polys.push_back(p);
    ++k;
  }
  return polys;
}

// A mission's model faces as its view hands them to the flat filler: corner numbers into
// vertex arrays in device coordinates, inside the window. Mostly quadrangles, some triangles,
// hexagons and octagons, and small: at 640x480 about 10 rows and 80 pixels a face, nine rows in
// ten of 16 pixels or fewer, so what a face costs beyond its pixels is what this measures.
struct CornerFace {
  int count;
  int32_t colour;
  int32_t x[2][8], y[2][8];  // by mode: 320x200, 640x480
};

std::vector<CornerFace> corner_faces() {
  std::mt19937 rng(29);
  std::vector<CornerFace> out(2048);
  int k = 0;
  for (CornerFace& f : out) {
    const unsigned kind = rng() % 20;
    f.count = kind < 2 ? 3 : kind < 17 ? 4 : kind < 19 ? 6 : 8;
    f.colour = 1 + k++ % 60;
    const double r = rng() % 20 < 17 ? 1 + rng() % 3 : 4 + rng() % 3;
    const double cx = r + 1 + rng() % static_cast<unsigned>(318 - 2 * r);
    const double cy = r + 1 + rng() % static_cast<unsigned>(198 - 2 * r);
    const double start = (rng() % 360) * std::numbers::pi / 180;
    for (int i = 0; i < f.count; ++i) {
      f.x[0][i] = static_cast<int32_t>(cx + r * std::cos(start + 2 * std::numbers::pi * i / f.count));
      f.y[0][i] = static_cast<int32_t>(cy + r * std::sin(start + 2 * std::numbers::pi * i / f.count));
      f.x[1][i] = scale_x(f.x[0][i]);
      f.y[1][i] = scale_y(f.y[0][i]);
    }
  }
  return out;
}

std::vector<SpriteQuad> quads() {
  std::mt19937 rng(23);
  std::vector<SpriteQuad> out(kSprites);
  for (SpriteQuad& q : out) {
    const int32_t size = 8 + static_cast<int32_t>(rng() % 73);
    q.left = static_cast<int32_t>(rng() % (320 - size));
    q.top = static_cast<int32_t>(rng() % (199 - size));
    q.right = q.left + size;
    q.bottom = q.top + size;
    q.u_left = q.v_top = 0;
    q.u_right = q.v_bottom = 63;
    q.light = static_cast<int32_t>(rng() % 128);
    q.bitmap = bitmap;
  }
  return out;
}

// Pixels one pass draws: each item drawn alone on a cleared frame and counted.
template <typename Item, typename Draw>
int64_t pixels_drawn(const std::vector<Item>& items, Draw draw) {
  int64_t total = 0;
  for (const Item& item : items) {
    std::memset(frame_memory, 0, FRAME_BYTES);
    Item copy = item;
    draw(copy);
    total += std::count_if(frame_memory, frame_memory + FRAME_BYTES, [](uint8_t b) { return b != 0; });
  }
  return total;
}

// A plain memset of `bytes` bytes into the frame, in pieces of at most one frame.
void memset_frame(int64_t bytes, int pass) {
  for (int64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, svga_mode ? FRAME_BYTES : 64000));
    std::memset(frame_memory, pass & 0xFF, n);
    benchmark::ClobberMemory();
    left -= static_cast<int64_t>(n);
  }
}

// Each pass of the fillers is followed by memsets of as many bytes, both timed, so that the
// ratio compares two measures taken under the same load, on the same processor.
template <typename Item, typename Draw>
void run(benchmark::State& state, const char* name, const std::vector<Item>& items, Draw draw) {
  // Both sides are timed over several passes, so that the clock's own cost (microseconds on a
  // virtual machine) is lost in them rather than charged to the faster filler passes.
  constexpr int kFills = 8;    // filler passes a timing
  constexpr int kMemsets = 8;  // memsets a filler pass
  const OnQuickestProcessor pinned;
  set_tables();
  svga_mode = static_cast<int32_t>(state.range(0));
  state.SetLabel(svga_mode ? "640x480" : "320x200");
  const int64_t pixels = pixels_drawn(items, draw);
  std::vector<Item> work(items.size() * kFills);
  double fill_seconds = 0, memset_seconds = 0;
  int pass = 0;
  for (auto _ : state) {
    // The fillers clip and scale their records in place: each pass starts from fresh copies.
    for (int f = 0; f < kFills; ++f) std::copy(items.begin(), items.end(), work.begin() + f * items.size());
    const double start = thread_seconds();
    for (Item& item : work) draw(item);
    benchmark::ClobberMemory();
    const double filled = thread_seconds();
    for (int m = 0; m < kFills * kMemsets; ++m) memset_frame(pixels, ++pass);
    fill_seconds += (filled - start) / kFills;
    memset_seconds += (thread_seconds() - filled) / (kFills * kMemsets);
  }
  const double passes = static_cast<double>(state.iterations());
  const double rate = double(pixels) * passes / fill_seconds;
  const double memset_rate = double(pixels) * passes / memset_seconds;
  state.counters["pixels_per_second"] = rate;
  state.counters["memset_pixels_per_second"] = memset_rate;
  state.counters["ratio_to_memset"] = rate / memset_rate;
  bench_note(std::string(name) + "/" + (svga_mode ? "640x480" : "320x200"), rate / memset_rate);
  bench_end();
}

void BM_fill_poly_flat(benchmark::State& state) {
  run(state, "BM_fill_poly_flat", records<FlatPolygon>(), [](FlatPolygon& p) { fill_poly_flat(p); });
}
void BM_fill_poly_flat_small(benchmark::State& state) {
  static constexpr uint8_t corner[] = {0, 1, 2, 3, 4, 5, 6, 7};
  run(state, "BM_fill_poly_flat_small", corner_faces(), [](CornerFace& f) {
    fill_poly_flat_inside(f.x[svga_mode], f.y[svga_mode], corner, f.count, f.colour);
  });
}
// corner_faces eight at a time, as a model hands its front faces over: one list into shared
// point arrays.
struct CornerModel {
  static constexpr int kFaces = 8;
  FlatFace faces[2][kFaces];  // by mode, each face's corners in its own eight points
  int32_t x[2][kFaces * 8], y[2][kFaces * 8];
};
std::vector<CornerModel> corner_models() {
  static constexpr uint8_t corner[CornerModel::kFaces * 8] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  const std::vector<CornerFace> faces = corner_faces();
  std::vector<CornerModel> out(faces.size() / CornerModel::kFaces);
  for (size_t m = 0; m < out.size(); ++m)
    for (int f = 0; f < CornerModel::kFaces; ++f) {
      const CornerFace& face = faces[m * CornerModel::kFaces + f];
      for (int mode = 0; mode < 2; ++mode) {
        out[m].faces[mode][f] = {corner + f * 8, face.count, face.colour};
        std::copy_n(face.x[mode], 8, out[m].x[mode] + f * 8);
        std::copy_n(face.y[mode], 8, out[m].y[mode] + f * 8);
      }
    }
  return out;
}
void BM_fill_polys_flat_inside(benchmark::State& state) {
  run(state, "BM_fill_polys_flat_inside", corner_models(), [](CornerModel& m) {
    fill_polys_flat_inside(m.x[svga_mode], m.y[svga_mode], m.faces[svga_mode], CornerModel::kFaces);
  });
}
void BM_fill_poly_translucent(benchmark::State& state) {
  run(state, "BM_fill_poly_translucent", records<FlatPolygon>(), [](FlatPolygon& p) { fill_poly_translucent(p); });
}
void BM_fill_poly_gouraud(benchmark::State& state) {
  run(state, "BM_fill_poly_gouraud", records<GouraudPolygon>(), [](GouraudPolygon& p) { fill_poly_gouraud(p); });
}
void BM_fill_poly_gouraud_shaded(benchmark::State& state) {
  run(state, "BM_fill_poly_gouraud_shaded", records<GouraudPolygon>(), [](GouraudPolygon& p) { fill_poly_gouraud_shaded(p); });
}
void BM_fill_poly_textured(benchmark::State& state) {
  run(state, "BM_fill_poly_textured", records<TexturedPolygon>(), [](TexturedPolygon& p) { fill_poly_textured(p); });
}
void BM_fill_poly_textured_masked(benchmark::State& state) {
  run(state, "BM_fill_poly_textured_masked", records<TexturedPolygon>(), [](TexturedPolygon& p) { fill_poly_textured_masked(p); });
}
// What a shaded filler can reach at most on this processor, whatever its walk: every row of the
// frame shaded whole, its level stepping to the next table every second pixel, by the fastest
// row loop there is: the wide gathers where the processor has them, a lookup a pixel otherwise.
// No edges, clipping or set-up are left, only each pixel's read of its table at its own level
// and pixel. The second argument switches the wide forms off, so both loops show.
struct FrameRow {
  int32_t y;
};
std::vector<FrameRow> frame_rows() {
  std::vector<FrameRow> rows(svga_mode ? 480 : 200);
  for (size_t y = 0; y < rows.size(); ++y) rows[y].y = static_cast<int32_t>(y);
  return rows;
}
void BM_shade_lookup_bound(benchmark::State& state) {
  svga_mode = static_cast<int32_t>(state.range(0));
  const bool was_wide = set_wide_spans(state.range(1) != 0);
  run(state, "BM_shade_lookup_bound", frame_rows(), [](FrameRow& r) {
    // Runs of 256 pixels, each crossing all 128 tables from the first.
    const int32_t width = svga_mode ? 640 : 320, step = 128, run = NUM_SHADE_TABLES * 2;
    for (int32_t x = 0; x < width; x += run) {
      uint8_t* out = frame_memory + r.y * width + x;
      const int32_t count = std::min(run, width - x);
#if defined(__x86_64__)
      if (wide_spans_enabled()) {
        shade_levels_wide(out, count, 0, step, shade_block);
        continue;
      }
#endif
      for (int32_t k = 0; k < count; ++k) out[k] = shade_block[(k * step >> 8) * 256 + out[k]];
    }
  });
  state.SetLabel(std::string(state.range(0) ? "640x480" : "320x200") +
                 (wide_spans_enabled() ? ", gathers" : ", a lookup a pixel"));
  set_wide_spans(was_wide);
}
void BM_draw_scaled_sprite64_shaded(benchmark::State& state) {
  run(state, "BM_draw_scaled_sprite64_shaded", quads(), [](SpriteQuad& q) { draw_scaled_sprite64_shaded(q); });
}
void BM_draw_scaled_sprite128(benchmark::State& state) {
  run(state, "BM_draw_scaled_sprite128", quads(), [](SpriteQuad& q) { draw_scaled_sprite128(q); });
}

}  // namespace

BENCHMARK(BM_fill_poly_flat)->Arg(0)->Arg(1);
BENCHMARK(BM_fill_poly_flat_small)->Arg(0)->Arg(1);
BENCHMARK(BM_fill_polys_flat_inside)->Arg(0)->Arg(1);
BENCHMARK(BM_fill_poly_translucent)->Arg(0)->Arg(1);
BENCHMARK(BM_fill_poly_gouraud)->Arg(0)->Arg(1);
BENCHMARK(BM_fill_poly_gouraud_shaded)->Arg(0)->Arg(1);
BENCHMARK(BM_fill_poly_textured)->Arg(0)->Arg(1);
BENCHMARK(BM_fill_poly_textured_masked)->Arg(0)->Arg(1);
BENCHMARK(BM_shade_lookup_bound)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"hires", "wide"});
BENCHMARK(BM_draw_scaled_sprite64_shaded)->Arg(0)->Arg(1);
BENCHMARK(BM_draw_scaled_sprite128)->Arg(0)->Arg(1);
