#include "platform/draw2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/platform/frame_fixture.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"
#include "tests/support/test_support.h"

using namespace drawtest;

namespace {

class Draw2d : public FrameTest {};

using Pixels = std::vector<std::pair<int, int>>;

// Pixels in memory order (row by row, then by column), as changed_pixels() lists them.
Pixels sorted(Pixels p) {
  std::sort(p.begin(), p.end(),
            [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
  return p;
}

Pixels row_run(int x0, int x1, int y) {
  Pixels p;
  for (int x = x0; x <= x1; ++x) p.push_back({x, y});
  return p;
}

Pixels column_run(int x, int y0, int y1) {
  Pixels p;
  for (int y = y0; y <= y1; ++y) p.push_back({x, y});
  return p;
}

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

}  // namespace

TEST_F(Draw2d, LineCases) {
  Pixels diagonal;
  for (int k = 0; k < 198; ++k) diagonal.push_back({k, k});
  Pixels entering;
  for (int k = 0; k < 10; ++k) entering.push_back({k, 10 + k});
  struct Case {
    int hi;
    int32_t x0, y0, x1, y1;
    Pixels expected;
  } cases[] = {
      {0, 10, 10, 10, 10, {}},
      {0, 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},  // end point not drawn
      {0, -10, 5, 10, 5, row_run(0, 9, 5)},               // clipped on the left
      {0, -10, 0, 10, 20, entering},                       // enters through the left edge at (0, 10)
      {0, -10, -10, -5, 50, {}},                           // wholly left of the window
      {0, 5, -10, 100, -1, {}},                            // wholly above
      {0, 319, 198, 400, 300, {}},                         // clips to a single point
      // Products beyond 64 bits: clipped to (0, 0)..(198, 198) exactly.
      {0, kMin, kMin, kMax, kMax, diagonal},
      {1, 0, 0, 4, 0, row_run(0, 7, 0)},                   // columns doubled
      {1, 0, 100, 0, 101, column_run(0, 239, 241)},        // rows 100 -> 239, 101 -> 242
  };
  for (const Case& c : cases) {
    clear();
    svga_mode = c.hi;
    draw_line(c.x0, c.y0, c.x1, c.y1, 3);
    EXPECT_EQ(changed_pixels(), sorted(c.expected)) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST_F(Draw2d, HorizontalAndVerticalLinesUseTheirOwnRowScaling) {
  struct Case {
    bool vertical;
    int hi;
    int32_t a, b, at;
    Pixels expected;
  } cases[] = {
      {false, 0, 5, 5, 50, {}},
      {false, 0, 5, 9, 50, row_run(5, 9, 50)},
      {false, 0, 9, 5, 50, row_run(5, 9, 50)},
      {false, 0, 300, 400, 10, row_run(300, 319, 10)},
      {false, 0, 319, 400, 10, {}},  // clamped start not left of the clamped end
      {false, 0, 5, 9, 199, {}},     // below the window
      {false, 1, 5, 9, 50, row_run(10, 18, 120)},
      {false, 1, 5, 9, 100, row_run(10, 18, 240)},  // scale_y would give 239
      {true, 0, 5, 5, 50, {}},
      {true, 0, 20, 10, 50, column_run(50, 10, 20)},
      {true, 0, 190, 250, 50, column_run(50, 190, 198)},
      {true, 0, 10, 20, 320, {}},
      {true, 1, 100, 101, 50, column_run(100, 240, 242)},
      {true, 1, -50, -10, 50, {}},  // wholly above the window
      {true, 1, 250, 300, 50, {}},  // wholly below
  };
  for (const Case& c : cases) {
    clear();
    svga_mode = c.hi;
    if (c.vertical)
      draw_vline(c.a, c.b, c.at, 4);
    else
      draw_hline(c.a, c.b, c.at, 4);
    EXPECT_EQ(changed_pixels(), sorted(c.expected)) << (c.vertical ? "v " : "h ") << c.a << ".." << c.b << " @" << c.at;
  }
}

TEST_F(Draw2d, FillRectIsInclusiveInRowsExclusiveInColumns) {
  struct Case {
    int hi;
    ClipWindow window;
    int32_t x0, y0, x1, y1;
    int ex0, ey0, ex1, ey1;  // expected columns [ex0, ex1), rows [ey0, ey1]
  } cases[] = {
      {0, {0, 319, 0, 198}, 0, 0, 10, 10, 0, 0, 10, 10},
      {1, {0, 319, 0, 198}, 0, 0, 10, 10, 0, 0, 20, 23},
      {0, {20, 100, 5, 50}, 0, 0, 50, 7, 20, 5, 50, 7},
      {0, {0, 319, 0, 198}, 300, 190, 400, 400, 300, 190, 319, 198},
      {0, {20, 100, 5, 50}, 101, 0, 200, 10, 0, 0, 0, -1},  // wholly outside
      // Rows of every short width, each row filled exactly (and one pixel wide, nothing).
      {0, {0, 319, 0, 198}, 40, 3, 41, 4, 40, 3, 41, 4},
      {0, {0, 319, 0, 198}, 40, 3, 42, 4, 40, 3, 42, 4},
      {0, {0, 319, 0, 198}, 40, 3, 43, 4, 40, 3, 43, 4},
      {0, {0, 319, 0, 198}, 40, 3, 44, 4, 40, 3, 44, 4},
      {0, {0, 319, 0, 198}, 40, 3, 47, 4, 40, 3, 47, 4},
      {0, {0, 319, 0, 198}, 40, 3, 48, 4, 40, 3, 48, 4},
      {0, {0, 319, 0, 198}, 40, 3, 55, 4, 40, 3, 55, 4},
      {0, {0, 319, 0, 198}, 40, 3, 56, 4, 40, 3, 56, 4},
      {0, {0, 319, 0, 198}, 40, 3, 57, 4, 40, 3, 57, 4},
      {0, {0, 319, 0, 198}, 40, 3, 40, 4, 0, 0, 0, -1},
      // A window opened past the screen lets a fill reach its last column (the view's edge
      // strip, 2 x 318 .. 2 x 320 - 1 in 640x480); the screen still ends it.
      {0, {0, 321, 0, 200}, 318, 0, 320, 199, 318, 0, 320, 199},
      {1, {0, 321, 0, 200}, 318, 0, 320, 199, 636, 0, 640, 477},
      {0, {0, 320, 0, 199}, 300, 0, 400, 2, 300, 0, 320, 2},
  };
  for (const Case& c : cases) {
    clear();
    svga_mode = c.hi;
    clip_window = c.window;
    fill_rect(c.x0, c.y0, c.x1, c.y1, 5);
    EXPECT_EQ(changed(), rect(c.ex0, c.ey0, c.ex1, c.ey1 + 1, pitch())) << c.x0 << "," << c.y0;
  }
}

TEST_F(Draw2d, CircleIsDrawnOnlyWhollyInsideTheWindow) {
  const ClipWindow full = {0, 319, 0, 198};
  struct Case {
    int hi;
    ClipWindow window;
    int32_t cx, cy, r;
    bool drawn;
  } cases[] = {
      {0, full, 100, 100, 0, false},  {0, full, 100, 100, 101, false}, {0, full, 100, 100, 1, true},
      {0, full, 10, 10, 10, true},    {0, full, 10, 10, 11, false},    {0, full, 309, 188, 10, true},
      {0, full, 309, 189, 10, false}, {0, full, 99, 99, 99, true},     {0, full, 10, 100, 9, true},
      {0, {20, 100, 10, 100}, 60, 55, 40, true},  {0, {20, 100, 10, 100}, 60, 55, 41, false},
      // In 640x480 the window test is the same, in 320x200 units; the device circle is larger
      // (radius r * 2457 >> 10) and loses the points that fall outside the window.
      {1, full, 99, 99, 99, true},    {1, full, 300, 100, 19, true},   {1, full, 160, 100, 40, true},
      {1, full, 160, 99, 41, true},   {1, full, 10, 100, 9, true},     {1, full, 10, 100, 11, false},
      {1, full, 309, 189, 10, false}, {1, full, 100, 100, 0, false},   {1, full, 100, 100, 101, false},
      {1, {20, 100, 10, 100}, 60, 55, 40, true},  {1, {20, 100, 10, 100}, 60, 55, 41, false},
  };
  for (const Case& c : cases) {
    clear();
    svga_mode = c.hi;
    clip_window = c.window;
    draw_circle(c.cx, c.cy, c.r, 6);
    const auto pixels = changed_pixels();
    EXPECT_EQ(!pixels.empty(), c.drawn) << c.cx << "," << c.cy << " r" << c.r << (c.hi ? " hi" : "");
    // Whatever is drawn is a ring of the device radius, inside the device window.
    const double cx = c.hi ? c.cx * 2 : c.cx, cy = c.hi ? scale_y(c.cy) : c.cy;
    const double r = c.hi ? scale_y(c.r) : c.r;
    const int x0 = c.hi ? 2 * c.window.x0 : c.window.x0, x1 = c.hi ? 2 * c.window.x1 : c.window.x1;
    const int y0 = c.hi ? scale_y(c.window.y0) : c.window.y0, y1 = c.hi ? scale_y(c.window.y1) : c.window.y1;
    for (auto [x, y] : pixels) {
      EXPECT_LT(std::abs(std::hypot(x - cx, y - cy) - r), 1.0) << x << "," << y;
      ASSERT_TRUE(x >= x0 && x <= x1 && y >= y0 && y <= y1)
          << c.cx << "," << c.cy << " r" << c.r << (c.hi ? " hi" : "") << ": " << x << "," << y;
    }
  }
  clear();
  svga_mode = 0;
  clip_window = full;
  draw_circle(10, 10, 1, 6);
  EXPECT_EQ(changed_pixels(), sorted({{10, 9}, {9, 10}, {11, 10}, {10, 11}}));

  // The 640x480 circle in the window 20..100 x 10..100: centre (120, 131), radius 95 in device
  // pixels, the window 40..200 x 23..239. Its top and bottom stay; its sides, at columns 25 and
  // 215, lie outside and are dropped.
  clear();
  svga_mode = 1;
  clip_window = {20, 100, 10, 100};
  draw_circle(60, 55, 40, 6);
  EXPECT_EQ(at(120, 36), 6);
  EXPECT_EQ(at(120, 226), 6);
  EXPECT_EQ(at(25, 131), SENTINEL);
  EXPECT_EQ(at(215, 131), SENTINEL);
}

TEST_F(Draw2d, HiResPrimitives) {
  put_pixel_hi(5, 7, 1);
  EXPECT_EQ(changed(), std::vector<int>{7 * 640 + 5});

  clear();
  fill_rect_hi(0, 0, 639, 479, 2);  // column 639 stays
  EXPECT_EQ(changed(), rect(0, 0, 639, 480, 640));

  clear();
  fill_rect_hi(-10, 470, 5, 600, 2);
  EXPECT_EQ(changed(), rect(0, 470, 5, 480, 640));

  clear();
  fill_rect_hi(640, 0, 700, 10, 2);
  EXPECT_TRUE(changed().empty());

  clear();
  fill_rect_hi(636, 0, 640, 479, 2);  // the frame's blanked edge: three columns a row
  EXPECT_EQ(changed(), rect(636, 0, 639, 480, 640));

  svga_mode = 1;
  struct Case {
    bool vertical;
    int32_t a, b, at;
    Pixels expected;
  } cases[] = {
      {false, 5, 5, 10, {}},
      {false, 600, 700, 10, row_run(600, 639, 10)},
      {false, 639, 700, 10, {}},
      {false, 0, 5, 480, {}},
      {true, 470, 500, 3, column_run(3, 470, 479)},
      {true, 10, 20, 640, {}},
  };
  for (const Case& c : cases) {
    clear();
    if (c.vertical)
      draw_vline_hi(c.a, c.b, c.at, 4);
    else
      draw_hline_hi(c.a, c.b, c.at, 4);
    EXPECT_EQ(changed_pixels(), sorted(c.expected)) << c.a << ".." << c.b << " @" << c.at;
  }

  clear();
  draw_rect_outline(10, 20, 13, 22, 8);
  Pixels outline = row_run(10, 13, 20);
  for (auto p : row_run(10, 13, 22)) outline.push_back(p);
  outline.push_back({10, 21});
  outline.push_back({13, 21});
  EXPECT_EQ(changed_pixels(), sorted(outline));
}

TEST_F(Draw2d, CircleHiNeedsTheWholeCircleOnTheScreen) {
  svga_mode = 1;
  struct Case {
    int32_t cx, cy, r;
    bool drawn;
  } cases[] = {{100, 100, 100, true}, {99, 100, 100, false}, {539, 379, 100, true},
               {540, 100, 100, false}, {100, 380, 100, false}, {300, 300, 0, false}};
  for (const Case& c : cases) {
    clear();
    draw_circle_hi(c.cx, c.cy, c.r, 6);
    EXPECT_EQ(!changed().empty(), c.drawn) << c.cx << "," << c.cy << " r" << c.r;
  }
}

TEST_F(Draw2d, CopyRectHiCopiesWholeDwordsThroughColumnX1) {
  std::vector<uint8_t> source(FRAME_BYTES);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 199);
  // Rows y0..y1 - 1; each row (x1 - x0) / 4 + 1 dwords from x0.
  struct Case {
    int32_t x0, y0, x1, y1;
    int ex0, ey0, ex1, ey1;  // columns [ex0, ex1), rows [ey0, ey1)
  } cases[] = {
      {10, 3, 20, 6, 10, 3, 22, 6},       // 12 bytes: columns 10..21
      {10, 3, 11, 4, 10, 3, 14, 4},       // one dword
      {10, 3, 13, 4, 10, 3, 14, 4},       // column 13 is the dword's last
      {10, 3, 14, 4, 10, 3, 18, 4},       // column 14 takes a second dword
      {600, 470, 700, 600, 600, 470, 640, 479},  // clamped to 639 and 479: 40 bytes, no wrap
      {630, 0, 639, 1, 630, 0, 640, 1},   // the dwords would pass the row's end: cut there
      {-5, 0, 3, 1, 0, 0, 4, 1},
      {20, 3, 20, 6, 0, 0, 0, 0},
      {10, 6, 20, 6, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    clear();
    copy_rect_hi(source.data(), c.x0, c.y0, c.x1, c.y1);
    const auto expected = rect(c.ex0, c.ey0, c.ex1, c.ey1, 640);
    EXPECT_EQ(changed(), expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    for (int i : expected) ASSERT_EQ(frame_memory[i], source[i]);
  }
}

TEST_F(Draw2d, BlitsSkipTransparentBytesAndDropRowsOffTheFrame) {
  struct Case {
    void (*blit)(const uint8_t*, int32_t, int32_t);
    void (*blit_rows)(const uint8_t*, int32_t, int32_t, int32_t);
    int size;
  } cases[] = {{blit_sprite64, blit_sprite64_rows, 64},
               {blit_sprite128, blit_sprite128_rows, 128},
               {blit_sprite256, blit_sprite256_rows, 256}};
  for (const Case& c : cases) {
    std::vector<uint8_t> image(c.size * c.size, 9);
    image[c.size + 1] = 0;  // row 1, column 1
    clear();
    c.blit(image.data(), 30, 40);
    EXPECT_EQ(changed().size(), size_t(c.size * c.size - 1)) << c.size;
    EXPECT_EQ(frame_memory[41 * 640 + 31], SENTINEL);
    EXPECT_EQ(frame_memory[40 * 640 + 30], 9);
    EXPECT_EQ(frame_memory[(40 + c.size - 1) * 640 + 30 + c.size - 1], 9);

    clear();
    c.blit_rows(image.data(), 30, 40, 3);
    EXPECT_EQ(changed().size(), size_t(3 * c.size - 1));

    // Rows below the frame's end are dropped, the others drawn.
    clear();
    c.blit(image.data(), 0, 470);
    EXPECT_EQ(changed().size(), size_t(10 * c.size - 1));
    clear();
    c.blit_rows(image.data(), 0, 0, 0);
    EXPECT_TRUE(changed().empty());
  }
}

TEST_F(Draw2d, FrameFillsAndCopiesStopAtTheFrameEnd) {
  fill_screen(1);
  EXPECT_EQ(changed().size(), 64000u);
  clear();
  svga_mode = 1;
  fill_screen(1);
  EXPECT_EQ(changed().size(), size_t(FRAME_BYTES));

  // A 640x480 frame through the second eye's pointer would run past the memory: cut at its end.
  clear();
  frame_buffer = frame_memory + 65536;
  fill_screen(1);
  EXPECT_EQ(changed(), rect(65536, 0, FRAME_BYTES, 1, FRAME_BYTES));

  std::vector<uint8_t> source(FRAME_BYTES, 2);
  clear();
  copy_full_frame(source.data());
  EXPECT_EQ(changed().size(), size_t(FRAME_BYTES - 65536));
  frame_buffer = frame_memory;
  clear();
  svga_mode = 0;
  copy_full_frame(source.data());
  EXPECT_EQ(changed(), rect(0, 0, 64000, 1, 64000));
}

TEST_F(Draw2d, RecolorSpanAndPixelHelpers) {
  std::memset(frame_memory + 100, 7, 10);
  current_shade_table = shade_tables[2];
  span_x0 = 100;
  span_x1 = 105;
  recolor_span();
  for (int i = 100; i < 110; ++i) EXPECT_EQ(frame_memory[i], i < 105 ? shaded(2, 7) : 7) << i;
  span_x0 = 105;
  span_x1 = 105;
  recolor_span();
  EXPECT_EQ(frame_memory[105], 7);

  clear();
  write_pixel(3, 2, 1);
  svga_mode = 1;
  write_pixel(3, 2, 1);
  write_pixel(0, 480, 1);  // past the frame: dropped
  EXPECT_EQ(changed(), (std::vector<int>{2 * 320 + 3, 2 * 640 + 3}));

  uint8_t from[7] = {1, 2, 3, 4, 5, 6, 7}, to[8] = {};
  copy_bytes_fast(to, from, 7);
  EXPECT_EQ(std::memcmp(to, from, 7), 0);
  EXPECT_EQ(to[7], 0);
}

// A table that sends every colour somewhere else (c -> c + 77, wrapping), over runs off any
// 32- or 64-byte boundary: a 264-byte run holding every colour and no whole number of 64s, and
// runs about the wide forms' 32 and 64 bytes a step, with each form the processor has. A byte
// looked up in the wrong part of the table, twice, or one written past either end, shows.
TEST_F(Draw2d, RecolorSpanLooksUpEveryByteOfAnUnalignedRun) {
  uint8_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c + 77);
  const auto colour = [](int i) { return static_cast<uint8_t>(i * 37); };  // 37 is odd: all 256 in any 256
  constexpr int kLengths[] = {264, 1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 97};
  for_each_span_form([&](const char* name) {
    for (const int length : kLengths) {
      for (int i = 0; i < 2048; ++i) frame_memory[i] = colour(i);
      current_shade_table = table;
      span_x0 = 1003;
      span_x1 = 1003 + length;
      recolor_span();
      for (int i = 900; i < 1400; ++i) {
        const bool inside = i >= 1003 && i < 1003 + length;
        ASSERT_EQ(frame_memory[i], inside ? uint8_t((i * 37 + 77) & 255) : colour(i))
            << i << " length " << length << " form " << name;
      }
    }
  });
}

// The clippers' interpolation: the exact product, its quotient truncated toward zero, whether
// or not the product fits 64 bits.
TEST(MulDiv, TruncatesTheExactQuotientTowardZero) {
  constexpr int64_t k2p30 = int64_t(1) << 30, k2p40 = int64_t(1) << 40, k2p62 = int64_t(1) << 62;
  const struct {
    int64_t a, b, c, quotient;
  } cases[] = {
      {7, 3, 2, 10},
      {-7, 3, 2, -10},
      {7, -3, -2, 10},
      {5, 6, -1, -30},
      {kMax, kMin, 3, -1537228672093301418},  // -(2^62 - 2^31) / 3, remainder 2
      {-k2p62, 2, -2, k2p62},                 // the product is INT64_MIN itself
      {k2p62, 4, 8, k2p62 / 2},               // 2^64 / 8
      {k2p40, k2p30, int64_t(1) << 20, int64_t(1) << 50},
      {-k2p40, k2p30, 3072, -384307168202282325},  // -2^60 / 3, remainder 1
  };
  for (const auto& c : cases) EXPECT_EQ(mul_div(c.a, c.b, c.c), c.quotient) << c.a << " * " << c.b << " / " << c.c;
}

TEST_F(Draw2d, CopyFrameVgaShowsTheFirst64000Bytes) {
  start_headless_machine();
  set_bios_mode(0x13);
  for (int i = 0; i < 64000; ++i) frame_memory[i] = static_cast<uint8_t>(i * 13 + 5);
  copy_frame_vga();
  EXPECT_EQ(std::memcmp(vga_vram(), frame_memory, 64000), 0);
}
