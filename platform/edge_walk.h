// The polygon edge walk and the shaded rows, shared by the fillers (platform/raster*.cpp) and
// the flares (platform/flares.cpp), each of which builds its own copy inline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/draw2d.h"
#include "platform/spans.h"
#include "platform/texture_walk.h"
#include "platform/video.h"

constexpr int MAX_ATTRIBUTES = 2;  // u and v of the textured records; the gouraud value

// One point of a record during clipping and the edge walk.
struct Vertex {
  int32_t x, y;
  int32_t a[MAX_ATTRIBUTES];
};

namespace {

// One edge of the walk: values and slopes in 24.8, from point a towards point b, with the first
// `Attributes` attributes walked (the flat fillers walk none).
template <int Attributes>
struct Edge {
  static constexpr int kRoom = Attributes > 0 ? Attributes : 1;
  int b = 0;
  int32_t y_end = 0;
  int64_t x = 0, dx = 0;
  int64_t a[kRoom] = {}, da[kRoom] = {};

  void set_up(const Vertex* p, int from, int to, int64_t y, bool raise_left) {
    b = to;
    y_end = p[to].y;
    const int64_t rows = p[to].y - y;
    x = int64_t(p[from].x) * 256;
    dx = rows ? (int64_t(p[to].x) - p[from].x) * 256 / rows : 0;
    for (int k = 0; k < Attributes; ++k) {
      a[k] = int64_t(p[from].a[k]) * 256;
      da[k] = rows ? (int64_t(p[to].a[k]) - p[from].a[k]) * 256 / rows : 0;
    }
    if (raise_left && x < 128) x = 128;
  }
  void step() {
    x += dx;
    for (int k = 0; k < Attributes; ++k) a[k] += da[k];
  }
};

struct WalkRules {
  bool widen;  // spans widened by half a pixel at each end (all but gouraud-shaded)
};

// The attributes at the two ends of one row's span, as the span routine takes them.
struct SpanEnds {
  int32_t start[MAX_ATTRIBUTES];
  int32_t end[MAX_ATTRIBUTES];
};

// The start of an edge walk: the polygon's top and bottom rows and its two edges from the top
// point. False for a polygon given the other way round, which would still show a sliver where
// its edges meet at the top (the half-pixel widening turns a zero-width row into one pixel), so
// it is skipped; and for one with no point above the screen's last row.
template <int Attributes>
[[gnu::always_inline]] inline bool start_walk(const Vertex* p, int count, bool svga, bool widen, int64_t& ymin,
                                              int64_t& ymax, Edge<Attributes>& left, Edge<Attributes>& right) {
  int64_t twice_area = 0;
  for (int i = 0; i < count; ++i) {
    const Vertex& a = p[i];
    const Vertex& b = p[i + 1 == count ? 0 : i + 1];
    twice_area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
  }
  if (twice_area < 0) return false;
  int top = -1;
  ymin = svga ? HIGH_HEIGHT - 1 : LOW_HEIGHT - 1;
  ymax = std::numeric_limits<int64_t>::min();
  for (int i = 0; i < count; ++i) {
    if (p[i].y < ymin) ymin = p[i].y, top = i;
    ymax = std::max<int64_t>(ymax, p[i].y);
  }
  if (top < 0) return false;
  // Neighbours by a compare rather than a remainder: a division costs more than the rest of a
  // small polygon's set-up.
  auto before = [count](int i) { return i == 0 ? count - 1 : i - 1; };
  auto after = [count](int i) { return i + 1 == count ? 0 : i + 1; };
  int left_from = top, left_to = before(top);
  if (p[left_to].y == ymin) left_from = left_to, left_to = before(left_to);
  int right_from = top, right_to = after(top);
  if (p[right_to].y == ymin) right_from = right_to, right_to = after(right_to);
  left.set_up(p, left_from, left_to, ymin, widen);
  right.set_up(p, right_from, right_to, ymin, false);
  return true;
}

// The edge walk common to the six fillers. For every row it calls row(offset, first, end,
// ends) with the row's frame offset, the frame offsets of the span (held inside the window; the
// end as the span routine takes it) and the first `Attributes` attributes at the span's ends;
// row returns false to stop drawing.
template <int Attributes, typename Row>
void walk_edges(const Vertex* p, int count, WalkRules rules, Row row) {
  int64_t ymin, ymax;
  Edge<Attributes> left, right;
  if (!start_walk(p, count, svga_mode != 0, rules.widen, ymin, ymax, left, right)) return;
  const int64_t pitch = frame_pitch();

  // The window in device columns: the spans are held to it, since the half-pixel widening
  // would otherwise reach one column past a window edge that a point lies on.
  const ClipWindow w = screen_clip_window();
  const int64_t first_column = svga_mode ? scale_x(w.x0) : w.x0;
  const int64_t last_column = svga_mode ? scale_x(w.x1) : w.x1;
  const int64_t end_limit = last_column + 1;
  auto before = [count](int i) { return i == 0 ? count - 1 : i - 1; };
  auto after = [count](int i) { return i + 1 == count ? 0 : i + 1; };

  // Rows are drawn while neither edge has passed its end point, so a row where an edge ends
  // is drawn with that edge; the edges move on only between such runs, and the run stops for
  // good once it has reached row ymax. An edge moves on only
  // while its end lies above the current row, and the lowest point ends that, so each edge
  // moves at most count times per row.
  const int64_t last_start = ymax - 1;
  const int64_t widen = rules.widen ? 128 : 0;
  // An edge's x stays between its end points' (the slopes truncate), so the spans reach at
  // most from the leftmost point (less the widening) to the rightmost: a polygon clear of the
  // window's edges by that much needs no cut on any row.
  int64_t min_x = p[0].x, max_x = p[0].x;
  for (int i = 1; i < count; ++i) min_x = std::min<int64_t>(min_x, p[i].x), max_x = std::max<int64_t>(max_x, p[i].x);
  const bool cut = min_x - (rules.widen ? 1 : 0) < first_column || max_x > end_limit;
  int64_t y = ymin;
  int64_t offset = ymin * pitch;
  // The rows of one run, while neither edge moves on; false when row stopped the drawing.
  auto run = [&](int64_t run_end, auto cut_rows) {
    for (; y <= run_end; ++y, offset += pitch, left.step(), right.step()) {
      const int64_t first = (left.x - widen) >> 8;
      const int64_t end = (right.x + widen) >> 8;
      // Columns cut off at a window edge take their share of the attributes with them, so
      // what remains shows what it would have shown uncut.
      const int64_t shown_first = cut_rows ? std::max(first, first_column) : first;
      const int64_t shown_end = cut_rows ? std::min(end, end_limit) : end;
      SpanEnds ends{};
      if constexpr (Attributes > 0) {
        for (int k = 0; k < Attributes; ++k) {
          ends.start[k] = static_cast<int32_t>(left.a[k] >> 8);
          ends.end[k] = static_cast<int32_t>(right.a[k] >> 8);
        }
        const int64_t length = end - first;
        if (cut_rows && length > 0 && (shown_first > first || shown_end < end)) {
          for (int k = 0; k < Attributes; ++k) {
            const int64_t change = int64_t(ends.end[k]) - ends.start[k];
            const int64_t start = ends.start[k];
            ends.start[k] = static_cast<int32_t>(start + mul_div(change, shown_first - first, length));
            ends.end[k] = static_cast<int32_t>(start + mul_div(change, shown_end - first, length));
          }
        }
      }
      if (!row(offset, offset + shown_first, offset + shown_end, ends)) return false;
    }
    return true;
  };
  while (y <= last_start) {
    const int64_t run_end = std::min<int64_t>(left.y_end, right.y_end);
    if (!(cut ? run(run_end, std::true_type{}) : run(run_end, std::false_type{}))) return;
    if (y > left.y_end) left.set_up(p, left.b, before(left.b), y, rules.widen);
    if (y > right.y_end) right.set_up(p, right.b, after(right.b), y, false);
  }
}

// The rows' offsets [first, end) go to the span registers, where the span routines take them.
inline void to_registers(int64_t first, int64_t end) {
  span_x0 = static_cast<int32_t>(first);
  span_x1 = static_cast<int32_t>(end);
}

// The last row a shaded polygon drew, as the span registers are left.
struct ShadedLast {
  bool reached = false;
  int32_t x0 = 0, x1 = 0, colour0 = 0, colour1 = 0;
};

// walk_edges<1> (spans not widened) with shade_gradient_row for a polygon whose rows need
// neither the window's cut nor the frame's hold, written out with each run's edges in locals:
// the glows are small, and through the general walk their rows spent as much on the walk's
// values kept in memory as on their pixels.
template <bool Svga, typename Row>
[[gnu::always_inline]] inline void shaded_rows_walk(const Vertex* p, int count, int64_t pitch, ShadedLast& last,
                                                    Row row) {
  int64_t ymin, ymax;
  Edge<1> left, right;
  if (!start_walk(p, count, Svga, false, ymin, ymax, left, right)) return;
  auto before = [count](int i) { return i == 0 ? count - 1 : i - 1; };
  auto after = [count](int i) { return i + 1 == count ? 0 : i + 1; };
  int64_t y = ymin;
  while (y <= ymax - 1) {
    const int64_t run_end = std::min<int64_t>(left.y_end, right.y_end);
    if (y <= run_end) {
      // The row's offset rides in the edges' fraction bits (offset * 256 + x, whose shift by 8
      // is offset + (x >> 8)), and the last row is worked out once from the edges stepped back:
      // the rows' values then fit in registers instead of going to memory each row.
      const int64_t start = y * pitch * 256, down = pitch * 256;
      int64_t lx = start + left.x, rx = start + right.x, la = left.a[0], ra = right.a[0];
      const int64_t ldx = down + left.dx, rdx = down + right.dx, lda = left.da[0], rda = right.da[0];
      for (; y <= run_end; ++y, lx += ldx, rx += rdx, la += lda, ra += rda)
        row(static_cast<int32_t>(lx >> 8), static_cast<int32_t>(rx >> 8), static_cast<int32_t>(la >> 8),
            static_cast<int32_t>(ra >> 8));
      last = {true, static_cast<int32_t>((lx - ldx) >> 8), static_cast<int32_t>((rx - rdx) >> 8),
              static_cast<int32_t>((la - lda) >> 8), static_cast<int32_t>((ra - rda) >> 8)};
      const int64_t end = y * pitch * 256;
      left.x = lx - end, right.x = rx - end, left.a[0] = la, right.a[0] = ra;
    }
    if (y > left.y_end) left.set_up(p, left.b, before(left.b), y, false);
    if (y > right.y_end) right.set_up(p, right.b, after(right.b), y, false);
  }
}

template <bool Svga>
[[gnu::always_inline]] inline void shaded_rows_inside(const Vertex* p, int count, const ShadeFrame& f, int64_t pitch,
                                                      ShadedLast& last) {
  const ShadeFrame frame{f.frame, f.room, Svga, f.wide};
  // Inlined into the walk, so that the frame's values stay in registers down the rows.
  shaded_rows_walk<Svga>(p, count, pitch, last,
                         [&](int32_t x0, int32_t x1, int32_t colour0, int32_t colour1) __attribute__((always_inline)) {
                           shade_gradient_row<true>(frame, x0, x1, colour0, colour1);
                         });
}

// shaded_rows_inside in the frame's own mode.
[[gnu::always_inline]] inline void shaded_rows_inside_in_mode(const Vertex* p, int count, const ShadeFrame& f,
                                                              int64_t pitch, ShadedLast& last) {
  if (f.svga)
    shaded_rows_inside<true>(p, count, f, pitch, last);
  else
    shaded_rows_inside<false>(p, count, f, pitch, last);
}

// Whether the rows between `top` and `bottom`, spanning `left` to `right`, lie within the
// frame's memory (`room` bytes), so that none needs holding.
inline bool rows_in_frame(int64_t top, int64_t bottom, int64_t left, int64_t right, int64_t pitch, int64_t room) {
  return top * pitch + left >= 0 && bottom * pitch + right <= room;
}

// The rows of a clipped and scaled shaded polygon. Each row goes straight to the shade row, not
// through the span registers and a call: the game's glows draw thousands of rows of a few
// pixels a frame. `held`: the polygon's box is known to lie inside the frame.
inline void shade_polygon(const Vertex* points, int count, const ShadeFrame& f, ShadedLast& last, bool held) {
  const int64_t pitch = frame_pitch();
  int64_t top = points[0].y, bottom = top, left = points[0].x, right = left;
  for (int i = 1; i < count; ++i) {
    top = std::min<int64_t>(top, points[i].y), bottom = std::max<int64_t>(bottom, points[i].y);
    left = std::min<int64_t>(left, points[i].x), right = std::max<int64_t>(right, points[i].x);
  }
  // The rows lie between the top and bottom points and the spans between the leftmost and
  // rightmost (the slopes truncate), so a box inside the frame needs no hold; one inside the
  // window no cut.
  held = held || rows_in_frame(top, bottom, left, right, pitch, f.room);
  const ClipWindow w = screen_clip_window();
  const int64_t first_column = f.svga ? scale_x(w.x0) : w.x0;
  const int64_t end_limit = (f.svga ? scale_x(w.x1) : w.x1) + 1;
  if (held && left >= first_column && right <= end_limit) {
    shaded_rows_inside_in_mode(points, count, f, pitch, last);
    return;
  }
  auto rows = [&](auto held_rows) {
    auto row = [&](int64_t, int64_t first, int64_t end, const SpanEnds& ends) __attribute__((always_inline)) {
      last = {true, static_cast<int32_t>(first), static_cast<int32_t>(end), ends.start[0], ends.end[0]};
      shade_gradient_row<held_rows>(f, last.x0, last.x1, last.colour0, last.colour1);
      return true;
    };
    walk_edges<1>(points, count, {false}, row);
  };
  if (held)
    rows(std::true_type{});
  else
    rows(std::false_type{});
}

inline void leave_registers(const ShadedLast& last) {
  if (!last.reached) return;
  to_registers(last.x0, last.x1);
  span_colour0 = last.colour0, span_colour1 = last.colour1;
}

}  // namespace
