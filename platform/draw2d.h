// 2D drawing primitives into the frame buffer.
//
// Two families: routines in 320x200 coordinates that honour `clip_window` (inclusive bounds)
// and scale themselves in 640x480, and routines ending in `_hi` in 640x480 coordinates with
// pitch 640. Colours are palette indices. Several routines pass their parameters on through
// the span registers (platform/spans.h), which they leave changed. Nothing here writes outside
// `frame_memory`, whatever the arguments.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/video.h"

// --- 320x200 family: clipped to the window, scaled in 640x480 ---

// The segment clipped to the window, drawn without its end point; nothing when the clipped
// end points coincide.
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
// Rows y0..y1 inclusive, columns x0..x1 - 1, clamped to the window.
void fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
// Columns min..max inclusive on row y; in 640x480 on row (y * 1229 >> 9) & 4095.
void draw_hline(int32_t x0, int32_t x1, int32_t y, uint8_t colour);
// Rows min..max inclusive in column x; rows scale as in draw_hline.
void draw_vline(int32_t y0, int32_t y1, int32_t x, uint8_t colour);
// Midpoint outline of radius 1..100, drawn only when the whole circle lies in the window
// (tested in 320x200 units; in 640x480 the points that then fall outside it are dropped).
void draw_circle(int32_t cx, int32_t cy, int32_t r, uint8_t colour);
void fill_screen(uint8_t colour);
// 64,000 or 307,200 bytes (by `svga_mode`) of the source into the frame.
void copy_full_frame(const uint8_t* source);

// --- 640x480 family ---

void put_pixel_hi(int32_t x, int32_t y, uint8_t colour);
void draw_hline_hi(int32_t x0, int32_t x1, int32_t y, uint8_t colour);
void draw_vline_hi(int32_t y0, int32_t y1, int32_t x, uint8_t colour);
void draw_rect_outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
// Rows max(y0, 0)..min(y1, 479), columns max(x0, 0)..min(x1, 639) - 1.
void fill_rect_hi(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
void draw_circle_hi(int32_t cx, int32_t cy, int32_t r, uint8_t colour);
// Rows y0..y1 - 1 (clamped to the screen) from the same place of a 640x480 source; each row
// in whole dwords from x0, (x1 - x0) / 4 + 1 of them, so through column x1 and up to three
// columns past it, cut at the row's end.
void copy_rect_hi(const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Square images 64, 128 or 256 wide at (x, y), byte 0 transparent, not clipped; the _rows
// forms draw only the first rows. A row that would leave the frame memory is dropped.
void blit_sprite64(const uint8_t* image, int32_t x, int32_t y);
void blit_sprite128(const uint8_t* image, int32_t x, int32_t y);
void blit_sprite256(const uint8_t* image, int32_t x, int32_t y);
void blit_sprite64_rows(const uint8_t* image, int32_t x, int32_t y, int32_t rows);
void blit_sprite128_rows(const uint8_t* image, int32_t x, int32_t y, int32_t rows);
void blit_sprite256_rows(const uint8_t* image, int32_t x, int32_t y, int32_t rows);

// --- Span-level and frame-level helpers ---

// The line from (span_x0, span_y0) towards (span_x1, span_y1) in device coordinates at the
// current pitch, in `span_colour0`, without its end point.
void draw_line_raw();
// Offsets span_x0 .. span_x1 - 1 remapped through `current_shade_table`.
void recolor_span();
void copy_bytes_fast(uint8_t* destination, const uint8_t* source, size_t count);
// One byte at x + pitch * y, not clipped.
void write_pixel(int32_t x, int32_t y, uint8_t colour);
// The first 64,000 bytes of `frame_buffer` to `video_memory`.
void copy_frame_vga();

// a * b / c with the product taken in 128 bits and the quotient truncated toward zero: the
// interpolations of the clippers, exact for any int32 coordinates. c must not be 0.
inline int64_t mul_div(int64_t a, int64_t b, int64_t c) {
  // A product that 64 bits hold gives the same quotient divided in 64 bits, which costs far
  // less than the 128-bit division's call; only INT64_MIN / -1 would overflow there.
  if (int64_t product; !__builtin_mul_overflow(a, b, &product) && c != -1) return product / c;
  __extension__ typedef __int128 wide;
  return static_cast<int64_t>(static_cast<wide>(a) * b / c);
}

// `clip_window` limited to the 320x200 screen (empty when x0 > x1 or y0 > y1), so that a stray
// window never lets clipped drawing leave the frame. Inline: every polygon asks for it.
// Field by field and by value: a copy of the whole window, or std::max's references, make the
// sanitizers' build copy it through memory at each of the many calls a frame.
inline ClipWindow screen_clip_window() {
  const int32_t x0 = clip_window.x0, x1 = clip_window.x1, y0 = clip_window.y0, y1 = clip_window.y1;
  return {x0 > 0 ? x0 : 0, x1 < LOW_WIDTH - 1 ? x1 : LOW_WIDTH - 1, y0 > 0 ? y0 : 0,
          y1 < LOW_HEIGHT - 1 ? y1 : LOW_HEIGHT - 1};
}
