// The span and block routines. They run for every pixel of the 3D view, so each takes its
// parameters from the span registers and does its bounds work once per span, never per pixel
// beyond a clamp of a source index.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/texture_walk.h"
#include "platform/video.h"

namespace {

// Limits the frame offsets [first, end) to the frame memory behind `frame_buffer`. Returns the
// number of leading pixels dropped, or -1 when nothing is left.
inline int64_t frame_span(int64_t& first, int64_t& end) {
  const int64_t room = static_cast<int64_t>(frame_room(frame_buffer));
  const int64_t skipped = first < 0 ? -first : 0;
  first = std::max<int64_t>(first, 0);
  end = std::min(end, room);
  return first < end ? skipped : -1;
}

int64_t row_offset(int64_t column, int64_t row) { return row * frame_pitch() + column; }

template <bool Masked>
void texture_pixels() {
  const int64_t n = int64_t(span_x1) - span_x0;
  if (n <= 0 || !span_source || !current_shade_table) return;
  int64_t first = span_x0;
  int64_t end = Masked ? int64_t(span_x1) : int64_t(span_x1) + 1;
  const int64_t skipped = frame_span(first, end);
  if (skipped < 0) return;
  const int64_t du = span_step(n, int64_t(span_u1) - span_u0);
  const int64_t dv = span_step(n, int64_t(span_v1) - span_v0);
  const auto u = static_cast<uint16_t>(int64_t(span_u0) * 256 + skipped * du);
  const auto v = static_cast<uint16_t>(int64_t(span_v0) * 256 + skipped * dv);
  const auto du16 = static_cast<uint16_t>(du), dv16 = static_cast<uint16_t>(dv);
  uint8_t* out = frame_buffer + first;
  const int64_t count = end - first;
#if defined(__x86_64__)
  if (wide_spans_enabled()) return texture_wide(out, count, u, v, du16, dv16, span_source, current_shade_table, Masked);
  if (span_form() == SpanForm::avx2)
    return texture_avx2(out, count, u, v, du16, dv16, span_source, current_shade_table, Masked);
#endif
  texture_texels<Masked>(out, count, u, v, du16, dv16, span_source, current_shade_table);
}

template <int Width, bool Shaded>
void sprite_pixels() {
  const int64_t n = int64_t(span_x1) - span_x0;
  if (n <= 0 || !span_source || (Shaded && !current_shade_table)) return;
  int64_t first = row_offset(span_x0, span_y0);
  int64_t end = first + n;
  const int64_t skipped = frame_span(first, end);
  if (skipped < 0) return;
  const int64_t du = span_step(n, int64_t(span_u1) - span_u0, true);
  int64_t u = int64_t(span_u0) * 256 + skipped * du;
  // Rows and columns past the bitmap's edge (an end value one past it, or the step of a very
  // short span) take the edge texel.
  const uint8_t* row = span_source + std::clamp<int64_t>(span_v0, 0, Width - 1) * Width;
  const uint8_t* shade = current_shade_table;
  uint8_t* out = frame_buffer + first;
  for (int64_t k = 0; k < end - first; ++k, u += du) {
    const uint8_t texel = row[std::clamp<int64_t>(u >> 8, 0, Width - 1)];
    if (texel) out[k] = Shaded ? shade[texel] : texel;
  }
}

}  // namespace

void fill_span() {
  int64_t first = span_x0, end = span_x1;
  if (frame_span(first, end) < 0) return;
  std::memset(frame_buffer + first, static_cast<uint8_t>(span_colour0), static_cast<size_t>(end - first));
}

void copy_span() {
  if (span_x1 < span_x0 || !span_source) return;
  const int64_t start = row_offset(span_x0, span_y0);
  int64_t first = start, end = start + (int64_t(span_x1) - span_x0) + 1;
  const int64_t skipped = frame_span(first, end);
  if (skipped < 0) return;
  const uint8_t* source = span_source + row_offset(span_u0, span_v0) + skipped;
  std::memcpy(frame_buffer + first, source, static_cast<size_t>(end - first));
}

void clear_span(int32_t start, int32_t end) {
  if (end < start) return;
  int64_t first = start;
  int64_t stop = start + (int64_t(end) - start) / 4 * 4;
  if (frame_span(first, stop) < 0) return;
  std::memset(frame_buffer + first, 0, static_cast<size_t>(stop - first));
}

void gouraud_span() {
  const int64_t n = int64_t(span_x1) - span_x0;
  if (n <= 0) return;
  int64_t first = span_x0, end = span_x1;
  const int64_t skipped = frame_span(first, end);
  if (skipped < 0) return;
  const int64_t step = span_step(n, int64_t(span_colour1) - span_colour0);
  ramp_row<16>(frame_buffer + first, end - first, static_cast<uint16_t>(int64_t(span_colour0) * 256 + skipped * step),
               static_cast<uint16_t>(step));
}

void shade_gradient_span() {
  const ShadeFrame f = shade_frame();
  shade_gradient_row(f, span_x0, span_x1, span_colour0, span_colour1);
}

void texture_span() { texture_pixels<false>(); }
void texture_span_masked() { texture_pixels<true>(); }

void sprite_span64_shaded() { sprite_pixels<64, true>(); }
void sprite_span64() { sprite_pixels<64, false>(); }
void sprite_span128_shaded() { sprite_pixels<128, true>(); }
void sprite_span128() { sprite_pixels<128, false>(); }

void copy_block_hi(const uint8_t* source) {
  if (!source || span_x1 < 0 || span_y1 <= 0) return;
  // span_x1 / 4 + 1 whole dwords a row; only the part on the screen is copied, so rows never
  // run into the next one and the copy never passes the end of the frame.
  const int64_t width = int64_t(span_x1) / 4 * 4 + 4;
  const int64_t left = std::max<int64_t>(span_x0, 0);
  const int64_t right = std::min<int64_t>(int64_t(span_x0) + width, HIGH_WIDTH);
  const int64_t top = std::max<int64_t>(span_y0, 0);
  const int64_t bottom = std::min<int64_t>(int64_t(span_y0) + span_y1, HIGH_HEIGHT);
  if (left >= right) return;
  const int64_t room = static_cast<int64_t>(frame_room(frame_buffer));
  for (int64_t y = top; y < bottom; ++y) {
    const int64_t offset = y * HIGH_WIDTH + left;
    if (offset + (right - left) > room) break;
    std::memcpy(frame_buffer + offset, source + offset, static_cast<size_t>(right - left));
  }
}
