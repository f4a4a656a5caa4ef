// The textured fillers' edge walk and the texture span's set-up, written once for the plain
// build (platform/raster.cpp) and the wide one (platform/span_wide.cpp): the walk hands each
// row's pixels straight to a texel loop, so the per-polygon work (frame room, shade table,
// source) is done once and nothing per row goes through the span registers. The shaded span's
// row is here too, for the same reason.
//
// Everything here lies in an unnamed namespace: a file may set TEXTURE_WALK_TARGET to a target
// attribute before including it, and gets its own copy built for those instructions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/draw2d.h"
#include "platform/raster.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"

#ifndef TEXTURE_WALK_TARGET
#define TEXTURE_WALK_TARGET
#endif

// The 8.8 step for a change of d over n pixels. The table holds the quotients the renderer has
// always used (row 1 wrapped to 16 bits included); a change or a length past the table's
// edge takes the same quotient by division instead of reading beyond it. In 640x480 the table
// row is n / 2 and the step is halved: the sprite spans halve the signed step, the others the
// magnitude.
inline int64_t span_step(int64_t n, int64_t d, bool halve_signed = false, bool svga = svga_mode) {
  constexpr int64_t kDivRows = 320, kDivColumns = 256;
  const int64_t magnitude = d < 0 ? -d : d;
  const int64_t row = svga ? n / 2 : n;
  int64_t step;
  if (row >= 0 && row < kDivRows && magnitude < kDivColumns) {
    step = div_table[row][magnitude];
  } else {
    step = row <= 0 ? magnitude : magnitude * 256 / row;
  }
  if (!svga) return d < 0 ? -step : step;
  if (halve_signed) return (d < 0 ? -step : step) >> 1;
  step >>= 1;
  return d < 0 ? -step : step;
}

// What a shaded row needs of the frame, taken once a polygon.
struct ShadeFrame {
  uint8_t* frame;  // frame_buffer
  int64_t room;    // frame_room(frame_buffer)
  bool svga;       // svga_mode
  bool wide;       // wide_spans_enabled()
};

inline ShadeFrame shade_frame() {
  return {frame_buffer, static_cast<int64_t>(frame_room(frame_buffer)), svga_mode != 0, wide_spans_enabled()};
}

// Shade table `number`, held to the tables there are.
inline uint8_t* shade_table(int32_t number) { return shade_tables[std::clamp(number, 0, NUM_SHADE_TABLES - 1)]; }

// shade_gradient_span with its registers as arguments: offsets x0 .. x1 - 1 of the frame, each
// pixel p becoming shade_block[level * 256 + p], the level running from colour0 to colour1
// (held to 0..127). A row known to lie inside the frame (`Held`) skips the hold. Inlined: the
// glows' rows are a few pixels long, so a call and the frame's checks cost as much as the pixels.
template <bool Held = false>
[[gnu::always_inline]] inline void shade_gradient_row(const ShadeFrame& f, int32_t x0, int32_t x1, int32_t colour0,
                                                      int32_t colour1) {
  const int64_t n = int64_t(x1) - x0;
  if (n <= 0) return;
  const int64_t skipped = !Held && x0 < 0 ? -int64_t(x0) : 0;
  const int64_t first = Held ? x0 : std::max<int64_t>(x0, 0), end = Held ? x1 : std::min<int64_t>(x1, f.room);
  if (!Held && first >= end) return;
  const int64_t step = span_step(n, int64_t(colour1) - colour0, false, f.svga);
  int64_t level = int64_t(colour0) * 256 + skipped * step;
  uint8_t* out = f.frame + first;
  const int64_t count = end - first;
#if defined(__x86_64__)
  // Most rows of the game's glows are a few pixels long and cross a table a pixel: for them a
  // lookup a pixel costs less than a gather's set-up and its sixteen loads. Measured on the
  // lightning's rows in 640x480, that holds up to 32 pixels.
  constexpr int64_t kShortest = 33;
  const auto fits = [](int64_t x) { return x >= INT32_MIN && x <= INT32_MAX; };
  if (count >= kShortest && f.wide && fits(step) && fits(level) && fits(level + (count - 1) * step))
    return shade_levels_wide(out, count, static_cast<int32_t>(level), static_cast<int32_t>(step), shade_block);
#endif
  // The levels only rise or only fall along a row, so when both ends lie among the tables (as
  // a glow's always do) no pixel's level needs holding. Both do exactly when neither end has a
  // bit above the tables' range (a negative one has them all): one test a row instead of four.
  const int64_t last = level + (count - 1) * step;
  static_assert((NUM_SHADE_TABLES & (NUM_SHADE_TABLES - 1)) == 0);
  if (((level | last) & ~int64_t(NUM_SHADE_TABLES * 256 - 1)) == 0) {
    // Two pixels a turn: the loop's own count and test cost as much as a pixel's lookup.
#pragma GCC unroll 2
    for (int64_t k = 0; k < count; ++k, level += step) out[k] = shade_block[(level >> 8) * 256 + out[k]];
    return;
  }
  for (int64_t k = 0; k < count; ++k, level += step) {
    const int64_t table = std::clamp<int64_t>(level >> 8, 0, NUM_SHADE_TABLES - 1);
    out[k] = shade_block[table * 256 + out[k]];
  }
}

// The texel of 8.8 coordinates: bits 8..13 of each (both wrap at 64).
inline uint16_t texel_index(uint32_t u, uint32_t v) {
  return static_cast<uint16_t>(((v >> 2) & (63 * 64)) | ((u >> 8) & 63));
}

// out[k] = shade[page[texel(u + k * du, v + k * dv)]] for k < count; when `Masked`, texel 0
// leaves out[k] alone. Only bits 8..13 of u and v pick a texel, and those bits of a sum come
// from the low 16 bits of its terms alone, so the walk runs in 16 bits: the texel numbers of 16
// pixels at a time come from one vectorised loop, and only the lookups go pixel by pixel.
template <bool Masked>
inline void texture_texels(uint8_t* out, int64_t count, uint16_t u, uint16_t v, uint16_t du, uint16_t dv,
                           const uint8_t* page, const uint8_t* shade) {
  // A transparent texel writes the pixel back as it was: no branch to mispredict.
  auto put = [&](int64_t k, uint16_t index) {
    const uint8_t texel = page[index];
    if constexpr (Masked) {
      out[k] = texel ? shade[texel] : out[k];
    } else {
      out[k] = shade[texel];
    }
  };
  int64_t k = 0;
  for (; k + 16 <= count; k += 16) {
    uint16_t index[16];
    for (int j = 0; j < 16; ++j)
      index[j] = texel_index(static_cast<uint16_t>(u + j * du), static_cast<uint16_t>(v + j * dv));
    for (int j = 0; j < 16; ++j) put(k + j, index[j]);
    u = static_cast<uint16_t>(u + 16 * du);
    v = static_cast<uint16_t>(v + 16 * dv);
  }
  for (; k < count; ++k, u = static_cast<uint16_t>(u + du), v = static_cast<uint16_t>(v + dv)) put(k, texel_index(u, v));
}

// The span registers as the last row of a textured polygon left them.
struct TextureRegisters {
  bool row = false;      // a row was reached: x0 and x1 hold its span
  bool coords = false;   // and it was drawn: the coordinates hold its ends
  int32_t x0 = 0, x1 = 0, u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

// What the walk needs of the frame and the window, taken once a polygon.
struct TextureFrame {
  uint8_t* frame;          // frame_buffer
  int64_t room;            // frame_room(frame_buffer)
  int64_t pitch;
  int64_t lowest_top;      // the last row of the mode: no polygon starts below it
  int64_t first_column;    // the window in device columns
  int64_t last_column;
  bool svga;               // svga_mode
};

namespace {

// One edge of the walk: x, u and v and their slopes in 24.8, from point `from` towards `to`.
struct TextureEdge {
  int b = 0;
  int32_t y_end = 0;
  int64_t x = 0, dx = 0, u = 0, du = 0, v = 0, dv = 0;

  TEXTURE_WALK_TARGET void set_up(const TexturedPolygon& p, int from, int to, int64_t y, bool raise_left) {
    b = to;
    y_end = p.y[to];
    const int64_t rows = p.y[to] - y;
    x = int64_t(p.x[from]) * 256;
    u = int64_t(p.u[from]) * 256;
    v = int64_t(p.v[from]) * 256;
    dx = rows ? (int64_t(p.x[to]) - p.x[from]) * 256 / rows : 0;
    du = rows ? (int64_t(p.u[to]) - p.u[from]) * 256 / rows : 0;
    dv = rows ? (int64_t(p.v[to]) - p.v[from]) * 256 / rows : 0;
    if (raise_left && x < 128) x = 128;
  }
  TEXTURE_WALK_TARGET void step() {
    x += dx;
    u += du;
    v += dv;
  }
};

// The rows of one run, while neither edge moves on, with the span cut at the window when `Cut`.
template <bool Masked, typename Texels>
struct TextureRows {
  const TextureFrame& f;
  Texels& texels;
  int64_t end_limit;
  TextureEdge left, right;
  int64_t y, offset;
  TextureRegisters last;

  // False when a row outside the frame stopped the drawing. The walk's state is copied into
  // locals for the run: the pixel stores could otherwise write any of it, as far as the
  // compiler knows, and it would be read back from memory for every row.
  // A polygon whose rows all lie inside the frame (`Held`) needs neither the frame's checks
  // nor its hold.
  template <bool Cut, bool Held>
  TEXTURE_WALK_TARGET bool run(int64_t run_end) {
    TextureEdge l = left, r = right;
    const Texels t = texels;
    uint8_t* const frame = f.frame;
    const int64_t pitch = f.pitch, room = f.room, first_column = f.first_column, limit = end_limit;
    const bool svga = f.svga;
    int64_t row = y, at_row = offset;
    TextureRegisters seen = last;
    bool going = true;
    for (; row <= run_end; ++row, at_row += pitch, l.step(), r.step()) {
      const int64_t first = (l.x - 128) >> 8;
      const int64_t end = (r.x + 128) >> 8;
      // Columns cut off at a window edge take their share of the coordinates with them, so
      // what remains shows what it would have shown uncut.
      const int64_t shown_first = Cut ? std::max(first, first_column) : first;
      const int64_t shown_end = Cut ? std::min(end, limit) : end;
      int32_t u0 = static_cast<int32_t>(l.u >> 8), u1 = static_cast<int32_t>(r.u >> 8);
      int32_t v0 = static_cast<int32_t>(l.v >> 8), v1 = static_cast<int32_t>(r.v >> 8);
      const int64_t length = end - first;
      if (Cut && length > 0 && (shown_first > first || shown_end < end)) {
        const int64_t su = u0, sv = v0, cu = int64_t(u1) - u0, cv = int64_t(v1) - v0;
        u0 = static_cast<int32_t>(su + mul_div(cu, shown_first - first, length));
        u1 = static_cast<int32_t>(su + mul_div(cu, shown_end - first, length));
        v0 = static_cast<int32_t>(sv + mul_div(cv, shown_first - first, length));
        v1 = static_cast<int32_t>(sv + mul_div(cv, shown_end - first, length));
      }
      // The span as the registers would carry it, in 32 bits.
      const auto x0 = static_cast<int32_t>(at_row + shown_first), x1 = static_cast<int32_t>(at_row + shown_end);
      seen.row = true;
      seen.x0 = x0;
      seen.x1 = x1;
      if (!Masked && !Held && (at_row < 0 || at_row > FRAME_BYTES)) {
        going = false;
        break;
      }
      seen.coords = true;
      seen.u0 = u0, seen.u1 = u1, seen.v0 = v0, seen.v1 = v1;
      const int64_t n = int64_t(x1) - x0;
      if (n <= 0) continue;
      // The span held to the frame: the pixels cut at its head take their steps with them.
      const int64_t skipped = !Held && x0 < 0 ? -int64_t(x0) : 0;
      const int64_t at = Held ? x0 : std::max<int64_t>(x0, 0);
      const int64_t stop = Masked ? int64_t(x1) : int64_t(x1) + 1;
      if (!Held && at >= std::min(stop, room)) continue;
      const int64_t du = span_step(n, int64_t(u1) - u0, false, svga);
      const int64_t dv = span_step(n, int64_t(v1) - v0, false, svga);
      t(frame + at, (Held ? stop : std::min(stop, room)) - at, static_cast<uint16_t>(int64_t(u0) * 256 + skipped * du),
        static_cast<uint16_t>(int64_t(v0) * 256 + skipped * dv), static_cast<uint16_t>(du), static_cast<uint16_t>(dv));
    }
    left = l, right = r, y = row, offset = at_row, last = seen;
    return going;
  }
};

// The rows of a clipped, scaled textured polygon: spans widened by half a pixel at each end,
// the row loop running through the bottom row, each span cut at the window and at the frame,
// with the texture steps of the span routine; `texels(out, count, u, v, du, dv)` draws one
// span. The masked filler's span leaves out its end pixel; the other stops at a row outside the
// frame. Returns the span registers as the last row would have left them.
template <bool Masked, typename Texels>
TEXTURE_WALK_TARGET inline TextureRegisters walk_textured(const TexturedPolygon& p, const TextureFrame& f, Texels& texels) {
  const int count = p.count;
  // A texel loop that can walk many rows at once (`walk_rows`, which lists them, and `draw_rows`,
  // which draws the list) takes the runs of a polygon that needs neither cut nor hold, when its
  // points are small enough for the walk to run in 32 bits. One pass over the points finds all
  // this needs: the polygons are small, and separate passes cost as much as their rows.
  constexpr bool kRowsAtOnce = requires(Texels& t, TextureRows<Masked, Texels>& r) { t.walk_rows(r, int64_t{}); };
  int64_t twice_area = 0;
  int top = -1;
  int64_t ymin = f.lowest_top;
  int64_t ymax = std::numeric_limits<int64_t>::min();
  int64_t min_x = p.x[0], max_x = p.x[0];
  // Every point's |x|, |u| and |v| or'ed: below a power of two exactly when each of them is.
  uint64_t sizes = 0;
  for (int i = 0; i < count; ++i) {
    const int j = i + 1 == count ? 0 : i + 1;
    twice_area += int64_t(p.x[i]) * p.y[j] - int64_t(p.x[j]) * p.y[i];
    if (p.y[i] < ymin) ymin = p.y[i], top = i;
    ymax = std::max<int64_t>(ymax, p.y[i]);
    min_x = std::min<int64_t>(min_x, p.x[i]);
    max_x = std::max<int64_t>(max_x, p.x[i]);
    if constexpr (kRowsAtOnce)
      sizes |= static_cast<uint64_t>(std::abs(int64_t(p.x[i])) | std::abs(int64_t(p.u[i])) | std::abs(int64_t(p.v[i])));
  }
  // A polygon given the other way round would still show a sliver where its edges meet at the
  // top (the half-pixel widening turns a zero-width row into one pixel), so it is skipped.
  if (twice_area < 0) return {};
  if (top < 0) return {};

  auto before = [count](int i) { return i == 0 ? count - 1 : i - 1; };
  auto after = [count](int i) { return i + 1 == count ? 0 : i + 1; };
  TextureRows<Masked, Texels> rows{f, texels, Masked ? f.last_column + 1 : f.last_column, {}, {}, ymin, ymin * f.pitch, {}};
  int left_from = top, left_to = before(top);
  if (p.y[left_to] == ymin) left_from = left_to, left_to = before(left_to);
  int right_from = top, right_to = after(top);
  if (p.y[right_to] == ymin) right_from = right_to, right_to = after(right_to);
  rows.left.set_up(p, left_from, left_to, ymin, true);
  rows.right.set_up(p, right_from, right_to, ymin, false);

  // An edge's x stays between its end points' (the slopes truncate), so the spans reach at
  // most from the leftmost point less the widening to the rightmost: a polygon clear of the
  // window's edges by that much needs no cut on any row.
  const bool cut = min_x - 1 < f.first_column || max_x > rows.end_limit;
  // Nor, by the same bounds, do the spans leave the frame when the corner rows keep inside it.
  const bool held = ymin >= 0 && ymax * f.pitch <= FRAME_BYTES && ymin * f.pitch + min_x - 1 >= 0 &&
                    ymax * f.pitch + max_x + 1 <= f.room;
  bool at_once = false;
  if constexpr (kRowsAtOnce) {
    constexpr uint64_t kSmall = uint64_t(1) << 22;
    at_once = !cut && held && sizes < kSmall;
  }
  // Rows are drawn while neither edge has passed its end point; the edges move on only between
  // such runs, and the walk stops once it has passed row ymax.
  while (rows.y <= ymax) {
    const int64_t run_end = std::min<int64_t>(rows.left.y_end, rows.right.y_end);
    bool going = true;
    if constexpr (kRowsAtOnce) {
      if (at_once) texels.walk_rows(rows, run_end);
    }
    if (!at_once)
      going = cut ? (held ? rows.template run<true, true>(run_end) : rows.template run<true, false>(run_end))
                  : (held ? rows.template run<false, true>(run_end) : rows.template run<false, false>(run_end));
    if (!going) break;
    if (rows.y > rows.left.y_end) rows.left.set_up(p, rows.left.b, before(rows.left.b), rows.y, true);
    if (rows.y > rows.right.y_end) rows.right.set_up(p, rows.right.b, after(rows.right.b), rows.y, false);
  }
  if constexpr (kRowsAtOnce) {
    if (at_once) texels.draw_rows(f.frame);
  }
  return rows.last;
}

}  // namespace
