// Scaled sprites: a bitmap stretched over a screen rectangle, clipped to the window, one span a
// row through the sprite span routines.
#include "platform/raster.h"

#include <cstdint>

#include "platform/draw2d.h"
#include "platform/spans.h"
#include "platform/texture_walk.h"
#include "platform/video.h"

namespace {

// Clips the quad to the screen window, carrying the texture edges along, then draws one sprite
// span per row from y0 to y1 inclusive.
void draw_scaled_sprite(const SpriteQuad& q, int64_t min_size, void (*span)()) {
  const ClipWindow w = screen_clip_window();
  if (w.x0 > w.x1 || w.y0 > w.y1) return;
  const int64_t left = q.left, right = q.right, top = q.top, bottom = q.bottom;
  const int64_t u_left = q.u_left, u_right = q.u_right, v_top = q.v_top, v_bottom = q.v_bottom;
  if (right < w.x0 || left > w.x1 || bottom < w.y0 || top > w.y1) return;
  // Both ends are clipped from the unclipped corners; the products are taken exactly.
  int64_t x0 = left, x1 = right, y0 = top, y1 = bottom;
  int64_t u0 = u_left, u1 = u_right, v0 = v_top, v1 = v_bottom;
  // The test on 252 makes right >= w.x0 > left here, so the divisor is positive; likewise right >
  // w.x1 >= left on 257.
  if (left < w.x0) u0 = u_left + mul_div(w.x0 - left, u_right - u_left, right - left), x0 = w.x0;
  if (right > w.x1) u1 = u_right + mul_div(w.x1 - right, u_right - u_left, right - left), x1 = w.x1;
  if (top < w.y0) v0 = v_top + mul_div(w.y0 - top, v_bottom - v_top, bottom - top), y0 = w.y0;
  if (bottom > w.y1) v1 = v_bottom + mul_div(w.y1 - bottom, v_bottom - v_top, bottom - top), y1 = w.y1;
  // Every caller passes a min_size of at least 1, so y1 - y0 is never zero at the division on 273.
  if (x1 - x0 < min_size || y1 - y0 < min_size) return;
  // Widths double, and rows go through scale_y only after the size test, so min_size counts window
  // pixels.
  if (svga_mode) {
    x0 *= 2;
    x1 *= 2;
    y0 = scale_y(static_cast<int32_t>(y0));
    y1 = scale_y(static_cast<int32_t>(y1));
  }
  span_x0 = static_cast<int32_t>(x0);
  span_x1 = static_cast<int32_t>(x1);
  span_u0 = static_cast<int32_t>(u0);
  span_u1 = static_cast<int32_t>(u1);
  current_shade_table = shade_table(q.light);
  span_source = q.bitmap;
  // The v step per row is in 8.8 fixed point: v0 = 0, v1 = 63 and y0 = 0, y1 = 63 give 256, one
  // texel a row.
  const int64_t step = (v1 - v0) * 256 / (y1 - y0);
  int64_t v = v0 * 256;
  for (int64_t y = y0; y <= y1; ++y, v += step) {
    span_y0 = static_cast<int32_t>(y);
    span_v0 = static_cast<int32_t>(v >> 8);
    span();
  }
}

}  // namespace

// The second argument is the smallest clipped width and height that is drawn.
void draw_scaled_sprite64_shaded(const SpriteQuad& quad) { draw_scaled_sprite(quad, 1, sprite_span64_shaded); }
void draw_scaled_sprite64(const SpriteQuad& quad) { draw_scaled_sprite(quad, 2, sprite_span64); }
void draw_scaled_sprite128_shaded(const SpriteQuad& quad) { draw_scaled_sprite(quad, 3, sprite_span128_shaded); }
void draw_scaled_sprite128(const SpriteQuad& quad) { draw_scaled_sprite(quad, 1, sprite_span128); }
