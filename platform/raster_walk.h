// What the polygon fillers take from a record before its rows: its points, clipped and scaled
// when it needs it, the survey of their bounds, and the two edges its rows lie between. Shared
// by the fillers (platform/raster.cpp) and the row walks of every path (platform/raster_rows.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/draw2d.h"
#include "platform/edge_walk.h"
#include "platform/raster.h"
#include "platform/video.h"

struct TextureFrame;

namespace raster_detail {

inline Vertex point_of(const FlatPolygon& p, int i) { return {p.x[i], p.y[i], {0, 0}}; }
inline Vertex point_of(const GouraudPolygon& p, int i) { return {p.x[i], p.y[i], {p.value[i], 0}}; }
inline Vertex point_of(const TexturedPolygon& p, int i) { return {p.x[i], p.y[i], {p.u[i], p.v[i]}}; }
template <typename Poly>
inline void load(const Poly& p, Vertex* v) {
  for (int i = 0; i < p.count; ++i) v[i] = point_of(p, i);
}

// Whether a record can be clipped at all: its count is valid and the window is not empty.
template <typename Poly>
inline bool clippable(const Poly& poly, const ClipWindow& w) {
  return poly.count >= 0 && poly.count <= MAX_POLY_POINTS && w.x0 <= w.x1 && w.y0 <= w.y1;
}

// Whether every point of a clippable record lies inside the window.
template <typename Poly>
inline bool points_inside(const Poly& poly, const ClipWindow& w) {
  bool all_inside = true;
  for (int i = 0; i < poly.count; ++i)
    all_inside &= poly.x[i] >= w.x0 && poly.x[i] <= w.x1 && poly.y[i] >= w.y0 && poly.y[i] <= w.y1;
  return all_inside;
}

inline void clip(FlatPolygon& p) { clip_polygon(p); }
inline void clip(GouraudPolygon& p) { clip_polygon_gouraud(p); }
inline void clip(TexturedPolygon& p) { clip_polygon_textured(p); }

// A clipped record's points to the device's in 640x480, in place.
template <typename Poly>
inline void scale_points(Poly& poly) {
  if (!svga_mode) return;
  for (int i = 0; i < poly.count; ++i) {
    poly.x[i] = scale_x(poly.x[i]);
    poly.y[i] = scale_y(poly.y[i]);
  }
}

// Clips the record, scales it in place in 640x480 and loads it; returns the point count, or 0
// when nothing is to be drawn.
template <typename Poly>
inline int prepare(Poly& poly, Vertex* points) {
  clip(poly);
  if (poly.count < 3) return 0;
  scale_points(poly);
  load(poly, points);
  return poly.count;
}

// What the row walks of the flat and gouraud fillers take from a clipped and scaled polygon
// before its rows, as walk_edges takes it (spans widened, the bottom row not run on).
struct Survey {
  int top = -1;
  int64_t ymin = 0, ymax = 0;
  int64_t first_column = 0, end_limit = 0;
  // Some row could pass the window's edge or the end of the frame memory: only such polygons
  // take the cuts.
  bool clamped = false;
  // No row's span is wider than this (the half-pixel widening included).
  int64_t widest = 0;
};

// What the survey gathers from the points, one point at a time in their order.
struct Bounds {
  // Summed modulo 2^64, since the points may be any before they are known to be inside; the
  // sum is exact for points inside the screen.
  uint64_t twice_area = 0;
  int64_t y_least = std::numeric_limits<int64_t>::max(), ymax = std::numeric_limits<int64_t>::min();
  int64_t min_x = std::numeric_limits<int64_t>::max(), max_x = std::numeric_limits<int64_t>::min();
  int top = -1;  // the first point on row y_least
  // Point i, a, after the point before it (the last one for the first).
  [[gnu::always_inline]] void add(int i, const Vertex& a, const Vertex& before) {
    twice_area += static_cast<uint64_t>(int64_t(before.x) * a.y - int64_t(a.x) * before.y);
    if (a.y < y_least) y_least = a.y, top = i;
    ymax = std::max<int64_t>(ymax, a.y);
    min_x = std::min<int64_t>(min_x, a.x);
    max_x = std::max<int64_t>(max_x, a.x);
  }
};

// What settle takes from the window, the mode and the frame: the same for every polygon of a
// list, so a list reads it once.
struct SurveyFrame {
  int64_t last_row, first_column, end_limit, pitch, room;
  explicit SurveyFrame(const ClipWindow& w)
      : last_row(svga_mode ? HIGH_HEIGHT - 1 : LOW_HEIGHT - 1),
        first_column(svga_mode ? scale_x(w.x0) : w.x0),
        end_limit((svga_mode ? scale_x(w.x1) : w.x1) + 1),
        pitch(frame_pitch()),
        room(static_cast<int64_t>(frame_room(frame_buffer))) {}
};

// The survey from the gathered bounds and the window (screen_clip_window()); false when
// nothing is drawn: a polygon given the other way round, or one with no point above the
// screen's last row.
// Clamps: whether s.clamped and s.widest are wanted (the face lists, which hold every row to
// the window and test the frame themselves, do without them).
template <bool Clamps = true>
[[gnu::always_inline]] inline bool settle(const Bounds& b, const SurveyFrame& f, Survey& s) {
  if (static_cast<int64_t>(b.twice_area) < 0 || b.y_least >= f.last_row) return false;
  s.top = b.top;
  s.ymin = b.y_least;
  s.ymax = b.ymax;
  s.first_column = f.first_column;
  s.end_limit = f.end_limit;
  if constexpr (!Clamps) return true;
  const bool inside_frame = b.y_least >= 0 && (b.ymax + 1) * f.pitch <= f.room;
  s.clamped = !inside_frame || b.min_x - 1 < s.first_column || b.max_x > s.end_limit;
  s.widest = b.max_x - b.min_x + 1;
  return true;
}
[[gnu::always_inline]] inline bool settle(const Bounds& b, const ClipWindow& w, Survey& s) {
  return settle(b, SurveyFrame(w), s);
}

// A polygon's points as the flat walk reads them: loaded points, a record's own arrays, or
// corner numbers into arrays of points.
struct LoadedPoints {
  const Vertex* p;
  int32_t x(int i) const { return p[i].x; }
  int32_t y(int i) const { return p[i].y; }
};
struct RecordPoints {
  const FlatPolygon* r;
  int32_t x(int i) const { return r->x[i]; }
  int32_t y(int i) const { return r->y[i]; }
};
struct CornerPoints {
  const int32_t* xs;
  const int32_t* ys;
  const uint8_t* corner;
  int32_t x(int i) const { return xs[corner[i]]; }
  int32_t y(int i) const { return ys[corner[i]]; }
};

// survey from a points reader.
template <bool Clamps = true, typename Points>
[[gnu::always_inline]] inline bool survey_of(const Points& p, int count, Survey& s, const SurveyFrame& f) {
  Bounds b;
  for (int i = 0; i < count; ++i) {
    const int before = i == 0 ? count - 1 : i - 1;
    b.add(i, Vertex{p.x(i), p.y(i), {}}, Vertex{p.x(before), p.y(before), {}});
  }
  return settle<Clamps>(b, f, s);
}
template <typename Points>
[[gnu::always_inline]] inline bool survey_of(const Points& p, int count, Survey& s) {
  return survey_of(p, count, s, SurveyFrame(screen_clip_window()));
}
inline bool survey(const Vertex* p, int count, Survey& s) { return survey_of(LoadedPoints{p}, count, s); }

// survey_of for a triangle or a quadrangle, written out: its area from one cross product (of
// two sides, or of the diagonals), which is the same sum (and equal to it modulo 2^64), so the
// sum needs no running value.
template <int Count, bool Clamps = true, typename Points>
[[gnu::always_inline]] inline bool survey_small(const Points& p, Survey& s, const SurveyFrame& f) {
  static_assert(Count == 3 || Count == 4);
  const int64_t x0 = p.x(0), x1 = p.x(1), x2 = p.x(2), x3 = Count == 4 ? p.x(3) : x2;
  const int64_t y0 = p.y(0), y1 = p.y(1), y2 = p.y(2), y3 = Count == 4 ? p.y(3) : y2;
  auto cross = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return static_cast<uint64_t>(ax) * static_cast<uint64_t>(by) - static_cast<uint64_t>(bx) * static_cast<uint64_t>(ay);
  };
  Bounds b;
  b.twice_area = Count == 4 ? cross(x0 - x2, y0 - y2, x1 - x3, y1 - y3) : cross(x1 - x0, y1 - y0, x2 - x0, y2 - y0);
  b.y_least = y0, b.top = 0;
  if (y1 < b.y_least) b.y_least = y1, b.top = 1;
  if (y2 < b.y_least) b.y_least = y2, b.top = 2;
  if (Count == 4 && y3 < b.y_least) b.y_least = y3, b.top = 3;
  b.ymax = std::max(std::max(y0, y1), std::max(y2, y3));
  b.min_x = std::min(std::min(x0, x1), std::min(x2, x3));
  b.max_x = std::max(std::max(x0, x1), std::max(x2, x3));
  return settle<Clamps>(b, f, s);
}

enum class Surveyed { Clip, Nothing, Draw };

// survey_record in one mode. In 320x200 the points' bounds tell whether they lie inside; in
// 640x480 each point is scaled from one held to the window (the same for a point inside, and
// no overflow for one outside, whose record is clipped afresh) and tested on its own.
template <bool Svga, typename Poly>
[[gnu::always_inline]] inline Surveyed survey_record_in(Poly& poly, Vertex* p, Survey& s, const ClipWindow& w) {
  const int count = poly.count;
  bool inside = true;
  auto point = [&](int i) {
    Vertex v = point_of(poly, i);
    if constexpr (Svga) {
      inside &= v.x >= w.x0 && v.x <= w.x1 && v.y >= w.y0 && v.y <= w.y1;
      v.x = scale_x(std::clamp(v.x, w.x0, w.x1));
      v.y = scale_y(std::clamp(v.y, w.y0, w.y1));
    }
    return v;
  };
  Vertex before = point(count - 1);
  Bounds b;
  for (int i = 0; i < count; ++i) {
    const Vertex v = point(i);
    // A flat record is walked from its own arrays (in 640x480 once the scaled points are put
    // back), so in 320x200 it copies nothing: every store a polygon makes waits its turn with
    // its rows' stores.
    if constexpr (!std::is_same_v<Poly, FlatPolygon>)
      p[i] = v;
    else if constexpr (Svga)
      p[i].x = v.x, p[i].y = v.y;
    b.add(i, v, before);
    before = v;
  }
  if constexpr (!Svga) inside = b.min_x >= w.x0 && b.max_x <= w.x1 && b.y_least >= w.y0 && b.ymax <= w.y1;
  if (!inside) return Surveyed::Clip;
  if constexpr (Svga)
    for (int i = 0; i < count; ++i) poly.x[i] = p[i].x, poly.y[i] = p[i].y;
  return settle(b, w, s) ? Surveyed::Draw : Surveyed::Nothing;
}

// prepare and survey for a record wholly inside the window (which clipping leaves alone),
// loading and surveying in one pass over its points: most records are such, and for them the
// passes over the points each cost more in their loops than in their work. Clip when the
// record is not such a one, with the record untouched.
// Svga: the mode, as svga_mode gives it.
template <bool Svga, typename Poly>
[[gnu::always_inline]] inline Surveyed survey_record(Poly& poly, Vertex* p, Survey& s) {
  if (poly.count < 3 || poly.count > MAX_POLY_POINTS) return Surveyed::Clip;
  const ClipWindow w = screen_clip_window();
  if (w.x0 > w.x1 || w.y0 > w.y1) return Surveyed::Clip;
  return survey_record_in<Svga>(poly, p, s, w);
}
template <typename Poly>
[[gnu::always_inline]] inline Surveyed survey_record(Poly& poly, Vertex* p, Survey& s) {
  return svga_mode ? survey_record<true>(poly, p, s) : survey_record<false>(poly, p, s);
}

// A point's y, from loaded points or from a points reader (see LoadedPoints).
inline int32_t point_y(const Vertex* p, int i) { return p[i].y; }
template <typename Points>
inline int32_t point_y(const Points& p, int i) {
  return p.y(i);
}

// The two edges from the top point, as walk_edges sets them up; p as the edges' set_up reads it.
template <typename Points, typename E>
[[gnu::always_inline]] inline void first_edges(const Points& p, int count, const Survey& s, E& left, E& right) {
  int left_from = s.top, left_to = s.top == 0 ? count - 1 : s.top - 1;
  if (point_y(p, left_to) == s.ymin) left_from = left_to, left_to = left_to == 0 ? count - 1 : left_to - 1;
  int right_from = s.top, right_to = s.top + 1 == count ? 0 : s.top + 1;
  if (point_y(p, right_to) == s.ymin) right_from = right_to, right_to = right_to + 1 == count ? 0 : right_to + 1;
  left.set_up(p, left_from, left_to, s.ymin, true);
  right.set_up(p, right_from, right_to, s.ymin, false);
}

// After a run of rows, each edge whose end it passed moves on to the next.
template <typename Points, typename E>
[[gnu::always_inline]] inline void next_edges(const Points& p, int count, int64_t y, E& left, E& right) {
  if (y > left.y_end) left.set_up(p, left.b, left.b == 0 ? count - 1 : left.b - 1, y, true);
  if (y > right.y_end) right.set_up(p, right.b, right.b + 1 == count ? 0 : right.b + 1, y, false);
}

// Edge<0> for the flat walk, read from Points.
struct FlatEdge {
  int b = 0;
  int32_t y_end = 0;
  int64_t x = 0, dx = 0;
  template <typename Points>
  [[gnu::always_inline]] void set_up(const Points& p, int from, int to, int64_t y, bool raise_left) {
    b = to;
    y_end = p.y(to);
    const int64_t rows = p.y(to) - y;
    x = int64_t(p.x(from)) * 256;
    dx = rows ? (int64_t(p.x(to)) - p.x(from)) * 256 / rows : 0;
    if (raise_left && x < 128) x = 128;
  }
};

// Clips and scales a textured polygon in place and gives the frame its walk paints; false when
// nothing of it is left (raster.cpp).
bool place_textured(TexturedPolygon& poly, TextureFrame& frame);
// A textured polygon kept in the recording (raster_record.cpp).
void record_textured(const TexturedPolygon& given);

}  // namespace raster_detail
