#include "render/effects.h"

#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "platform/draw2d.h"
#include "platform/raster.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/poly.h"
#include "render/render.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

constexpr int32_t SPRITE_NEAREST_DEPTH = 1500;
constexpr int32_t BILLBOARD_NEAREST_DEPTH = 512;
constexpr int32_t MAX_BEAM_HALF_WIDTH = 50;

// Screen values far outside any window are held here so that the arithmetic after the
// projection (widths, spikes, quarters) cannot overflow; the rasterisers clip them anyway.
constexpr int64_t SCREEN_LIMIT = int64_t{1} << 24;
int32_t hold(int64_t v) { return static_cast<int32_t>(std::clamp(v, -SCREEN_LIMIT, SCREEN_LIMIT)); }

// The sprite and billboard projection: the quotient first, then the screen factor.
int32_t sprite_x(int32_t x, int32_t depth) { return hold(160 + ((int64_t{fix_div(x, depth)} * 240) >> 10)); }
int32_t sprite_y(int32_t h, int32_t depth) { return hold(85 - ((int64_t{fix_div(h, depth)} * 200) >> 10)); }

// The line-type projection: fix_div(k * v, depth) >> 10, with k * v taken in 64 bits.
int64_t line_scale(int32_t k, int32_t v, int32_t depth) { return (int64_t{k} * v * 1024 / depth) >> 10; }
int32_t line_x(const FixVector& p) { return hold(160 + line_scale(240, p.x, p.y)); }
int32_t line_y(const FixVector& p) { return hold(85 - line_scale(200, p.z, p.y)); }

FixVector to_camera(FixVector world) { return mat_mul_vec(camera.view, vec_sub(world, camera.position)); }

// Moves the near end of a segment onto the near plane along the segment.
void move_to_near_plane(FixVector& own, const FixVector& other) {
  const int32_t d1 = own.y, d2 = other.y;
  const int32_t span = wrap_sub(d2, d1);  // positive: d2 >= NEAR_PLANE > d1
  const int32_t cut = wrap_sub(NEAR_PLANE, d1);
  own.x = wrap_add(own.x, fix_div(fix_mul(wrap_sub(other.x, own.x), cut), span));
  own.z = wrap_add(own.z, fix_div(fix_mul(wrap_sub(other.z, own.z), cut), span));
  own.y = NEAR_PLANE;
}

// False when both ends lie nearer than the near plane.
bool clip_near(FixVector& a, FixVector& b) {
  if (a.y < NEAR_PLANE && b.y < NEAR_PLANE) return false;
  if (a.y < NEAR_PLANE) move_to_near_plane(a, b);
  else if (b.y < NEAR_PLANE) move_to_near_plane(b, a);
  return true;
}

struct ScreenPoint {
  int32_t x, y;
};

// A segment laid out for the beam family: its ends ordered along the major screen axis, the
// pointed centre ends and the four outer corners (side a and side b across the axis).
struct BeamShape {
  ScreenPoint end1, end2;
  ScreenPoint c1, c2;
  ScreenPoint o1a, o1b, o2a, o2b;
};

// A world point in the camera's frame and, when it lies beyond the near plane, on the screen:
// the points a lightning's segments share are each worked out once.
struct CameraPoint {
  FixVector c;
  ScreenPoint screen{};
};

CameraPoint camera_point(FixVector world) {
  CameraPoint p{to_camera(world)};
  if (p.c.y >= NEAR_PLANE) p.screen = {line_x(p.c), line_y(p.c)};
  return p;
}

bool beam_shape(const CameraPoint& a, const CameraPoint& b, int32_t width, BeamShape& shape) {
  FixVector ca = a.c, cb = b.c;
  if (!clip_near(ca, cb)) return false;
  // An end beyond the near plane is left where it was, and is projected as it was.
  const ScreenPoint pa = a.c.y >= NEAR_PLANE ? a.screen : ScreenPoint{line_x(ca), line_y(ca)};
  const ScreenPoint pb = b.c.y >= NEAR_PLANE ? b.screen : ScreenPoint{line_x(cb), line_y(cb)};
  const bool y_major = std::abs(int64_t{pb.y} - pa.y) > std::abs(int64_t{pb.x} - pa.x);
  auto major = [&](const ScreenPoint& p) { return y_major ? p.y : p.x; };
  const bool a_first = major(pa) < major(pb);
  const ScreenPoint e1 = a_first ? pa : pb, e2 = a_first ? pb : pa;
  const int32_t d1 = a_first ? ca.y : cb.y, d2 = a_first ? cb.y : ca.y;
  // Half-widths measured across the major axis, each at most 50 pixels.
  auto half_width = [&](int32_t depth) {
    return hold(std::min<int64_t>(line_scale(y_major ? 240 : 200, width, depth), MAX_BEAM_HALF_WIDTH));
  };
  const int32_t w1 = half_width(d1), w2 = half_width(d2);
  // A point moved along the major axis and across it; side a is -x when y is major, +y when
  // x is major.
  auto at = [&](const ScreenPoint& p, int32_t along, int32_t across) {
    return y_major ? ScreenPoint{p.x - across, p.y + along} : ScreenPoint{p.x + along, p.y + across};
  };
  shape.end1 = e1;
  shape.end2 = e2;
  shape.c1 = at(e1, -w1, 0);
  shape.c2 = at(e2, w2, 0);
  shape.o1a = at(e1, -1, w1);
  shape.o1b = at(e1, -1, -w1);
  shape.o2a = at(e2, 1, w2);
  shape.o2b = at(e2, 1, -w2);
  return true;
}

bool beam_shape(FixVector a, FixVector b, int32_t width, BeamShape& shape) {
  return beam_shape(camera_point(a), camera_point(b), width, shape);
}

template <typename Poly>
void set_points(Poly& poly, std::initializer_list<ScreenPoint> points) {
  poly.count = 0;
  for (const ScreenPoint& p : points) {
    poly.x[poly.count] = p.x;
    poly.y[poly.count] = p.y;
    ++poly.count;
  }
}

// The six-point outline shared by bolts and thick lines.
template <typename Poly>
void set_hexagon(Poly& poly, const BeamShape& s) {
  set_points(poly, {s.o1a, s.c1, s.o1b, s.o2b, s.c2, s.o2a});
}

using SpriteDrawer = void (*)(const SpriteQuad&);

void draw_sprite(const uint8_t* bitmap, FixVector p, int32_t half_size, int32_t last_texel, SpriteDrawer drawer) {
  if (!bitmap || p.y < SPRITE_NEAREST_DEPTH) return;
  const int32_t cx = sprite_x(p.x, p.y), cy = sprite_y(p.z, p.y);
  const int64_t a = fix_div(half_size, p.y), b = fix_div(wrap_sub(0, half_size), p.y);
  SpriteQuad quad{};
  quad.light = light_level;
  quad.bitmap = bitmap;
  quad.left = hold(cx + ((b * 240) >> 10));
  quad.top = hold(cy - ((a * 200) >> 10));
  quad.right = hold(cx + ((a * 240) >> 10));
  quad.bottom = hold(cy - ((b * 200) >> 10));
  quad.u_left = 0;
  quad.v_top = 0;
  quad.u_right = last_texel;
  quad.v_bottom = last_texel;
  drawer(quad);
}

void draw_billboard_at_light(const uint8_t* billboard, FixVector p, const FixMatrix& M, int32_t g, int32_t light) {
  if (!billboard || p.y < BILLBOARD_NEAREST_DEPTH) return;
  const FixVector v = vec_normalize(p);
  const int32_t k = std::clamp(vec_dot(M.axis1, v), -1023, 1023);
  int32_t t = acos_table[1024 + k] - 1023;
  t = fix_mul(t, std::abs(t));
  const int32_t frame = std::clamp(((t + 1023) * 17) >> 11, 0, BILLBOARD_FRAMES - 1);

  const int32_t px = sprite_x(p.x, p.y), py = sprite_y(p.z, p.y);
  const FixVector tip = vec_add(p, vec_scale(M.axis1, 1024));
  if (tip.y < NEAR_PLANE) return;
  const int32_t tx = sprite_x(tip.x, tip.y), ty = sprite_y(tip.z, tip.y);

  int32_t ux = 1024, uy = 0;
  if (frame != 0 && frame != BILLBOARD_FRAMES - 1) {
    const FixVector axis = vec_normalize_fast({tx - px, 0, -(ty - py)});
    ux = axis.x;
    uy = axis.z;
  }

  const int32_t half = g >> 1, neg_half = wrap_sub(0, g) >> 1, neg = wrap_sub(0, g);
  const int32_t corners[4][2] = {{neg, half}, {g, half}, {g, neg_half}, {neg, neg_half}};
  const int32_t texels[4][2] = {{0, 0}, {64, 0}, {64, 32}, {0, 32}};
  TexturedPolygon poly{};
  poly.count = 4;
  poly.light = light;
  poly.texture = billboard + frame * BILLBOARD_FRAME_BYTES;
  for (int i = 0; i < 4; ++i) {
    const int32_t s = fix_div(corners[i][0], p.y), tt = fix_div(corners[i][1], p.y);
    const int64_t along = int64_t{fix_mul(s, ux)} + fix_mul(tt, -uy);
    const int64_t up = int64_t{fix_mul(s, uy)} + fix_mul(tt, ux);
    poly.x[i] = hold(px + ((along * 240) >> 10));
    poly.y[i] = hold(py - ((up * 200) >> 10));
    poly.u[i] = texels[i][0];
    // The image turns over when the axis points left, so that its top stays up.
    poly.v[i] = ux < 0 ? 32 - texels[i][1] : texels[i][1];
  }
  fill_poly_textured_masked(poly);
}

// A world point to the screen for the star shapes: false when nearer than the near plane.
bool star_point(FixVector world, int32_t size, int32_t& x, int32_t& y, int32_t& s) {
  const FixVector p = to_camera(world);
  if (p.y < NEAR_PLANE) return false;
  x = line_x(p);
  y = line_y(p);
  s = hold(line_scale(240, size, p.y));
  return true;
}

}  // namespace

void draw_sprite_64_shaded(const uint8_t* bitmap, FixVector p, int32_t half_size) {
  draw_sprite(bitmap, p, half_size, 63, draw_scaled_sprite64_shaded);
}
void draw_sprite_64(const uint8_t* bitmap, FixVector p, int32_t half_size) {
  draw_sprite(bitmap, p, half_size, 63, draw_scaled_sprite64);
}
void draw_sprite_128_shaded(const uint8_t* bitmap, FixVector p, int32_t half_size) {
  draw_sprite(bitmap, p, half_size, 127, draw_scaled_sprite128_shaded);
}
void draw_sprite_128(const uint8_t* bitmap, FixVector p, int32_t half_size) {
  draw_sprite(bitmap, p, half_size, 127, draw_scaled_sprite128);
}

void draw_billboard_lit(const uint8_t* billboard, FixVector p, const FixMatrix& M, int32_t size) {
  const int32_t facing = vec_dot(vec_negate(light_direction), camera.basis.axis1);
  const int32_t light = std::clamp<int64_t>(18 + ((int64_t{facing} * 12) >> 10), 0, 64);
  draw_billboard_at_light(billboard, p, M, size, light);
}

void draw_billboard(const uint8_t* billboard, FixVector p, const FixMatrix& M, int32_t size) {
  draw_billboard_at_light(billboard, p, M, size, 32);
}

void draw_beam(FixVector a, FixVector b, int32_t width, uint8_t edge_colour, uint8_t core_colour) {
  BeamShape s;
  if (!beam_shape(a, b, width, s)) return;
  GouraudPolygon poly{};
  set_points(poly, {s.o1a, s.c1, s.c2, s.o2a});
  poly.value[0] = edge_colour, poly.value[1] = core_colour, poly.value[2] = core_colour, poly.value[3] = edge_colour;
  fill_poly_gouraud(poly);
  poly = {};
  set_points(poly, {s.o2b, s.c2, s.c1, s.o1b});
  poly.value[0] = edge_colour, poly.value[1] = core_colour, poly.value[2] = core_colour, poly.value[3] = edge_colour;
  fill_poly_gouraud(poly);
  draw_line(s.c1.x, s.c1.y, s.c2.x, s.c2.y, core_colour);
}

namespace {

void thick_line(const CameraPoint& a, const CameraPoint& b, int32_t width, uint8_t colour) {
  BeamShape s;
  if (!beam_shape(a, b, width >> 1, s)) return;
  FlatPolygon poly{};
  set_hexagon(poly, s);
  poly.colour = colour;
  fill_poly_flat(poly);
}

void bolt_segment(const CameraPoint& a, const CameraPoint& b, int32_t width, uint8_t colour) {
  if (!detail_enabled) {
    thick_line(a, b, width, colour);
    return;
  }
  BeamShape s;
  if (!beam_shape(a, b, width, s)) return;
  GouraudPolygon poly{};
  set_hexagon(poly, s);
  const int32_t levels[6] = {32, 63, 96, 96, 63, 32};
  std::copy(levels, levels + 6, poly.value);
  fill_poly_gouraud_shaded(poly);
  draw_line(s.end1.x, s.end1.y, s.end2.x, s.end2.y, colour);
}

}  // namespace

void draw_bolt_segment(FixVector a, FixVector b, int32_t width, uint8_t colour) {
  bolt_segment(camera_point(a), camera_point(b), width, colour);
}

void draw_thick_line(FixVector a, FixVector b, int32_t width, uint8_t colour) {
  thick_line(camera_point(a), camera_point(b), width, colour);
}

FixVector jitter_point(FixVector p, int32_t scale, int32_t range) {
  const int32_t mask = wrap_add(range, range);
  p.x = wrap_add(p.x, fix_mul(wrap_sub(rtl_rand() & mask, range), scale));
  p.y = wrap_add(p.y, fix_mul(wrap_sub(rtl_rand() & mask, range), scale));
  p.z = wrap_add(p.z, fix_mul(wrap_sub(rtl_rand() & mask, range), scale));
  return p;
}

void draw_lightning(FixVector a, FixVector b, int32_t jitter) {
  const int32_t length = vec_length_fast(vec_sub(b, a)) >> 2;
  FixVector p[9];
  p[0] = a;
  p[8] = b;
  auto mid = [](FixVector u, FixVector v) { return vec_add(u, vec_scale(vec_sub(v, u), 512)); };
  // Each midpoint is displaced before the next one is taken from it.
  const int order[7][3] = {{4, 0, 8}, {2, 0, 4}, {6, 4, 8}, {1, 0, 2}, {3, 2, 4}, {5, 4, 6}, {7, 6, 8}};
  for (const auto& o : order) p[o[0]] = jitter_point(mid(p[o[1]], p[o[2]]), length, jitter);
  const int32_t mask = wrap_add(jitter, jitter);
  CameraPoint c[9];
  for (int i = 0; i < 9; ++i) c[i] = camera_point(p[i]);
  for (int i = 0; i < 8; ++i) bolt_segment(c[i], c[i + 1], wrap_add(rtl_rand() & mask, 128), 255);
}

void draw_tracer(FixVector a, FixVector b, uint8_t colour) {
  FixVector ca = to_camera(a), cb = to_camera(b);
  if (!clip_near(ca, cb)) return;
  const int32_t xa = line_x(ca), ya = line_y(ca), xb = line_x(cb), yb = line_y(cb);
  draw_line(xa, ya, xb, yb, colour);
  draw_line(xb - ((xb - xa) >> 2), yb - ((yb - ya) >> 2), xb, yb, shade_block[35 * 256 + colour]);
}

void draw_star_flare(FixVector p, int32_t size) {
  int32_t x, y, s;
  if (star_point(p, size, x, y, s)) draw_star(x, y, s);
}

void draw_star_glow(FixVector p, int32_t size) {
  int32_t x, y, s;
  if (star_point(p, size, x, y, s)) draw_flare(x, y, s);
}

void draw_star(int32_t x, int32_t y, int32_t s) {
  const int64_t X = x, Y = y, S = s;
  struct Point {
    int64_t x, y;
  };
  // Two triangles a spike: the first starts at the centre, the second ends there.
  const Point triangles[8][3] = {
      {{X, Y}, {X - S, Y - S}, {X, Y - 4 * S}},
      {{X, Y - 4 * S}, {X + S + 1, Y - S}, {X, Y}},
      {{X, Y - 1}, {X + S, Y - S - 1}, {X + 4 * S, Y - 1}},
      {{X + 4 * S, Y}, {X + S, Y + S + 1}, {X, Y}},
      {{X, Y}, {X + S + 1, Y + S}, {X, Y + 4 * S}},
      {{X, Y + 4 * S}, {X - S - 1, Y + S}, {X, Y}},
      {{X, Y}, {X - S, Y + S + 1}, {X - 4 * S, Y}},
      {{X - 4 * S, Y - 1}, {X - S, Y - S - 1}, {X, Y - 1}},
  };
  for (int t = 0; t < 8; ++t) {
    GouraudPolygon poly{};
    poly.count = 3;
    // The point at the centre is bright, the spike's other two darker.
    const int centre = (t & 1) ? 2 : 0;
    for (int i = 0; i < 3; ++i) {
      poly.x[i] = hold(triangles[t][i].x);
      poly.y[i] = hold(triangles[t][i].y);
      poly.value[i] = i == centre ? 203 : 198;
    }
    fill_poly_gouraud(poly);
  }
}
