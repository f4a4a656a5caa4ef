// Terrain marks, craters and the segment test against the height map.
#include "render/marks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "net/net.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/terrain.h"

PaintWindow paint_window = {0, 255, 0, 255};
FlatPolygon mark_polygon;

namespace {

// The window the marks of the coming frame are clipped to: the one in force at the last wipe.
PaintWindow painted_window = {0, 255, 0, 255};

constexpr int32_t WINDOW_LOW = 4, WINDOW_HIGH = 508;

// The largest polygon of a mark whose cells are kept: rows, and columns between its corners.
constexpr int32_t STAMP_ROWS = 16, STAMP_WIDTH = 200, STAMP_CELLS = 64;

void window_axis(int32_t a, int32_t b, int32_t c, int32_t& lo, int32_t& hi) {
  lo = std::min({a, b, c});
  hi = std::max({a, b, c});
  hi = std::min(hi, WINDOW_HIGH);
  lo = std::max(lo, WINDOW_LOW);
  if (hi < lo) {
    hi = lo + 1;
    lo = lo - 1;
  }
  // A camera beyond the map's far edge leaves the widened window outside the map; it is
  // moved back onto the last cells so that painting and wiping stay inside the maps.
  if (lo > WINDOW_HIGH - 1) {
    lo = WINDOW_HIGH - 1;
    hi = WINDOW_HIGH + 1;
  }
}

}  // namespace

void terrain_view_window() {
  const FixVector f = camera.basis.axis1, r = camera.basis.axis0, p = camera.position;
  const FixVector ahead = vec_scale(f, 65536), side = vec_scale(r, 65536);
  const FixVector p1 = vec_add(vec_add(p, ahead), side);
  const FixVector p2 = vec_sub(vec_add(p, ahead), side);
  const FixVector p3 = vec_sub(p, vec_scale(f, 4096));
  window_axis(p1.x >> 10, p2.x >> 10, p3.x >> 10, paint_window.min_x, paint_window.max_x);
  window_axis(p1.y >> 10, p2.y >> 10, p3.y >> 10, paint_window.min_y, paint_window.max_y);
}

void restore_map_rect() {
  // The marks were clipped to the window of the previous wipe; the view may since have moved
  // its window away from them, so both are wiped.
  const int32_t min_x = std::min(paint_window.min_x, painted_window.min_x);
  const int32_t max_x = std::max(paint_window.max_x, painted_window.max_x);
  const int32_t min_y = std::min(paint_window.min_y, painted_window.min_y);
  const int32_t max_y = std::max(paint_window.max_y, painted_window.max_y);
  const int32_t first = std::max(min_x - 1, 0);
  const int32_t end = std::min(min_x - 1 + 4 * (((max_x - min_x) >> 2) + 1), TERRAIN_SIZE);
  if (end > first) {
    for (int32_t y = std::max(min_y, 0); y <= std::min(max_y, TERRAIN_MASK); ++y) {
      const int32_t at = y * TERRAIN_SIZE + first;
      std::memcpy(terrain_shade + at, terrain_shade_base + at, size_t(end - first));
    }
  }
  painted_window = paint_window;
}

namespace {

void corner(FlatPolygon& p, int32_t x, int32_t y) {
  p.x[p.count] = x;
  p.y[p.count] = y;
  ++p.count;
}

void hexagon(int32_t x, int32_t y, int32_t r, int32_t table) {
  const int32_t h = r >> 1;
  FlatPolygon& p = mark_polygon;
  p.count = 0;
  p.colour = table;
  corner(p, x, y - r);
  corner(p, x + r, y - h);
  corner(p, x + r, y + h);
  corner(p, x, y + r);
  corner(p, x - r, y + h);
  corner(p, x - r, y - h);
  paint_map_polygon(&p);
}

// Keeps the corners on one side of a boundary: axis 0 is x, 1 is y; `keep_above` keeps
// coordinates >= bound, else <= bound. False when the result would not fit the record.
bool clip_boundary(FlatPolygon& p, int axis, int32_t bound, bool keep_above) {
  const int32_t n = p.count;
  int32_t* const a[2] = {p.x, p.y};
  auto inside = [&](int32_t i) { return keep_above ? a[axis][i] >= bound : a[axis][i] <= bound; };
  int32_t out_x[MAX_POLY_POINTS], out_y[MAX_POLY_POINTS];
  int32_t count = 0;
  auto emit = [&](int32_t main, int32_t other) {
    if (count == MAX_POLY_POINTS) return false;
    out_x[count] = axis == 0 ? main : other;
    out_y[count] = axis == 0 ? other : main;
    ++count;
    return true;
  };
  // Where the edge from outside corner o to inside corner i crosses the boundary.
  auto crossing = [&](int32_t o, int32_t i) {
    const int64_t om = a[axis][o], im = a[axis][i];
    const int64_t oo = a[1 - axis][o], io = a[1 - axis][i];
    return static_cast<int32_t>(oo + (io - oo) * (bound - om) / (im - om));
  };
  for (int32_t i = 0; i < n; ++i) {
    if (inside(i)) {
      if (!emit(a[axis][i], a[1 - axis][i])) return false;
      continue;
    }
    const int32_t prev = (i + n - 1) % n, next = (i + 1) % n;
    if (inside(prev) && !emit(bound, crossing(i, prev))) return false;
    if (inside(next) && !emit(bound, crossing(i, next))) return false;
  }
  std::copy_n(out_x, count, p.x);
  std::copy_n(out_y, count, p.y);
  p.count = count;
  return true;
}

// clip_boundary, taken only for a boundary the polygon runs across: with every corner on the
// kept side the pass would give the corners back as they are, and with none it would leave no
// corner (and no pass after it any).
bool clip_across(FlatPolygon& p, int axis, int32_t bound, bool keep_above) {
  const int32_t* const a = axis == 0 ? p.x : p.y;
  int32_t kept = 0;
  for (int32_t i = 0; i < p.count; ++i) kept += keep_above ? a[i] >= bound : a[i] <= bound;
  if (kept == p.count) return true;
  if (kept == 0) {
    p.count = 0;
    return true;
  }
  return clip_boundary(p, axis, bound, keep_above);
}

void remap_cells(int32_t y, int32_t first, int32_t end) {
  if (y < 0 || y > TERRAIN_MASK) return;
  first = std::max(first, 0);
  end = std::min(end, TERRAIN_SIZE);
  uint8_t* row = terrain_shade + y * TERRAIN_SIZE;
  for (int32_t c = first; c < end; ++c) row[c] = current_shade_table[row[c]];
}

// The cells one polygon of a mark paints, from its corners' extent. A polygon whose corners
// lie on the map at x >= 1 paints the same cells wherever it is moved by whole cells (its
// edges' x stay at or above 1024 in 22.10, where a cell's rounding moves with it), and the
// marks of a frame are a few shapes moved about: the units' arrows, kept by their offsets.
struct Stamp {
  bool kept = false;
  int32_t min_x, max_x, top_y, bottom_y;  // from corner 0
  int32_t rows;                           // rows walked from the top
  uint8_t first[STAMP_ROWS], end[STAMP_ROWS];  // each row's cells, from min_x - 1
  // The same cells as offsets from the top row's min_x - 1, when there are few enough: a mark
  // is a few cells over several rows, and a loop a row ended unpredictably on each of them.
  int32_t cell_count;  // -1: too many, walked by rows
  uint16_t cells[STAMP_CELLS];
};

// Paints a polygon as paint_map_polygon does; with a stamp of the polygon's shape, from the
// stamp when it is kept, else keeping it when the polygon lies inside.
void paint_polygon(FlatPolygon& p, Stamp* stamp) {
  if (p.count < 0 || p.count > MAX_POLY_POINTS) p.count = 0;
  const PaintWindow& w = paint_window;
  if (stamp && stamp->kept && p.count >= 3) {
    const int32_t x = p.x[0], y = p.y[0];
    const int32_t min_x = x + stamp->min_x, max_x = x + stamp->max_x;
    const int32_t top_y = y + stamp->top_y, bottom_y = y + stamp->bottom_y;
    if (min_x >= w.min_x && max_x <= w.max_x && top_y >= w.min_y && bottom_y <= w.max_y && min_x >= 1 &&
        max_x <= TERRAIN_MASK && top_y >= 0 && bottom_y <= TERRAIN_SIZE) {
      current_shade_table = shade_tables[p.colour & (NUM_SHADE_TABLES - 1)];
      const uint8_t* const table = current_shade_table;
      if (!table) return;
      // The rows' ends in locals: the cells' stores could otherwise be the stamp's bytes.
      uint8_t* row = terrain_shade + int64_t(top_y) * TERRAIN_SIZE + (min_x - 1);
      if (stamp->cell_count >= 0) {
        // The cells are distinct, so four are remapped at once, loads before stores.
        const uint16_t* const cells = stamp->cells;
        const int32_t n = stamp->cell_count;
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
          uint8_t* const c0 = row + cells[i];
          uint8_t* const c1 = row + cells[i + 1];
          uint8_t* const c2 = row + cells[i + 2];
          uint8_t* const c3 = row + cells[i + 3];
          const uint8_t v0 = table[*c0], v1 = table[*c1], v2 = table[*c2], v3 = table[*c3];
          *c0 = v0, *c1 = v1, *c2 = v2, *c3 = v3;
        }
        for (; i < n; ++i) row[cells[i]] = table[row[cells[i]]];
        return;
      }
      const uint8_t *first = stamp->first, *end = stamp->end;
      for (int32_t r = 0, rows = stamp->rows; r < rows; ++r, row += TERRAIN_SIZE)
        for (int32_t c = first[r], e = end[r]; c < e; ++c) row[c] = table[row[c]];
      return;
    }
  }
  // The corners' extent, and the first topmost corner: a polygon inside the window (nearly every
  // mark) would come through the passes unchanged, and is walked from these as they stand.
  int32_t top = 0, min_x = INT32_MAX, max_x = INT32_MIN, top_y = INT32_MAX, bottom_y = INT32_MIN;
  for (int32_t i = 0; i < p.count; ++i) {
    min_x = std::min(min_x, p.x[i]);
    max_x = std::max(max_x, p.x[i]);
    if (p.y[i] < top_y) top = i, top_y = p.y[i];
    bottom_y = std::max(bottom_y, p.y[i]);
  }
  const bool inside = min_x >= w.min_x && max_x <= w.max_x && top_y >= w.min_y && bottom_y <= w.max_y;
  // An arrow wholly beyond one of the window's edges keeps beyond it through the passes (their
  // new corners lie between old ones) and clips to nothing; the passes are skipped for it.
  if (stamp && w.min_x <= w.max_x && w.min_y <= w.max_y &&
      (max_x < w.min_x || min_x > w.max_x || bottom_y < w.min_y || top_y > w.max_y)) {
    p.count = 0;
    return;
  }
  if (!inside && (!clip_across(p, 0, w.min_x, true) || !clip_across(p, 0, w.max_x, false) ||
                  !clip_across(p, 1, w.min_y, true) || !clip_across(p, 1, w.max_y, false)))
    p.count = 0;
  const int32_t n = p.count;
  if (n < 3) return;
  current_shade_table = shade_tables[p.colour & (NUM_SHADE_TABLES - 1)];
  if (!current_shade_table) return;

  if (!inside) {
    top = 0, bottom_y = p.y[0];
    for (int32_t i = 1; i < n; ++i) {
      if (p.y[i] < p.y[top]) top = i;
      bottom_y = std::max(bottom_y, p.y[i]);
    }
  }
  // Left edge backward through the corners, right edge forward; x in 22.10 fixed point.
  struct Edge {
    int32_t corner;
    int64_t x = 0, step = 0;
    int32_t end_y;
    int32_t left;  // corners not yet walked
  };
  Edge left{top, 0, 0, p.y[top], n}, right{top, 0, 0, p.y[top], n};
  auto advance = [&](Edge& e, int32_t y, int32_t dir) {
    while (y >= e.end_y && e.left-- > 0) {
      const int32_t next = dir > 0 ? (e.corner + 1 == n ? 0 : e.corner + 1) : (e.corner == 0 ? n - 1 : e.corner - 1);
      const int32_t dy = p.y[next] - p.y[e.corner];
      if (dy > 0) {
        e.x = int64_t(p.x[e.corner]) * 1024;
        e.step = (int64_t(p.x[next] - p.x[e.corner]) * 1024) / dy;
      } else {
        // A level edge takes its whole width at once.
        e.x = int64_t(p.x[next]) * 1024;
        e.step = 0;
      }
      e.end_y = p.y[next];
      e.corner = next;
    }
    return y < e.end_y;
  };
  // The edges' x stay between their corners', so a polygon whose corners lie on the map (as
  // every one inside a paint window does) paints its rows' cells without the holds. Rows are
  // walked a run at a time: between two corners neither edge moves on.
  if (!inside) {
    min_x = max_x = p.x[0];
    for (int32_t i = 1; i < n; ++i) min_x = std::min(min_x, p.x[i]), max_x = std::max(max_x, p.x[i]);
  }
  const bool on_map = min_x >= 0 && max_x <= TERRAIN_MASK && p.y[top] >= 0 && bottom_y <= TERRAIN_SIZE;
  const uint8_t* const table = current_shade_table;
  Stamp* const keep = stamp && !stamp->kept && inside && on_map && min_x >= 1 &&
                              max_x - min_x < STAMP_WIDTH && bottom_y - p.y[top] <= STAMP_ROWS
                          ? stamp
                          : nullptr;
  int32_t kept_rows = 0;
  for (int32_t y = p.y[top]; y < bottom_y;) {
    if (!advance(left, y, -1) || !advance(right, y, 1)) break;
    const int32_t run_end = std::min({left.end_y, right.end_y, bottom_y});
    if (on_map) {
      uint8_t* row = terrain_shade + int64_t(y) * TERRAIN_SIZE;
      for (; y < run_end; ++y, row += TERRAIN_SIZE) {
        const int64_t first = (std::max<int64_t>(left.x, 512) - 512) >> 10, end = (right.x + 512) >> 10;
        for (int64_t c = first; c < end; ++c) row[c] = table[row[c]];
        if (keep) {
          keep->first[kept_rows] = uint8_t(first - (min_x - 1));
          keep->end[kept_rows] = uint8_t(std::max(first, end) - (min_x - 1));
          ++kept_rows;
        }
        left.x += left.step;
        right.x += right.step;
      }
      continue;
    }
    for (; y < run_end; ++y) {
      const int64_t lx = std::max<int64_t>(left.x, 512);
      const int64_t first = (lx - 512) >> 10, end = (right.x + 512) >> 10;
      if (first < end) remap_cells(y, static_cast<int32_t>(first), static_cast<int32_t>(std::min<int64_t>(end, TERRAIN_SIZE)));
      left.x += left.step;
      right.x += right.step;
    }
  }
  if (keep) {
    keep->min_x = min_x - p.x[0];
    keep->max_x = max_x - p.x[0];
    keep->top_y = p.y[top] - p.y[0];
    keep->bottom_y = bottom_y - p.y[0];
    keep->rows = kept_rows;
    int32_t cells = 0;
    for (int32_t r = 0; r < kept_rows && cells >= 0; ++r)
      for (int32_t c = keep->first[r]; c < keep->end[r]; ++c) {
        if (cells == STAMP_CELLS) {
          cells = -1;
          break;
        }
        keep->cells[cells++] = static_cast<uint16_t>(r * TERRAIN_SIZE + c);
      }
    keep->cell_count = cells;
    keep->kept = true;
  }
}

// The stamps of the two polygons of an arrow, by the arrow's offsets and width.
struct ArrowStamps {
  int32_t dx = 0, dy = 0, shift = -1;
  Stamp body, tail;
};
std::array<ArrowStamps, 64> arrow_stamps;

}  // namespace

void paint_map_polygon(FlatPolygon* polygon) { paint_polygon(*polygon, nullptr); }

void terrain_paint_shadow(int32_t x, int32_t y, int32_t r) {
  if (!shadows_and_lights) return;
  hexagon(x, y, r, SHADOW_OUTER_TABLE);
  hexagon(x, y, (5 * r) / 6, SHADOW_INNER_TABLE);
}

void terrain_paint_arrow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t s, int32_t table) {
  if (!shadows_and_lights) return;
  // Shifts beyond the width of the values would be undefined; they all mean "nothing left".
  s = std::clamp(s, 0, 30);
  const int32_t dx = x1 - x0, dy = y1 - y0;
  // The polygons' shapes follow from the offsets and the width alone; arrows of map size are
  // kept by them (larger values are walked as they come).
  ArrowStamps* stamps = nullptr;
  constexpr int32_t NEAR = 1 << 12, FAR = 1 << 20;
  if (std::abs(dx) < NEAR && std::abs(dy) < NEAR && std::abs(x0) < FAR && std::abs(y0) < FAR) {
    stamps = &arrow_stamps[((uint32_t(dx) * 0x9E3779B1u) ^ (uint32_t(dy) * 0x85EBCA77u) ^ uint32_t(s)) >> 26];
    if (stamps->dx != dx || stamps->dy != dy || stamps->shift != s) {
      stamps->dx = dx, stamps->dy = dy, stamps->shift = s;
      stamps->body.kept = stamps->tail.kept = false;
    }
  }
  FlatPolygon& p = mark_polygon;
  p.count = 0;
  p.colour = table;
  corner(p, x0, y0);
  corner(p, x1 + (dy >> s), y1 - (dx >> s));
  corner(p, x1 + (dy >> (s + 1)) + (dx >> 2), y1 + (dy >> 2) - (dx >> (s + 1)));
  corner(p, x1 + (dx >> 2) - (dy >> (s + 1)), y1 + (dx >> (s + 1)) + (dy >> 2));
  corner(p, x1 - (dy >> s), y1 + (dx >> s));
  paint_polygon(p, stamps ? &stamps->body : nullptr);

  const int32_t e = dy >> s, g = dx >> s, hp = dy >> (s + 1), q = dx >> (s + 1);
  const int32_t X = x1 - (dx >> 1), Y = y1 - (dy >> 1);
  p.count = 0;
  p.colour = table;
  corner(p, x0 + (dx >> 4), y0 + (dy >> 4));
  corner(p, X + (e >> 1), Y - (g >> 1));
  corner(p, X + (hp >> 1) + (dx >> 3), Y + (dy >> 3) - (q >> 1));
  corner(p, X + (dx >> 3) - (hp >> 1), Y + (q >> 1) + (dy >> 3));
  corner(p, X - (e >> 1), Y + (g >> 1));
  paint_polygon(p, stamps ? &stamps->tail : nullptr);
}

namespace {

bool below_ground(FixVector q) {
  return q.z < terrain_heights[((q.y >> 10) & TERRAIN_MASK) * TERRAIN_SIZE + ((q.x >> 10) & TERRAIN_MASK)] * 64;
}

// Sample k of a segment: the start plus k steps, wrapping as the 32-bit sums of vec_add do.
FixVector sample_at(FixVector start, FixVector step, int64_t k) {
  const auto along = [k](int32_t a, int32_t d) {
    return static_cast<int32_t>(uint32_t(a) + uint32_t(k) * uint32_t(d));
  };
  return {along(start.x, step.x), along(start.y, step.y), along(start.z, step.z)};
}

// The first of samples 0 .. n - 1 below its cell's height, or -1; one sample at a time.
int64_t first_below_plain(FixVector start, FixVector step, int64_t n) {
  FixVector q = start;
  for (int64_t k = 0; k < n; ++k, q = vec_add(q, step))
    if (below_ground(q)) return k;
  return -1;
}

#if defined(__x86_64__)
// The same, four samples at a time: their cells and height limits worked out side by side (z
// < 64 h exactly when floor(z / 64) < h), only the four height lookups one by one.
int64_t first_below_wide(FixVector start, FixVector step, int64_t n) {
  auto lanes = [](int32_t a, int32_t d) {
    const uint32_t u = uint32_t(a), e = uint32_t(d);
    return _mm_setr_epi32(int32_t(u), int32_t(u + e), int32_t(u + 2 * e), int32_t(u + 3 * e));
  };
  auto four_steps = [](int32_t d) { return _mm_set1_epi32(static_cast<int32_t>(uint32_t(d) * 4)); };
  __m128i x = lanes(start.x, step.x), y = lanes(start.y, step.y), z = lanes(start.z, step.z);
  const __m128i sx = four_steps(step.x), sy = four_steps(step.y), sz = four_steps(step.z);
  // ((y >> 10) & mask) * 512 + ((x >> 10) & mask), as bits.
  const __m128i row_bits = _mm_set1_epi32(TERRAIN_MASK << 9), column_bits = _mm_set1_epi32(TERRAIN_MASK);
  for (int64_t k = 0; k < n; k += 4) {
    const __m128i cell = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(y, 1), row_bits),
                                      _mm_and_si128(_mm_srli_epi32(x, 10), column_bits));
    const int32_t c0 = _mm_cvtsi128_si32(cell), c1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, 0x55));
    const int32_t c2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, 0xAA));
    const int32_t c3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, 0xFF));
    const __m128i height =
        _mm_setr_epi32(terrain_heights[c0], terrain_heights[c1], terrain_heights[c2], terrain_heights[c3]);
    uint32_t below = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(height, _mm_srai_epi32(z, 6)))));
    if (n - k < 4) below &= (1u << (n - k)) - 1;
    if (below) return k + __builtin_ctz(below);
    x = _mm_add_epi32(x, sx);
    y = _mm_add_epi32(y, sy);
    z = _mm_add_epi32(z, sz);
  }
  return -1;
}
constexpr bool WIDE_AVAILABLE = true;
#else
int64_t first_below_wide(FixVector start, FixVector step, int64_t n) { return first_below_plain(start, step, n); }
constexpr bool WIDE_AVAILABLE = false;
#endif

bool wide_sight = WIDE_AVAILABLE;

// Segments of fewer samples go one at a time: setting up the lanes would cost more.
constexpr int64_t SHORT_SEGMENT = 8;

}  // namespace

bool terrain_line_wide_available() { return WIDE_AVAILABLE; }

void terrain_line_set_wide(bool on) { wide_sight = on && WIDE_AVAILABLE; }

namespace {

// The offset along a segment's longer axis (y among equals), and the whole steps taken along it
// before the end.
int64_t major_offset(FixVector p, FixVector q) {
  const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
  return std::llabs(dx) > std::llabs(dy) ? dx : dy;
}
int64_t step_count(int64_t major) { return std::llabs(major >> 10); }

// A segment's samples: whole steps of its longer axis from the start, `n` of them before the end.
struct LineSteps {
  FixVector step;
  int64_t n;
};
LineSteps line_steps(FixVector p, FixVector q) {
  const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y, dz = int64_t(q.z) - p.z;
  const bool x_major = std::llabs(dx) > std::llabs(dy);
  const int64_t major = major_offset(p, q);
  const int64_t length = std::llabs(major);
  const int32_t along = major > 0 ? 1024 : -1024;
  const int64_t minor = x_major ? dy : dx;
  int32_t minor_step, z_step;
  if (length < (1 << 21) && std::llabs(dz) < (1 << 21)) {
    // Every line between units: the same quotients in 32 bits, a division that takes a fraction
    // of the time of a 64-bit one (|minor| <= length, so each d * 1024 and quotient fits).
    const auto l = static_cast<int32_t>(length);
    minor_step = static_cast<int32_t>(minor) * 1024 / l;
    z_step = static_cast<int32_t>(dz) * 1024 / l;
  } else {
    auto per_step = [&](int64_t d) {
      return static_cast<int32_t>(std::clamp<int64_t>(d * 1024 / length, INT32_MIN, INT32_MAX));
    };
    minor_step = per_step(minor);
    z_step = per_step(dz);
  }
  return {x_major ? FixVector{along, minor_step, z_step} : FixVector{minor_step, along, z_step}, step_count(major)};
}

}  // namespace

int32_t terrain_line_hit(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, FixVector* out) {
  if (x1 == x0 && y1 == y0) return 0;
  auto hit = [&](FixVector q) {
    if (out) *out = q;
    return 1;
  };
  // Samples 0 .. n - 1 lie whole steps from the start; the end point follows them, except on a
  // segment shorter than a step forward, which tests its start alone.
  const FixVector start = {x0, y0, z0};
  const auto [step, n] = line_steps(start, {x1, y1, z1});
  if (n == 0) return below_ground(start) ? hit(start) : 0;
  const int64_t k = wide_sight && n >= SHORT_SEGMENT ? first_below_wide(start, step, n)
                                                     : first_below_plain(start, step, n);
  if (k >= 0) return hit(sample_at(start, step, k));
  return below_ground({x1, y1, z1}) ? hit({x1, y1, z1}) : 0;
}

bool terrain_point_below(FixVector q) { return below_ground(q); }

bool terrain_line_blocked(FixVector p, FixVector q) {
  if (q.x == p.x && q.y == p.y) return false;
  const int64_t n = step_count(major_offset(p, q));
  if (n == 0) return below_ground(p);
  // The ends (the end and sample 0) first: either decides the answer before the steps' divisions.
  if (below_ground(q) || below_ground(p)) return true;
  const FixVector step = line_steps(p, q).step;
  FixVector low = vec_add(p, step), high = sample_at(p, step, n - 1);
  for (int64_t a = 1, b = n - 1; a <= b; ++a, --b) {
    if (below_ground(low) || below_ground(high)) return true;
    low = vec_add(low, step);
    high = vec_sub(high, step);
  }
  return false;
}

void terrain_make_crater(int32_t x, int32_t y, int32_t z, int16_t radius) {
  if (play_mode != 0 && radius > 2 && !Send_Crater({x, y, z}, radius)) return;
  if (radius < 0) return;
  // No bowl can reach further than across the whole map.
  const int32_t r = std::min<int32_t>(radius, TERRAIN_MASK);
  const int32_t cx = (x >> 10) & TERRAIN_MASK, cy = (y >> 10) & TERRAIN_MASK;
  const int32_t centre = cy * TERRAIN_SIZE + cx;
  const int32_t h0 = terrain_heights[centre];
  const uint8_t colour = shade_block[CRATER_TABLE * 256 + terrain_shade_base[centre]];
  const int32_t r2 = r * r;
  // The outer two rows and columns, and the last one, are never changed.
  for (int32_t j = std::max(cy - r, 2); j <= std::min(cy + r, TERRAIN_SIZE - 2); ++j) {
    for (int32_t i = std::max(cx - r, 2); i <= std::min(cx + r, TERRAIN_SIZE - 2); ++i) {
      const int32_t d2 = (i - cx) * (i - cx) + (j - cy) * (j - cy);
      if (d2 > r2) continue;
      const int32_t depth = std::max((2 * (r2 - d2)) >> 2, 1);
      const int32_t lowered = h0 > depth ? h0 - depth : 1;
      const int32_t at = j * TERRAIN_SIZE + i;
      if (terrain_heights[at] >= lowered) {
        terrain_heights[at] = static_cast<uint8_t>(lowered);
        terrain_shade_base[at] = colour;
      }
    }
  }
}

void terrain_crater_small(int32_t x, int32_t y, int32_t z) { terrain_make_crater(x, y, z, 0); }
void terrain_crater_large(int32_t x, int32_t y, int32_t z) { terrain_make_crater(x, y, z, 2); }

void marks_reset() {
  paint_window = {0, 255, 0, 255};
  painted_window = {0, 255, 0, 255};
  mark_polygon = FlatPolygon{};
}
