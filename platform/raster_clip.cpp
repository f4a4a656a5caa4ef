// Clipping a polygon record to the window, one bound at a time.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/raster.h"
#include "platform/raster_walk.h"

using namespace raster_detail;

namespace {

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

}  // namespace

void clip_polygon(FlatPolygon& poly) { clip_record(poly); }
void clip_polygon_gouraud(GouraudPolygon& poly) { clip_record(poly); }
void clip_polygon_textured(TexturedPolygon& poly) { clip_record(poly); }
