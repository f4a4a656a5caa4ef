// Fonts, text drawing with wrapping, the glyph routines and text files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "platform/font.h"
#include "platform/spans.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tools/font_writer.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace fs = std::filesystem;

namespace {

// Test fonts with known widths: every character from 33 on has a full column 0 and one ink
// pixel in column `size / 2` of row 0, so its width is size / 2 + 2 (6 small, 10 large);
// the blank has no ink.
std::vector<uint8_t> test_font(int size, int cells = FONT_CELLS) {
  // The picture is FONT_CELLS square cells stacked top to bottom, size by size bytes each, and
  // cell n holds character n + 32, so cell 0 is the blank.
  std::vector<uint8_t> picture(size_t(size) * size * cells, 0);
  // Starting at 1 leaves cell 0 all zero, which gives the blank no ink.
  for (int cell = 1; cell < cells; ++cell) {
    uint8_t* p = picture.data() + size_t(cell) * size * size;
    // Index row * size is column 0 of each row, so the glyph's whole left column is lit.
    for (int row = 0; row < size; ++row) p[row * size] = 1;
    // This is row 0, column size / 2, so the rightmost ink is column 4 for size 8 (width 4 + 2 =
    // 6) and column 8 for size 16 (width 10).
    p[size / 2] = 1;
  }
  return picture;
}

constexpr int SMALL_WIDTH = 6;
constexpr int LARGE_WIDTH = 10;

class Text : public testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style runs each EXPECT_EXIT child by re-executing the test binary, so the
    // child starts from a fresh process.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    start_headless_machine();
    dir = fresh_test_dir("vd_font");
    // The fonts are loaded below by bare file names, so the DOS current folder must be the test
    // folder first.
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    // The picture is 8 wide and 8 * FONT_CELLS tall: one column of cells.
    ASSERT_TRUE(datagen::write_pcx((dir / "small.pcx").string(), 8, 8 * FONT_CELLS, test_font(8),
                                   datagen::general_palette()));
    ASSERT_TRUE(datagen::write_pcx((dir / "large.pcx").string(), 16, 16 * FONT_CELLS, test_font(16),
                                   datagen::general_palette()));
    load_font("small.pcx");
    load_font_hi("large.pcx");
    // Start every test in the 320-wide mode, drawing into the first frame, with the default window
    // and an all-zero frame, so any lit pixel comes from the test itself.
    svga_mode = 0;
    frame_buffer = frame_memory;
    clip_window = {0, 319, 0, 198};
    std::memset(frame_memory, 0, FRAME_BYTES);
  }
  void TearDown() override {
    svga_mode = 0;
    clip_window = {0, 319, 0, 198};
    dosfs_init();
    fs::remove_all(dir);
  }

  void write(const std::string& name, const std::string& bytes) {
    write_file(dir / name, bytes);
  }
  // The row stride comes from frame_pitch(), so the same helper reads both the 320-wide and the
  // 640-wide frames.
  uint8_t pixel(int x, int y) const { return frame_memory[y * frame_pitch() + x]; }
  // Columns of the glyphs' left edges (the full column 0 of the test glyphs) on row y.
  std::vector<int> glyphs_on_row(int y) const {
    std::vector<int> at;
    int width = frame_pitch();
    for (int x = 0; x < width; ++x)
      if (pixel(x, y) && (y + 1 >= 480 || pixel(x, y + 1))) at.push_back(x);
    return at;
  }
  bool frame_is_blank() const {
    // The scan covers all FRAME_BYTES, so it also sees pixels drawn in the hi-res layout.
    for (int i = 0; i < FRAME_BYTES; ++i)
      if (frame_memory[i]) return false;
    return true;
  }

  fs::path dir;
};

}  // namespace

TEST_F(Text, WidthsComeFromTheRightmostInk) {
  struct Case {
    int size;
    int ink_row, ink_column;  // -1: no ink
    int width;
  } cases[] = {
      {8, -1, -1, 2}, {8, 3, 0, 2}, {8, 7, 4, 6}, {8, 0, 7, 9},
      {16, -1, -1, 3}, {16, 5, 0, 3}, {16, 15, 1, 3}, {16, 2, 15, 17},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> picture(size_t(c.size) * c.size * FONT_CELLS, 0);
    // 'A' is cell 'A' - 32 = 33, because the cells start at character 32.
    uint8_t* cell = picture.data() + size_t('A' - 32) * c.size * c.size;
    if (c.ink_row >= 0) cell[c.ink_row * c.size + c.ink_column] = 9;
    ASSERT_TRUE(datagen::write_pcx((dir / "f.pcx").string(), c.size, c.size * FONT_CELLS, picture,
                                   datagen::general_palette()));
    if (c.size == 8) {
      load_font("f.pcx");
      EXPECT_EQ(font_widths[uint8_t('A')], c.width) << c.ink_row << "," << c.ink_column;
      // Characters below the first cell keep width 0.
      EXPECT_EQ(font_widths[10], 0);
    } else {
      load_font_hi("f.pcx");
      EXPECT_EQ(font_widths_hi[uint8_t('A')], c.width) << c.ink_row << "," << c.ink_column;
      EXPECT_EQ(font_widths_hi[31], 0);
    }
  }
}

TEST_F(Text, BlankAdvancesTwoSmallAndThreeLarge) {
  // The pen 10 + 2 = 12. In hi-res mode x is doubled first, so 20 + 3 = 23.
  EXPECT_EQ(draw_text(" ", 10, 10, 1), 12);
  svga_mode = 1;
  EXPECT_EQ(draw_text(" ", 10, 10, 1), 23);
}

TEST_F(Text, GlyphsTakeTheColourAndLeaveTheBackground) {
  // Column 11 is glyph column 1 of row 0, which the test glyph leaves unlit.
  frame_memory[10 * 320 + 11] = 77;  // under the glyph's background
  EXPECT_EQ(draw_text("A", 10, 10, 42), 10 + SMALL_WIDTH);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(pixel(10, 10 + row), 42) << row;
  EXPECT_EQ(pixel(14, 10), 42);
  EXPECT_EQ(pixel(11, 10), 77);
  // A pixel that was 0 stays 0, so unlit glyph pixels write nothing.
  EXPECT_EQ(pixel(12, 11), 0);
}

TEST_F(Text, BottomOfTheWindowStopsTheText) {
  draw_text("A", 10, 190, 1);
  EXPECT_EQ(pixel(10, 190), 1);
  std::memset(frame_memory, 0, FRAME_BYTES);
  // 191 + 7 = 198 reaches the window's bottom, so the whole glyph is dropped, not cut off.
  draw_text("A", 10, 191, 1);
  EXPECT_TRUE(frame_is_blank());
  // Line by line: the third line, at row 192, would reach 192 + 7 = 199 >= 198.
  std::memset(frame_memory, 0, FRAME_BYTES);
  // Lines advance 7 rows: 178, 185, 192.
  draw_text("A\nB\nC", 10, 178, 1);
  EXPECT_EQ(glyphs_on_row(178), std::vector<int>{10});
  EXPECT_EQ(glyphs_on_row(185), std::vector<int>{10});
  EXPECT_TRUE(glyphs_on_row(192).empty());
}

TEST_F(Text, LineFeedsStartNewLinesAtTheStartX) {
  // The returned pen is the end of the last line, 20 + 6. The empty middle line still takes its 7
  // rows, so C lands at 24.
  EXPECT_EQ(draw_text("AB\n\nC", 20, 10, 1), 20 + SMALL_WIDTH);
  EXPECT_EQ(glyphs_on_row(10), (std::vector<int>{20, 26}));
  EXPECT_TRUE(glyphs_on_row(17).empty());
  EXPECT_EQ(glyphs_on_row(24), std::vector<int>{20});
}

TEST_F(Text, WordThatDoesNotFitMovesWholeToTheNextLine) {
  clip_window.x1 = 40;
  // AAA at 10, 16, 22; the blank at 28; B at 30, 36, then the pen (42) is past 40.
  EXPECT_EQ(draw_text("AAA BBB", 10, 10, 1), 10 + 3 * SMALL_WIDTH);
  EXPECT_EQ(glyphs_on_row(10), (std::vector<int>{10, 16, 22}));
  // BBB starts again at the start x one line (7 rows) down, and the returned 28 is the pen after
  // it.
  EXPECT_EQ(glyphs_on_row(17), (std::vector<int>{10, 16, 22}));
}

TEST_F(Text, SeparatorsPastTheEdgeWrapWhereTheyAre) {
  clip_window.x1 = 30;
  // A at 10 and 16, the dots at 22 and 28; the pen is at 34 for the third dot.
  draw_text("AA...B", 10, 10, 1);
  EXPECT_EQ(glyphs_on_row(10), (std::vector<int>{10, 16, 22, 28}));
  // Only the dot that overflowed goes to the next line, at 10, with B after it at 16. The earlier
  // dots stay where they are.
  EXPECT_EQ(glyphs_on_row(17), (std::vector<int>{10, 16}));
}

TEST_F(Text, WordWiderThanTheWindowIsNeverDrawn) {
  clip_window.x1 = 30;
  // At 60 pixels the word cannot fit on any line between 10 and 30, so nothing is drawn at all.
  draw_text("ABCDEFGHIJ", 10, 10, 1);
  EXPECT_TRUE(frame_is_blank());
}

TEST_F(Text, TextOutsideTheWindowIsMeasuredButNotDrawn) {
  clip_window.x0 = 20;
  // B at 16 to 21 also starts left of x0 = 20, so neither glyph is drawn, yet the pen still
  // advances for both.
  EXPECT_EQ(draw_text("AB", 10, 10, 1), 10 + 2 * SMALL_WIDTH);
  EXPECT_TRUE(frame_is_blank());
  clip_window.x0 = 0;
  clip_window.y0 = 20;
  // With y0 = 20 the lines at 10 and 17 are skipped and only C at 24 is drawn.
  draw_text("A\nB\nC", 10, 10, 1);
  EXPECT_TRUE(glyphs_on_row(10).empty());
  EXPECT_TRUE(glyphs_on_row(17).empty());
  EXPECT_EQ(glyphs_on_row(24), std::vector<int>{10});
}

TEST_F(Text, ControlCharactersDrawNothingAndDoNotAdvance) {
  // Tab and CR add no width, so the pen is only A + B.
  EXPECT_EQ(draw_text("A\tB\r", 10, 10, 1), 10 + 2 * SMALL_WIDTH);
  EXPECT_EQ(glyphs_on_row(10), (std::vector<int>{10, 16}));
  EXPECT_EQ(draw_text(nullptr, 10, 10, 1), 10);
  // Two glyphs are drawn from x 100 on row 50, and the pen after them is returned.
  EXPECT_EQ(draw_text_run("ABC", 1, 2, 100, 50, 3), 100 + 2 * SMALL_WIDTH);
  EXPECT_EQ(glyphs_on_row(50), (std::vector<int>{100, 106}));
}

TEST_F(Text, HiResScalesThePositionAndUsesTheLargeFont) {
  svga_mode = 1;
  // x 160 doubles to 320. y 100 * 2457 / 1024 = 239.9, truncated to 239. The returned pen is C's
  // end, 320 + 10.
  EXPECT_EQ(draw_text("AB\nC", 160, 100, 5), 320 + LARGE_WIDTH);
  EXPECT_EQ(glyphs_on_row(239), (std::vector<int>{320, 330}));
  EXPECT_EQ(pixel(320, 239 + 15), 5);
  // Hi-res lines advance 16 rows, so the second line starts just after the first line's rows 239
  // to 254.
  EXPECT_EQ(glyphs_on_row(239 + 16), std::vector<int>{320});  // below the first line's glyphs

  // The window's bottom (198 -> 475) with an allowance of 2: row 192 -> 460 is drawn, 193 -> 463 not.
  std::memset(frame_memory, 0, FRAME_BYTES);
  draw_text("A", 10, 192, 5);
  EXPECT_EQ(pixel(20, 460), 5);
  std::memset(frame_memory, 0, FRAME_BYTES);
  draw_text("A", 10, 193, 5);
  EXPECT_TRUE(frame_is_blank());
}

TEST_F(Text, HiResWrapsAtTheScaledEdge) {
  svga_mode = 1;
  clip_window.x1 = 40;  // 80 in 640x480
  // A at 20, 30, 40; the blank at 50; B at 53, 63, 73; the pen (83) is past 80.
  draw_text("AAA BBBB", 10, 10, 1);
  EXPECT_EQ(glyphs_on_row(23), (std::vector<int>{20, 30, 40}));
  EXPECT_EQ(glyphs_on_row(23 + 16), (std::vector<int>{20, 30, 40, 50}));  // the next line, 14 rows down
}

TEST_F(Text, DrawTextHiTakesHiResCoordinates) {
  svga_mode = 1;
  // x 321 halves to 160, dropping the odd pixel, and is then doubled back to 320.
  draw_text_hi("A", 321, 240, 1);  // x / 2 = 160, 240 * 1024 / 2457 = 100 -> row 239
  EXPECT_EQ(glyphs_on_row(239), std::vector<int>{320});
}

TEST_F(Text, GlyphsNeverLeaveTheFrameMemory) {
  svga_mode = 1;
  draw_glyph16(630, 470, 'A' - 32, 9);  // the rows from 479 on would pass the frame's end: dropped
  // Column 630 is the glyph's full left column, so every row up to 478 is lit.
  EXPECT_EQ(pixel(630, 478), 9);
  EXPECT_EQ(pixel(630, 479), 0);
  // A negative position, a cell index one past the last, and row 2000 in the second frame must all
  // stay inside frame memory. Only the last byte is checked.
  draw_glyph16(-20, -5, 'A' - 32, 9);
  draw_glyph8(0, 0, FONT_CELLS, 9);  // no such cell
  frame_buffer = frame_memory + 65536;  // the second eye
  draw_glyph8(0, 2000, 'A' - 32, 4);
  frame_buffer = frame_memory;
  EXPECT_EQ(frame_memory[FRAME_BYTES - 1], 0);
}

TEST_F(Text, NoFontLoadedDrawsNothing) {
  uint8_t* small = font_glyphs;
  // Widths are still measured without glyphs. The pointer is restored before the check, so
  // TearDown and later tests see the loaded font.
  font_glyphs = nullptr;
  EXPECT_EQ(draw_text("A", 10, 10, 1), 10 + SMALL_WIDTH);
  font_glyphs = small;
  EXPECT_TRUE(frame_is_blank());
}

TEST_F(Text, FontWithTooFewCellsIsRefused) {
  // One cell short: 223 cells of 8 by 8.
  ASSERT_TRUE(datagen::write_pcx((dir / "short.pcx").string(), 8, 8 * (FONT_CELLS - 1), test_font(8, FONT_CELLS - 1),
                                 datagen::general_palette()));
  // The expected message is a regex, hence the escaped dot.
  EXPECT_EXIT(load_font("short.pcx"), testing::ExitedWithCode(1), "short\\.pcx holds 223 characters, fewer than 224");
  // Height 16 * FONT_CELLS - 1 leaves the last large cell one row short, so only 223 whole cells
  // fit.
  ASSERT_TRUE(datagen::write_pcx((dir / "short16.pcx").string(), 16, 16 * FONT_CELLS - 1,
                                 std::vector<uint8_t>(16 * (16 * FONT_CELLS - 1), 1), datagen::general_palette()));
  EXPECT_EXIT(load_font_hi("short16.pcx"), testing::ExitedWithCode(1), "fewer than 224");
  // A missing file ends the program with code 1 too.
  EXPECT_EXIT(load_font("missing.pcx"), testing::ExitedWithCode(1), "Can't open missing\\.pcx for reading\\.");
}

TEST_F(Text, FontPictureOfTheWrongWidthIsRefusedByName) {
  // The same 224 cells laid out 16 wide for the small font and 8 wide for the large one.
  struct Case {
    bool large;
    int width, height;
    const char* message;
  } cases[] = {
      {false, 16, 4 * FONT_CELLS, "wide16\\.pcx is 16 pixels wide, not 8"},
      {true, 8, 32 * FONT_CELLS, "narrow8\\.pcx is 8 pixels wide, not 16"},
      {false, 9, 8 * FONT_CELLS, "wide16\\.pcx is 9 pixels wide, not 8"},
  };
  for (const Case& c : cases) {
    // Each case rewrites the same file name that its message names.
    const std::string name = c.large ? "narrow8.pcx" : "wide16.pcx";
    ASSERT_TRUE(datagen::write_pcx((dir / name).string(), c.width, c.height,
                                   std::vector<uint8_t>(size_t(c.width) * c.height, 1), datagen::general_palette()));
    if (c.large)
      EXPECT_EXIT(load_font_hi(name.c_str()), testing::ExitedWithCode(1), c.message);
    else
      EXPECT_EXIT(load_font(name.c_str()), testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(Text, BuilderFontsLoadAndDraw) {
  ASSERT_TRUE(datagen::write_font_pcx((dir / "font.pcx").string(), 8));
  ASSERT_TRUE(datagen::write_font_pcx((dir / "svgafont.pcx").string(), 16));
  load_font("font.pcx");
  load_font_hi("svgafont.pcx");
  EXPECT_EQ(font_cells, FONT_CELLS);
  EXPECT_EQ(font_cells_hi, FONT_CELLS);
  // The builder's blanks get the same widths as the test fonts: 2 small and 3 large.
  EXPECT_EQ(font_widths[uint8_t(' ')], 2);
  EXPECT_EQ(font_widths_hi[uint8_t(' ')], 3);
  int pen = draw_text("MISSION COMPLETE", 10, 10, 255);
  // Sixteen characters must move the pen more than 3 pixels each on average.
  EXPECT_GT(pen, 10 + 16 * 3);
  EXPECT_FALSE(frame_is_blank());
}

TEST_F(Text, TextFileGetsABlankAndStopsAtTheTilde) {
  // CR LF turns into LF, a blank is put in front, and reading stops at the tilde.
  write("brief.txt", "Go north.\r\nThen west.~not this");
  char buffer[64];
  ASSERT_EQ(load_text_file("brief.txt", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, " Go north.\nThen west.");
  // A missing file returns 0.
  EXPECT_EQ(load_text_file("none.txt", buffer, sizeof buffer), 0);
}

TEST_F(Text, TextFileStopsAtTheBufferSize) {
  write("long.txt", std::string(100, 'x'));
  std::vector<char> buffer(12, '#');
  // The '!' at index 12 is a sentinel for writes past the given size.
  buffer.push_back('!');  // past the size given: never touched
  ASSERT_EQ(load_text_file("long.txt", buffer.data(), 12), 1);
  // Size 12 holds the leading blank, 10 x's and the terminator: 1 + 10 + 1.
  EXPECT_EQ(std::string(buffer.data()), " " + std::string(10, 'x'));
  EXPECT_EQ(buffer[12], '!');
  char one[1] = {'#'};
  // A size of 1 holds only the terminator, and the call still reports success.
  ASSERT_EQ(load_text_file("long.txt", one, 1), 1);
  EXPECT_EQ(one[0], '\0');
}
