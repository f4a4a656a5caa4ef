// The polygon fillers of the 3D view: clipping, the six fillers with their row walks for each
// store width, the face lists, and the probe that picks the widest walk the processor runs.
#include "platform/raster.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/draw2d.h"
#include "platform/edge_walk.h"
#include "platform/row_path.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/texture_walk.h"
#include "platform/video.h"

namespace {

Vertex point_of(const FlatPolygon& p, int i) { return {p.x[i], p.y[i], {0, 0}}; }
Vertex point_of(const GouraudPolygon& p, int i) { return {p.x[i], p.y[i], {p.value[i], 0}}; }
Vertex point_of(const TexturedPolygon& p, int i) { return {p.x[i], p.y[i], {p.u[i], p.v[i]}}; }
template <typename Poly>
void load(const Poly& p, Vertex* v) {
  for (int i = 0; i < p.count; ++i) v[i] = point_of(p, i);
}
void store(FlatPolygon& p, const Vertex* v, int count) {
  p.count = count;
  for (int i = 0; i < count; ++i) p.x[i] = v[i].x, p.y[i] = v[i].y;
}
void store(GouraudPolygon& p, const Vertex* v, int count) {
  p.count = count;
  for (int i = 0; i < count; ++i) p.x[i] = v[i].x, p.y[i] = v[i].y, p.value[i] = v[i].a[0];
}
void store(TexturedPolygon& p, const Vertex* v, int count) {
  p.count = count;
  for (int i = 0; i < count; ++i) p.x[i] = v[i].x, p.y[i] = v[i].y, p.u[i] = v[i].a[0], p.v[i] = v[i].a[1];
}

enum class Bound { Left, Right, Top, Bottom };

template <Bound B>
bool inside(const Vertex& v, int32_t limit) {
  if constexpr (B == Bound::Left) return v.x >= limit;
  if constexpr (B == Bound::Right) return v.x <= limit;
  if constexpr (B == Bound::Top) return v.y >= limit;
  return v.y <= limit;
}

// Where the edge from the inside point n to the outside point i crosses the bound. The
// products can need 64 bits and more (coordinates are any int32), so they are taken exactly;
// the result lies between n and i, so points stay inside the bounds already clipped. Only the
// record's own attributes are carried: the others are never stored back.
template <Bound B, int Attributes>
Vertex crossing(const Vertex& n, const Vertex& i, int32_t limit) {
  int64_t part = 0, whole = 1;
  if constexpr (B == Bound::Left) part = int64_t(n.x) - limit, whole = int64_t(n.x) - i.x;
  if constexpr (B == Bound::Right) part = int64_t(limit) - n.x, whole = int64_t(i.x) - n.x;
  if constexpr (B == Bound::Top) part = int64_t(n.y) - limit, whole = int64_t(n.y) - i.y;
  if constexpr (B == Bound::Bottom) part = int64_t(limit) - n.y, whole = int64_t(i.y) - n.y;
  auto lerp = [&](int32_t from, int32_t to) {
    return static_cast<int32_t>(from + mul_div(int64_t(to) - from, part, whole));
  };
  Vertex out;
  if constexpr (B == Bound::Left || B == Bound::Right) {
    out.x = limit;
    out.y = lerp(n.y, i.y);
  } else {
    out.x = lerp(n.x, i.x);
    out.y = limit;
  }
  for (int k = 0; k < MAX_ATTRIBUTES; ++k) out.a[k] = k < Attributes ? lerp(n.a[k], i.a[k]) : 0;
  return out;
}

// One pass against one bound; -1 when the outline would not fit a record (only polygons that
// are not convex, or have more than 16 points, can grow that far).
template <Bound B, int Attributes>
int clip_pass(const Vertex* in, int count, Vertex* out, int32_t limit) {
  int made = 0;
  auto emit = [&](const Vertex& v) {
    if (made == MAX_POLY_POINTS) return false;
    out[made++] = v;
    return true;
  };
  for (int i = 0; i < count; ++i) {
    if (inside<B>(in[i], limit)) {
      if (!emit(in[i])) return -1;
      continue;
    }
    const Vertex& p = in[i == 0 ? count - 1 : i - 1];
    const Vertex& q = in[i + 1 == count ? 0 : i + 1];
    if (inside<B>(p, limit) && !emit(crossing<B, Attributes>(p, in[i], limit))) return -1;
    if (inside<B>(q, limit) && !emit(crossing<B, Attributes>(q, in[i], limit))) return -1;
  }
  return made;
}

constexpr int attributes_of(const FlatPolygon*) { return 0; }
constexpr int attributes_of(const GouraudPolygon*) { return 1; }
constexpr int attributes_of(const TexturedPolygon*) { return 2; }

// Whether a record can be clipped at all: its count is valid and the window is not empty.
template <typename Poly>
bool clippable(const Poly& poly, const ClipWindow& w) {
  return poly.count >= 0 && poly.count <= MAX_POLY_POINTS && w.x0 <= w.x1 && w.y0 <= w.y1;
}

// Whether every point of a clippable record lies inside the window.
template <typename Poly>
bool points_inside(const Poly& poly, const ClipWindow& w) {
  bool all_inside = true;
  for (int i = 0; i < poly.count; ++i)
    all_inside &= poly.x[i] >= w.x0 && poly.x[i] <= w.x1 && poly.y[i] >= w.y0 && poly.y[i] <= w.y1;
  return all_inside;
}

template <typename Poly>
void clip_record(Poly& poly) {
  const ClipWindow w = screen_clip_window();
  if (!clippable(poly, w)) {
    poly.count = 0;
    return;
  }
  // Most polygons lie wholly inside: they are told apart first, by the test alone, before
  // anything is copied.
  const int count = poly.count;
  if (points_inside(poly, w)) return;
  // A pass runs only against a bound some point lies beyond. Points made by the passes lie
  // between the points they join, and on bounds inside the others, so a bound every point keeps
  // stays kept through the passes before it (its pass would copy the outline as it is), and one
  // every point lies beyond leaves nothing.
  bool left = false, right = false, top = false, bottom = false;
  bool all_left = true, all_right = true, all_top = true, all_bottom = true;
  for (int i = 0; i < count; ++i) {
    const bool l = poly.x[i] < w.x0, r = poly.x[i] > w.x1, t = poly.y[i] < w.y0, b = poly.y[i] > w.y1;
    left |= l, right |= r, top |= t, bottom |= b;
    all_left &= l, all_right &= r, all_top &= t, all_bottom &= b;
  }
  if (all_left | all_right | all_top | all_bottom) {
    poly.count = 0;
    return;
  }
  constexpr int A = attributes_of(static_cast<const Poly*>(nullptr));
  Vertex a[MAX_POLY_POINTS], b[MAX_POLY_POINTS];
  Vertex *from = a, *to = b;
  load(poly, a);
  int n = count;
  if (left && n > 0) n = clip_pass<Bound::Left, A>(from, n, to, w.x0), std::swap(from, to);
  if (right && n > 0) n = clip_pass<Bound::Right, A>(from, n, to, w.x1), std::swap(from, to);
  if (top && n > 0) n = clip_pass<Bound::Top, A>(from, n, to, w.y0), std::swap(from, to);
  if (bottom && n > 0) n = clip_pass<Bound::Bottom, A>(from, n, to, w.y1), std::swap(from, to);
  store(poly, from, std::max(n, 0));
}

void clip(FlatPolygon& p) { clip_polygon(p); }
void clip(GouraudPolygon& p) { clip_polygon_gouraud(p); }
void clip(TexturedPolygon& p) { clip_polygon_textured(p); }

// A clipped record's points to the device's in 640x480, in place.
template <typename Poly>
void scale_points(Poly& poly) {
  if (!svga_mode) return;
  for (int i = 0; i < poly.count; ++i) {
    poly.x[i] = scale_x(poly.x[i]);
    poly.y[i] = scale_y(poly.y[i]);
  }
}

// Clips the record, scales it in place in 640x480 and loads it; returns the point count, or 0
// when nothing is to be drawn.
template <typename Poly>
int prepare(Poly& poly, Vertex* points) {
  clip(poly);
  if (poly.count < 3) return 0;
  scale_points(poly);
  load(poly, points);
  return poly.count;
}

// `colour` into out[0 .. n - 1] for n >= 1, as memset does, in stores of at most W bytes: a run
// of W or more in whole blocks from its start and one more block laid over its last W bytes
// (two overlapping stores for a run of W to 2W); a shorter run goes to the next size down. The
// polygon rows are short, so a call per row, or a byte loop, costs more than the stores
// themselves.
template <size_t W>
[[gnu::always_inline]] inline void put_row(uint8_t* out, int64_t n, uint8_t colour) {
  if constexpr (W >= 4) {
    struct Block {
      uint8_t bytes[W];
    };
    Block block;
    std::memset(block.bytes, colour, W);
    if (n >= int64_t(W)) {
      uint8_t* const last = out + n - W;
      for (uint8_t* at = out; at < last; at += W) std::memcpy(at, &block, W);
      std::memcpy(last, &block, W);
      return;
    }
    if constexpr (W > 4) {
      put_row<W / 2>(out, n, colour);
    } else {
      out[0] = colour;
      out[n / 2] = colour;
      out[n - 1] = colour;
    }
  }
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
bool survey(const Vertex* p, int count, Survey& s) { return survey_of(LoadedPoints{p}, count, s); }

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
int32_t point_y(const Points& p, int i) {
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

// The rows of one run of a polygon that needs no cut, from `row` on, the edges' x (widened)
// stepped past them. Short: every row is of Rows::kShort pixels or fewer.
template <typename Rows, bool Short>
[[gnu::always_inline]] inline void flat_run(uint8_t* row, int64_t rows, int64_t pitch, int64_t& lx, int64_t ldx,
                                            int64_t& rx, int64_t rdx, uint8_t colour) {
  for (uint8_t* const end_row = row + rows * pitch; row != end_row; row += pitch, lx += ldx, rx += rdx) {
    const int64_t first = lx >> 8, end = rx >> 8;
    if (first >= end) continue;
    if constexpr (Short)
      Rows::put_short(row + first, end - first, colour);
    else
      Rows::put(row + first, end - first, colour);
  }
}

// The rows of a polygon that needs no cut, each its first column in the low 16 bits and its
// pixels in the high 16 (none where its edges cross). A polygon inside the frame has no more rows
// than the screen; a run is listed in blocks of 16, which can reach 15 past its end.
struct FlatRowList {
  static constexpr int kRoom = HIGH_HEIGHT + 16;
  alignas(64) uint32_t row[kRoom];
};
// One list for every polygon, outside the stack: a frame aligned for it would cost each polygon
// stores of its own.
FlatRowList flat_row_list;

// walk_edges for the flat filler, written out so that the row writer sits inside the row loop:
// the same edges, rows and spans, with the window cut and the frame's room taken only by
// polygons that could need them. The walk stops at the run that reaches the last row, before
// moving its edges on, and the last row's span is worked out from those edges once: every
// value kept live across the runs, or stored, costs the row loop (stores wait their turn with
// the row stores). Pitch: the frame's pitch when the caller knows it, else 0. Clamped:
// s.clamped, each in a build of its own for the same reason.
template <typename Rows, int Pitch, bool Clamped, typename Points>
[[gnu::always_inline]] inline void flat_rows_as(const Points& p, int count, const Survey& s, uint8_t colour,
                                                int64_t& last_first, int64_t& last_end) {
  const int64_t pitch = Pitch ? Pitch : frame_pitch();
  uint8_t* const frame = frame_buffer;
  const int64_t room = static_cast<int64_t>(frame_room(frame));
  FlatEdge left, right;
  first_edges(p, count, s, left, right);
  // x of both edges biased by the half-pixel widening, stepped by the rows of each run.
  int64_t y = s.ymin;
  for (;;) {
    const int64_t rows = std::min<int64_t>(left.y_end, right.y_end) - y + 1;
    if (rows > 0) {
      const int64_t offset = y * pitch;
      int64_t lx = left.x - 128, rx = right.x + 128;
      const int64_t ldx = left.dx, rdx = right.dx;
      if constexpr (!Clamped) {
        // A polygon whose rows all fit one store takes a loop that never asks for more.
        if constexpr (requires { Rows::kShort; }) {
          if (s.widest <= Rows::kShort)
            flat_run<Rows, true>(frame + offset, rows, pitch, lx, ldx, rx, rdx, colour);
          else
            flat_run<Rows, false>(frame + offset, rows, pitch, lx, ldx, rx, rdx, colour);
        } else {
          flat_run<Rows, false>(frame + offset, rows, pitch, lx, ldx, rx, rdx, colour);
        }
      } else {
        int64_t at = offset;
        for (int64_t k = 0; k < rows; ++k, at += pitch, lx += ldx, rx += rdx) {
          const int64_t first = std::max<int64_t>(at + std::max(lx >> 8, s.first_column), 0);
          const int64_t end = std::min<int64_t>(at + std::min(rx >> 8, s.end_limit), room);
          if (first < end) Rows::put(frame + first, end - first, colour);
        }
      }
      y += rows;
      left.x = lx + 128;
      right.x = rx - 128;
      if (y > s.ymax - 1) break;
    }
    next_edges(p, count, y, left, right);
  }
  // The last row drawn, as the span registers are left.
  const int64_t last_row = (y - 1) * pitch;
  last_first = last_row + std::max((left.x - 128 - left.dx) >> 8, Clamped ? s.first_column : INT64_MIN);
  last_end = last_row + std::min((right.x + 128 - right.dx) >> 8, Clamped ? s.end_limit : INT64_MAX);
}
template <typename Rows, int Pitch = 0, typename Points>
[[gnu::always_inline]] inline void flat_rows_in(const Points& p, int count, const Survey& s, uint8_t colour,
                                                int64_t& last_first, int64_t& last_end) {
  if (s.ymin > s.ymax - 1) return;
  // In 640x480 the rows are long enough for their stores to hide the walk between them: no gain
  // was measured there from the listing; nor for model faces (CornerPoints), nearly all of a few
  // rows.
  if constexpr (Pitch == LOW_WIDTH && !std::is_same_v<Points, CornerPoints> && requires { Rows::kListFrom; }) {
    if (!s.clamped && s.ymax - s.ymin >= Rows::kListFrom) {
      Rows::template walk_listed<Pitch>(p, count, s, colour, last_first, last_end);
      return;
    }
  }
  if (s.clamped)
    flat_rows_as<Rows, Pitch, true>(p, count, s, colour, last_first, last_end);
  else
    flat_rows_as<Rows, Pitch, false>(p, count, s, colour, last_first, last_end);
}

// One run of rows of a Tame polygon (see gouraud_rows_in): both edges' x and colour in 24.8 at
// the run's first row, the colours less the polygon's base, and their steps a row.
struct TameRun {
  int64_t lx, ldx, rx, rdx, la, lda, ra, rda;
};

// The rows of a Tame polygon, listed run by run before any is drawn, so that all are drawn in
// one loop: for each, its first pixel from the start of the polygon's first row, its pixels,
// its entry of the division table and the sign of its step, and the colour it starts from. A
// Tame polygon has fewer rows than the screen; a run is listed in blocks of 16, which can
// reach 15 past its end.
struct TameRows {
  static constexpr int kRoom = HIGH_HEIGHT + 16;
  alignas(64) int32_t place[kRoom], count[kRoom], at[kRoom], sign[kRoom], colour[kRoom];
};

// walk_edges with gouraud_span for a polygon that needs no cut (Survey::clamped false), written
// out so that the ramp of each row is written inside the row loop. The span registers are left
// as the last row set them. A Tame polygon's rows read their step from the division table
// without a check: its spans are narrower than the table has rows, and its colours differ by
// less than it has columns (an edge's colour stays between its end points', as its x does).
// `base` is a multiple of 2^16 no more than 256 times the polygon's least colour.
template <typename Ramp, bool Svga, bool Tame>
[[gnu::always_inline]] inline void gouraud_rows_in(const Vertex* p, int count, const Survey& s, int64_t base) {
  const int64_t pitch = frame_pitch();
  uint8_t* const frame = frame_buffer;
  const int16_t* const steps = &div_table[0][0];
  Edge<1> left, right;
  first_edges(p, count, s, left, right);
  constexpr bool kListed = Tame && requires { Ramp::template list_rows<Svga>; };
  [[maybe_unused]] std::conditional_t<kListed, TameRows, char> listed;
  int64_t y = s.ymin;
  int64_t offset = s.ymin * pitch;
  while (y <= s.ymax - 1) {
    const int64_t rows = std::min<int64_t>(left.y_end, right.y_end) - y + 1;
    if (rows > 0) {
      int64_t lx = left.x - 128, rx = right.x + 128, la = left.a[0], ra = right.a[0];
      const int64_t ldx = left.dx, rdx = right.dx, lda = left.da[0], rda = right.da[0];
      uint8_t* row = frame + offset;
      if constexpr (Tame) {
        if constexpr (kListed) {
          Ramp::template list_rows<Svga>(listed, y - s.ymin, rows, pitch,
                                         TameRun{lx, ldx, rx, rdx, la - base, lda, ra - base, rda});
        } else {
          // Both edges' x in one register, the right one in the high 32 bits: the left x
          // stays between 0 and 2^32 on the rows drawn (the polygon lies right of the frame's
          // first column), so the sum of the two is exact and each comes out by a shift; the
          // colours likewise, less `base`, a multiple of 2^16 that leaves the bits of the
          // ramp's start as they were.
          int64_t xs = rx * (int64_t(1) << 32) + lx, as = (ra - base) * (int64_t(1) << 32) + (la - base);
          const int64_t dxs = rdx * (int64_t(1) << 32) + ldx, das = rda * (int64_t(1) << 32) + lda;
          for (uint8_t* const end_row = row + rows * pitch; row != end_row; row += pitch, xs += dxs, as += das) {
            const int64_t first = static_cast<uint32_t>(xs) >> 8, n = (xs >> 40) - first;
            if (n <= 0) [[unlikely]]
              continue;
            const uint32_t from = static_cast<uint32_t>(as);
            const int64_t d = (as >> 40) - (from >> 8), sign = d >> 63;
            int64_t step = steps[(Svga ? n >> 1 : n) * 256 + ((d ^ sign) - sign)];
            if constexpr (Svga) step >>= 1;
            step = (step ^ sign) - sign;
            Ramp::put(row + first, n, static_cast<uint16_t>(from & 0xFF00u), static_cast<uint16_t>(step));
          }
        }
        lx += rows * ldx, rx += rows * rdx, la += rows * lda, ra += rows * rda;
      } else {
        for (int64_t k = 0; k < rows; ++k, row += pitch, lx += ldx, rx += rdx, la += lda, ra += rda) {
          const int64_t first = lx >> 8, n = (rx >> 8) - first;
          if (n <= 0) continue;
          const int64_t from = la >> 8, d = (ra >> 8) - from;
          const int64_t step = span_step(n, d, false, Svga);
          Ramp::put(row + first, n, static_cast<uint16_t>(from * 256), static_cast<uint16_t>(step));
        }
      }
      y += rows;
      offset += rows * pitch;
      left.x = lx + 128;
      right.x = rx - 128;
      left.a[0] = la;
      right.a[0] = ra;
      const int64_t last_row = offset - pitch;
      span_x0 = static_cast<int32_t>(last_row + ((lx - ldx) >> 8));
      span_x1 = static_cast<int32_t>(last_row + ((rx - rdx) >> 8));
      span_colour0 = static_cast<int32_t>((la - lda) >> 8);
      span_colour1 = static_cast<int32_t>((ra - rda) >> 8);
    }
    next_edges(p, count, y, left, right);
  }
  if constexpr (kListed) Ramp::template draw_rows<Svga>(frame + s.ymin * pitch, listed, y - s.ymin, steps);
}

// The walk of a polygon that needs no cut, for its mode and colours.
template <typename Ramp>
[[gnu::always_inline]] inline void gouraud_rows_of(const Vertex* p, int count, const Survey& s) {
  int64_t low = p[0].a[0], high = p[0].a[0];
  for (int i = 1; i < count; ++i) low = std::min<int64_t>(low, p[i].a[0]), high = std::max<int64_t>(high, p[i].a[0]);
  const bool svga = svga_mode != 0;
  const bool tame = high - low < 256 && s.widest < (svga ? 640 : 320) && s.ymax - s.ymin < HIGH_HEIGHT;
  const int64_t base = (low >> 8) * 65536;
  if (svga)
    tame ? gouraud_rows_in<Ramp, true, true>(p, count, s, base) : gouraud_rows_in<Ramp, true, false>(p, count, s, base);
  else
    tame ? gouraud_rows_in<Ramp, false, true>(p, count, s, base) : gouraud_rows_in<Ramp, false, false>(p, count, s, base);
}

template <int W>
struct BlockRamp {
  [[gnu::always_inline]] static void put(uint8_t* out, int64_t n, uint16_t colour, uint16_t step) {
    ramp_row<W>(out, n, colour, step);
  }
};

template <size_t W>
struct BlockRows {
  [[gnu::always_inline]] static void put(uint8_t* out, int64_t n, uint8_t colour) { put_row<W>(out, n, colour); }
};

// The row walks in the widest stores the processor has, chosen once: AVX-512 and AVX2 builds
// beside the plain one, all giving the same bytes. With AVX-512 a flat row of up to 64 bytes is
// one masked store, a longer one whole 64-byte stores and one more laid over its last 64 bytes:
// the polygon rows are short, and the number of stores, not their width, is what bounds their
// speed (a masked store costs more than a plain one, so only the short rows take it).
struct RowWalks {
  void (*flat)(const Vertex*, int, const Survey&, uint8_t, int64_t&, int64_t&);
  void (*gouraud)(const Vertex*, int, const Survey&);
  // fill_poly_flat by mode (320x200, 640x480): a record that needs no clipping is drawn by the
  // walk's own build (see flat_record_in), any other by fill_flat_clipped.
  void (*flat_record[2])(FlatPolygon&);
  // fill_poly_flat_inside (see flat_inside).
  void (*flat_inside)(const int32_t*, const int32_t*, const uint8_t*, int, int32_t);
  // fill_polys_flat_inside (see flat_list).
  void (*flat_list)(const int32_t*, const int32_t*, const FlatFace*, int);
  // fill_polys_flat_inside while a drawing is recorded: the same listing on every path (see
  // flat_list_listed), in the path's build.
  void (*flat_list_recorded)(const int32_t*, const int32_t*, const FlatFace*, int);
  // The rows a recording listed, drawn (replay_recorded); mark_rows and rows_hold.
  void (*draw_listed)(const uint32_t*, const uint32_t*, size_t);
  void (*mark_rows)(uint8_t*, const uint32_t*, const uint32_t*, size_t, uint8_t);
  bool (*rows_hold)(const uint8_t*, size_t, int, size_t, uint8_t);
};

// Listed rows (see RowRecording) drawn with put_row's stores of W bytes.
template <size_t W>
[[gnu::always_inline]] inline void draw_listed_in(const uint32_t* place, const uint32_t* pixels, size_t n) {
  uint8_t* const frame = frame_buffer;
  for (size_t i = 0; i < n; ++i)
    if (const int64_t count = pixels[i] & 0xFFFF) put_row<W>(frame + place[i], count, static_cast<uint8_t>(pixels[i] >> 16));
}
template <size_t W>
[[gnu::always_inline]] inline void mark_rows_in(uint8_t* out, const uint32_t* place, const uint32_t* counts, size_t n,
                                                uint8_t value) {
  for (size_t i = 0; i < n; ++i)
    if (const int64_t count = counts[i] & 0xFFFF) put_row<W>(out + place[i], count, value);
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));
// Whether the n bytes (n >= 1) from `at` all hold `value`: compared W bytes at a time, the last
// block laid over the run's end; a shorter run at the next width down.
template <size_t W>
[[gnu::always_inline]] inline bool row_holds(const uint8_t* at, size_t n, uint8_t value) {
  if constexpr (W > 8) {
    if (n < W) return row_holds<W / 2>(at, n, value);
    using Block = std::conditional_t<W == 32, Bytes32, Bytes16>;
    static_assert(sizeof(Block) == W);
    const Block want = Block{} + value;
    Block differ{}, block;
    const uint8_t* const last = at + n - W;
    for (const uint8_t* b = at; b < last; b += W) std::memcpy(&block, b, W), differ |= block ^ want;
    std::memcpy(&block, last, W);
    differ |= block ^ want;
    uint64_t words[W / 8];
    std::memcpy(words, &differ, W);
    uint64_t any = 0;
    for (uint64_t w : words) any |= w;
    return any == 0;
  } else {
    if (n < 8) {
      for (size_t i = 0; i < n; ++i)
        if (at[i] != value) return false;
      return true;
    }
    const uint64_t want = 0x0101010101010101ull * value;
    uint64_t differ = 0, word;
    const uint8_t* const last = at + n - 8;
    for (const uint8_t* b = at; b < last; b += 8) std::memcpy(&word, b, 8), differ |= word ^ want;
    std::memcpy(&word, last, 8);
    return (differ | (word ^ want)) == 0;
  }
}
template <size_t W>
[[gnu::always_inline]] inline bool rows_hold_in(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  for (int y = 0; y < rows; ++y, at += pitch)
    if (!row_holds<W>(at, n, value)) return false;
  return true;
}
#if defined(__x86_64__)
[[gnu::target("avx2")]] void draw_listed_32(const uint32_t* place, const uint32_t* pixels, size_t n) {
  draw_listed_in<32>(place, pixels, n);
}
[[gnu::target("avx2")]] void mark_rows_32(uint8_t* out, const uint32_t* place, const uint32_t* counts, size_t n,
                                          uint8_t value) {
  mark_rows_in<32>(out, place, counts, n, value);
}
[[gnu::target("avx2")]] bool rows_hold_32(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  return rows_hold_in<32>(at, pitch, rows, n, value);
}
#endif
void draw_listed_16(const uint32_t* place, const uint32_t* pixels, size_t n) { draw_listed_in<16>(place, pixels, n); }
void mark_rows_16(uint8_t* out, const uint32_t* place, const uint32_t* counts, size_t n, uint8_t value) {
  mark_rows_in<16>(out, place, counts, n, value);
}
bool rows_hold_16(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  return rows_hold_in<16>(at, pitch, rows, n, value);
}

#if defined(__x86_64__)
// The gouraud walk's build: its ramps pick their bytes with a two-register byte permute.
#define GOURAUD_WIDE_TARGET "avx512bw,avx512vl,avx512vbmi,avx2,bmi2"
#define FLAT_WIDE_TARGET "avx512bw,avx512vl,avx2,bmi2"
// The store masks of the rows of 0 to 64 pixels.
constexpr auto short_row_masks = [] {
  std::array<uint64_t, 65> masks{};
  for (int n = 0; n < 64; ++n) masks[n] = (uint64_t(1) << n) - 1;
  masks[64] = ~uint64_t(0);
  return masks;
}();
// The vector lanes of the listed walks: 16 rows at a time, in 32-bit lanes, which wrap (the x of
// the rows drawn lie between 0 and 2^31; lanes past an edge's end are worked out and never drawn).
using FlatLanes = int32_t __attribute__((vector_size(64)));
using FlatBits = uint32_t __attribute__((vector_size(64)));
constexpr FlatBits kFlatLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The same in 8 lanes, for the model faces' runs, nearly all of a few rows: half the vector work
// and half the list's stores of 16 lanes.
using FaceLanes = int32_t __attribute__((vector_size(32)));
using FaceBits = uint32_t __attribute__((vector_size(32)));
template <typename Bits>
struct LaneCount;
template <>
struct LaneCount<FlatBits> {
  static constexpr int kLanes = 16;
  using Signed = FlatLanes;
  static constexpr FlatBits kLane = kFlatLane;
};
template <>
struct LaneCount<FaceBits> {
  static constexpr int kLanes = 8;
  using Signed = FaceLanes;
  static constexpr FaceBits kLane = {0, 1, 2, 3, 4, 5, 6, 7};
};
template <typename Bits>
struct LanesWalked {
  uint32_t* end;      // the list's end
  int64_t y;          // one past the last row
  Bits left, right;   // the edges' x (widened) at the last row in lane 0, as the lanes hold them
  int64_t left_x() const { return reinterpret_cast<typename LaneCount<Bits>::Signed>(left)[0] >> 8; }
  int64_t right_x() const { return reinterpret_cast<typename LaneCount<Bits>::Signed>(right)[0] >> 8; }
};
// A polygon inside the frame walked down its runs, listed from `at` on: each run goes to
// `run(at, end, y, l, r, lstep, rstep)`, with its first row y, its list from at to end, and each
// edge's x (widened) at its first rows, one a lane of Bits, l and r, and their steps over as
// many rows.
template <typename Bits = FlatBits, typename Points, typename Run>
[[gnu::always_inline]] inline LanesWalked<Bits> walk_lanes(const Points& p, int count, const Survey& s, uint32_t* at,
                                                     Run run) {
  using Lanes = LaneCount<Bits>;
  // An edge's x at the current row in lane 0 and at the rows after it in the others, and its
  // step in every lane.
#define FLAT_LANES(x, dx) (static_cast<uint32_t>(x) + Lanes::kLane * static_cast<uint32_t>(dx))
#define FLAT_STEPS(dx) (Bits{} + static_cast<uint32_t>(dx))
  FlatEdge left, right;
  first_edges(p, count, s, left, right);
  Bits l = FLAT_LANES(left.x - 128, left.dx), ldx = FLAT_STEPS(left.dx);
  Bits r = FLAT_LANES(right.x + 128, right.dx), rdx = FLAT_STEPS(right.dx);
  int64_t y = s.ymin;
  for (;;) {
    const int64_t rows = std::min<int64_t>(left.y_end, right.y_end) - y + 1;
    if (rows > 0) {
      uint32_t* const end = at + rows;
      const Bits lstep = ldx * uint32_t{Lanes::kLanes}, rstep = rdx * uint32_t{Lanes::kLanes};
      run(at, end, y, l, r, lstep, rstep);
      at = end;
      l += ldx * static_cast<uint32_t>(rows);
      r += rdx * static_cast<uint32_t>(rows);
      y += rows;
      if (y > s.ymax - 1) break;
    }
    if (y > left.y_end) {
      left.set_up(p, left.b, left.b == 0 ? count - 1 : left.b - 1, y, true);
      l = FLAT_LANES(left.x - 128, left.dx), ldx = FLAT_STEPS(left.dx);
    }
    if (y > right.y_end) {
      right.set_up(p, right.b, right.b + 1 == count ? 0 : right.b + 1, y, false);
      r = FLAT_LANES(right.x + 128, right.dx), rdx = FLAT_STEPS(right.dx);
    }
  }
#undef FLAT_LANES
#undef FLAT_STEPS
  return {at, y, l - ldx, r - rdx};
}
struct MaskedRows {
  [[gnu::target(FLAT_WIDE_TARGET)]] static void put(uint8_t* out, int64_t n, uint8_t colour) {
    if (n > kShort) {
      const __m512i block = _mm512_set1_epi8(static_cast<char>(colour));
      uint8_t* const last = out + n - 64;
      for (; out < last; out += 64) _mm512_storeu_si512(out, block);
      _mm512_storeu_si512(last, block);
      return;
    }
    put_short(out, n, colour);
  }
  // flat_rows_as for a polygon that needs no cut, its rows listed run by run and then drawn in one
  // loop. A run's rows are listed 16 at a time in vector lanes, at a few instructions a row where
  // walking them one by one cost as much as their stores; drawn from the list, the stores follow
  // one another with nothing between them. The edges' x are kept in the lanes across the runs,
  // and little else is stored: each store a polygon makes waits its turn behind the rows still
  // queued from the one before. Polygons of fewer than kListFrom rows take flat_rows_as, for
  // which the listing would cost more than it saves.
  static constexpr int64_t kListFrom = 16;
  template <int Pitch, typename Points>
  [[gnu::always_inline]] static inline void walk_listed(
      const Points& p, int count, const Survey& s, uint8_t colour, int64_t& last_first, int64_t& last_end) {
    const auto walked = walk_lanes(
        p, count, s, flat_row_list.row,
        [](uint32_t* at, uint32_t* end, int64_t, const FlatBits& l, const FlatBits& r, const FlatBits& lstep,
           const FlatBits& rstep) __attribute__((always_inline)) {
              FlatBits lk = l, rk = r;
              for (uint32_t* block = at; block < end; block += 16, lk += lstep, rk += rstep) {
                const FlatBits first = reinterpret_cast<FlatBits>(reinterpret_cast<FlatLanes>(lk) >> 8);
                const FlatLanes n =
                    reinterpret_cast<FlatLanes>(reinterpret_cast<FlatBits>(reinterpret_cast<FlatLanes>(rk) >> 8) - first);
                const FlatBits row = first | reinterpret_cast<FlatBits>(n > 0 ? n : 0) << 16;
                std::memcpy(block, &row, 64);
              }
            });
    draw_list(frame_buffer + s.ymin * Pitch, Pitch, flat_row_list.row, walked.end, colour);
    // The last row drawn, as the span registers are left.
    const int64_t last_row = (walked.y - 1) * Pitch;
    last_first = last_row + walked.left_x();
    last_end = last_row + walked.right_x();
  }
  // The rows listed from `at` to `end`, the first of them at `row`.
  [[gnu::target(FLAT_WIDE_TARGET)]] static void draw_list(uint8_t* row, int64_t pitch, const uint32_t* at,
                                                           const uint32_t* end, uint8_t colour) {
    const __m512i block = _mm512_set1_epi8(static_cast<char>(colour));
    for (; at != end; ++at, row += pitch) {
      uint16_t first, n;
      std::memcpy(&first, at, 2);
      std::memcpy(&n, reinterpret_cast<const uint8_t*>(at) + 2, 2);
      if (n > kShort) {
        // Up to 128 pixels in two stores with no loop.
        uint8_t* const out = row + first;
        uint8_t* const last = out + n - 64;
        _mm512_storeu_si512(out, block);
        if (n > 2 * kShort) [[unlikely]]
          for (uint8_t* at_block = out + 64; at_block < last; at_block += 64) _mm512_storeu_si512(at_block, block);
        _mm512_storeu_si512(last, block);
        continue;
      }
      // The mask made rather than read from short_row_masks: a load a row less in a loop bound
      // by its stores, which measured faster.
      _mm512_mask_storeu_epi8(row + first, _bzhi_u64(~0ull, n), block);
    }
  }
  // put for a row of 1 to kShort bytes.
  static constexpr int64_t kShort = 64;
  [[gnu::target(FLAT_WIDE_TARGET)]] static void put_short(uint8_t* out, int64_t n, uint8_t colour) {
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, static_cast<uint32_t>(n)), _mm512_set1_epi8(static_cast<char>(colour)));
  }
};
// A ramp of up to 64 pixels in one masked store; a longer one in blocks of 64, the last laid
// over its end (a row of up to 128 pixels in two stores, with no loop). The 64 words
// colour + j * step go in two registers, and one permute takes bits 8..15 of each.
struct MaskedRamp {
  // A row of no pixels writes none. `Listed`: the mask of a short row is read from the list
  // above rather than made, one instruction in place of three.
  template <bool Listed = false>
  [[gnu::target(GOURAUD_WIDE_TARGET)]] static void put(uint8_t* out, int64_t n, uint16_t colour, uint16_t step) {
    const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i odd = _mm512_set_epi8(127, 125, 123, 121, 119, 117, 115, 113, 111, 109, 107, 105, 103, 101, 99, 97,
                                        95, 93, 91, 89, 87, 85, 83, 81, 79, 77, 75, 73, 71, 69, 67, 65, 63, 61, 59, 57,
                                        55, 53, 51, 49, 47, 45, 43, 41, 39, 37, 35, 33, 31, 29, 27, 25, 23, 21, 19, 17,
                                        15, 13, 11, 9, 7, 5, 3, 1);
    const __m512i low = _mm512_add_epi16(_mm512_set1_epi16(static_cast<int16_t>(colour)),
                                         _mm512_mullo_epi16(lanes, _mm512_set1_epi16(static_cast<int16_t>(step))));
    const __m512i high = _mm512_add_epi16(low, _mm512_slli_epi16(_mm512_set1_epi16(static_cast<int16_t>(step)), 5));
    if (n <= 64) [[likely]] {
      const uint64_t mask = Listed ? short_row_masks[n] : _bzhi_u64(~0ull, static_cast<uint32_t>(n));
      _mm512_mask_storeu_epi8(out, mask, _mm512_permutex2var_epi8(low, odd, high));
      return;
    }
    uint8_t* const last = out + n - 64;
    _mm512_storeu_si512(out, _mm512_permutex2var_epi8(low, odd, high));
    if (n > 128) {
      const __m512i block_step = _mm512_set1_epi16(static_cast<int16_t>(step * 64));
      __m512i l = low, h = high;
      for (out += 64; out < last; out += 64) {
        l = _mm512_add_epi16(l, block_step);
        h = _mm512_add_epi16(h, block_step);
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(l, odd, h));
      }
    }
    const __m512i back = _mm512_set1_epi16(static_cast<int16_t>((n - 64) * step));
    _mm512_storeu_si512(last, _mm512_permutex2var_epi8(_mm512_add_epi16(low, back), odd, _mm512_add_epi16(high, back)));
  }
  // A Tame run's rows listed 16 at a time in vectors (see TameRows) from its first row on,
  // the polygon's row `first_row`; worked out row by row, that was most of a short row's
  // instructions. The values are those of gouraud_rows_in's row loop, in 32 bits: on the rows
  // drawn, x and the colours less the base lie between 0 and 2^31 (rows past the run's end are
  // worked out, wrapping, and not drawn).
  template <bool Svga>
  [[gnu::target(GOURAUD_WIDE_TARGET)]] static void list_rows(TameRows& list, int64_t first_row, int64_t rows,
                                                              int64_t pitch, const TameRun& r) {
    using Lanes = int32_t __attribute__((vector_size(64)));
    using Bits = uint32_t __attribute__((vector_size(64)));
    // Walked in unsigned lanes, which wrap.
    constexpr Bits lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#define TAME_WALK(at, by) (static_cast<uint32_t>(at) + lane * static_cast<uint32_t>(by))
    Bits lx = TAME_WALK(r.lx, r.ldx), rx = TAME_WALK(r.rx, r.rdx), la = TAME_WALK(r.la, r.lda), ra = TAME_WALK(r.ra, r.rda);
#undef TAME_WALK
    for (int64_t k = first_row; k < first_row + rows; k += 16) {
      // The right ends shift as signed, as the row loop's do.
      const Bits from = lx >> 8, n = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(rx) >> 8) - from;
      const Bits d = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(ra) >> 8) - (la >> 8);
      const Bits s = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(d) >> 31);
      // A row with nothing to draw is drawn with no pixels (an empty store into the frame
      // costs less than a branch that goes either way).
      const Bits shown = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(n) > 0 ? reinterpret_cast<Lanes>(n) : 0);
      const Bits index = (Svga ? shown >> 1 : shown) * 256 + ((d ^ s) - s);
      const Bits start = la & 0xFF00u, place = from + (lane + static_cast<uint32_t>(k)) * static_cast<uint32_t>(pitch);
      std::memcpy(list.place + k, &place, 64);
      std::memcpy(list.count + k, &shown, 64);
      std::memcpy(list.at + k, &index, 64);
      std::memcpy(list.sign + k, &s, 64);
      std::memcpy(list.colour + k, &start, 64);
      lx += static_cast<uint32_t>(r.ldx * 16), rx += static_cast<uint32_t>(r.rdx * 16);
      la += static_cast<uint32_t>(r.lda * 16), ra += static_cast<uint32_t>(r.rda * 16);
    }
  }
  // The first `rows` rows listed, the first of them starting at `row`.
  template <bool Svga>
  [[gnu::target(GOURAUD_WIDE_TARGET)]] static void draw_rows(uint8_t* row, const TameRows& list, int64_t rows,
                                                              const int16_t* steps) {
    for (int64_t k = 0; k < rows; ++k) {
      int32_t step = steps[list.at[k]];
      if constexpr (Svga) step >>= 1;
      step = (step ^ list.sign[k]) - list.sign[k];
      put<true>(row + list.place[k], list.count[k], static_cast<uint16_t>(list.colour[k]), static_cast<uint16_t>(step));
    }
  }
};
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_rows_64(const Vertex* p, int count, const Survey& s,
                                                            uint8_t colour, int64_t& first, int64_t& end) {
  flat_rows_in<MaskedRows>(LoadedPoints{p}, count, s, colour, first, end);
}
[[gnu::target(GOURAUD_WIDE_TARGET)]] void gouraud_rows_64(const Vertex* p, int count, const Survey& s) {
  gouraud_rows_of<MaskedRamp>(p, count, s);
}
[[gnu::target("avx2")]] void flat_rows_32(const Vertex* p, int count, const Survey& s, uint8_t colour,
                                          int64_t& first, int64_t& end) {
  flat_rows_in<BlockRows<32>>(LoadedPoints{p}, count, s, colour, first, end);
}
[[gnu::target("avx2")]] void gouraud_rows_32(const Vertex* p, int count, const Survey& s) {
  gouraud_rows_of<BlockRamp<32>>(p, count, s);
}
#endif
void flat_rows_16(const Vertex* p, int count, const Survey& s, uint8_t colour, int64_t& first, int64_t& end) {
  flat_rows_in<BlockRows<16>>(LoadedPoints{p}, count, s, colour, first, end);
}
void gouraud_rows_16(const Vertex* p, int count, const Survey& s) { gouraud_rows_of<BlockRamp<16>>(p, count, s); }

// The shared walk with a colour-ramp span routine a row (gouraud_span: what the row walks above
// write out).
void ramps_by_spans(const Vertex* p, int count, WalkRules rules, void (*span)()) {
  walk_edges<1>(p, count, rules, [span](int64_t, int64_t first, int64_t end, const SpanEnds& ends) {
    to_registers(first, end);
    span_colour0 = ends.start[0];
    span_colour1 = ends.end[0];
    span();
    return true;
  });
}
void gouraud_by_spans(const Vertex* p, int count) { ramps_by_spans(p, count, {true}, gouraud_span); }
void flat_by_spans(const Vertex* p, int count, const Survey&, uint8_t, int64_t& last_first, int64_t& last_end) {
  walk_edges<0>(p, count, {true}, [&](int64_t, int64_t first, int64_t end, const SpanEnds&) {
    to_registers(first, end);
    fill_span();
    last_first = first, last_end = end;
    return true;
  });
}
// fill_poly_flat from its survey on, with Walk::walk the row walk.
template <typename Walk, typename Points>
[[gnu::always_inline]] inline void fill_flat_surveyed(const Points& points, int count, const Survey& s, int32_t colour) {
  span_colour0 = colour;
  // The span registers are left as the last row set them, as fill_span's callers see them.
  int64_t last_first = span_x0, last_end = span_x1;
  Walk::walk(points, count, s, static_cast<uint8_t>(colour), last_first, last_end);
  to_registers(last_first, last_end);
}

// fill_poly_flat for a record wholly inside the window, surveyed and walked in one function of
// the walk's own build: a call between the two cost a polygon its register saves and the
// survey's stores, which wait their turn with the row stores. False, with the record
// untouched, for a record that needs clipping.
// Each mode in a build of its own, so that the walk's pitch is a constant rather than one more
// value held across the rows.
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline bool flat_record_in(FlatPolygon& poly) {
  // Filled in 640x480 only; the walk reads the record (see survey_record_in).
  Vertex points[Svga ? MAX_POLY_POINTS : 1];
  Survey s;
  switch (survey_record<Svga>(poly, points, s)) {
    case Surveyed::Clip: return false;
    case Surveyed::Nothing: span_colour0 = poly.colour; return true;
    case Surveyed::Draw: break;
  }
  fill_flat_surveyed<typename Walk::template InMode<Svga>>(RecordPoints{&poly}, poly.count, s, poly.colour);
  return true;
}
void fill_flat_clipped(FlatPolygon& poly);
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_record(FlatPolygon& poly) {
  if (!flat_record_in<Walk, Svga>(poly)) fill_flat_clipped(poly);
}
// fill_poly_flat_inside likewise in one function of the walk's own build, from the corners'
// points as they lie: copying them cost more than the survey's own work.
// fill_poly_flat from points that need no clipping: surveyed, then walked by Walk::walk.
template <typename Walk, typename Points>
[[gnu::always_inline]] inline void fill_flat_unclipped(const Points& points, int count, int32_t colour) {
  span_colour0 = colour;
  Survey s;
  const SurveyFrame frame(screen_clip_window());
  if (!(count == 4   ? survey_small<4>(points, s, frame)
        : count == 3 ? survey_small<3>(points, s, frame)
                     : survey_of(points, count, s, frame)))
    return;
  fill_flat_surveyed<Walk>(points, count, s, colour);
}
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_inside_of(const CornerPoints& points, int count, int32_t colour) {
  fill_flat_unclipped<typename Walk::template InMode<Svga>>(points, count, colour);
}
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_inside_in(const CornerPoints& points, int count, int32_t colour) {
  // Most model faces are quadrangles, and most of the rest triangles, hexagons and octagons:
  // each of these counts has a build of its own, with the survey's loop unrolled and the
  // neighbours of a corner found without compares.
  if (count == 4)
    flat_inside_of<Walk, Svga>(points, 4, colour);
  else if (count == 3)
    flat_inside_of<Walk, Svga>(points, 3, colour);
  else if (count == 6)
    flat_inside_of<Walk, Svga>(points, 6, colour);
  else if (count == 8)
    flat_inside_of<Walk, Svga>(points, 8, colour);
  else
    flat_inside_of<Walk, Svga>(points, count, colour);
}
template <typename Walk>
[[gnu::always_inline]] inline void flat_inside(const int32_t* x, const int32_t* y, const uint8_t* corner, int count,
                                               int32_t colour) {
  const CornerPoints points{x, y, corner};
  svga_mode ? flat_inside_in<Walk, true>(points, count, colour) : flat_inside_in<Walk, false>(points, count, colour);
}
// fill_polys_flat_inside in one mode: the window, the frame and the mode are read once for the
// list, and the span registers written once at its end (each store a face makes waits its turn
// behind the rows still queued from the face before).
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_list_in(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  using Walked = typename Walk::template InMode<Svga>;
  const SurveyFrame frame(screen_clip_window());
  int64_t last_first = span_x0, last_end = span_x1;
  for (const FlatFace* face = faces; face != faces + n; ++face) {
    const CornerPoints points{x, y, face->corner};
    const uint8_t colour = static_cast<uint8_t>(face->colour);
    Survey s;
    // The same builds by corner count as flat_inside_in's.
    const int count = face->count;
    if (count == 4) {
      if (survey_small<4>(points, s, frame)) Walked::walk(points, 4, s, colour, last_first, last_end);
    } else if (count == 3) {
      if (survey_small<3>(points, s, frame)) Walked::walk(points, 3, s, colour, last_first, last_end);
    } else if (count == 6) {
      if (survey_of(points, 6, s, frame)) Walked::walk(points, 6, s, colour, last_first, last_end);
    } else if (count == 8) {
      if (survey_of(points, 8, s, frame)) Walked::walk(points, 8, s, colour, last_first, last_end);
    } else if (survey_of(points, count, s, frame)) {
      Walked::walk(points, count, s, colour, last_first, last_end);
    }
  }
  if (n > 0) span_colour0 = faces[n - 1].colour;
  to_registers(last_first, last_end);
}
template <typename Walk>
[[gnu::always_inline]] inline void flat_list(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  svga_mode ? flat_list_in<Walk, true>(x, y, faces, n) : flat_list_in<Walk, false>(x, y, faces, n);
}
// The flat walk of one store width, or of the span routines, over a surveyed record.
template <typename Rows>
struct RowsWalk {
  template <bool Svga>
  struct InMode {
    template <typename Points>
    [[gnu::always_inline]] static void walk(const Points& points, int count, const Survey& s, uint8_t colour,
                                            int64_t& first, int64_t& end) {
      flat_rows_in<Rows, Svga ? HIGH_WIDTH : LOW_WIDTH>(points, count, s, colour, first, end);
    }
  };
};
struct SpanWalk {
  template <bool>
  struct InMode {
    template <typename Points>
    static void walk(const Points& p, int count, const Survey& s, uint8_t colour, int64_t& first, int64_t& end) {
      Vertex points[MAX_POLY_POINTS];
      for (int i = 0; i < count; ++i) points[i] = {p.x(i), p.y(i), {0, 0}};
      flat_by_spans(points, count, s, colour, first, end);
    }
  };
};
#if defined(__x86_64__)
// The rows of many faces, listed face after face before any is drawn: each row's place in the
// frame, and its pixels (none where its edges cross) with its face's colour in bits 16..23. A
// face's runs are listed in blocks of 8, which can reach 7 past its last row.
struct FaceRowList {
  static constexpr int64_t kRoom = 2048;
  alignas(64) uint32_t place[kRoom + 16];
  alignas(64) uint32_t pixels[kRoom + 16];
};
FaceRowList face_row_list;

// n bytes of `block` from `out` on: one masked store for a row of up to 64, whole stores and
// an overlapping last one for a longer row.
[[gnu::target(FLAT_WIDE_TARGET), gnu::always_inline]] inline void store_row(uint8_t* out, uint32_t n, __m512i block) {
  if (n > MaskedRows::kShort) [[unlikely]] {
    uint8_t* const last = out + n - 64;
    for (uint8_t* block_at = out; block_at < last; block_at += 64) _mm512_storeu_si512(block_at, block);
    _mm512_storeu_si512(last, block);
    return;
  }
  _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, n), block);
}

// The listed rows from the list's start up to `end`, drawn in order: one short loop whose
// exit is mispredicted once a list, where each face's rows were a loop of their own that
// mispredicted at the end of each run.
[[gnu::target(FLAT_WIDE_TARGET), gnu::always_inline]] inline void draw_rows_from(const uint32_t* place,
                                                                                  const uint32_t* pixels,
                                                                                  const uint32_t* end) {
  uint8_t* const frame = frame_buffer;
  for (const uint32_t* at = place; at != end; ++at, ++pixels)
    // The colour broadcast straight from its byte of the list.
    store_row(frame + *at, *pixels & 0xFFFF, _mm512_set1_epi8(reinterpret_cast<const char*>(pixels)[2]));
}
[[gnu::target(FLAT_WIDE_TARGET)]] void draw_face_rows(const uint32_t* end) {
  draw_rows_from(face_row_list.place, face_row_list.pixels, end);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void draw_rows_of(const uint32_t* place, const uint32_t* pixels, size_t n) {
  draw_rows_from(place, pixels, place + n);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void mark_rows_wide(uint8_t* frame, const uint32_t* place, const uint32_t* counts,
                                                      size_t rows, uint8_t value) {
  const __m512i block = _mm512_set1_epi8(static_cast<char>(value));
  for (size_t i = 0; i < rows; ++i) store_row(frame + place[i], counts[i] & 0xFFFF, block);
}

// Whether every byte of `rows` rows of n bytes (n >= 1), a pitch apart from `at`, is `value`.
[[gnu::target(FLAT_WIDE_TARGET)]] bool rows_hold_wide(const uint8_t* at, size_t pitch, int rows, size_t n,
                                                      uint8_t value) {
  const __m512i block = _mm512_set1_epi8(static_cast<char>(value));
  if (n <= 64) {
    const __mmask64 mask = _bzhi_u64(~0ull, static_cast<uint32_t>(n));
    for (int y = 0; y < rows; ++y, at += pitch)
      if (_mm512_mask_cmpneq_epi8_mask(mask, _mm512_maskz_loadu_epi8(mask, at), block) != 0) return false;
    return true;
  }
  for (int y = 0; y < rows; ++y, at += pitch) {
    const uint8_t* const last = at + n - 64;
    __mmask64 differ = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(last), block);
    for (const uint8_t* b = at; b < last; b += 64) differ |= _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(b), block);
    if (differ != 0) return false;
  }
  return true;
}

// The listed rows up to `end` kept in the recording instead of drawn.
void record_face_rows(const uint32_t* end) {
  RowRecording& r = *row_recording;
  const size_t n = static_cast<size_t>(end - face_row_list.place);
  r.place.insert(r.place.end(), static_cast<const uint32_t*>(face_row_list.place), end);
  r.pixels.insert(r.pixels.end(), face_row_list.pixels, face_row_list.pixels + n);
}

// flat_rows_as for a face inside the frame, its rows listed from `at` on (as walk_listed lists
// a polygon's) instead of drawn; gives the list's new end. The spans are held to the window's
// columns, which changes none but a clamped face's, as flat_rows_as holds them.
template <int Pitch>
[[gnu::always_inline]] inline uint32_t* list_face_rows(
    const CornerPoints& p, int count, const Survey& s, uint8_t colour, uint32_t* at, FaceLanes& last,
    const FaceLanes& first_column, const FaceLanes& end_limit, const FaceLanes& last_low, const FaceLanes& last_high) {
  using Lanes = LaneCount<FaceBits>;
  const FaceBits colour_bits = FaceBits{} + (uint32_t{colour} << 16);
  const ptrdiff_t to_pixels = face_row_list.pixels - face_row_list.place;
  const auto walked = walk_lanes<FaceBits>(
      p, count, s, at,
      [&](uint32_t* at, uint32_t* end, int64_t y, const FaceBits& l, const FaceBits& r, const FaceBits& lstep,
          const FaceBits& rstep) __attribute__((always_inline)) {
            FaceBits lk = l, rk = r;
            FaceBits place = static_cast<uint32_t>(y * Pitch) + Lanes::kLane * uint32_t{Pitch};
            for (uint32_t* block = at; block < end;
                 block += Lanes::kLanes, lk += lstep, rk += rstep, place += uint32_t{Lanes::kLanes * Pitch}) {
              const FaceLanes first_x = reinterpret_cast<FaceLanes>(lk) >> 8, end_x = reinterpret_cast<FaceLanes>(rk) >> 8;
              const FaceLanes first = first_x > first_column ? first_x : first_column;
              const FaceLanes n = (end_x < end_limit ? end_x : end_limit) - first;
              const FaceBits row = place + reinterpret_cast<FaceBits>(first);
              const FaceBits pixels = reinterpret_cast<FaceBits>(n > 0 ? n : 0) | colour_bits;
              std::memcpy(block, &row, sizeof row);
              std::memcpy(block + to_pixels, &pixels, sizeof pixels);
            }
          });
  // The last row drawn, as the span registers are left: held to the window's columns, as its
  // listed span is, which changes a clamped face's only (an unclamped face's edges stay between
  // its corners, half a pixel wider, and so within the window).
  // Worked out in lanes 0 and 1 and kept there across the list, in 32 bits as the registers
  // take them: no general register or stack slot held across the faces.
  const FaceLanes ends = __builtin_shufflevector(reinterpret_cast<FaceLanes>(walked.left),
                                                 reinterpret_cast<FaceLanes>(walked.right), 0, 8, 0, 8, 0, 8, 0, 8) >> 8;
  const FaceLanes held = ends > last_low ? ends : last_low;
  last = (held < last_high ? held : last_high) + static_cast<int32_t>((walked.y - 1) * Pitch);
  return walked.end;
}

// flat_list_in with the 64-byte stores, the faces' rows listed and drawn a list at a time. A
// face reaching past the frame's memory (only a frame smaller than the screen has such) is drawn
// by itself, after the rows listed before it.
// Record: the rows kept in the recording instead (a face past the frame's memory fails it).
// The listing takes no wide instruction of its own, so a recording lists the same rows in the
// build of every path.
template <bool Svga, bool Record = false>
[[gnu::always_inline]] inline void flat_list_listed(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  [[maybe_unused]] bool walked = false;
  [[maybe_unused]] const size_t listed_from = Record ? row_recording->place.size() : 0;
  auto flush = [&](const uint32_t* end) __attribute__((always_inline)) {
    if constexpr (Record)
      record_face_rows(end);
    else
      draw_face_rows(end);
  };
  constexpr int Pitch = Svga ? HIGH_WIDTH : LOW_WIDTH;
  SurveyFrame frame(screen_clip_window());
  // The mode is known here: the last row as a constant, and the window's columns in lanes once
  // for the list.
  frame.last_row = Svga ? HIGH_HEIGHT - 1 : LOW_HEIGHT - 1;
  const FaceLanes first_column = FaceLanes{} + static_cast<int32_t>(frame.first_column);
  const FaceLanes end_limit = FaceLanes{} + static_cast<int32_t>(frame.end_limit);
  // The last span's first column in lane 0, its end in lane 1, and their limits.
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min(), kMost = std::numeric_limits<int32_t>::max();
  const FaceLanes last_low = {static_cast<int32_t>(frame.first_column), kLeast, kLeast, kLeast,
                              kLeast, kLeast, kLeast, kLeast};
  const FaceLanes last_high = {kMost, static_cast<int32_t>(frame.end_limit), kMost, kMost,
                               kMost, kMost, kMost, kMost};
  FaceLanes last = {span_x0, span_x1};
  uint32_t* const start = face_row_list.place;
  uint32_t* at = start;
  // The rows the frame's memory holds, and where the list has room left for any face inside it
  // (no more rows than those): each face then tests its rows against them by compares alone.
  const int64_t frame_rows = frame.room / Pitch;
  uint32_t* const full = start + (FaceRowList::kRoom - FRAME_BYTES / Pitch);
  for (const FlatFace* face = faces; face != faces + n; ++face) {
    const CornerPoints points{x, y, face->corner};
    const uint8_t colour = static_cast<uint8_t>(face->colour);
    auto walk = [&](int count, const Survey& s) __attribute__((always_inline)) {
      if (s.ymin > s.ymax - 1) return;
      if (s.ymin < 0 || s.ymax >= frame_rows) [[unlikely]] {
        if constexpr (Record) {
          row_recording->failed = true;
        } else {
          draw_face_rows(at);
          at = start;
          int64_t last_first, last_end;
          flat_rows_as<MaskedRows, Pitch, true>(points, count, s, colour, last_first, last_end);
          last[0] = static_cast<int32_t>(last_first), last[1] = static_cast<int32_t>(last_end);
        }
        return;
      }
      if (at > full) [[unlikely]] {
        flush(at);
        at = start;
      }
      if constexpr (Record) walked = true;
      at = list_face_rows<Pitch>(points, count, s, colour, at, last, first_column, end_limit, last_low, last_high);
    };
    Survey s;
    // The same builds by corner count as flat_inside_in's.
    const int count = face->count;
    if (count == 4) {
      if (survey_small<4, false>(points, s, frame)) walk(4, s);
    } else if (count == 3) {
      if (survey_small<3, false>(points, s, frame)) walk(3, s);
    } else if (count == 6) {
      if (survey_of<false>(points, 6, s, frame)) walk(6, s);
    } else if (count == 8) {
      if (survey_of<false>(points, 8, s, frame)) walk(8, s);
    } else if (survey_of<false>(points, count, s, frame)) {
      walk(count, s);
    }
  }
  flush(at);
  if (n > 0) span_colour0 = faces[n - 1].colour;
  to_registers(last[0], last[1]);
  if constexpr (Record) {
    RowRecording& r = *row_recording;
    RecordedStep step;
    step.first = static_cast<uint32_t>(listed_from);
    step.count = static_cast<uint32_t>(r.place.size() - listed_from);
    if (walked) step.ends_set = true, step.x0 = last[0], step.x1 = last[1];
    if (n > 0) step.colour_set = true, step.colour = faces[n - 1].colour;
    r.steps.push_back(step);
  }
}
#endif
#define FLAT_INSIDE_ARGS const int32_t *x, const int32_t *y, const uint8_t *corner, int count, int32_t colour
#define FLAT_LIST_ARGS const int32_t *x, const int32_t *y, const FlatFace *faces, int n
#if defined(__x86_64__)
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_record_64(FlatPolygon& poly) { flat_record<RowsWalk<MaskedRows>, false>(poly); }
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_record_64_high(FlatPolygon& poly) {
  flat_record<RowsWalk<MaskedRows>, true>(poly);
}
[[gnu::target("avx2")]] void flat_record_32(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<32>>, false>(poly); }
[[gnu::target("avx2")]] void flat_record_32_high(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<32>>, true>(poly); }
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_inside_64(FLAT_INSIDE_ARGS) {
  flat_inside<RowsWalk<MaskedRows>>(x, y, corner, count, colour);
}
[[gnu::target("avx2")]] void flat_inside_32(FLAT_INSIDE_ARGS) {
  flat_inside<RowsWalk<BlockRows<32>>>(x, y, corner, count, colour);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_list_64(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true>(x, y, faces, n) : flat_list_listed<false>(x, y, faces, n);
}
// The recording's listing (see flat_list_listed) in the build of each path.
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_list_recorded_64(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, true>(x, y, faces, n) : flat_list_listed<false, true>(x, y, faces, n);
}
[[gnu::target("avx2")]] void flat_list_recorded_32(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, true>(x, y, faces, n) : flat_list_listed<false, true>(x, y, faces, n);
}
void flat_list_recorded_16(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, true>(x, y, faces, n) : flat_list_listed<false, true>(x, y, faces, n);
}
[[gnu::target("avx2")]] void flat_list_32(FLAT_LIST_ARGS) { flat_list<RowsWalk<BlockRows<32>>>(x, y, faces, n); }
#endif
void flat_record_16(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<16>>, false>(poly); }
void flat_record_16_high(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<16>>, true>(poly); }
void flat_record_by_spans(FlatPolygon& poly) { flat_record<SpanWalk, false>(poly); }
void flat_record_by_spans_high(FlatPolygon& poly) { flat_record<SpanWalk, true>(poly); }
void flat_inside_16(FLAT_INSIDE_ARGS) { flat_inside<RowsWalk<BlockRows<16>>>(x, y, corner, count, colour); }
void flat_inside_by_spans(FLAT_INSIDE_ARGS) { flat_inside<SpanWalk>(x, y, corner, count, colour); }
void flat_list_16(FLAT_LIST_ARGS) { flat_list<RowsWalk<BlockRows<16>>>(x, y, faces, n); }
// The span routines read the colour and the span from the registers: a face at a time.
void flat_list_by_spans(FLAT_LIST_ARGS) {
  for (int i = 0; i < n; ++i) flat_inside_by_spans(x, y, faces[i].corner, faces[i].count, faces[i].colour);
}
#undef FLAT_INSIDE_ARGS
#undef FLAT_LIST_ARGS

#if !defined(__x86_64__)
// The listing is built for x86-64 alone: elsewhere nothing is recorded.
void flat_list_recorded_16(FLAT_LIST_ARGS) { row_recording->failed = true; }
#endif
// The span routines' path draws a recording's rows through fill_span.
void draw_listed_by_spans(const uint32_t* place, const uint32_t* pixels, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!(pixels[i] & 0xFFFF)) continue;
    to_registers(place[i], int64_t(place[i]) + (pixels[i] & 0xFFFF));
    span_colour0 = static_cast<int32_t>(pixels[i] >> 16 & 0xFF);
    fill_span();
  }
}

constexpr RowWalks plain_walks{flat_rows_16,   gouraud_rows_16,
                               {flat_record_16, flat_record_16_high},
                               flat_inside_16, flat_list_16,
                               flat_list_recorded_16, draw_listed_16,
                               mark_rows_16,   rows_hold_16};
constexpr RowWalks span_walks{flat_by_spans,
                              [](const Vertex* p, int count, const Survey&) { gouraud_by_spans(p, count); },
                              {flat_record_by_spans, flat_record_by_spans_high},
                              flat_inside_by_spans,
                              flat_list_by_spans,
                              flat_list_recorded_16,
                              draw_listed_by_spans,
                              mark_rows_16,
                              rows_hold_16};

// The row walks by store width; the flat one null where the processor lacks the width or the
// row path's cap (platform/row_path.h) leaves it out.
RowWalks row_walks_of(int width) {
  if (!row_path_allowed(width)) return RowWalks{};
#if defined(__x86_64__)
  if (width == 64) {
    __builtin_cpu_init();
    const bool permutes = __builtin_cpu_supports("avx512vbmi");
    return {flat_rows_64,          permutes ? gouraud_rows_64 : gouraud_rows_32,
            {flat_record_64, flat_record_64_high},
            flat_inside_64,        flat_list_64,
            flat_list_recorded_64, draw_rows_of,
            mark_rows_wide,        rows_hold_wide};
  }
  if (width == 32)
    return {flat_rows_32,          gouraud_rows_32,
            {flat_record_32, flat_record_32_high},
            flat_inside_32,        flat_list_32,
            flat_list_recorded_32, draw_listed_32,
            mark_rows_32,          rows_hold_32};
#endif
  if (width == ROWS_SPANS) return span_walks;
  return width == 16 ? plain_walks : RowWalks{};
}

RowWalks widest_row_walks() { return row_walks_of(row_path_limit()); }

// The plain build until the program's start chooses, so that no filler ever meets a null.
RowWalks row_walks = plain_walks;
const bool row_walks_chosen = (row_walks = widest_row_walks(), true);

template <bool Masked>
struct PlainTexels {
  const uint8_t* page;
  const uint8_t* shade;
  void operator()(uint8_t* out, int64_t count, uint16_t u, uint16_t v, uint16_t du, uint16_t dv) const {
    if (page && shade) texture_texels<Masked>(out, count, u, v, du, dv, page, shade);
  }
};

// Clips and scales a textured polygon in place as prepare() does, and gives the frame its walk
// paints; false when nothing of it is left. The walk reads the record itself, so no copy of
// its points is made. Most polygons lie inside the window, which the clipper would only find
// out and leave them be: they are told apart here, without the call.
bool place_textured(TexturedPolygon& poly, TextureFrame& frame) {
  const ClipWindow w = screen_clip_window();
  if (!clippable(poly, w) || !points_inside(poly, w)) clip(poly);
  if (poly.count < 3) return false;
  scale_points(poly);
  frame = {frame_buffer,
           static_cast<int64_t>(frame_room(frame_buffer)),
           frame_pitch(),
           svga_mode ? HIGH_HEIGHT - 1 : LOW_HEIGHT - 1,
           svga_mode ? scale_x(w.x0) : w.x0,
           svga_mode ? scale_x(w.x1) : w.x1,
           svga_mode != 0};
  return true;
}

// The spans a textured polygon paints, kept for the cover instead of drawn.
struct CoverTexels {
  const uint8_t* frame;
  RowRecording* r;
  void operator()(uint8_t* out, int64_t count, uint16_t, uint16_t, uint16_t, uint16_t) const {
    r->cover_place.push_back(static_cast<uint32_t>(out - frame));
    r->cover_count.push_back(static_cast<uint32_t>(count));
  }
};

// A textured polygon kept in the recording, with its spans (as fill_textured<false> would
// paint them) for the cover.
void record_textured(const TexturedPolygon& given) {
  RowRecording& r = *row_recording;
  RecordedStep step;
  step.polygon = static_cast<int32_t>(r.polygons.size());
  r.polygons.push_back(given);
  r.steps.push_back(step);
  TexturedPolygon poly = given;
  TextureFrame frame;
  if (!place_textured(poly, frame)) return;
  // Its spans count for the cover only when it paints them all: with a page and a table.
  if (!poly.texture || !shade_table(poly.light)) return;
  CoverTexels texels{frame_buffer, &r};
  walk_textured<false>(poly, frame, texels);
}

// The textured fillers walk their own rows (platform/texture_walk.h) and draw each span
// straight away: the wide form walks in the wide build, so the texel loop is inlined there.
template <bool Masked>
void fill_textured(TexturedPolygon& poly) {
  // The shade table is often out of the cache by the time a polygon needs it; asked for now,
  // it arrives while the polygon is clipped and set up.
  uint8_t* const shade = shade_table(poly.light);
  if (shade)
    for (int line = 0; line < 256; line += 64) __builtin_prefetch(shade + line);
  TextureFrame frame;
  if (!place_textured(poly, frame)) return;
  current_shade_table = shade;
  span_source = poly.texture;
  TextureRegisters last;
#if defined(__x86_64__)
  if (span_source && current_shade_table && wide_spans_enabled())
    last = texture_polygon_wide(poly, frame, span_source, current_shade_table, Masked);
  else
#endif
  {
    PlainTexels<Masked> texels{span_source, current_shade_table};
    last = walk_textured<Masked>(poly, frame, texels);
  }
  if (last.row) to_registers(last.x0, last.x1);
  if (last.coords) span_u0 = last.u0, span_u1 = last.u1, span_v0 = last.v0, span_v1 = last.v1;
}

}  // namespace

bool raster_store_width(int bytes) {
  const RowWalks walks = bytes == 0 ? widest_row_walks() : row_walks_of(bytes);
  if (!walks.flat) return false;
  row_walks = walks;
  return true;
}

void clip_polygon(FlatPolygon& poly) { clip_record(poly); }
void clip_polygon_gouraud(GouraudPolygon& poly) { clip_record(poly); }
void clip_polygon_textured(TexturedPolygon& poly) { clip_record(poly); }

namespace {

// The row walk chosen for the processor and store width.
struct ChosenWalk {
  static void walk(const LoadedPoints& p, int count, const Survey& s, uint8_t colour, int64_t& first,
                   int64_t& end) {
    row_walks.flat(p.p, count, s, colour, first, end);
  }
};

}  // namespace

namespace {
// fill_poly_flat for a record that needs clipping.
[[gnu::noinline]] void fill_flat_clipped(FlatPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  const int count = prepare(poly, points);
  if (!count) return;
  fill_flat_unclipped<ChosenWalk>(LoadedPoints{points}, count, poly.colour);
}
}  // namespace

void fill_poly_flat(FlatPolygon& poly) { row_walks.flat_record[svga_mode != 0](poly); }

void fill_poly_flat_inside(const int32_t* x, const int32_t* y, const uint8_t* corner, int count, int32_t colour) {
  row_walks.flat_inside(x, y, corner, count, colour);
}
RowRecording* row_recording = nullptr;

void fill_polys_flat_inside(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  if (row_recording) [[unlikely]] {
    row_walks.flat_list_recorded(x, y, faces, n);
    return;
  }
  row_walks.flat_list(x, y, faces, n);
}

void mark_rows(uint8_t* out, const uint32_t* place, const uint32_t* counts, size_t n, uint8_t value) {
  row_walks.mark_rows(out, place, counts, n, value);
}

bool rows_hold(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  return row_walks.rows_hold(at, pitch, rows, n, value);
}

void replay_recorded(const RowRecording& r, size_t first, size_t n) {
  for (size_t k = first; k < first + n; ++k) {
    const RecordedStep& step = r.steps[k];
    if (step.polygon >= 0) {
      TexturedPolygon poly = r.polygons[size_t(step.polygon)];
      fill_poly_textured(poly);
      continue;
    }
    row_walks.draw_listed(r.place.data() + step.first, r.pixels.data() + step.first, step.count);
    if (step.ends_set) span_x0 = step.x0, span_x1 = step.x1;
    if (step.colour_set) span_colour0 = step.colour;
  }
}

void fill_poly_translucent(FlatPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  const int count = prepare(poly, points);
  if (!count) return;
  current_shade_table = shade_tables[(poly.colour % 63 + 63) % 63];
  walk_edges<0>(points, count, {true}, [](int64_t, int64_t first, int64_t end, const SpanEnds&) {
    to_registers(first, end);
    recolor_span();
    return true;
  });
}

void fill_poly_gouraud(GouraudPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  Survey survey_of_points;
  int count = poly.count;
  switch (survey_record(poly, points, survey_of_points)) {
    case Surveyed::Draw: break;
    case Surveyed::Nothing: return;
    case Surveyed::Clip:
      count = prepare(poly, points);
      if (!count || !survey(points, count, survey_of_points)) return;
  }
  if (!survey_of_points.clamped) return row_walks.gouraud(points, count, survey_of_points);
  gouraud_by_spans(points, count);
}

void fill_poly_gouraud_shaded(GouraudPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  const int count = prepare(poly, points);
  if (!count) return;
  ShadedLast last;
  shade_polygon(points, count, shade_frame(), last, false);
  leave_registers(last);
}

void fill_poly_textured(TexturedPolygon& poly) {
  if (row_recording) [[unlikely]] {
    record_textured(poly);
    return;
  }
  fill_textured<false>(poly);
}
void fill_poly_textured_masked(TexturedPolygon& poly) {
  if (row_recording) [[unlikely]] {
    row_recording->failed = true;
    return;
  }
  fill_textured<true>(poly);
}
