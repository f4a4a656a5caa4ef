// Flares: eight shaded triangles round a point, kept as pixel programs for the flares that
// recur.
#include "platform/raster.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/edge_walk.h"

namespace {

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A flare held inside the frame shades the same pixels, relative to its centre, in the same order
// and with the same tables as any other flare of its arm length whose scaled points lie the same
// way round the centre (in 640x480 the rows' scaling gives a few ways for each arm): its pixels
// are kept, each as its offset from the centre's pixel and its table, and the next such flare
// only replays them. The triangles' walk and the rows' set-up otherwise cost several times their
// pixels. The division table's entries the rows read are kept with it and checked before a
// replay, since the table is not fixed for the program's life.
struct FlareProgram {
  bool made = false, svga = false;
  int32_t arm = 0;
  int32_t rows[7] = {};  // the rows of the arms' points, from the centre's (flare_rows)
  // Each pixel as offset * 128 + table. Pixels of different offsets may be shaded in any order,
  // so the first `grouped` come in fours of different offsets, each four's pixels read before
  // any is written; a pixel shaded twice keeps its order. The rest follow one at a time.
  std::vector<int32_t> pixels;
  size_t grouped = 0;
  std::vector<std::pair<int32_t, int16_t>> steps;  // the division table's entries read
  ShadedLast last;                                 // its spans as offsets from the centre
};

constexpr int32_t kLongestKeptArm = 8;
// An offset in a program: well inside 24 bits for the longest arm kept in 640x480.
constexpr int32_t kOffsetLimit = 1 << 23;
// In 640x480 a point k rows from the centre lands scale_y(k) rows from it or one more, as the
// centre's row falls; for a given count of points that take one more they are always the same
// points, so the count names the way.
constexpr int kFlareWays = 8;
std::array<FlareProgram, (kLongestKeptArm + 1) * (kFlareWays + 1)> flare_programs;

// Puts a program's pixels, given in drawing order, into fours of different offsets as far as
// they go, each pixel after every earlier one of its offset.
void group_pixels(FlareProgram& program) {
  const std::vector<int32_t> pending = std::move(program.pixels);
  std::vector<int32_t> order;
  order.reserve(pending.size());
  std::vector<bool> done(pending.size());
  // A pixel is taken into a four when no pixel before it among those left has its offset; a
  // short look ahead finds four for all but the last few.
  constexpr int kLookAhead = 32;
  size_t front = 0;
  for (;;) {
    while (front < pending.size() && done[front]) ++front;
    size_t taken[4];
    int count = 0;
    for (size_t i = front, seen = 0; i < pending.size() && seen < kLookAhead && count < 4; ++i) {
      if (done[i]) continue;
      ++seen;
      bool free = true;
      for (size_t j = front; j < i && free; ++j) free = done[j] || (pending[j] >> 7) != (pending[i] >> 7);
      if (free) taken[count++] = i;
    }
    if (count < 4) break;
    for (int k = 0; k < 4; ++k) order.push_back(pending[taken[k]]), done[taken[k]] = true;
  }
  program.grouped = order.size();
  for (size_t i = front; i < pending.size(); ++i)
    if (!done[i]) order.push_back(pending[i]);
  program.pixels = std::move(order);
}

// The scaled rows, from the centre's, of the arms' points -4s, -s - 1, -s, -1, s, s + 1 and 4s
// rows from the centre.
void flare_rows(int64_t y, int64_t s, bool svga, int32_t (&rows)[7]) {
  const int64_t offsets[7] = {-4 * s, -s - 1, -s, -1, s, s + 1, 4 * s};
  const auto sy = [&](int64_t v) {
    const auto at = static_cast<int32_t>(v);
    return svga ? scale_y(at) : at;
  };
  for (int i = 0; i < 7; ++i) rows[i] = sy(y + offsets[i]) - sy(y);
}

}  // namespace

namespace {

// A flare's point: where it lies and its level.
struct FlarePoint {
  int64_t x, y;
  int32_t level;
};

// The eight triangles of a flare of arm s at (X, Y), two an arm.
void flare_triangles(int64_t X, int64_t Y, int64_t S, FlarePoint (&triangles)[8][3]) {
  const FlarePoint made[8][3] = {
      {{X, Y, 63}, {X - S, Y - S, 32}, {X, Y - 4 * S, 32}},
      {{X, Y - 4 * S, 32}, {X + S + 1, Y - S, 32}, {X, Y, 63}},
      {{X, Y - 1, 63}, {X + S, Y - S - 1, 32}, {X + 4 * S, Y - 1, 32}},
      {{X + 4 * S, Y, 32}, {X + S, Y + S + 1, 32}, {X, Y, 63}},
      {{X, Y, 63}, {X + S + 1, Y + S, 32}, {X, Y + 4 * S, 32}},
      {{X, Y + 4 * S, 32}, {X - S - 1, Y + S, 32}, {X, Y, 63}},
      {{X, Y, 63}, {X - S, Y + S + 1, 32}, {X - 4 * S, Y, 32}},
      {{X - 4 * S, Y - 1, 32}, {X - S, Y - S - 1, 32}, {X, Y - 1, 63}},
  };
  std::copy(&made[0][0], &made[0][0] + 24, &triangles[0][0]);
}

// The rows from the centre's of a flare's points when the centre lies on row 0 (flare_rows), for
// each arm kept: they name a flare's way, and are the same for every flare of that arm.
struct UnscaledRows {
  int32_t rows[2][kLongestKeptArm + 1][7];
  UnscaledRows() {
    for (int svga = 0; svga < 2; ++svga)
      for (int64_t arm = 0; arm <= kLongestKeptArm; ++arm) flare_rows(0, arm, svga != 0, rows[svga][arm]);
  }
};
const UnscaledRows unscaled_rows;

}  // namespace

void draw_flare(int32_t x, int32_t y, int32_t s) {
  const int64_t X = x, Y = y, S = s;
  using Point = FlarePoint;
  // The triangles are made only where they are walked: a kept flare replays without them.
  Point triangles[8][3];
  bool triangles_made = false;
  auto make_triangles = [&] {
    if (!triangles_made) flare_triangles(X, Y, S, triangles);
    triangles_made = true;
  };
  // A flare wholly inside the window is drawn from its points as they are (clipping would leave
  // each triangle alone), scaled once: the triangles are a few pixels each, and a record and a
  // clip test each cost about as much as their rows.
  int64_t left = X, right = X, top = Y, bottom = Y;
  if (S >= 1) {
    // The arms' tips lie furthest out: 4s is at least s + 1.
    left = X - 4 * S, right = X + 4 * S, top = Y - 4 * S, bottom = Y + 4 * S;
  } else if (S == 0) {
    // The points of an arm of 0 lie on the centre, one beside it (x +- 1) or one above or below it.
    left = X - 1, right = X + 1, top = Y - 1, bottom = Y + 1;
  } else {
    make_triangles();
    for (const auto& triangle : triangles)
      for (const Point& point : triangle) {
        left = std::min(left, point.x), right = std::max(right, point.x);
        top = std::min(top, point.y), bottom = std::max(bottom, point.y);
      }
  }
  const ClipWindow w = screen_clip_window();
  if (left >= w.x0 && right <= w.x1 && top >= w.y0 && bottom <= w.y1) {
    const ShadeFrame f = shade_frame();
    ShadedLast last;
    // The scalings keep order, so when the flare's box lies inside the frame every triangle's
    // does, and each would take the rows inside: asked once for the flare, not a triangle.
    const int64_t pitch = frame_pitch();
    auto sx = [&](int64_t x) {
      const auto at = static_cast<int32_t>(x);
      return f.svga ? scale_x(at) : at;
    };
    auto sy = [&](int64_t y) {
      const auto at = static_cast<int32_t>(y);
      return f.svga ? scale_y(at) : at;
    };
    const bool held = rows_in_frame(sy(top), sy(bottom), sx(left), sx(right), pitch, f.room);
    if (held && S >= 0 && S <= kLongestKeptArm) {
      int32_t rows[7];
      flare_rows(Y, S, f.svga, rows);
      const int32_t(&unscaled)[7] = unscaled_rows.rows[f.svga][S];
      int way = 0;
      for (int i = 0; i < 7; ++i) way += rows[i] - unscaled[i];
      FlareProgram& program = flare_programs[S * (kFlareWays + 1) + (f.svga ? 1 + std::clamp(way, 0, kFlareWays - 1) : 0)];
      const int64_t centre = int64_t(sy(Y)) * pitch + sx(X);
      bool same = program.made && program.svga == f.svga && program.arm == S &&
                  std::equal(rows, rows + 7, program.rows);
      if (same) {
        const int16_t* const table = &div_table[0][0];
        for (const auto& [at, value] : program.steps) same &= table[at] == value;
      }
      if (!same) {
        // The walk's rows, each pixel taken as shade_gradient_row<true> would shade it.
        program.made = false;
        program.svga = f.svga;
        program.arm = static_cast<int32_t>(S);
        std::copy(rows, rows + 7, program.rows);
        program.pixels.clear();
        program.grouped = 0;
        program.steps.clear();
        program.last = {};
        bool fits = true;
        auto record = [&](int32_t x0, int32_t x1, int32_t colour0, int32_t colour1) {
          const int64_t n = int64_t(x1) - x0;
          if (n <= 0) return;
          const int64_t d = int64_t(colour1) - colour0, magnitude = d < 0 ? -d : d;
          const int64_t row = f.svga ? n / 2 : n;
          if (row >= 0 && row < 320 && magnitude < 256) {
            const auto at = static_cast<int32_t>(row * 256 + magnitude);
            const int16_t value = (&div_table[0][0])[at];
            if (std::find(program.steps.begin(), program.steps.end(), std::pair{at, value}) == program.steps.end())
              program.steps.push_back({at, value});
          }
          const int64_t step = span_step(n, d, false, f.svga);
          int64_t level = int64_t(colour0) * 256;
          for (int64_t k = 0; k < n; ++k, level += step) {
            const int64_t offset = x0 + k - centre;
            fits &= offset > -kOffsetLimit && offset < kOffsetLimit;
            const int64_t table = std::clamp<int64_t>(level >> 8, 0, NUM_SHADE_TABLES - 1);
            program.pixels.push_back(static_cast<int32_t>(offset * 128 + table));
          }
        };
        ShadedLast made;
        make_triangles();
        for (const auto& triangle : triangles) {
          Vertex points[3];
          for (int i = 0; i < 3; ++i) points[i] = {sx(triangle[i].x), sy(triangle[i].y), {triangle[i].level, 0}};
          if (f.svga)
            shaded_rows_walk<true>(points, 3, pitch, made, record);
          else
            shaded_rows_walk<false>(points, 3, pitch, made, record);
        }
        if (made.reached) made.x0 = static_cast<int32_t>(made.x0 - centre), made.x1 = static_cast<int32_t>(made.x1 - centre);
        program.last = made;
        program.made = fits;
        if (fits)
          group_pixels(program);
        else
          program.pixels.clear();
      }
      if (program.made) {
        uint8_t* const at = f.frame + centre;
        const int32_t* const pixels = program.pixels.data();
        size_t i = 0;
        for (; i < program.grouped; i += 4) {
          uint8_t* const out0 = at + (pixels[i] >> 7);
          uint8_t* const out1 = at + (pixels[i + 1] >> 7);
          uint8_t* const out2 = at + (pixels[i + 2] >> 7);
          uint8_t* const out3 = at + (pixels[i + 3] >> 7);
          const uint8_t p0 = *out0, p1 = *out1, p2 = *out2, p3 = *out3;
          const uint8_t s0 = shade_block[(pixels[i] & 127) * 256 + p0];
          const uint8_t s1 = shade_block[(pixels[i + 1] & 127) * 256 + p1];
          const uint8_t s2 = shade_block[(pixels[i + 2] & 127) * 256 + p2];
          const uint8_t s3 = shade_block[(pixels[i + 3] & 127) * 256 + p3];
          *out0 = s0, *out1 = s1, *out2 = s2, *out3 = s3;
        }
        for (; i < program.pixels.size(); ++i) {
          uint8_t* const out = at + (pixels[i] >> 7);
          *out = shade_block[(pixels[i] & 127) * 256 + *out];
        }
        last = program.last;
        if (last.reached) last.x0 = static_cast<int32_t>(last.x0 + centre), last.x1 = static_cast<int32_t>(last.x1 + centre);
        leave_registers(last);
        return;
      }
    }
    make_triangles();
    for (const auto& triangle : triangles) {
      Vertex points[3];
      for (int i = 0; i < 3; ++i) points[i] = {sx(triangle[i].x), sy(triangle[i].y), {triangle[i].level, 0}};
      if (held)
        shaded_rows_inside_in_mode(points, 3, f, pitch, last);
      else
        shade_polygon(points, 3, f, last, false);
    }
    leave_registers(last);
    return;
  }
  // A flare wholly beyond one of the window's edges (most of those that reach here) has every
  // triangle's points beyond it: each would clip to nothing and leave the frame and the span
  // registers as they are.
  if (right < w.x0 || left > w.x1 || bottom < w.y0 || top > w.y1) return;
  // One record for the eight: the filler reads only the points it is given, and clearing a
  // whole record a triangle cost more than the triangle's setup.
  GouraudPolygon poly{};
  make_triangles();
  for (const auto& triangle : triangles) {
    poly.count = 3;
    for (int i = 0; i < 3; ++i) {
      // Arms beyond the int32 range are held at its edge: far outside any window anyway.
      poly.x[i] = saturate(triangle[i].x);
      poly.y[i] = saturate(triangle[i].y);
      poly.value[i] = triangle[i].level;
    }
    fill_poly_gouraud_shaded(poly);
  }
}
