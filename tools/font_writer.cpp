#include "tools/font_writer.h"

#include <algorithm>

#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

// The small font's glyphs of characters 32 to 126, rows top to bottom separated by '|', '#'
// for ink: capitals and digits 6 rows high and mostly 4 or 3 wide, small letters 3 wide
// (m and w 5) over rows 2..5 with ascenders from row 0 and descenders in row 6; row 7 stays
// empty. Narrow enough that the game's tightest placements hold their texts: the 320x200
// pickup prompt in two lines of its 70-pixel panel, the key-help labels in 80 pixels.
const char* const small_glyphs[95] = {
    "",                                     // space
    "#|#|#|#||#",                           // !
    "#.#|#.#",                              // "
    ".#.#|####|.#.#|####|.#.#",             // #
    ".#.|###|#..|###|..#|###|.#.",          // $
    "#..#|...#|..#.|.#..|#...|#..#",        // %
    ".#..|#.#.|.#..|#.##|#.#.|.#.#",        // &
    "#|#",                                  // '
    ".#|#.|#.|#.|#.|.#",                    // (
    "#.|.#|.#|.#|.#|#.",                    // )
    "|#.#|.#.|#.#",                         // *
    "||.#.|###|.#.",                        // +
    "|||||.#|#.",                           // ,
    "|||###",                               // -
    "|||||#",                               // .
    "..#|..#|.#.|.#.|#..|#..",              // /
    ".#.|#.#|#.#|#.#|#.#|.#.",              // 0
    ".#|##|.#|.#|.#|.#",                    // 1
    "##.|..#|..#|.#.|#..|###",              // 2
    "##.|..#|.#.|..#|..#|##.",              // 3
    "#.#|#.#|#.#|###|..#|..#",              // 4
    "###|#..|##.|..#|..#|##.",              // 5
    ".##|#..|##.|#.#|#.#|.#.",              // 6
    "###|..#|..#|.#.|.#.|.#.",              // 7
    ".#.|#.#|.#.|#.#|#.#|.#.",              // 8
    ".#.|#.#|#.#|.##|..#|##.",              // 9
    "||#|||#",                              // :
    "||.#|||.#|#.",                         // ;
    "|..#|.#.|#..|.#.|..#",                 // <
    "||###||###",                           // =
    "|#..|.#.|..#|.#.|#..",                 // >
    "##.|..#|.#.|.#.||.#.",                 // ?
    ".##.|#..#|#.##|#.##|#...|.##.",        // @
    ".##.|#..#|#..#|####|#..#|#..#",        // A
    "###.|#..#|###.|#..#|#..#|###.",        // B
    ".###|#...|#...|#...|#...|.###",        // C
    "###.|#..#|#..#|#..#|#..#|###.",        // D
    "####|#...|###.|#...|#...|####",        // E
    "####|#...|###.|#...|#...|#...",        // F
    ".###|#...|#.##|#..#|#..#|.###",        // G
    "#..#|#..#|####|#..#|#..#|#..#",        // H
    "###|.#.|.#.|.#.|.#.|###",              // I
    "..##|...#|...#|...#|#..#|.##.",        // J
    "#..#|#.#.|##..|#.#.|#..#|#..#",        // K
    "#...|#...|#...|#...|#...|####",        // L
    "#...#|##.##|#.#.#|#...#|#...#|#...#",  // M
    "#..#|##.#|#.##|#..#|#..#|#..#",        // N
    ".##.|#..#|#..#|#..#|#..#|.##.",        // O
    "###.|#..#|#..#|###.|#...|#...",        // P
    ".##.|#..#|#..#|#..#|#.#.|.#.#",        // Q
    "###.|#..#|#..#|###.|#.#.|#..#",        // R
    ".###|#...|.##.|...#|...#|###.",        // S
    "###|.#.|.#.|.#.|.#.|.#.",              // T
    "#..#|#..#|#..#|#..#|#..#|.##.",        // U
    "#.#|#.#|#.#|#.#|.#.|.#.",              // V
    "#...#|#...#|#.#.#|#.#.#|##.##|#...#",  // W
    "#.#|#.#|.#.|.#.|#.#|#.#",              // X
    "#.#|#.#|.#.|.#.|.#.|.#.",              // Y
    "####|...#|..#.|.#..|#...|####",        // Z
    "##|#.|#.|#.|#.|##",                    // [
    "#..|#..|.#.|.#.|..#|..#",              // backslash
    "##|.#|.#|.#|.#|##",                    // ]
    ".#.|#.#",                              // ^
    "||||||###",                            // _
    "#.|.#",                                // `
    "||.##|#.#|#.#|.##",                    // a
    "#..|#..|##.|#.#|#.#|##.",              // b
    "||.##|#..|#..|.##",                    // c
    "..#|..#|.##|#.#|#.#|.##",              // d
    "||.#.|###|#..|.##",                    // e
    ".##|.#.|###|.#.|.#.|.#.",              // f
    "||.##|#.#|.##|..#|##.",                // g
    "#..|#..|##.|#.#|#.#|#.#",              // h
    "#||#|#|#|#",                           // i
    ".#||.#|.#|.#|.#|#.",                   // j
    "#..|#..|#.#|##.|#.#|#.#",              // k
    "#|#|#|#|#|#",                          // l
    "||####.|#.#.#|#.#.#|#.#.#",            // m
    "||##.|#.#|#.#|#.#",                    // n
    "||.#.|#.#|#.#|.#.",                    // o
    "||##.|#.#|#.#|##.|#..",                // p
    "||.##|#.#|#.#|.##|..#",                // q
    "||#.#|##.|#..|#..",                    // r
    "||.##|#..|..#|##.",                    // s
    ".#.|.#.|###|.#.|.#.|..#",              // t
    "||#.#|#.#|#.#|.##",                    // u
    "||#.#|#.#|#.#|.#.",                    // v
    "||#...#|#...#|#.#.#|.#.#.",            // w
    "||#.#|.#.|.#.|#.#",                    // x
    "||#.#|#.#|.##|..#|##.",                // y
    "||###|..#|.#.|###",                    // z
    "..#|.#.|##.|.#.|.#.|..#",              // {
    "#|#|#|#|#|#|#",                        // |
    "#..|.#.|.##|.#.|.#.|#..",              // }
    "||.#.#|#.#.",                          // ~
};

// The lettering of characters 32 to 126, 5 pixels wide: capitals and digits in rows 0..5,
// small letters in rows 1..5 with descenders in row 6; row 7 stays empty. The small c, r
// and s are 4 wide, as in a book face, so that the controls screen's longest label ("2:
// Invert Secondaries") ends clear of its key's field. The pictures' painted labels use it as
// it stands, and the large font stretches it to its height.
const char* const lettering_glyphs[95] = {
    "",                                               // space
    "#|#|#|#||#",                                     // !
    "#.#|#.#",                                        // "
    ".#.#.|#####|.#.#.|#####|.#.#.",                  // #
    "..#..|.####|#.#..|.###.|..#.#|####.|..#..",      // $
    "##..#|##.#.|..#..|.#...|#.##.|..##.",            // %
    ".##..|#..#.|.##..|#.#.#|#..#.|.##.#",            // &
    "#|#",                                            // '
    ".#|#.|#.|#.|#.|.#",                              // (
    "#.|.#|.#|.#|.#|#.",                              // )
    "|#.#.#|.###.|#####|.###.|#.#.#",                 // *
    "|..#..|..#..|#####|..#..|..#..",                 // +
    "||||.#|.#|#.",                                   // ,
    "|||####",                                        // -
    "|||||#",                                         // .
    "....#|...#.|..#..|..#..|.#...|#....",            // /
    ".###.|#..##|#.#.#|#.#.#|##..#|.###.",            // 0
    ".#.|##.|.#.|.#.|.#.|###",                        // 1
    ".###.|#...#|...#.|..#..|.#...|#####",            // 2
    "####.|....#|.###.|....#|....#|####.",            // 3
    "...#.|..##.|.#.#.|#..#.|#####|...#.",            // 4
    "#####|#....|####.|....#|....#|####.",            // 5
    ".###.|#....|####.|#...#|#...#|.###.",            // 6
    "#####|....#|...#.|..#..|.#...|.#...",            // 7
    ".###.|#...#|.###.|#...#|#...#|.###.",            // 8
    ".###.|#...#|#...#|.####|....#|.###.",            // 9
    "|#|||#",                                         // :
    "|.#|||.#|#.",                                    // ;
    "...#|..#.|.#..|#...|.#..|..#.|...#",             // <
    "|####||####",                                    // =
    "#...|.#..|..#.|...#|..#.|.#..|#...",             // >
    ".###.|#...#|...#.|..#..||..#..",                 // ?
    ".###.|#...#|#.###|#.###|#....|.###.",            // @
    ".###.|#...#|#...#|#####|#...#|#...#",            // A
    "####.|#...#|####.|#...#|#...#|####.",            // B
    ".###.|#...#|#....|#....|#...#|.###.",            // C
    "###..|#..#.|#...#|#...#|#..#.|###..",            // D
    "#####|#....|####.|#....|#....|#####",            // E
    "#####|#....|####.|#....|#....|#....",            // F
    ".###.|#....|#.###|#...#|#...#|.###.",            // G
    "#...#|#...#|#####|#...#|#...#|#...#",            // H
    "###|.#.|.#.|.#.|.#.|###",                        // I
    "..###|...#.|...#.|...#.|#..#.|.##..",            // J
    "#...#|#..#.|###..|#.#..|#..#.|#...#",            // K
    "#....|#....|#....|#....|#....|#####",            // L
    "#...#|##.##|#.#.#|#.#.#|#...#|#...#",            // M
    "#...#|##..#|#.#.#|#..##|#...#|#...#",            // N
    ".###.|#...#|#...#|#...#|#...#|.###.",            // O
    "####.|#...#|#...#|####.|#....|#....",            // P
    ".###.|#...#|#...#|#.#.#|#..#.|.##.#",            // Q
    "####.|#...#|#...#|####.|#..#.|#...#",            // R
    ".####|#....|.###.|....#|....#|####.",            // S
    "#####|..#..|..#..|..#..|..#..|..#..",            // T
    "#...#|#...#|#...#|#...#|#...#|.###.",            // U
    "#...#|#...#|#...#|.#.#.|.#.#.|..#..",            // V
    "#...#|#...#|#.#.#|#.#.#|##.##|#...#",            // W
    "#...#|.#.#.|..#..|..#..|.#.#.|#...#",            // X
    "#...#|.#.#.|..#..|..#..|..#..|..#..",            // Y
    "#####|...#.|..#..|.#...|#....|#####",            // Z
    "##|#.|#.|#.|#.|##",                              // [
    "#....|.#...|..#..|..#..|...#.|....#",            // backslash
    "##|.#|.#|.#|.#|##",                              // ]
    ".#.|#.#",                                        // ^
    "||||||#####",                                    // _
    "#.|.#",                                          // `
    "|.###.|....#|.####|#...#|.####",                 // a
    "#....|#.##.|##..#|#...#|#...#|####.",            // b
    "|.###|#...|#...|#...|.###",                      // c
    "....#|.##.#|#..##|#...#|#...#|.####",            // d
    "|.###.|#...#|#####|#....|.###.",                 // e
    "..##|.#..|####|.#..|.#..|.#..",                  // f
    "|.####|#...#|#...#|.####|....#|.###.",           // g
    "#....|#.##.|##..#|#...#|#...#|#...#",            // h
    "#||#|#|#|#",                                     // i
    "..#||..#|..#|..#|#.#|.#.",                       // j
    "#...|#...|#..#|###.|#.#.|#..#",                  // k
    "#.|#.|#.|#.|#.|.#",                              // l
    "|##.#.|#.#.#|#.#.#|#...#|#...#",                 // m
    "|#.##.|##..#|#...#|#...#|#...#",                 // n
    "|.###.|#...#|#...#|#...#|.###.",                 // o
    "|####.|#...#|#...#|####.|#....|#....",           // p
    "|.####|#...#|#...#|.####|....#|....#",           // q
    "|#.##|##..|#...|#...|#...",                      // r
    "|.###|#...|.##.|...#|###.",                      // s
    ".#..|####|.#..|.#..|.#..|..##",                  // t
    "|#...#|#...#|#...#|#..##|.##.#",                 // u
    "|#...#|#...#|#...#|.#.#.|..#..",                 // v
    "|#...#|#...#|#.#.#|#.#.#|.#.#.",                 // w
    "|#...#|.#.#.|..#..|.#.#.|#...#",                 // x
    "|#...#|#...#|#...#|.####|....#|.###.",           // y
    "|#####|...#.|..#..|.#...|#####",                 // z
    "..#|.#.|##.|.#.|.#.|..#",                        // {
    "#|#|#|#|#|#|#",                                  // |
    "#..|.#.|.##|.#.|.#.|#..",                        // }
    "|.##.#|#.##.",                                   // ~
};

// Character 127 is a solid block; 128..255 show a small hollow box.
const char* const block_glyph = "#####|#####|#####|#####|#####|#####";
const char* const box_glyph = "|####|#..#|#..#|#..#|####";
const char* const small_block_glyph = "####|####|####|####|####|####";
const char* const small_box_glyph = "||###|#.#|#.#|###";

// An 8x8 cell from a glyph table.
std::vector<uint8_t> cell_from(const char* const (&table)[95], const char* block, const char* box, int character) {
  std::vector<uint8_t> cell(64, 0);
  const char* text = character < 127 ? table[std::clamp(character, 32, 126) - 32] : (character == 127 ? block : box);
  int row = 0, column = 0;
  for (const char* p = text; *p && row < 8; ++p) {
    if (*p == '|') {
      ++row;
      column = 0;
      continue;
    }
    if (*p == '#' && column < 8) cell[row * 8 + column] = 1;
    ++column;
  }
  return cell;
}

std::vector<uint8_t> lettering_small(int character) {
  return cell_from(lettering_glyphs, block_glyph, box_glyph, character);
}

// Doubles an 8x8 cell, filling the inner corner of every diagonal step (each source pixel
// becomes four, and a corner takes its two neighbours' ink when they agree and the others
// do not).
std::vector<uint8_t> doubled_cell(const std::vector<uint8_t>& small) {
  auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= 8 || y >= 8) ? uint8_t(0) : small[y * 8 + x]; };
  std::vector<uint8_t> big(256, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t p = at(x, y), up = at(x, y - 1), down = at(x, y + 1), left = at(x - 1, y), right = at(x + 1, y);
      uint8_t e0 = p, e1 = p, e2 = p, e3 = p;
      if (up != down && left != right) {
        if (left == up) e0 = left;
        if (up == right) e1 = right;
        if (left == down) e2 = left;
        if (down == right) e3 = right;
      }
      big[(2 * y) * 16 + 2 * x] = e0;
      big[(2 * y) * 16 + 2 * x + 1] = e1;
      big[(2 * y + 1) * 16 + 2 * x] = e2;
      big[(2 * y + 1) * 16 + 2 * x + 1] = e3;
    }
  return big;
}

// The large font: the 5-pixel-wide lettering kept at its width and stretched from 7 rows to
// 11 (capitals 9 high), one row down from the cell's top, so that ten characters fit in the
// 60 pixels between two of the kill table's column headers and a blank reads wide beside
// the letters. A row is added between rows 0|1, 2|3, 4|5 and 5|6: the ink the two share
// (stems grow, bars stay one pixel), or where they share none the sparser of the two (so a
// diagonal or a bowl's side carries on).
std::vector<uint8_t> stretched_cell(const std::vector<uint8_t>& small) {
  auto row = [&](int y) { return std::vector<uint8_t>(small.begin() + y * 8, small.begin() + y * 8 + 8); };
  auto between = [&](int a, int b) {
    std::vector<uint8_t> upper = row(a), lower = row(b), shared(8, 0);
    int both = 0, in_upper = 0, in_lower = 0;
    for (int x = 0; x < 8; ++x) {
      shared[x] = upper[x] && lower[x];
      both += shared[x];
      in_upper += upper[x] != 0;
      in_lower += lower[x] != 0;
    }
    if (both) return shared;
    return in_lower < in_upper ? lower : upper;
  };
  const std::vector<std::vector<uint8_t>> rows = {row(0), between(0, 1), row(1), row(2),       between(2, 3), row(3),
                                                  row(4), between(4, 5), row(5), between(5, 6), row(6)};
  std::vector<uint8_t> big(256, 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (int x = 0; x < 8; ++x) big[(y + 1) * 16 + x] = rows[y][x];
  return big;
}

}  // namespace

std::vector<uint8_t> font_cell(int size, int character, uint8_t ink) {
  std::vector<uint8_t> cell = size == 16 ? stretched_cell(lettering_small(character))
                                         : cell_from(small_glyphs, small_block_glyph, small_box_glyph, character);
  for (uint8_t& p : cell) p = p ? ink : 0;
  return cell;
}

std::vector<uint8_t> lettering_cell(int size, int character, uint8_t ink) {
  std::vector<uint8_t> cell = lettering_small(character);
  if (size == 16) cell = doubled_cell(cell);
  for (uint8_t& p : cell) p = p ? ink : 0;
  return cell;
}

std::vector<uint8_t> font_picture(int size, uint8_t ink) {
  std::vector<uint8_t> picture;
  picture.reserve(size_t(size) * size * FONT_CELL_COUNT);
  for (int c = FONT_FIRST; c < FONT_FIRST + FONT_CELL_COUNT; ++c) {
    std::vector<uint8_t> cell = font_cell(size, c, ink);
    picture.insert(picture.end(), cell.begin(), cell.end());
  }
  return picture;
}

bool write_font_pcx(const std::string& path, int size) {
  return write_pcx(path, size, size * FONT_CELL_COUNT, font_picture(size, COLOUR_WHITE), general_palette());
}

}  // namespace datagen
