// Textured spans whose pixels cross many texture rows: each pixel must show the texel of its
// own row, worked out from the 16-bit walk, however many rows a run of pixels crosses, in runs
// of few polygon rows and of many, long spans and short ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/platform/frame_fixture.h"
#include "platform/raster.h"
#include "platform/span_wide.h"

using namespace drawtest;

namespace {

class TextureRows : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Every texel of row r is r + 1, so a pixel names the row it was read from; row 7 is
    // transparent.
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 64; ++c) page_[r * 64 + c] = r == 7 ? 0 : static_cast<uint8_t>(r + 1);
  }
  void TearDown() override {
    set_wide_spans(true);
    FrameTest::TearDown();
  }

  // Switches to `form`; false where the processor or the row path lacks it.
  static bool use(SpanForm form) {
    set_span_form(form);
    return span_form() == form;
  }
  static constexpr SpanForm kForms[] = {SpanForm::plain, SpanForm::avx2, SpanForm::avx512};

  TexturedPolygon polygon(std::initializer_list<std::array<int32_t, 4>> points) {
    TexturedPolygon p{};
    p.texture = page_.data();
    p.light = 5;
    for (const auto& q : points) p.x[p.count] = q[0], p.y[p.count] = q[1], p.u[p.count] = q[2], p.v[p.count++] = q[3];
    return p;
  }

  // What a pixel of a span shows whose v walk, in 8.8, is v + k * dv at pixel k: the row is
  // bits 8..13 of the 16-bit sum; the texel goes through shade table 5.
  uint8_t expected(int k, int v, int dv, bool masked) const {
    const int row = (static_cast<uint16_t>(v * 256 + k * dv) >> 8) & 63;
    return masked && row == 7 ? SENTINEL : shaded(5, page_[row * 64 + 5]);
  }

  std::array<uint8_t, 64 * 64> page_{};
};

}  // namespace

TEST_F(TextureRows, ASpanCrossingEveryRowShowsEachPixelsOwnRow) {
  // Columns 10..73, so spans 9..73 (64 steps): v runs from 0 at the left to 255 - j at the
  // right on row 10 + j, which the table's 64-pixel row turns into a step of (255 - j) * 4,
  // about four rows a pixel and the page's 64 rows four times over a span. Three rows make a
  // run of four; eleven, a run of twelve.
  for (int last : {13, 21}) {
    for (bool masked : {false, true}) {
      for (SpanForm form : kForms) {
        if (!use(form)) continue;
        clear();
        TexturedPolygon p = polygon({{10, 10, 5, 0}, {73, 10, 5, 255}, {73, last, 5, 255 - (last - 10)}, {10, last, 5, 0}});
        masked ? fill_poly_textured_masked(p) : fill_poly_textured(p);
        for (int y = 10; y <= last; ++y) {
          const int j = y - 10;
          // The masked filler leaves out the end pixel.
          for (int k = 0; k <= (masked ? 63 : 64); ++k)
            ASSERT_EQ(at(9 + k, y), expected(k, 0, (255 - j) * 4, masked))
                << "last " << last << (masked ? " masked" : "") << " form " << static_cast<int>(form) << " pixel " << k << " row " << y;
          ASSERT_EQ(at(masked ? 73 : 74, y), SENTINEL) << "past the span on row " << y;
        }
      }
    }
  }
}

TEST_F(TextureRows, ShortSpansCrossingManyRowsShowEachPixelsOwnRow) {
  // Two rows of spans 9..29 (20 steps): row 10 walks v 0..255 (a step of 255 * 256 / 20 =
  // 3264, nearly 13 rows a pixel), row 11 walks v 10..255 (245 * 256 / 20 = 3136).
  struct Row {
    int y, v, dv;
  };
  constexpr Row kRows[] = {{10, 0, 3264}, {11, 10, 3136}};
  for (bool masked : {false, true}) {
    for (SpanForm form : kForms) {
      if (!use(form)) continue;
      clear();
      TexturedPolygon p = polygon({{10, 10, 5, 0}, {29, 10, 5, 255}, {29, 11, 5, 255}, {10, 11, 5, 10}});
      masked ? fill_poly_textured_masked(p) : fill_poly_textured(p);
      for (const Row& r : kRows)
        for (int k = 0; k <= (masked ? 19 : 20); ++k)
          ASSERT_EQ(at(9 + k, r.y), expected(k, r.v, r.dv, masked))
              << (masked ? "masked" : "") << " form " << static_cast<int>(form) << " pixel " << k << " row " << r.y;
    }
  }
}
