// The frame decoders: every block code and variant, skip runs, copies that overlap or leave
// their buffer, half-height rows, bit 15 of true colour, word maps, skip words and fields.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "media/movie.h"
#include "tests/support/test_support.h"

namespace {

class Decode : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    movie_reset();
  }
  void TearDown() override {
    movie_reset();
    machine_shutdown();
  }
  // Frame buffers of w x h blocks; the current frame holds 200 + (x + y) % 50, the previous
  // frame the line number times 3 plus the column, so every copy shows where it came from.
  void frame(uint32_t w, uint32_t h, uint32_t fields = 1, bool true_colour = false, int flags = 0) {
    SetMovieModeFlags(flags);
    ASSERT_EQ(InitMovieVideo(w, h, fields, true_colour), 1);
    for (uint32_t i = 0; i < movie_pitch * movie_frame_lines; ++i) {
      uint32_t x = i % movie_pitch, y = i / movie_pitch;
      movie_current_frame.ptr[i] = uint8_t(200 + (x + y) % 50);
      movie_previous_frame.ptr[i] = uint8_t(y * 3 + x);
    }
  }
  uint8_t cur(uint32_t x, uint32_t y) const { return movie_current_frame.ptr[y * movie_pitch + x]; }
  uint8_t old_cur(uint32_t x, uint32_t y) const { return uint8_t(200 + (x + y) % 50); }
  uint8_t prev(uint32_t x, uint32_t y) const { return uint8_t(y * 3 + x); }
  uint16_t cur16(uint32_t x, uint32_t y) const {
    return uint16_t(cur(2 * x, y) | (cur(2 * x + 1, y) << 8));
  }
  // Pixels of one block line, 8-bit.
  std::vector<uint8_t> line(uint32_t bx, uint32_t by, uint32_t l, uint32_t block_lines = 8) const {
    std::vector<uint8_t> v;
    for (uint32_t x = 0; x < 8; ++x) v.push_back(cur(8 * bx + x, block_lines * by + l));
    return v;
  }
  int decode(const std::vector<uint8_t>& map, const std::vector<uint8_t>& data) {
    return DecodeMovieFrame8(map.data(), map.size(), data.data(), data.size(), 0, 0, movie_width_blocks,
                             movie_height_blocks);
  }
  bool block_unchanged(uint32_t bx, uint32_t by) const {
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x)
        if (cur(8 * bx + x, 8 * by + y) != old_cur(8 * bx + x, 8 * by + y)) return false;
    return true;
  }
};

using Bytes = std::vector<uint8_t>;

}  // namespace

TEST_F(Decode, SkipRunsLeaveTheirPairsAndTheRunsAcrossRowsUnchanged) {
  struct Case {
    Bytes map;
    int unchanged_pairs;  // from the first; the rest are filled with colour 7
  };
  // Two pairs a row, five rows: ten pairs.
  const Case cases[] = {
      {{0x66, 0xEE, 0xEE}, 8},           // count 6: eight pairs, over four rows
      {{0x06, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 2},
      {{0xEE, 0x06, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, -1},  // starts at a row's last pair
      {{0xF6}, 10},                      // 17 pairs asked, the run ends at the last pair
  };
  for (const Case& c : cases) {
    frame(4, 5);
    ASSERT_EQ(decode(c.map, Bytes(16, 7)), 1);
    for (int pair = 0; pair < 10; ++pair) {
      bool expect_unchanged = c.unchanged_pairs >= 0 ? pair < c.unchanged_pairs : (pair == 1 || pair == 2);
      uint32_t bx = uint32_t(pair % 2) * 2, by = uint32_t(pair / 2);
      EXPECT_EQ(block_unchanged(bx, by) && block_unchanged(bx + 1, by), expect_unchanged) << "pair " << pair;
      if (!expect_unchanged) {
        EXPECT_EQ(cur(8 * bx, 8 * by), 7);
      }
    }
  }
}

TEST_F(Decode, PatternCodesDrawTheirVariants) {
  struct Case {
    const char* name;
    uint8_t code;
    Bytes data;
    std::vector<Bytes> lines;  // expected top lines of the block
    size_t bytes;              // what the code consumed (the next block's fill byte follows)
  };
  const Case cases[] = {
      {"two colours 8x8, c0 = c1 takes 10 bytes", 7, {5, 5, 0xFF, 0, 0, 0, 0, 0, 0, 0}, {{5, 5, 5, 5, 5, 5, 5, 5}}, 10},
      {"two colours 5, 9, top pattern 0x01", 7, {5, 9, 0x01, 0, 0, 0, 0, 0, 0, 0}, {{9, 5, 5, 5, 5, 5, 5, 5}}, 10},
      {"two colours 2x2 cells", 7, {9, 5, 0x21, 0x00}, {{5, 5, 9, 9, 9, 9, 9, 9}, {5, 5, 9, 9, 9, 9, 9, 9}, {9, 9, 5, 5, 9, 9, 9, 9}}, 4},
      {"four colours 10, 20, 30, 40, pattern E4 1B", 9, {10, 20, 30, 40, 0xE4, 0x1B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {{10, 20, 30, 40, 40, 30, 20, 10}}, 20},
      {"four colours 2x2", 9, {10, 20, 40, 30, 0xE4, 0, 0, 0}, {{10, 10, 20, 20, 40, 40, 30, 30}, {10, 10, 20, 20, 40, 40, 30, 30}}, 8},
      {"four colours 2x1", 9, {20, 10, 30, 40, 0xE4, 0x1B, 0, 0, 0, 0, 0, 0}, {{20, 20, 10, 10, 30, 30, 40, 40}, {40, 40, 30, 30, 10, 10, 20, 20}}, 12},
      {"four colours 1x2", 9, {20, 10, 40, 30, 0xE4, 0x1B, 0, 0, 0, 0, 0, 0}, {{20, 10, 40, 30, 30, 40, 10, 20}, {20, 10, 40, 30, 30, 40, 10, 20}}, 12},
      {"split two colours, quadrants down the left first", 8,
       {1, 2, 0x0F, 0, 3, 4, 0, 0, 5, 6, 0xFF, 0xFF, 7, 8, 0, 0}, {{2, 2, 2, 2, 6, 6, 6, 6}}, 16},
      {"split two colours 9, 3 then 5, 5: left and right", 8, {9, 3, 0x01, 0, 0, 0, 5, 5, 0x0F, 0, 0, 0},
       {{3, 9, 9, 9, 5, 5, 5, 5}}, 12},
      {"split two colours, top and bottom", 8, {9, 3, 0x01, 0, 0, 0, 6, 5, 0, 0, 0, 0}, {{3, 9, 9, 9, 9, 9, 9, 9}}, 12},
      {"split four colours, quadrants", 10,
       {1, 2, 3, 4, 0xE4, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 0, 5, 6, 7, 8, 0x1B, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 0},
       {{1, 2, 3, 4, 8, 7, 6, 5}}, 32},
      {"split four colours, left and right", 10,
       {2, 1, 3, 4, 0xE4, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 0x1B, 0, 0, 0, 0, 0, 0, 0},
       {{2, 1, 3, 4, 8, 7, 6, 5}}, 24},
      {"split four colours, top and bottom", 10,
       {2, 1, 3, 4, 0xE4, 0x1B, 0, 0, 0, 0, 0, 0, 6, 5, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0},
       {{2, 1, 3, 4, 4, 3, 1, 2}}, 24},
      {"raw 2x2", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {{1, 1, 2, 2, 3, 3, 4, 4}, {1, 1, 2, 2, 3, 3, 4, 4}, {5, 5, 6, 6, 7, 7, 8, 8}}, 16},
      {"quadrant fill along the top first", 13, {1, 2, 3, 4}, {{1, 1, 1, 1, 2, 2, 2, 2}}, 4},
      {"fill", 14, {42}, {{42, 42, 42, 42, 42, 42, 42, 42}}, 1},
      {"checker", 15, {1, 2}, {{1, 2, 1, 2, 1, 2, 1, 2}, {2, 1, 2, 1, 2, 1, 2, 1}, {1, 2, 1, 2, 1, 2, 1, 2}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame(2, 1);
    Bytes data = c.data;
    data.push_back(77);  // the right block's fill
    ASSERT_EQ(decode({uint8_t(c.code | 0xE0)}, data), 1);
    for (size_t l = 0; l < c.lines.size(); ++l) EXPECT_EQ(line(0, 0, uint32_t(l)), c.lines[l]) << "line " << l;
    EXPECT_EQ(cur(8, 0), 77) << "the code took " << c.bytes << " bytes";
  }
  // The bottom quadrants of the quadrant fill, and the split code's second quadrant (bottom left).
  frame(2, 1);
  ASSERT_EQ(decode({0xED}, {1, 2, 3, 4, 0}), 1);
  EXPECT_EQ(line(0, 0, 7), (Bytes{3, 3, 3, 3, 4, 4, 4, 4}));
  frame(2, 1);
  ASSERT_EQ(decode({0xE8}, {1, 2, 0, 0, 3, 4, 0xFF, 0xFF, 5, 6, 0, 0, 7, 8, 0, 0, 0}), 1);
  EXPECT_EQ(line(0, 0, 7), (Bytes{4, 4, 4, 4, 7, 7, 7, 7}));
}

TEST_F(Decode, RawBlockLinesComeTopFirst) {
  frame(2, 1);
  Bytes raw(64);
  for (int i = 0; i < 64; ++i) raw[i] = uint8_t(i);
  raw.push_back(0);
  ASSERT_EQ(decode({0xEB}, raw), 1);
  EXPECT_EQ(line(0, 0, 0), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(line(0, 0, 7), (Bytes{56, 57, 58, 59, 60, 61, 62, 63}));
}

TEST_F(Decode, CopiesTakeTheirSourceByVector) {
  // Frame 4 x 3 blocks (32 pixels a line); the block decoded is the map's first of row 1.
  struct Case {
    const char* name;
    uint8_t code;
    Bytes data;
    bool from_previous;
    int dx, dy;  // where the block's top-left pixel came from, relative to (0, 8)
  };
  const Case cases[] = {
      {"copy previous", 0, {}, true, 0, 0},
      {"forward b = 0: the next block, not yet decoded", 2, {0}, false, 8, 0},
      {"forward b = 7", 2, {7}, false, 8, 1},
      {"backward b = 56: 14 right, 8 up", 3, {56}, false, 14, -8},
      {"previous near b = 0x9A", 4, {0x9A}, true, 2, 1},
      {"previous vector -1, 0: the last pixel of the line above", 5, {0xFF, 0x00}, true, -1, 0},
      {"previous vector 5, -8", 5, {0x05, 0xF8}, true, 5, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame(4, 3);
    Bytes map = {0x11, 0x11, uint8_t(0x10 | c.code), 0x11, 0x11, 0x11};
    Bytes data = c.data;
    ASSERT_EQ(decode(map, data), 1);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        // Linear addressing: a source past a line's end continues on the next line.
        int64_t at = int64_t(8 + y + c.dy) * 32 + x + c.dx;
        uint32_t sx = uint32_t(at % 32), sy = uint32_t(at / 32);
        uint8_t want = c.from_previous ? prev(sx, sy) : old_cur(sx, sy);
        ASSERT_EQ(cur(x, 8 + y), want) << x << "," << y;
      }
  }
}

TEST_F(Decode, ACopyFromOutsideItsBufferLeavesTheBlock) {
  struct Case {
    uint8_t code;
    Bytes data;
  };
  // The top-left block copies from above the frame or before its start.
  const Case cases[] = {{5, {0xFF, 0x00}}, {5, {0x00, 0xF8}}, {4, {0x00}}, {3, {0}}};
  for (const Case& c : cases) {
    frame(2, 1);
    ASSERT_EQ(decode({uint8_t(0x10 | c.code)}, c.data), 1);
    EXPECT_TRUE(block_unchanged(0, 0)) << int(c.code);
  }
  // And a copy past the end of the frame.
  frame(2, 1);
  ASSERT_EQ(decode({0x51}, {0x00, 0x01}), 1);
  EXPECT_TRUE(block_unchanged(1, 0));
}

TEST_F(Decode, AShortMapOrStreamMakesTheFrameInvalid) {
  struct Case {
    Bytes map, data;
  };
  const Case cases[] = {{{0xEE}, {}},          // the fill byte missing
                        {{}, {}},              // no map at all
                        {{0x1B}, Bytes(63)},   // a raw block one byte short
                        {{0x15}, {0xFF}}};     // a vector one byte short
  for (const Case& c : cases) {
    frame(2, 1);
    EXPECT_EQ(decode(c.map, c.data), 0);
  }
}

TEST_F(Decode, HalfHeightRowsShowTheEvenLines) {
  frame(2, 2, 1, false, 5);
  EXPECT_EQ(movie_frame_lines, 8u);
  Bytes raw(64);
  for (int i = 0; i < 64; ++i) raw[i] = uint8_t(i);
  // Row 0: raw, checker. Row 1: backward b = 0 (8 left, same lines), forward b = 7 (8, 1 -> 0).
  Bytes data = raw;
  data.insert(data.end(), {1, 2, 0, 7});
  ASSERT_EQ(DecodeMovieFrame8Half(Bytes{0xFB, 0x23}.data(), 2, data.data(), data.size(), 0, 0, 2, 2), 1);
  for (uint32_t l = 0; l < 4; ++l) EXPECT_EQ(cur(0, l), 16 * l);  // bytes 0, 16, 32, 48
  EXPECT_EQ(line(1, 0, 0, 4), (Bytes{1, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(line(1, 0, 1, 4), (Bytes{2, 1, 2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(line(1, 0, 2, 4), (Bytes{1, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(line(1, 0, 3, 4), (Bytes{2, 1, 2, 1, 2, 1, 2, 1}));
  // Row 1's left block copies from 8 pixels to its left, on the same lines: linearly, its top
  // line comes from the end of line 3, the checker's last line.
  EXPECT_EQ(line(0, 1, 0, 4), (Bytes{2, 1, 2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(movie_rect.height, 8u);
}

TEST_F(Decode, HalfHeightMotionHalvesTheVerticalComponent) {
  struct Case {
    const char* name;
    uint8_t code;
    Bytes data;
    int dx, dy;
  };
  const Case cases[] = {
      {"backward b = 0: 8 left, same lines", 3, {0}, -8, 0},
      {"forward b = 7: (8, 1) stays on its lines", 2, {7}, 8, 0},
      {"previous vector dy = -3: one line up", 5, {0x00, 0xFD}, 0, -1},
      {"forward b = 56 + 29 + 1: (-13, 9) -> 4 lines", 2, {86}, -13, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame(4, 3, 1, false, 6);
    Bytes map = {0x11, 0x11, uint8_t(0x10 | c.code), 0x11, 0x11, 0x11};
    ASSERT_EQ(DecodeMovieFrame8Half(map.data(), map.size(), c.data.data(), c.data.size(), 0, 0, 4, 3), 1);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        int64_t at = int64_t(4 + y + c.dy) * 32 + x + c.dx;
        uint32_t sx = uint32_t(at % 32), sy = uint32_t(at / 32);
        uint8_t want = c.code == 5 ? prev(sx, sy) : old_cur(sx, sy);
        ASSERT_EQ(cur(x, 4 + y), want) << x << "," << y;
      }
  }
}

TEST_F(Decode, TrueColourStreamsAndBit15) {
  // Data 0x10 0x00: vector stream at byte 16, main stream at byte 2. Map: code 2 then 11.
  frame(2, 1, 1, true);
  Bytes raw(128);
  for (int i = 0; i < 128; ++i) raw[i] = uint8_t(i + 1);
  // The raw block's bytes sit at 2..129 of the data: before and across the vector stream.
  Bytes frame_data = {0x10, 0x00};
  frame_data.insert(frame_data.end(), raw.begin(), raw.begin() + 14);
  frame_data.push_back(0);  // byte 16: the vector byte
  frame_data.insert(frame_data.end(), raw.begin() + 14, raw.end());
  // The main stream runs on through byte 16 as well (streams are read independently).
  Bytes main_view(frame_data.begin() + 2, frame_data.begin() + 130);
  std::vector<uint8_t> before(movie_current_frame.ptr, movie_current_frame.ptr + movie_pitch * 8);
  ASSERT_EQ(DecodeMovieFrame16(Bytes{0xB2}.data(), 1, frame_data.data(), frame_data.size(), 0, 0, 2, 1), 1);
  // Left block: copied from 8 pixels (16 bytes) right, before the right block was drawn.
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(cur(x, y), before[y * 32 + 16 + x]);
  EXPECT_EQ(cur16(8, 0), uint16_t(main_view[0] | (main_view[1] << 8)));

  struct Case {
    const char* name;
    uint8_t code;
    Bytes data;
    std::vector<uint16_t> top;  // the top line's 8 pixels
  };
  const Case cases[] = {
      {"two colours 2x2, both cleared", 7, {0x01, 0x80, 0x02, 0x80, 0x01, 0x00}, {2, 2, 1, 1, 1, 1, 1, 1}},
      {"two colours 8x8, c1 as stored", 7, {0x01, 0x00, 0x02, 0x80, 0xFF, 0, 0, 0, 0, 0, 0, 0},
       {0x8002, 0x8002, 0x8002, 0x8002, 0x8002, 0x8002, 0x8002, 0x8002}},
      {"four colours 2x1, c0 cleared", 9, {0x00, 0x80, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0xE4, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 5, 5, 6, 6, 7, 7}},
      {"fill", 14, {0x34, 0x92}, {0x9234, 0x9234, 0x9234, 0x9234, 0x9234, 0x9234, 0x9234, 0x9234}},
      // Code 8: the first word's bit 15 clear gives quadrants (top-left, bottom-left,
      // top-right, bottom-right), colours as stored; set, the second part's c0 decides.
      {"two colours by quadrant, as stored", 8,
       {0x11, 0x00, 0x22, 0x80, 0x05, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00,
        0x33, 0x80, 0x44, 0x00, 0x0E, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00},
       {0x8022, 0x0011, 0x8022, 0x0011, 0x8033, 0x0044, 0x0044, 0x0044}},
      {"two colours by left and right half, the left half cleared", 8,
       {0x11, 0x80, 0x22, 0x80, 0x09, 0x00, 0x00, 0x00, 0x33, 0x00, 0x44, 0x80, 0x06, 0x00, 0x00, 0x00},
       {0x0022, 0x0011, 0x0011, 0x0022, 0x0033, 0x8044, 0x8044, 0x0033}},
      {"two colours by top and bottom half, both cleared", 8,
       {0x11, 0x80, 0x22, 0x80, 0xA5, 0x00, 0x00, 0x00, 0x33, 0x80, 0x44, 0x80, 0x00, 0x00, 0x00, 0x00},
       {0x0022, 0x0011, 0x0022, 0x0011, 0x0011, 0x0022, 0x0011, 0x0022}},
      // Code 10 likewise, by the first word and then the word at bytes 16-17; only each part's
      // first colour is cleared.
      {"four colours by quadrant, as stored", 10,
       {0x01, 0x00, 0x02, 0x80, 0x03, 0x00, 0x04, 0x80, 0xE4, 0x00, 0x00, 0x00,
        0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x09, 0x80, 0x0A, 0x00, 0x0B, 0x80, 0x0C, 0x00, 0x1B, 0x00, 0x00, 0x00,
        0x0D, 0x00, 0x0E, 0x00, 0x0F, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},
       {0x0001, 0x8002, 0x0003, 0x8004, 0x000C, 0x800B, 0x000A, 0x8009}},
      {"four colours by left and right half, the left half's first cleared", 10,
       {0x01, 0x80, 0x02, 0x80, 0x03, 0x00, 0x04, 0x80, 0xE4, 0, 0, 0, 0, 0, 0, 0,
        0x05, 0x00, 0x06, 0x80, 0x07, 0x00, 0x08, 0x80, 0x1B, 0, 0, 0, 0, 0, 0, 0},
       {0x0001, 0x8002, 0x0003, 0x8004, 0x8008, 0x0007, 0x8006, 0x0005}},
      {"four colours by top and bottom half, each first cleared", 10,
       {0x01, 0x80, 0x02, 0x00, 0x03, 0x80, 0x04, 0x00, 0xE4, 0x1B, 0, 0, 0, 0, 0, 0,
        0x05, 0x80, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0},
       {0x0001, 0x0002, 0x8003, 0x0004, 0x0004, 0x8003, 0x0002, 0x0001}},
      {"quadrants", 13, {1, 0, 2, 0, 3, 0, 4, 0}, {1, 1, 1, 1, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame(2, 1, 1, true);
    Bytes d = {0, 0};
    d.insert(d.end(), c.data.begin(), c.data.end());
    d[0] = uint8_t(d.size());
    ASSERT_EQ(DecodeMovieFrame16(Bytes{uint8_t(0x10 | c.code)}.data(), 1, d.data(), d.size(), 0, 0, 2, 1), 1);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(cur16(x, 0), c.top[x]) << x;
  }
}

TEST_F(Decode, TrueColourCurrentVectorOverlapsIn4ByteUnits) {
  frame(2, 1, 1, true);
  std::vector<uint16_t> p(9);  // p[0] is the pixel left of the right block's top line
  for (uint32_t x = 0; x < 9; ++x) p[x] = cur16(7 + x, 0);
  Bytes d = {4, 0, 0xFF, 0x00};
  ASSERT_EQ(DecodeMovieFrame16(Bytes{0x61}.data(), 1, d.data(), d.size(), 0, 0, 2, 1), 1);
  // p-1, p0, p0, p2, p2, p4, p4, p6
  std::vector<uint16_t> want = {p[0], p[1], p[1], p[3], p[3], p[5], p[5], p[7]};
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(cur16(8 + x, 0), want[x]) << x;
}

TEST_F(Decode, WordMapWordsCopyFromEitherBuffer) {
  // 8-bit, one field, 4 x 3 blocks (P = 32): the block decoded is (1, 1), the others raw.
  struct Case {
    const char* name;
    uint16_t word;
    bool from_previous;
    int offset;       // pixels from the block's own position
    bool overlap;     // the 0x3FFF case: the second unit repeats what the first wrote
  };
  const Case cases[] = {
      {"one line below, current", uint16_t(0x4000 + 32), false, 32, false},
      {"same block, previous", 0xC000, true, 0, false},
      {"one pixel right, current", 0x4001, false, 1, false},
      {"one pixel left, current", 0x3FFF, false, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame(4, 3);
    // Every other block raw with value 50 + block index, so sources are known after pass 1.
    Bytes words, raw;
    for (int i = 0; i < 12; ++i) {
      uint16_t w = i == 5 ? c.word : 0;
      words.push_back(uint8_t(w));
      words.push_back(uint8_t(w >> 8));
      if (w == 0) raw.insert(raw.end(), 64, uint8_t(50 + i));
    }
    Bytes data = words;
    data.insert(data.end(), raw.begin(), raw.end());
    std::vector<uint8_t> after_raw(movie_current_frame.ptr, movie_current_frame.ptr + 32 * 24);
    for (int i = 0; i < 12; ++i)
      if (i != 5)
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) after_raw[(8 * (i / 4) + y) * 32 + 8 * (i % 4) + x] = uint8_t(50 + i);
    ASSERT_EQ(DecodeMovieWordFrame(data.data(), data.size(), 0, 0, 4, 3), 1);
    for (int y = 0; y < 8; ++y) {
      std::vector<uint8_t> want(8);
      for (int x = 0; x < 8; ++x) {
        int at = (8 + y) * 32 + 8 + x + c.offset;
        want[x] = c.from_previous ? prev(uint32_t(at % 32), uint32_t(at / 32)) : after_raw[at];
      }
      if (c.overlap) want = {want[0], want[1], want[2], want[3], want[3], want[5], want[6], want[7]};
      EXPECT_EQ(line(1, 1, uint32_t(y)), want) << "line " << y;
    }
  }
}

TEST_F(Decode, SkipWordsAndFields) {
  struct Case {
    Bytes skip;
    std::vector<bool> coded;  // of the 4 blocks
  };
  // 2 x 2 blocks; a coded block takes a raw block of colour 9.
  const Case cases[] = {
      {{0x00, 0x80, 0x00, 0xA0, 0x00, 0x60}, {true, false, false, true}},  // 8000: none; A000: 1, 0; 6000: 0, 1
      {{0x01, 0x00}, {false, false, false, false}},                        // 15 flags, all 0
      {{0x00, 0x00, 0x00, 0xF8}, {true, true, true, true}},                // a zero word passed over
  };
  for (const Case& c : cases) {
    frame(2, 2);
    Bytes words, raw;
    for (bool b : c.coded) {
      if (b) {
        words.insert(words.end(), {0, 0});
        raw.insert(raw.end(), 64, 9);
      }
    }
    ASSERT_EQ(DecodeMovieWordFrameSkip(c.skip.data(), c.skip.size(), words.data(), words.size(), raw.data(),
                                       raw.size(), 0, 0, 2, 2),
              1);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(!block_unchanged(uint32_t(b % 2), uint32_t(b / 2)), c.coded[b]) << b;
  }
  // Two fields, one block: the first word fills the even lines, the second the odd ones.
  frame(1, 1, 2);
  Bytes data = {0, 0, 0, 0};
  data.insert(data.end(), 64, 3);
  data.insert(data.end(), 64, 4);
  ASSERT_EQ(DecodeMovieWordFrame(data.data(), data.size(), 0, 0, 1, 1), 1);
  for (uint32_t l = 0; l < 16; ++l) EXPECT_EQ(cur(0, l), l % 2 ? 4 : 3) << l;
  // Short skip map, short words.
  frame(2, 2);
  EXPECT_EQ(DecodeMovieWordFrameSkip(Bytes{0x00}.data(), 1, nullptr, 0, nullptr, 0, 0, 0, 2, 2), 0);
}

TEST_F(Decode, TablesFollowTheirRules) {
  EXPECT_EQ(movie_forward_vectors[0].dx, 8);
  EXPECT_EQ(movie_forward_vectors[7].dx, 8);
  EXPECT_EQ(movie_forward_vectors[7].dy, 1);
  EXPECT_EQ(movie_forward_vectors[56].dx, -14);
  EXPECT_EQ(movie_forward_vectors[56].dy, 8);
  EXPECT_EQ(movie_forward_vectors[255].dx, 11);
  EXPECT_EQ(movie_forward_vectors[255].dy, 14);
  EXPECT_EQ(movie_local_vectors[0x00].dx, -8);
  EXPECT_EQ(movie_local_vectors[0xFF].dy, 7);
  frame(40, 25);
  EXPECT_EQ(movie_row_offsets[1], 320);
  EXPECT_EQ(movie_row_offsets[0xFF], -320);
  EXPECT_EQ(movie_row_offsets[0x80], -128 * 320);
}
