#include "platform/spans.h"

#include <cstdint>
#include <cstring>

#include "platform/font.h"
#include "platform/video.h"

int32_t span_x0, span_x1;
int32_t span_y0, span_y1;
int32_t span_colour0, span_colour1;
int32_t span_u0, span_u1;
int32_t span_v0, span_v1;
const uint8_t* span_source;

namespace {

// The row's width and pitch are fixed at build time and every byte of a row is written, the
// ink's colour or the byte already there, so the compiler turns each row into a few vector
// compares and blends rather than one branch a pixel.
template <int Size, int Pitch>
void draw_glyph(const uint8_t* glyphs, int32_t cells, int32_t x, int32_t y, int32_t cell, uint8_t colour) {
  if (!glyphs || cell < 0 || cell >= cells) return;
  const uint8_t* source = glyphs + static_cast<size_t>(cell) * Size * Size;
  const int64_t room = static_cast<int64_t>(frame_room(frame_buffer));
  uint8_t* const frame = frame_buffer;
  int64_t offset = int64_t(y) * Pitch + x;
  for (int row = 0; row < Size; ++row, offset += Pitch, source += Size) {
    // A row is written only when all of it lies inside the frame memory.
    if (offset < 0 || offset + Size > room) continue;
    // Copies in and out: the glyphs and the frame are both bytes, which could overlap.
    uint8_t ink[Size], pixels[Size];
    std::memcpy(ink, source, Size);
    std::memcpy(pixels, frame + offset, Size);
    for (int column = 0; column < Size; ++column) pixels[column] = ink[column] ? colour : pixels[column];
    std::memcpy(frame + offset, pixels, Size);
  }
}

}  // namespace

void draw_glyph16(int32_t x, int32_t y, int32_t cell, uint8_t colour) {
  draw_glyph<16, HIGH_WIDTH>(font_glyphs_hi, font_cells_hi, x, y, cell, colour);
}

void draw_glyph8(int32_t x, int32_t y, int32_t cell, uint8_t colour) {
  draw_glyph<8, LOW_WIDTH>(font_glyphs, font_cells, x, y, cell, colour);
}
