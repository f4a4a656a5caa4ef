// The wide-vector span loops, AVX-512 and AVX2, against the plain ones: the same registers over
// the same frame must leave the same bytes, whatever the span's length, place, levels and steps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/frame_fixture.h"
#include "platform/raster.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"

using namespace drawtest;

namespace {

// Each test runs for each wide form the processor and the row path allow.
class SpanWide : public FrameTest, public ::testing::WithParamInterface<SpanForm> {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    set_span_form(GetParam());
    if (span_form() == GetParam()) return;
    if (GetParam() == SpanForm::avx512)
      GTEST_SKIP() << "no 64-byte row path here (the processor lacks AVX-512 VBMI, or VD_ROWS caps it): only the plain loops run";
    GTEST_SKIP() << "no 32-byte row path here (the processor lacks AVX2, or VD_ROWS caps it): only the plain loops run";
  }
  // The form under test, or the plain loops.
  void use_wide(bool wide) { set_span_form(wide ? GetParam() : SpanForm::plain); }
  void TearDown() override {
    set_wide_spans(true);
    FrameTest::TearDown();
  }

  // Runs `span` on a frame of random bytes with the plain loops and then with the wide ones;
  // the two frames must match.
  template <typename Span>
  void expect_same(Span span, const char* what, int number) {
    for (uint8_t& b : start_) b = static_cast<uint8_t>(rng_());
    std::memcpy(frame_memory, start_.data(), FRAME_BYTES);
    use_wide(false);
    span();
    std::vector<uint8_t> plain(frame_memory, frame_memory + FRAME_BYTES);
    std::memcpy(frame_memory, start_.data(), FRAME_BYTES);
    use_wide(true);
    span();
    ASSERT_EQ(std::memcmp(plain.data(), frame_memory, FRAME_BYTES), 0) << what << " case " << number;
  }

  std::mt19937 rng_{11};
  std::vector<uint8_t> start_ = std::vector<uint8_t>(FRAME_BYTES);
};

// The shade gradient has only the AVX-512 form.
class ShadeWide : public SpanWide {};

struct SpanCase {
  int32_t x0, length, from, to;
};

// Lengths around the vector widths, at odd places, the frame's two ends, levels and texture
// coordinates that run backwards, past the tables' ends and by more than a texel or a table a
// pixel.
constexpr SpanCase kRuns[] = {
    {1000, 1, 5, 9},       {1001, 2, 0, 127},     {1003, 15, 127, 0},    {1005, 16, 40, 41},
    {1007, 17, 3, 300},    {1009, 47, -50, 90},   {1013, 63, 90, -50},   {1017, 64, 200, 100},
    {1021, 65, 0, 1000},   {1023, 129, 64, 63},   {1031, 200, -3000, 4000}, {2000, 300, 10, 130},
    {-7, 40, 0, 60},       {FRAME_BYTES - 30, 60, 126, 128}, {FRAME_BYTES - 1, 5, 1, 2},
    // Long runs through a few tables (taken a table at a time): rising into the last table and
    // past it, falling below the first, far past both ends, and falling over several chunks.
    {3001, 100, 120, 135}, {3203, 70, 5, -5},     {3401, 90, 30000, 30004}, {3603, 64, -40000, -39990},
    {4005, 200, 100, 90},
    // Around the AVX2 form's 32 pixels a step: one short, one whole, one over, three and one
    // over, and a run one short ending at the frame's end.
    {5001, 31, 7, 70},     {5101, 32, 70, 7},     {5203, 33, -20, 20},   {5307, 97, 0, 255},
    {FRAME_BYTES - 31, 31, 2, 9},
};

}  // namespace

TEST_P(ShadeWide, ShadeGradientGivesThePlainLoopsBytes) {
  // Every table distinct and the last bytes of the block in use, so a wrong table or a read
  // past the block shows.
  std::mt19937 tables(3);
  for (int i = 0; i < NUM_SHADE_TABLES * 256; ++i) shade_block[i] = static_cast<uint8_t>(tables());
  int number = 0;
  for (const SpanCase& r : kRuns) {
    span_x0 = r.x0;
    span_x1 = r.x0 + r.length;
    span_colour0 = r.from;
    span_colour1 = r.to;
    for (int mode = 0; mode < 2; ++mode) {
      svga_mode = mode;
      expect_same(shade_gradient_span, "shade", number);
    }
    ++number;
  }
}

TEST_P(SpanWide, TextureSpansGiveThePlainLoopsBytes) {
  // A page with transparent texels, read through a table that also turns some opaque texels
  // into 0: the mask goes by the texel, not by what it becomes.
  std::mt19937 fill(7);
  std::vector<uint8_t> texels(64 * 64);
  for (uint8_t& t : texels) t = fill() % 5 == 0 ? 0 : static_cast<uint8_t>(fill());
  texels.back() = 0xC3;  // the last texel read by a dword-wide load would run past the page
  uint8_t table[256];
  for (int p = 0; p < 256; ++p) table[p] = p % 7 == 3 ? 0 : static_cast<uint8_t>(fill());
  span_source = texels.data();
  current_shade_table = table;
  int number = 0;
  for (const SpanCase& r : kRuns) {
    span_x0 = r.x0;
    span_x1 = r.x0 + r.length;
    span_u0 = r.from;
    span_u1 = r.to;
    span_v0 = r.to / 3 + 63;
    span_v1 = r.from * 2 - 1;
    for (int mode = 0; mode < 2; ++mode) {
      svga_mode = mode;
      expect_same(texture_span, "texture", number);
      expect_same(texture_span_masked, "masked", number);
    }
    ++number;
  }
}

// Spans whose 32-pixel chunks cross one to five texture rows, which the AVX2 form reads by byte
// shuffles of the rows' bytes up to four rows (three taking four rows' bytes) and by gathers
// past that or where the rows wrap at the page's foot: at the page's head and foot, across the
// foot, backwards, short and over several chunks, through a page whose every texel differs
// from its neighbours' in the row and the column.
TEST_P(SpanWide, TextureSpansCrossingFewRowsGiveThePlainBytes) {
  std::vector<uint8_t> texels(64 * 64);
  for (int i = 0; i < 64 * 64; ++i) texels[i] = i % 9 == 4 ? 0 : static_cast<uint8_t>(i * 37 + i / 64);
  uint8_t table[256];
  for (int p = 0; p < 256; ++p) table[p] = static_cast<uint8_t>(p * 5 + 1);
  span_source = texels.data();
  current_shade_table = table;
  struct RowRun {
    int32_t length, v0, v1;
  };
  constexpr RowRun kRowRuns[] = {
      {20, 5, 5},   {40, 63, 63},  {7, 0, 0},     // one row, at the head and the foot
      {31, 62, 63}, {33, 10, 11},  {32, 63, 64},  // two, the last across the foot
      {16, 60, 62}, {16, 61, 63},  {40, 20, 18},  // three: four rows' bytes inside the page, past it, backwards
      {64, 60, 63}, {5, 0, 3},     {70, 61, 64},  // four, the last across the foot
      {33, 0, 4},   {25, -3, -1},  {97, 30, 35},  // five, rows below 0, and chunks of few rows in a long span
  };
  int number = 0;
  for (const RowRun& r : kRowRuns) {
    span_x0 = 1000 + number;
    span_x1 = span_x0 + r.length;
    span_u0 = 3 - number * 11;
    span_u1 = span_u0 + r.length * (number % 3);
    span_v0 = r.v0;
    span_v1 = r.v1;
    for (int mode = 0; mode < 2; ++mode) {
      svga_mode = mode;
      expect_same(texture_span, "texture", number);
      expect_same(texture_span_masked, "masked", number);
    }
    ++number;
  }
}

// Whole textured polygons, whose wide form walks its own rows: random convex and arbitrary
// outlines, inside and across random windows, in both modes, with coordinates far past the
// page, must leave the plain build's frame and span registers.
TEST_P(SpanWide, TexturedPolygonsGiveThePlainBytes) {
  std::mt19937 rng(99);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<uint8_t> texels(64 * 64);
  for (uint8_t& t : texels) t = pick(0, 4) == 0 ? 0 : static_cast<uint8_t>(pick(1, 255));
  struct Case {
    int hi;
    ClipWindow window;
    std::vector<TexturedPolygon> polygons;
  };
  std::vector<Case> cases;
  for (int round = 0; round < 160; ++round) {
    Case c{round % 2, {0, 319, 0, 199}, {}};
    if (round % 3 == 1) c.window = {pick(0, 200), pick(200, 319), pick(0, 100), pick(100, 199)};
    for (int k = 0; k < 10; ++k) {
      TexturedPolygon p{};
      p.light = pick(-5, 140);
      p.texture = texels.data();
      const int32_t reach = pick(0, 3) ? 63 : 3000;
      drawtest::random_outline(p, pick);
      for (int i = 0; i < p.count; ++i) p.u[i] = pick(-reach, reach), p.v[i] = pick(-reach, reach);
      c.polygons.push_back(p);
    }
    cases.push_back(c);
  }
  // Draws a case into the frame; the registers after each polygon.
  auto draw = [&](bool wide, bool masked, const Case& c) {
    use_wide(wide);
    span_x0 = span_x1 = span_u0 = span_u1 = span_v0 = span_v1 = 0;
    svga_mode = c.hi;
    clip_window = c.window;
    for (size_t i = 0; i < FRAME_BYTES; ++i) frame_memory[i] = static_cast<uint8_t>(i * 7 + i / 640);
    std::vector<int32_t> registers;
    for (TexturedPolygon p : c.polygons) {
      masked ? fill_poly_textured_masked(p) : fill_poly_textured(p);
      for (int32_t r : {span_x0, span_x1, span_u0, span_u1, span_v0, span_v1}) registers.push_back(r);
    }
    return registers;
  };
  std::vector<uint8_t> plain_frame(FRAME_BYTES);
  for (bool masked : {false, true}) {
    for (size_t k = 0; k < cases.size(); ++k) {
      const std::vector<int32_t> plain = draw(false, masked, cases[k]);
      std::copy(frame_memory, frame_memory + FRAME_BYTES, plain_frame.begin());
      ASSERT_EQ(draw(true, masked, cases[k]), plain) << (masked ? "masked" : "textured") << " case " << k;
      ASSERT_TRUE(std::equal(plain_frame.begin(), plain_frame.end(), frame_memory))
          << (masked ? "masked" : "textured") << " case " << k;
    }
  }
}

// A textured row's steps over every row length and change the division table holds, in both
// modes, masked and not. Rectangles 1 to 319 pixels wide (rows of 1 to 319 pixels, or 2 to 638
// in 640x480: the table's rows 1 to 319 either way), whose right edge's u and v move by one
// texel a row from the left edge's 0 and 0, so that u's change on a row runs over 0..255 and v's
// over -255..0 across the two; and in 640x480 thin triangles, whose top 64 rows are one pixel
// long (the table's row 0), u's change on them running up to a quarter of the bottom corner's u.
TEST_P(SpanWide, TexturedStepsGiveThePlainBytesForEveryLengthAndChange) {
  std::vector<uint8_t> texels(64 * 64);
  for (uint8_t& t : texels) t = rng_() % 8 == 0 ? 0 : static_cast<uint8_t>(rng_() % 255 + 1);
  // The right edge's u and v at the top and bottom, 135 rows apart.
  struct Sweep {
    int32_t u_top, u_bottom, v_top, v_bottom;
  };
  constexpr Sweep kSweeps[] = {{0, 135, -120, -255}, {120, 255, 0, -135}};
  std::vector<uint8_t> plain(FRAME_BYTES);
  // Draws the polygon plainly and then wide on a cleared frame; the frames must match.
  auto expect_same_polygon = [&](const TexturedPolygon& polygon, bool masked, const char* what, int number) {
    for (bool wide : {false, true}) {
      use_wide(wide);
      clear();
      TexturedPolygon p = polygon;
      p.texture = texels.data();
      p.light = 9;
      masked ? fill_poly_textured_masked(p) : fill_poly_textured(p);
      if (!wide) std::copy(frame_memory, frame_memory + FRAME_BYTES, plain.begin());
    }
    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), frame_memory)) << (masked ? "masked " : "") << what << " " << number;
  };
  for (int hi : {0, 1}) {
    svga_mode = hi;
    for (bool masked : {false, true}) {
      for (int32_t w = 1; w < 320; ++w) {
        for (int s = 0; s < 2; ++s) {
          const Sweep& sweep = kSweeps[s];
          expect_same_polygon({4, 0, nullptr, {1, w + 1, w + 1, 1}, {0, 0, 135, 135}, {0, sweep.u_top, sweep.u_bottom, 0},
                               {0, sweep.v_top, sweep.v_bottom, 0}},
                              masked, "rectangle", hi * 10000 + w * 10 + s);
        }
      }
      if (!hi) continue;
      for (int32_t u = 1; u <= 1020; u += 4)
        expect_same_polygon({3, 0, nullptr, {10, 11, 10}, {0, 100, 100}, {0, u, 0}, {0, -u, 0}}, masked, "triangle", u);
    }
  }
}

// The form's name where a case fails.
void PrintTo(SpanForm form, std::ostream* out) { *out << (form == SpanForm::avx512 ? "AVX-512" : "AVX2"); }

namespace {

std::string form_name(const ::testing::TestParamInfo<SpanForm>& info) {
  return info.param == SpanForm::avx512 ? "Avx512" : "Avx2";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Forms, SpanWide, ::testing::Values(SpanForm::avx512, SpanForm::avx2), form_name);
INSTANTIATE_TEST_SUITE_P(Forms, ShadeWide, ::testing::Values(SpanForm::avx512), form_name);
