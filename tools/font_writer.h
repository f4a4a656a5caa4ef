// The two font pictures: "font.pcx" with 8x8 cells and "svgafont.pcx" with 16x16 cells, one
// cell per character from 32 to 255, stacked top to bottom in a picture one cell wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

constexpr int FONT_FIRST = 32;
constexpr int FONT_CELL_COUNT = 224;

// One character's cell of the game's font of `size` x `size` pixels (8 or 16), ink pixels set
// to `ink` and the rest 0. The 8x8 font is condensed (small letters 3 pixels wide); the 16x16
// font is the 5-pixel-wide lettering stretched to 11 rows.
std::vector<uint8_t> font_cell(int size, int character, uint8_t ink);
// The lettering painted into the starter pictures: the 5-pixel-wide glyphs in 8x8 cells, or
// doubled with their diagonals smoothed in 16x16 cells.
std::vector<uint8_t> lettering_cell(int size, int character, uint8_t ink);
// The whole font picture, `size` pixels wide and 224 cells high.
std::vector<uint8_t> font_picture(int size, uint8_t ink);
// Writes the font picture as a PCX file with the general palette, ink in white.
bool write_font_pcx(const std::string& path, int size);

}  // namespace datagen
