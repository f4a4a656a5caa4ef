#include "platform/font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/pcx.h"
#include "platform/spans.h"
#include "platform/startup.h"
#include "platform/video.h"

uint8_t* font_glyphs = nullptr;
uint8_t* font_glyphs_hi = nullptr;
int32_t font_cells = 0;
int32_t font_cells_hi = 0;
uint8_t font_widths[256];
uint8_t font_widths_hi[256];

namespace {

// Loads a font picture of `size` x `size` cells into `glyphs` and computes the widths: the
// rightmost ink column of each cell + 2, with `blank_width` for a cell whose rightmost ink is
// in column 0 or that has none.
void load_font_picture(const char* path, int size, uint8_t*& glyphs, int32_t& cells, uint8_t* widths,
                       int blank_width) {
  // The cells are stacked top to bottom, so a picture of another width would scramble them.
  int32_t height = 0;
  uint8_t* picture = load_pcx_of_size(path, size, 0, &height);
  const size_t cell_bytes = size_t(size) * size;
  const size_t count = size_t(size) * size_t(height) / cell_bytes;
  if (count < FONT_CELLS) {
    std::free(picture);
    fatal_error("%s holds %zu characters, fewer than %d.\n", path, count, FONT_CELLS);
  }
  std::free(glyphs);
  glyphs = picture;
  cells = static_cast<int32_t>(count < INT32_MAX ? count : INT32_MAX);

  for (int c = 0; c < FONT_FIRST_CHAR; ++c) widths[c] = 0;
  for (int c = FONT_FIRST_CHAR; c < 256; ++c) {
    const uint8_t* cell = glyphs + size_t(c - FONT_FIRST_CHAR) * cell_bytes;
    int rightmost = -1;
    for (int row = 0; row < size; ++row)
      for (int column = size - 1; column > rightmost; --column)
        if (cell[row * size + column]) {
          rightmost = column;
          break;
        }
    widths[c] = static_cast<uint8_t>(rightmost >= 0 ? rightmost + 2 : 2);
    if (rightmost <= 0 && blank_width > widths[c]) widths[c] = static_cast<uint8_t>(blank_width);
  }
}

// Letters, digits and every byte from 127 up make words; all else separates them.
bool is_word_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 127;
}

}  // namespace

void load_font(const char* path) { load_font_picture(path, 8, font_glyphs, font_cells, font_widths, 2); }

void load_font_hi(const char* path) {
  load_font_picture(path, 16, font_glyphs_hi, font_cells_hi, font_widths_hi, 3);
}

int32_t draw_text_run(const char* text, int32_t first, int32_t count, int32_t pen_x, int32_t y, uint8_t colour) {
  const bool hi = svga_mode != 0;
  const uint8_t* widths = hi ? font_widths_hi : font_widths;
  for (int32_t i = first; i < first + count; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < FONT_FIRST_CHAR) continue;
    if (hi)
      draw_glyph16(pen_x, y, c - FONT_FIRST_CHAR, colour);
    else
      draw_glyph8(pen_x, y, c - FONT_FIRST_CHAR, colour);
    pen_x += widths[c];
  }
  return pen_x;
}

namespace {

// Wrapped and new lines start at wrap_x.
int32_t draw_text_unlogged(const char* text, int32_t x, int32_t y, uint8_t colour, int32_t wrap_x) {
  if (!text) return x;
  const bool hi = svga_mode != 0;
  const uint8_t* widths = hi ? font_widths_hi : font_widths;
  // Device coordinates, in 64 bits so that no caller's value can overflow them.
  auto dx = [hi](int32_t v) { return hi ? int64_t(v) * 2 : int64_t(v); };
  auto dy = [hi](int32_t v) { return hi ? (int64_t(v) * 2457) >> 10 : int64_t(v); };
  const int64_t start_x = dx(x);
  const int64_t line_start = dx(wrap_x);
  const int64_t left = dx(clip_window.x0), right = dx(clip_window.x1);
  const int64_t top = dy(clip_window.y0), bottom = dy(clip_window.y1);
  const int64_t line_height = hi ? TEXT_LINE_HEIGHT_HI : TEXT_LINE_HEIGHT;
  const int64_t bottom_allowance = hi ? 2 : 0;

  int64_t pen = start_x;
  int64_t line_y = dy(y);
  int32_t segment_start = 0;
  int64_t segment_pen = start_x;
  bool segment_is_word = false;

  // Segments are drawn only when the text starts inside the window and the line is not above it.
  auto draw_segment = [&](int32_t end) {
    if (start_x < left || line_y < top || end <= segment_start) return;
    draw_text_run(text, segment_start, end - segment_start, static_cast<int32_t>(segment_pen),
                  static_cast<int32_t>(line_y), colour);
  };

  int32_t i = 0;
  while (text[i]) {
    if (line_y + line_height - bottom_allowance >= bottom) return static_cast<int32_t>(pen);
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      draw_segment(i);
      line_y += line_height;
      pen = line_start;
      segment_start = i;
      segment_pen = line_start;
      segment_is_word = false;
    } else if (pen > right) {
      // Wrap: separators stay on the old line, a word moves whole to the new one, and
      // measuring restarts at the pending segment.
      if (!segment_is_word) {
        draw_segment(i);
        segment_start = i;
      }
      line_y += line_height;
      pen = line_start;
      segment_pen = line_start;
      i = segment_start;
      continue;
    } else if (is_word_char(c) != segment_is_word) {
      draw_segment(i);
      segment_start = i;
      segment_pen = pen;
      segment_is_word = !segment_is_word;
    }
    pen += widths[c];
    ++i;
  }
  draw_segment(i);
  return static_cast<int32_t>(pen);
}

}  // namespace

int32_t draw_text(const char* text, int32_t x, int32_t y, uint8_t colour) {
  machine_log_text(x, y, colour, text);
  return draw_text_unlogged(text, x, y, colour, x);
}

int32_t draw_text_wrapping_at(const char* text, int32_t x, int32_t y, int32_t wrap_x, uint8_t colour) {
  machine_log_text(x, y, colour, text);
  return draw_text_unlogged(text, x, y, colour, wrap_x);
}

int32_t draw_text_hi(const char* text, int32_t x, int32_t y, uint8_t colour) {
  machine_log_text(x, y, colour, text);
  return draw_text_unlogged(text, x / 2, static_cast<int32_t>(int64_t(y) * 1024 / 2457), colour, x / 2);
}

int load_text_file(const char* path, char* buffer, size_t buffer_size) {
  FILE* file = dos_fopen(path, "rb");
  if (!file) return 0;
  if (buffer && buffer_size > 0) {
    size_t n = 0;
    if (n + 1 < buffer_size) buffer[n++] = ' ';
    int c;
    while (n + 1 < buffer_size && (c = std::fgetc(file)) != EOF) {
      // Read as DOS text: CR LF is one line feed and Ctrl-Z ends the file.
      if (c == '~' || c == 0x1A) break;
      if (c == '\r') {
        int next = std::fgetc(file);
        if (next == '\n')
          c = '\n';
        else if (next != EOF)
          std::ungetc(next, file);
      }
      buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
  }
  std::fclose(file);
  return 1;
}

void font_reset() {
  std::free(font_glyphs);
  std::free(font_glyphs_hi);
  font_glyphs = font_glyphs_hi = nullptr;
  font_cells = font_cells_hi = 0;
  std::memset(font_widths, 0, sizeof font_widths);
  std::memset(font_widths_hi, 0, sizeof font_widths_hi);
}
