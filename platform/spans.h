// The innermost drawing routines: spans, blocks and font glyphs. Callers hand them their
// parameters through the span registers below (and `current_shade_table`, platform/video.h)
// so that the inner loops pass nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/video.h"

extern int32_t span_x0, span_x1;
extern int32_t span_y0, span_y1;
extern int32_t span_colour0, span_colour1;
extern int32_t span_u0, span_u1;
extern int32_t span_v0, span_v1;
extern const uint8_t* span_source;

// One glyph cell of the large font (16x16, pitch 640) or the small one (8x8, pitch 320) at
// (x, y) of `frame_buffer`: ink pixels take the colour, background pixels are left alone.
// Cells come from `font_glyphs_hi` / `font_glyphs` (platform/font.h). No clipping: rows that
// would leave the frame memory are dropped so that a stray position cannot corrupt memory.
void draw_glyph16(int32_t x, int32_t y, int32_t cell, uint8_t colour);
void draw_glyph8(int32_t x, int32_t y, int32_t cell, uint8_t colour);

// Bytes from `at` to the end of `frame_memory`; 0 when `at` lies outside it. The routines
// that write unclipped blocks check their rows against it. Inline: every span asks it.
inline size_t frame_room(const uint8_t* at) {
  const auto begin = reinterpret_cast<uintptr_t>(frame_memory);
  const auto end = begin + FRAME_BYTES;
  const auto p = reinterpret_cast<uintptr_t>(at);
  return p < begin || p >= end ? 0 : end - p;
}

// A run of bytes (a few hundred at most) copied in fixed-size pieces, the last one overlapping the one before it:
// for a copy of unknown length the compiler picks a string move, whose start-up costs more than
// a whole short run.
inline void copy_run(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// W pixels of a palette ramp: pixel j is bits 8..15 of colour + j * step. Those bits of a sum
// come from the low 16 bits of its terms alone, so the ramp runs in 16 bits, many pixels to a
// vector register.
template <int W>
[[gnu::always_inline]] inline void ramp_block(uint8_t* out, uint16_t colour, uint16_t step) {
  for (int j = 0; j < W; ++j) out[j] = static_cast<uint8_t>(static_cast<uint16_t>(colour + j * step) >> 8);
}

// n pixels of a ramp from `colour`: a run of W or more in whole blocks of W and one more block
// laid over its last W pixels (each pixel's value depends on its place alone, so the overlap
// writes what is already there); a shorter run goes to the next size down, and one of less than
// 16 pixel by pixel.
template <int W>
[[gnu::always_inline]] inline void ramp_row(uint8_t* out, int64_t n, uint16_t colour, uint16_t step) {
  if (n >= W) {
    int64_t k = 0;
    for (; k + W <= n; k += W) ramp_block<W>(out + k, static_cast<uint16_t>(colour + k * step), step);
    if (k < n) ramp_block<W>(out + n - W, static_cast<uint16_t>(colour + (n - W) * step), step);
    return;
  }
  if constexpr (W > 16) {
    ramp_row<W / 2>(out, n, colour, step);
  } else {
    // Fewer than 16: one block into a buffer, copied out in two overlapping stores.
    uint8_t block[16];
    ramp_block<16>(block, colour, step);
    if (n >= 8) {
      std::memcpy(out, block, 8);
      std::memcpy(out + n - 8, block + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(out, block, 4);
      std::memcpy(out + n - 4, block + n - 4, 4);
    } else if (n > 0) {
      out[0] = block[0];
      out[n / 2] = block[n / 2];
      out[n - 1] = block[n - 1];
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Span and block routines (platform/span_routines.cpp).
//
// Offsets count from `frame_buffer` with the row already included; columns go with `span_y0`
// at the pitch of the current mode. Gradients and texture coordinates step in 8.8 fixed point
// with steps looked up in `div_table`. Whatever the registers hold, every routine keeps its
// writes inside `frame_memory` and its reads of a texture page, a sprite bitmap, `div_table` and
// `shade_block` inside them; a shaded routine with no `current_shade_table` draws nothing.

// `span_colour0` into offsets span_x0 .. span_x1 - 1.
void fill_span();
// Columns span_x0 .. span_x1 inclusive of row `span_y0`, from column `span_u0` of row
// `span_v0` of `span_source` (same pitch as the frame); nothing when span_x1 < span_x0.
void copy_span();
// Zeroes (end - start) / 4 whole dwords from offset `start`.
void clear_span(int32_t start, int32_t end);
// Offsets span_x0 .. span_x1 - 1: palette index from `span_colour0` to `span_colour1`.
void gouraud_span();
// Offsets span_x0 .. span_x1 - 1: each pixel p becomes shade_block[level * 256 + p], the
// level running from `span_colour0` to `span_colour1` (held to 0..127).
void shade_gradient_span();
// Offsets span_x0 .. span_x1 inclusive (nothing when span_x1 <= span_x0): texels of the 64x64
// page `span_source` from (span_u0, span_v0) to (span_u1, span_v1), both wrapping, through
// `current_shade_table`.
void texture_span();
// As texture_span over span_x0 .. span_x1 - 1; texel 0 leaves the pixel alone.
void texture_span_masked();
// Columns span_x0 .. span_x1 - 1 of row `span_y0`: row `span_v0` of a square bitmap 64 or 128
// texels wide, column from `span_u0` to `span_u1` (held inside the bitmap); texel 0 leaves the
// pixel alone. The shaded ones remap through `current_shade_table`.
void sprite_span64_shaded();
void sprite_span64();
void sprite_span128_shaded();
void sprite_span128();
// `span_y1` rows of span_x1 / 4 + 1 whole dwords (bytes span_x0 .. span_x0 + 4 * (span_x1 /
// 4) + 3) from (span_x0, span_y0) of a 640x480 source to the same place of the frame, pitch
// 640; the part outside the 640x480 screen is not copied.
void copy_block_hi(const uint8_t* source);
