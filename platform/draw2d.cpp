#include "platform/draw2d.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "machine/vga.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"

namespace {

constexpr int64_t LOW_FRAME = int64_t(LOW_WIDTH) * LOW_HEIGHT;
constexpr int64_t HIGH_FRAME = int64_t(HIGH_WIDTH) * HIGH_HEIGHT;
constexpr int32_t MAX_CIRCLE_RADIUS = 100;

int64_t room() { return static_cast<int64_t>(frame_room(frame_buffer)); }

// The rows of draw_hline and draw_vline in 640x480: one lower than scale_y for some rows.
int64_t line_row_hi(int64_t y) { return (y * 1229 >> 9) & 4095; }

// Offsets [first, last] of one row, through fill_span (which keeps it inside the frame).
void fill_offsets(int64_t first, int64_t last, uint8_t colour) {
  if (last < first) return;
  span_colour0 = colour;
  span_x0 = static_cast<int32_t>(first);
  span_x1 = static_cast<int32_t>(last + 1);
  fill_span();
}

// `width` bytes of `colour` from `at`. A short row (the frame's blanked edge column is three
// bytes a row in 640x480) takes a few fixed stores instead of a call of memset.
void fill_bytes(uint8_t* at, uint8_t colour, int64_t width) {
  if (width >= 16) {
    std::memset(at, colour, static_cast<size_t>(width));
  } else if (width >= 4) {
    const uint64_t eight = 0x0101010101010101ull * colour;
    if (width >= 8) {
      std::memcpy(at, &eight, 8);
      std::memcpy(at + width - 8, &eight, 8);
    } else {
      std::memcpy(at, &eight, 4);
      std::memcpy(at + width - 4, &eight, 4);
    }
  } else {
    at[0] = colour;
    if (width > 1) at[1] = colour;
    if (width > 2) at[2] = colour;
  }
}

// Rows top..bottom of columns left..right - 1 at `pitch`, as fill_offsets would fill them row
// by row. When the whole box lies in the frame memory no row needs its own check or call.
void fill_box(int64_t top, int64_t bottom, int64_t left, int64_t right, int64_t pitch, uint8_t colour) {
  if (bottom < top || right - 1 < left) return;
  if (top * pitch + left >= 0 && bottom * pitch + right <= room()) {
    for (int64_t y = top; y <= bottom; ++y) fill_bytes(frame_buffer + y * pitch + left, colour, right - left);
    // The span registers as the last row's fill leaves them.
    span_colour0 = colour;
    span_x0 = static_cast<int32_t>(bottom * pitch + left);
    span_x1 = static_cast<int32_t>(bottom * pitch + right);
    return;
  }
  for (int64_t y = top; y <= bottom; ++y) fill_offsets(y * pitch + left, y * pitch + right - 1, colour);
}

// Single pixels at a pitch; a pixel outside the frame memory, or outside the bounds when they
// are given, is dropped.
struct Canvas {
  int64_t pitch;
  int64_t limit = room();
  int64_t x0 = INT64_MIN, x1 = INT64_MAX, y0 = INT64_MIN, y1 = INT64_MAX;
  template <bool Checked = true>
  void plot(int64_t x, int64_t y, uint8_t colour) const {
    if (Checked && (x < x0 || x > x1 || y < y0 || y > y1)) return;
    const int64_t offset = y * pitch + x;
    if (!Checked || (offset >= 0 && offset < limit)) frame_buffer[offset] = colour;
  }
  // Whether every point of the box passes plot's checks: the offset grows with x and y, so the
  // box's corners bound every point's.
  bool holds(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
    return left >= x0 && right <= x1 && top >= y0 && bottom <= y1 && top * pitch + left >= 0 &&
           bottom * pitch + right < limit;
  }
  // The same for every point within r of (cx, cy) along both axes.
  bool holds_box(int64_t cx, int64_t cy, int64_t r) const { return holds(cx - r, cy - r, cx + r, cy + r); }
};

// The eight symmetric points of (x, y) about the centre; points on the axes are written twice.
template <bool Checked>
void plot_octants(const Canvas& canvas, int64_t cx, int64_t cy, int64_t x, int64_t y, uint8_t colour) {
  canvas.plot<Checked>(cx + x, cy + y, colour);
  canvas.plot<Checked>(cx - x, cy + y, colour);
  canvas.plot<Checked>(cx + x, cy - y, colour);
  canvas.plot<Checked>(cx - x, cy - y, colour);
  canvas.plot<Checked>(cx + y, cy + x, colour);
  canvas.plot<Checked>(cx - y, cy + x, colour);
  canvas.plot<Checked>(cx + y, cy - x, colour);
  canvas.plot<Checked>(cx - y, cy - x, colour);
}

template <bool Checked>
void circle_points(const Canvas& canvas, int64_t cx, int64_t cy, int64_t radius, uint8_t colour) {
  int64_t x = 0, y = radius, d = 1 - radius;
  plot_octants<Checked>(canvas, cx, cy, x, y, colour);
  while (y > x) {
    const int64_t next_y = d >= 0 ? y - 1 : y;
    plot_octants<Checked>(canvas, cx, cy, x + 1, next_y, colour);
    d += d < 0 ? 2 * x + 3 : 2 * (x - y) + 5;
    ++x;
    y = next_y;
  }
}

// Every point lies within the radius of the centre along both axes (0 <= x, y <= radius), so a
// circle whose box is inside the bounds and the frame (the cockpit's circles) plots unchecked.
void midpoint_circle(const Canvas& canvas, int64_t cx, int64_t cy, int64_t radius, uint8_t colour) {
  if (radius >= 0 && canvas.holds_box(cx, cy, radius))
    circle_points<false>(canvas, cx, cy, radius, colour);
  else
    circle_points<true>(canvas, cx, cy, radius, colour);
}

void blit(const uint8_t* image, int64_t size, int64_t x, int64_t y, int64_t rows) {
  if (!image || rows < 1) return;
  const int64_t limit = room();
  for (int64_t row = 0; row < rows; ++row) {
    const int64_t offset = (y + row) * HIGH_WIDTH + x;
    if (offset < 0 || offset + size > limit) continue;
    const uint8_t* source = image + row * size;
    uint8_t* target = frame_buffer + offset;
    for (int64_t column = 0; column < size; ++column)
      if (source[column]) target[column] = source[column];
  }
}

// The pixels from (x, y) up to, not including, (x1, y1), one a step along the longer axis.
template <bool Checked>
void walk_line(const Canvas& canvas, int64_t x, int64_t y, int64_t x1, int64_t y1, uint8_t colour) {
  const int64_t dx = x1 > x ? x1 - x : x - x1;
  const int64_t dy = y1 > y ? y1 - y : y - y1;
  const int64_t sx = x1 > x ? 1 : -1;
  const int64_t sy = y1 > y ? 1 : -1;
  int64_t accumulator = 0;
  if (dx > dy) {
    for (int64_t i = 0; i < dx; ++i) {
      canvas.plot<Checked>(x, y, colour);
      x += sx;
      accumulator += dy;
      if (accumulator >= dx) {
        accumulator -= dx;
        y += sy;
      }
    }
  } else {
    for (int64_t i = 0; i < dy; ++i) {
      canvas.plot<Checked>(x, y, colour);
      y += sy;
      accumulator += dx;
      if (accumulator >= dy) {
        accumulator -= dy;
        x += sx;
      }
    }
  }
}

}  // namespace

void draw_line(int32_t ax, int32_t ay, int32_t bx, int32_t by, uint8_t colour) {
  const ClipWindow w = screen_clip_window();
  if (w.x0 > w.x1 || w.y0 > w.y1) return;
  int64_t x0 = ax, y0 = ay, x1 = bx, y1 = by;
  // Each end point is moved along the segment onto the window edge it lies beyond.
  if (x0 < w.x0) {
    if (x1 < w.x0) return;
    y0 = y1 + mul_div(y0 - y1, x1 - w.x0, x1 - x0);
    x0 = w.x0;
  } else if (x0 > w.x1) {
    if (x1 > w.x1) return;
    y0 = y1 + mul_div(x1 - w.x1, y0 - y1, x1 - x0);
    x0 = w.x1;
  }
  if (x1 < w.x0) {
    y1 = y0 + mul_div(y1 - y0, x0 - w.x0, x0 - x1);
    x1 = w.x0;
  } else if (x1 > w.x1) {
    y1 = y0 + mul_div(x0 - w.x1, y1 - y0, x0 - x1);
    x1 = w.x1;
  }
  if (y0 < w.y0) {
    if (y1 < w.y0) return;
    x0 = x0 + mul_div(x1 - x0, w.y0 - y0, y1 - y0);
    y0 = w.y0;
  } else if (y0 > w.y1) {
    if (y1 > w.y1) return;
    x0 = x1 + mul_div(y1 - w.y1, x0 - x1, y1 - y0);
    y0 = w.y1;
  }
  if (y1 < w.y0) {
    x1 = x0 + mul_div(x1 - x0, y0 - w.y0, y0 - y1);
    y1 = w.y0;
  } else if (y1 > w.y1) {
    x1 = x0 + mul_div(y0 - w.y1, x1 - x0, y0 - y1);
    y1 = w.y1;
  }
  if (x0 == x1 && y0 == y1) return;
  if (svga_mode) {
    x0 = scale_x(static_cast<int32_t>(x0));
    x1 = scale_x(static_cast<int32_t>(x1));
    y0 = scale_y(static_cast<int32_t>(y0));
    y1 = scale_y(static_cast<int32_t>(y1));
  }
  span_x0 = static_cast<int32_t>(x0);
  span_y0 = static_cast<int32_t>(y0);
  span_x1 = static_cast<int32_t>(x1);
  span_y1 = static_cast<int32_t>(y1);
  span_colour0 = colour;
  draw_line_raw();
}

void draw_line_raw() {
  const int64_t x0 = span_x0, y0 = span_y0, x1 = span_x1, y1 = span_y1;
  const Canvas canvas{frame_pitch()};
  const uint8_t colour = static_cast<uint8_t>(span_colour0);
  // Every pixel lies in the box of the two ends: when the box is in the frame memory (a line
  // clipped to the screen always is) no pixel needs its own check.
  if (canvas.holds(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)))
    walk_line<false>(canvas, x0, y0, x1, y1, colour);
  else
    walk_line<true>(canvas, x0, y0, x1, y1, colour);
}

void fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  const ClipWindow w = screen_clip_window();
  if (x1 < w.x0 || x0 > w.x1 || y1 < w.y0 || y0 > w.y1) return;
  // The end column is exclusive, so a window opened past the screen's last column (the view's
  // edge strip, the stereo strip) lets the fill reach it.
  int64_t left = std::max(x0, w.x0), right = std::min({x1, clip_window.x1, LOW_WIDTH});
  int64_t top = std::max(y0, w.y0), bottom = std::min(y1, w.y1);
  if (svga_mode) {
    left *= 2;
    right *= 2;
    top = scale_y(static_cast<int32_t>(top));
    bottom = scale_y(static_cast<int32_t>(bottom));
  }
  fill_box(top, bottom, left, right, frame_pitch(), colour);
}

void draw_hline(int32_t x0, int32_t x1, int32_t y, uint8_t colour) {
  if (x0 == x1) return;
  const ClipWindow w = screen_clip_window();
  if (y < w.y0 || y > w.y1) return;
  int64_t left = std::max(std::min(x0, x1), w.x0);
  int64_t right = std::min(std::max(x0, x1), w.x1);
  if (left >= right) return;
  int64_t row = y;
  if (svga_mode) {
    left *= 2;
    right *= 2;
    row = line_row_hi(y);
  }
  span_y0 = static_cast<int32_t>(row);
  fill_offsets(row * frame_pitch() + left, row * frame_pitch() + right, colour);
}

void draw_vline(int32_t y0, int32_t y1, int32_t x, uint8_t colour) {
  if (y0 == y1) return;
  const ClipWindow w = screen_clip_window();
  if (x < w.x0 || x > w.x1) return;
  if (w.y0 > w.y1) return;
  // Both ends are held inside the window before the rows are scaled: the scaling's mask would
  // turn a row above the window into one far below it.
  int64_t top = std::clamp(std::min(y0, y1), w.y0, w.y1);
  int64_t bottom = std::clamp(std::max(y0, y1), w.y0, w.y1);
  int64_t column = x;
  if (svga_mode) {
    top = line_row_hi(top);
    bottom = line_row_hi(bottom);
    column *= 2;
  }
  if (top >= bottom) return;
  const Canvas canvas{frame_pitch()};
  for (int64_t y = top; y <= bottom; ++y) canvas.plot(column, y, colour);
}

void draw_circle(int32_t cx, int32_t cy, int32_t r, uint8_t colour) {
  if (r < 1 || r > MAX_CIRCLE_RADIUS) return;
  const ClipWindow w = screen_clip_window();
  const int64_t x = cx, y = cy;
  if (x - r < w.x0 || x + r > w.x1 || y - r < w.y0 || y + r > w.y1) return;
  if (!svga_mode) {
    midpoint_circle(Canvas{LOW_WIDTH}, x, y, r, colour);
    return;
  }
  // In 640x480 the radius grows by 2.4 while columns only double, so a circle that passed the
  // test above can reach past the window's sides: those points are dropped.
  Canvas canvas{HIGH_WIDTH};
  canvas.x0 = scale_x(w.x0);
  canvas.x1 = scale_x(w.x1);
  canvas.y0 = scale_y(w.y0);
  canvas.y1 = scale_y(w.y1);
  midpoint_circle(canvas, scale_x(cx), scale_y(cy), scale_y(r), colour);
}

void fill_screen(uint8_t colour) {
  const int64_t bytes = std::min(svga_mode ? HIGH_FRAME : LOW_FRAME, room());
  if (bytes > 0) std::memset(frame_buffer, colour, static_cast<size_t>(bytes));
}

void copy_full_frame(const uint8_t* source) {
  const int64_t bytes = std::min(svga_mode ? HIGH_FRAME : LOW_FRAME, room());
  if (source && bytes > 0) std::memcpy(frame_buffer, source, static_cast<size_t>(bytes));
}

void put_pixel_hi(int32_t x, int32_t y, uint8_t colour) { Canvas{HIGH_WIDTH}.plot(x, y, colour); }

void draw_hline_hi(int32_t x0, int32_t x1, int32_t y, uint8_t colour) {
  if (x0 == x1 || y < 0 || y >= HIGH_HEIGHT) return;
  const int64_t left = std::max(std::min(x0, x1), 0);
  const int64_t right = std::min(std::max(x0, x1), HIGH_WIDTH - 1);
  if (left >= right) return;
  span_y0 = y;
  fill_offsets(int64_t(y) * HIGH_WIDTH + left, int64_t(y) * HIGH_WIDTH + right, colour);
}

void draw_vline_hi(int32_t y0, int32_t y1, int32_t x, uint8_t colour) {
  if (y0 == y1 || x < 0 || x >= HIGH_WIDTH) return;
  const int64_t top = std::max(std::min(y0, y1), 0);
  const int64_t bottom = std::min(std::max(y0, y1), HIGH_HEIGHT - 1);
  if (top >= bottom) return;
  const Canvas canvas{HIGH_WIDTH};
  for (int64_t y = top; y <= bottom; ++y) canvas.plot(x, y, colour);
}

void draw_rect_outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  draw_hline_hi(x0, x1, y0, colour);
  draw_hline_hi(x0, x1, y1, colour);
  draw_vline_hi(y0, y1, x0, colour);
  draw_vline_hi(y0, y1, x1, colour);
}

void fill_rect_hi(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  if (x1 < 0 || x0 >= HIGH_WIDTH || y1 < 0 || y0 >= HIGH_HEIGHT) return;
  const int64_t left = std::max(x0, 0), right = std::min(x1, HIGH_WIDTH - 1);
  const int64_t top = std::max(y0, 0), bottom = std::min(y1, HIGH_HEIGHT - 1);
  fill_box(top, bottom, left, right, HIGH_WIDTH, colour);
}

void draw_circle_hi(int32_t cx, int32_t cy, int32_t r, uint8_t colour) {
  if (r < 1 || r > MAX_CIRCLE_RADIUS) return;
  const int64_t x = cx, y = cy;
  if (x - r < 0 || x + r >= HIGH_WIDTH || y - r < 0 || y + r >= HIGH_HEIGHT) return;
  midpoint_circle(Canvas{HIGH_WIDTH}, x, y, r, colour);
}

void copy_rect_hi(const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!source) return;
  x0 = std::clamp(x0, 0, HIGH_WIDTH - 1);
  x1 = std::clamp(x1, 0, HIGH_WIDTH - 1);
  y0 = std::clamp(y0, 0, HIGH_HEIGHT - 1);
  y1 = std::clamp(y1, 0, HIGH_HEIGHT - 1);
  if (x0 >= x1 || y0 >= y1) return;
  // Whole dwords from x0, through column x1 and up to three columns past it, but never past
  // the row's end into the next row.
  const int64_t width = std::min<int64_t>((int64_t(x1) - x0) / 4 * 4 + 4, HIGH_WIDTH - x0);
  const int64_t limit = room();
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t offset = y * HIGH_WIDTH + x0;
    if (offset + width > limit) break;
    std::memcpy(frame_buffer + offset, source + offset, static_cast<size_t>(width));
  }
}

void blit_sprite64(const uint8_t* image, int32_t x, int32_t y) { blit(image, 64, x, y, 64); }
void blit_sprite128(const uint8_t* image, int32_t x, int32_t y) { blit(image, 128, x, y, 128); }
void blit_sprite256(const uint8_t* image, int32_t x, int32_t y) { blit(image, 256, x, y, 256); }
void blit_sprite64_rows(const uint8_t* image, int32_t x, int32_t y, int32_t rows) { blit(image, 64, x, y, rows); }
void blit_sprite128_rows(const uint8_t* image, int32_t x, int32_t y, int32_t rows) { blit(image, 128, x, y, rows); }
void blit_sprite256_rows(const uint8_t* image, int32_t x, int32_t y, int32_t rows) { blit(image, 256, x, y, rows); }

void recolor_span() {
  if (!current_shade_table || span_x1 <= span_x0) return;
  const int64_t first = std::max<int64_t>(span_x0, 0);
  const int64_t end = std::min<int64_t>(span_x1, room());
  const uint8_t* shade = current_shade_table;
#if defined(__x86_64__)
  if (wide_spans_enabled() && end > first) return recolor_wide(frame_buffer + first, end - first, shade);
  if (span_form() == SpanForm::avx2 && end > first) return recolor_avx2(frame_buffer + first, end - first, shade);
#endif
  for (int64_t i = first; i < end; ++i) frame_buffer[i] = shade[frame_buffer[i]];
}

void copy_bytes_fast(uint8_t* destination, const uint8_t* source, size_t count) {
  if (destination && source && count) std::memmove(destination, source, count);
}

void write_pixel(int32_t x, int32_t y, uint8_t colour) { Canvas{frame_pitch()}.plot(x, y, colour); }

void copy_frame_vga() {
  const int64_t bytes = std::min(LOW_FRAME, room());
  if (bytes > 0) vga_mem_write(video_memory, frame_buffer, static_cast<size_t>(bytes));
}
