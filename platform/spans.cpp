#include "platform/spans.h"

#include <cstdint>

#include "platform/font.h"
#include "platform/video.h"

int32_t span_x0, span_x1;
int32_t span_y0, span_y1;
int32_t span_colour0, span_colour1;
int32_t span_u0, span_u1;
int32_t span_v0, span_v1;
const uint8_t* span_source;

namespace {

void draw_glyph(const uint8_t* glyphs, int32_t cells, int size, int pitch, int32_t x, int32_t y, int32_t cell,
                uint8_t colour) {
  if (!glyphs || cell < 0 || cell >= cells) return;
  const uint8_t* source = glyphs + static_cast<size_t>(cell) * size * size;
  const int64_t room = static_cast<int64_t>(frame_room(frame_buffer));
  int64_t offset = int64_t(y) * pitch + x;
  for (int row = 0; row < size; ++row, offset += pitch, source += size) {
    // A row is written only when all of it lies inside the frame memory.
    if (offset < 0 || offset + size > room) continue;
    uint8_t* target = frame_buffer + offset;
    for (int column = 0; column < size; ++column)
      if (source[column]) target[column] = colour;
  }
}

}  // namespace

void draw_glyph16(int32_t x, int32_t y, int32_t cell, uint8_t colour) {
  draw_glyph(font_glyphs_hi, font_cells_hi, 16, HIGH_WIDTH, x, y, cell, colour);
}

void draw_glyph8(int32_t x, int32_t y, int32_t cell, uint8_t colour) {
  draw_glyph(font_glyphs, font_cells, 8, LOW_WIDTH, x, y, cell, colour);
}
