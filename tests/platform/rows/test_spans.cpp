#include "platform/spans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "tests/platform/frame_fixture.h"
#include "platform/video.h"

using namespace drawtest;

namespace {

class Spans : public FrameTest {};

// A 64x64 page of distinct-enough, non-zero texels: (column c, row r) holds r * 3 + c + 1.
std::vector<uint8_t> page() {
  std::vector<uint8_t> p(64 * 64);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) p[r * 64 + c] = static_cast<uint8_t>(r * 3 + c + 1);
  return p;
}

}  // namespace

TEST_F(Spans, FillSpanWritesExactlyTheHalfOpenRangeAtAnyAlignment) {
  struct Case {
    int32_t x0, x1;
  } cases[] = {{100, 100}, {100, 101}, {101, 102}, {102, 103}, {103, 104},
               {101, 110}, {96, 129},  {110, 100}, {0, 3}};
  for (const Case& c : cases) {
    clear();
    span_x0 = c.x0;
    span_x1 = c.x1;
    span_colour0 = 0x107;  // only the low byte counts
    fill_span();
    std::vector<int> expected;
    for (int i = c.x0; i < c.x1; ++i) expected.push_back(i);
    EXPECT_EQ(changed(), expected) << c.x0 << ".." << c.x1;
    for (int i : expected) EXPECT_EQ(frame_memory[i], 7);
  }
}

TEST_F(Spans, SpansNeverLeaveTheFrameMemory) {
  // Ranges that start before the frame or run past its end are cut at its edges.
  span_colour0 = 1;
  span_x0 = -5;
  span_x1 = 3;
  fill_span();
  EXPECT_EQ(changed(), (std::vector<int>{0, 1, 2}));

  clear();
  span_x0 = FRAME_BYTES - 2;
  span_x1 = FRAME_BYTES + 100;
  gouraud_span();
  EXPECT_EQ(changed(), (std::vector<int>{FRAME_BYTES - 2, FRAME_BYTES - 1}));

  // The second eye's buffer lies 65,536 bytes in: a 640x480 row near its end is cut too.
  clear();
  const auto texels = page();
  span_source = texels.data();
  span_u0 = span_u1 = span_v0 = span_v1 = 0;
  span_y0 = 0;
  svga_mode = 1;
  frame_buffer = frame_memory + 65536;
  span_x0 = FRAME_BYTES - 65536 - 4;
  span_x1 = span_x0 + 64;
  texture_span();
  sprite_span64();
  EXPECT_EQ(changed(), (std::vector<int>{FRAME_BYTES - 4, FRAME_BYTES - 3, FRAME_BYTES - 2, FRAME_BYTES - 1}));
}

TEST_F(Spans, GouraudStepsComeFromTheDivisionTable) {
  struct Case {
    int32_t hi, c0, c1, pixels, first, last;
  } cases[] = {
      {0, 72, 104, 32, 72, 103},   // step 256
      {0, 72, 103, 32, 72, 102},   // step 248
      {0, 104, 72, 32, 104, 73},   // falling
      {0, 5, 5, 10, 5, 5},
      {1, 0, 100, 64, 0, 98},      // step div_table[32][100] / 2 = 400
  };
  for (const Case& c : cases) {
    clear();
    svga_mode = c.hi;
    span_x0 = 1000;
    span_x1 = 1000 + c.pixels;
    span_colour0 = c.c0;
    span_colour1 = c.c1;
    gouraud_span();
    EXPECT_EQ(changed().size(), size_t(c.pixels));
    EXPECT_EQ(frame_memory[1000], c.first);
    EXPECT_EQ(frame_memory[1000 + c.pixels - 1], c.last);
  }
  // The 640x480 case pixel by pixel: 1.5625 per pixel.
  for (int k = 0; k < 64; ++k) EXPECT_EQ(frame_memory[1000 + k], k * 400 >> 8) << k;

  clear();
  span_x0 = span_x1 = 1000;
  gouraud_span();
  EXPECT_TRUE(changed().empty());
}

TEST_F(Spans, SpriteSpansHalveTheSignedStepTheOthersTheMagnitude) {
  // 318 pixels in 640x480 use table row 159, where a change of 1 gives a step of 1: the
  // sprite span halves -1 to -1, the gouraud span halves 1 to 0.
  svga_mode = 1;
  std::vector<uint8_t> bitmap(64 * 64);
  std::iota(bitmap.begin(), bitmap.end(), 1);
  span_source = bitmap.data();
  span_x0 = 0;
  span_x1 = 318;
  span_y0 = 2;
  span_u0 = 10;
  span_u1 = 9;
  span_v0 = 0;
  sprite_span64();
  EXPECT_EQ(at(0, 2), bitmap[10]);
  EXPECT_EQ(at(1, 2), bitmap[9]);
  EXPECT_EQ(at(256, 2), bitmap[9]);
  EXPECT_EQ(at(257, 2), bitmap[8]);  // the truncated step runs on past the end value

  span_x0 = 640;
  span_x1 = 640 + 318;
  span_colour0 = 10;
  span_colour1 = 9;
  gouraud_span();
  for (int k = 0; k < 318; ++k) ASSERT_EQ(at(k, 1), 10) << k;
}

TEST_F(Spans, ShadeGradientRemapsThroughTheBlockAtTheLevel) {
  std::memset(frame_memory + 2000, 5, 40);
  span_x0 = 2000;
  span_x1 = 2020;
  span_colour0 = 0;
  span_colour1 = 10;  // step 128: levels 0, 0, 1, 1, ...
  shade_gradient_span();
  for (int k = 0; k < 20; ++k) EXPECT_EQ(frame_memory[2000 + k], shaded(k / 2, 5)) << k;
  EXPECT_EQ(frame_memory[2020], 5);

  // Levels past 127 read the last table, not past the block.
  span_x0 = 2020;
  span_x1 = 2030;
  span_colour0 = 120;
  span_colour1 = 140;  // step 512
  shade_gradient_span();
  for (int k = 0; k < 10; ++k) EXPECT_EQ(frame_memory[2020 + k], shaded(std::min(120 + 2 * k, 127), 5)) << k;
}

TEST_F(Spans, TextureSpanIncludesItsEndTheMaskedOneDoesNot) {
  const auto texels = page();
  span_source = texels.data();
  current_shade_table = shade_tables[3];
  struct Case {
    void (*span)();
    int32_t x0, x1;
    size_t written;
  } cases[] = {
      {texture_span, 100, 103, 4}, {texture_span_masked, 100, 103, 3},
      {texture_span, 100, 101, 2}, {texture_span_masked, 100, 101, 1},
      {texture_span, 100, 100, 0}, {texture_span_masked, 100, 100, 0},
      {texture_span, 100, 90, 0},
  };
  for (const Case& c : cases) {
    clear();
    span_x0 = c.x0;
    span_x1 = c.x1;
    span_u0 = 1;
    span_u1 = 1 + (c.x1 - c.x0);
    span_v0 = span_v1 = 2;
    c.span();
    EXPECT_EQ(changed().size(), c.written) << c.x0 << ".." << c.x1;
    for (size_t k = 0; k < c.written; ++k)
      EXPECT_EQ(frame_memory[100 + k], shaded(3, texels[2 * 64 + 1 + k])) << k;
  }
}

TEST_F(Spans, TextureCoordinatesWrapAndLargeChangesStayInThePage) {
  const auto texels = page();
  span_source = texels.data();
  // u from 60 to 68 over 8 pixels: columns 60..63, then 0..3 of the same row.
  span_x0 = 500;
  span_x1 = 508;
  span_u0 = 60;
  span_u1 = 68;
  span_v0 = span_v1 = 70;  // row 6
  texture_span();
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(frame_memory[500 + k], shaded(0, texels[6 * 64 + (60 + k) % 64])) << k;

  // A change beyond the table's 255 columns takes the same quotient by division.
  clear();
  span_x0 = 500;
  span_x1 = 510;
  span_u0 = 0;
  span_u1 = 1000;  // 100 texels a pixel
  span_v0 = span_v1 = 0;
  texture_span();
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(frame_memory[500 + k], shaded(0, texels[(k * 100) % 64])) << k;
}

TEST_F(Spans, MaskedTexelZeroLeavesThePixel) {
  std::vector<uint8_t> texels(64 * 64, 9);
  texels[5] = 0;
  span_source = texels.data();
  span_x0 = 10;
  span_x1 = 20;
  span_u0 = 0;
  span_u1 = 10;
  span_v0 = span_v1 = 0;
  texture_span_masked();
  EXPECT_EQ(frame_memory[15], SENTINEL);
  EXPECT_EQ(frame_memory[14], shaded(0, 9));
  EXPECT_EQ(changed().size(), 9u);
}

TEST_F(Spans, SpriteSpansReadOneRowOfTheirWidth) {
  std::vector<uint8_t> bitmap(128 * 128);
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i % 251 + 1);
  bitmap[3 * 64 + 2] = 0;  // transparent in the 64-wide reading of row 3
  span_source = bitmap.data();
  current_shade_table = shade_tables[7];
  struct Case {
    void (*span)();
    int width;
    bool shaded;
  } cases[] = {{sprite_span64, 64, false}, {sprite_span64_shaded, 64, true},
               {sprite_span128, 128, false}, {sprite_span128_shaded, 128, true}};
  for (const Case& c : cases) {
    clear();
    span_x0 = 20;
    span_x1 = 28;
    span_y0 = 4;
    span_u0 = 0;
    span_u1 = 8;
    span_v0 = 3;
    c.span();
    for (int k = 0; k < 8; ++k) {
      const uint8_t texel = bitmap[3 * c.width + k];
      const uint8_t expected = texel == 0 ? SENTINEL : c.shaded ? shaded(7, texel) : texel;
      EXPECT_EQ(at(20 + k, 4), expected) << c.width << " " << k;
    }
    EXPECT_EQ(changed().size(), c.width == 64 ? 7u : 8u);
  }
}

TEST_F(Spans, SpriteSpansMirrorAndHoldIndicesInsideTheBitmap) {
  std::vector<uint8_t> bitmap(64 * 64);
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i % 250 + 1);
  span_source = bitmap.data();
  span_y0 = 0;
  span_x0 = 0;
  span_x1 = 4;
  span_u0 = 7;
  span_u1 = 3;  // mirrored
  span_v0 = 1;
  sprite_span64();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(at(k, 0), bitmap[64 + 7 - k]) << k;

  // A row or column one past the bitmap (an exclusive end handed in as a value) takes the edge.
  clear();
  span_u0 = 62;
  span_u1 = 66;
  span_v0 = 64;
  sprite_span64();
  EXPECT_EQ(at(0, 0), bitmap[63 * 64 + 62]);
  EXPECT_EQ(at(3, 0), bitmap[63 * 64 + 63]);
}

TEST_F(Spans, CopySpanIsInclusiveFromTheSameRowOfTheSource) {
  std::vector<uint8_t> backdrop(LOW_WIDTH * LOW_HEIGHT);
  for (size_t i = 0; i < backdrop.size(); ++i) backdrop[i] = static_cast<uint8_t>(i * 7 + 1);
  span_source = backdrop.data();
  struct Case {
    int32_t x0, x1;
    size_t copied;
  } cases[] = {{10, 10, 1}, {10, 13, 4}, {10, 20, 11}, {10, 9, 0}};
  for (const Case& c : cases) {
    clear();
    span_x0 = c.x0;
    span_x1 = c.x1;
    span_y0 = 5;
    span_u0 = 30;
    span_v0 = 8;
    copy_span();
    EXPECT_EQ(changed().size(), c.copied);
    for (size_t k = 0; k < c.copied; ++k) EXPECT_EQ(at(c.x0 + k, 5), backdrop[8 * 320 + 30 + k]);
  }
}

TEST_F(Spans, ClearSpanZeroesWholeDwords) {
  clear_span(10, 21);  // 11 bytes: two dwords
  EXPECT_EQ(changed(), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
  for (int i = 10; i < 18; ++i) EXPECT_EQ(frame_memory[i], 0);
  clear();
  clear_span(10, 13);
  EXPECT_TRUE(changed().empty());
}

TEST_F(Spans, CopyBlockHiCopiesWholeDwordsInsideTheScreen) {
  std::vector<uint8_t> source(FRAME_BYTES);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 199);
  // A row is span_x1 / 4 + 1 dwords: bytes x .. x + 4 * (span_x1 / 4) + 3.
  struct Case {
    int32_t x, y, width, rows;
    int x0, y0, x1, y1;  // the rectangle expected to change
  } cases[] = {
      {10, 5, 10, 3, 10, 5, 22, 8},        // three dwords: columns 10..21
      {10, 5, 8, 3, 10, 5, 22, 8},         // a width of whole dwords still takes one more
      {10, 5, 11, 1, 10, 5, 22, 6},
      {10, 5, 1, 1, 10, 5, 14, 6},
      {10, 5, 0, 3, 10, 5, 14, 8},         // width 0: one dword
      {630, 0, 20, 2, 630, 0, 640, 2},     // cut at the row's end, not wrapped into the next
      {100, 478, 8, 5, 100, 478, 112, 480},  // cut at the last row
      {-4, 0, 8, 1, 0, 0, 8, 1},
      {10, 5, -1, 3, 0, 0, 0, 0},          // no width at all
  };
  for (const Case& c : cases) {
    clear();
    span_x0 = c.x;
    span_y0 = c.y;
    span_x1 = c.width;
    span_y1 = c.rows;
    copy_block_hi(source.data());
    const auto expected = rect(c.x0, c.y0, c.x1, c.y1, 640);
    EXPECT_EQ(changed(), expected) << c.x << "," << c.y << " " << c.width << "x" << c.rows;
    for (int i : expected) ASSERT_EQ(frame_memory[i], source[i]);
  }
}
