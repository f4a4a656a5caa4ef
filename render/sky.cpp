// The sky backdrop.
#include "render/sky.h"

#include <algorithm>

#include "platform/pcx.h"
#include "platform/spans.h"
#include "platform/video.h"

namespace {

// Screen columns x0..x1 (inclusive) of rows 0..rows-1 from image column u, screen row r showing
// image row first_row + r; nothing unless the last column lies beyond the first.
void copy_piece(const uint8_t* image, int32_t x0, int32_t x1, int32_t u, int32_t row0, int32_t rows, int32_t first_row) {
  if (x1 <= x0) return;
  span_source = image;
  for (int32_t r = row0; r < rows; ++r) {
    span_x0 = x0;
    span_x1 = x1;
    span_y0 = r;
    span_u0 = u;
    span_v0 = first_row + r;
    copy_span();
  }
}

}  // namespace

void draw_sky(const uint8_t* image, int32_t a, int32_t b) {
  b = std::clamp(b, 1, 198);
  a %= SKY_WIDTH;
  if (a < 0) a += SKY_WIDTH;
  if (svga_mode == 1) {
    const int32_t ah = (2 * a) % SKY_WIDTH_HI;
    const int32_t bh = ((b * 2457) >> 10) % SKY_HEIGHT_HI;
    const int32_t first_row = SKY_HEIGHT_HI - 1 - bh;
    if (ah > 0) copy_piece(image, 0, ah, SKY_WIDTH_HI - 1 - ah, 0, bh, first_row);
    copy_piece(image, ah, SKY_WIDTH_HI - 1, 0, 0, bh, first_row);
    clear_span(bh * HIGH_WIDTH, FRAME_BYTES);
    return;
  }
  const ClipWindow& w = clip_window;
  const int32_t rows = std::min(b, w.y1);
  const int32_t first_row = SKY_HEIGHT - 1 - b;
  // Left of the seam the picture's last columns, from the seam on its first; at the seam's own
  // column the right piece is copied last and wins.
  copy_piece(image, w.x0, std::min(a, w.x1), SKY_WIDTH - 1 - a + w.x0, w.y0, rows, first_row);
  copy_piece(image, std::max(a, w.x0), w.x1, a < w.x0 ? w.x0 - a : 0, w.y0, rows, first_row);
  if (b < w.y1) clear_span(b * LOW_WIDTH, w.y1 * LOW_WIDTH);
}

uint8_t* load_sky(const char* path) {
  if (svga_mode == 1) return load_pcx_of_size(path, SKY_WIDTH_HI, SKY_HEIGHT_HI);
  return load_pcx_of_size(path, SKY_WIDTH, SKY_HEIGHT);
}
