#include "platform/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "tests/platform/frame_fixture.h"
#include "platform/draw2d.h"
#include "platform/spans.h"
#include "platform/video.h"

using namespace drawtest;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class Raster : public FrameTest {
 protected:
  Raster() {
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 64; ++c) page_[r * 64 + c] = static_cast<uint8_t>(r * 3 + c + 1);
  }
  std::array<uint8_t, 64 * 64> page_{};
};

FlatPolygon flat(std::initializer_list<std::array<int32_t, 2>> points, int32_t colour = 1) {
  FlatPolygon p{};
  p.colour = colour;
  for (const auto& q : points) p.x[p.count] = q[0], p.y[p.count++] = q[1];
  return p;
}

GouraudPolygon gouraud(std::initializer_list<std::array<int32_t, 3>> points) {
  GouraudPolygon p{};
  for (const auto& q : points) p.x[p.count] = q[0], p.y[p.count] = q[1], p.value[p.count++] = q[2];
  return p;
}

TexturedPolygon textured(std::initializer_list<std::array<int32_t, 4>> points, const uint8_t* page, int32_t light) {
  TexturedPolygon p{};
  p.texture = page;
  p.light = light;
  for (const auto& q : points) p.x[p.count] = q[0], p.y[p.count] = q[1], p.u[p.count] = q[2], p.v[p.count++] = q[3];
  return p;
}

using Pixels = std::vector<std::pair<int, int>>;

// The rows that hold a changed pixel, and the changed columns of one row.
std::vector<int> rows_of(const Pixels& pixels) {
  std::vector<int> rows;
  for (auto [x, y] : pixels)
    if (rows.empty() || rows.back() != y) rows.push_back(y);
  return rows;
}
std::vector<int> columns_of(const Pixels& pixels, int row) {
  std::vector<int> columns;
  for (auto [x, y] : pixels)
    if (y == row) columns.push_back(x);
  return columns;
}
std::vector<int> changed_rows() { return rows_of(changed_pixels()); }
std::vector<int> changed_columns(int row) { return columns_of(changed_pixels(), row); }
std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

}  // namespace

TEST_F(Raster, ClippingCases) {
  const ClipWindow full = {0, 319, 0, 198};
  auto with_count = [](FlatPolygon p, int32_t count) {
    p.count = count;
    return p;
  };
  struct Case {
    const char* name;
    ClipWindow window;
    FlatPolygon poly;
    std::vector<std::array<int32_t, 2>> expected;
  } cases[] = {
      {"on the edges: untouched", full, flat({{0, 0}, {319, 0}, {100, 198}}), {{0, 0}, {319, 0}, {100, 198}}},
      {"wholly left", full, flat({{-30, 0}, {-1, 0}, {-10, 50}}), {}},
      {"wholly below", full, flat({{0, 199}, {10, 199}, {10, 250}}), {}},
      {"across the left edge", full, flat({{-10, 0}, {10, 0}, {10, 20}}), {{0, 10}, {0, 0}, {10, 0}, {10, 20}}},
      {"across the right edge", {0, 100, 0, 198}, flat({{90, 0}, {110, 0}, {90, 20}}),
       {{90, 0}, {100, 0}, {100, 10}, {90, 20}}},
      {"across the top edge", {0, 319, 10, 198}, flat({{0, 0}, {20, 20}, {0, 20}}),
       {{0, 10}, {10, 10}, {20, 20}, {0, 20}}},
      // The crossings' products pass 32 bits.
      {"far point", full, flat({{-2000000000, -1000000000}, {300, 100}, {100, 150}}),
       {{0, 100}, {0, 0}, {99, 0}, {300, 100}, {100, 150}}},
      {"window wider than the screen", {-50, 400, -50, 300}, flat({{-10, 0}, {10, 0}, {10, 20}}),
       {{0, 10}, {0, 0}, {10, 0}, {10, 20}}},
      {"count beyond the record", full, with_count(flat({{0, 0}, {5, 0}, {5, 5}}), 21), {}},
      {"negative count", full, with_count(flat({{0, 0}, {5, 0}, {5, 5}}), -1), {}},
  };
  for (Case& c : cases) {
    clip_window = c.window;
    clip_polygon(c.poly);
    ASSERT_EQ(c.poly.count, int(c.expected.size())) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(c.poly.x[i], c.expected[i][0]) << c.name << " point " << i;
      EXPECT_EQ(c.poly.y[i], c.expected[i][1]) << c.name << " point " << i;
    }
  }
}

TEST_F(Raster, ClippingInterpolatesAttributesWithTheSameFactor) {
  GouraudPolygon g = gouraud({{-10, 0, 0}, {10, 0, 100}, {10, 20, 200}});
  clip_polygon_gouraud(g);
  ASSERT_EQ(g.count, 4);
  EXPECT_EQ(std::vector<int32_t>(g.value, g.value + 4), (std::vector<int32_t>{100, 50, 100, 200}));

  TexturedPolygon t = textured({{-10, 0, 0, 64}, {10, 0, 40, 0}, {10, 20, 40, 64}}, page_.data(), 0);
  clip_polygon_textured(t);
  ASSERT_EQ(t.count, 4);
  EXPECT_EQ(std::vector<int32_t>(t.u, t.u + 4), (std::vector<int32_t>{20, 20, 40, 40}));
  EXPECT_EQ(std::vector<int32_t>(t.v, t.v + 4), (std::vector<int32_t>{64, 32, 0, 64}));
}

TEST_F(Raster, HugeCoordinatesClipExactlyToTheWindow) {
  // The crossings need products far beyond 32 bits: a triangle around the whole window comes
  // back as the window's corners, and fills it.
  FlatPolygon p = flat({{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}});
  clip_polygon(p);
  ASSERT_GE(p.count, 4);
  for (int i = 0; i < p.count; ++i) {
    EXPECT_TRUE(p.x[i] == 0 || p.x[i] == 319) << p.x[i];
    EXPECT_TRUE(p.y[i] == 0 || p.y[i] == 198) << p.y[i];
  }
  FlatPolygon q = flat({{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}}, 3);
  fill_poly_flat(q);
  EXPECT_EQ(changed(), rect(0, 0, 319, 199, 320));  // columns 0..318 of rows 0..198
}

TEST_F(Raster, RowsAndColumnsOfEachFiller) {
  // The square from (10, 10) to (20, 20), clockwise, in every rotation of its point order.
  const std::array<std::array<int32_t, 2>, 4> corners = {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}};
  // Both edges end on row ymax = 20, so every filler draws it.
  struct Case {
    const char* name;
    int filler;
    int first_column, last_column, last_row;
  } cases[] = {
      {"flat", 0, 9, 19, 20},       {"translucent", 1, 9, 19, 20},      {"gouraud", 2, 9, 19, 20},
      {"gouraud shaded", 3, 10, 19, 20},  // no half-pixel widening
      {"textured", 4, 9, 20, 20},   // end pixel drawn
      {"textured masked", 5, 9, 19, 20},
  };
  for (const Case& c : cases) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      clear();
      std::array<std::array<int32_t, 2>, 4> pts;
      for (int i = 0; i < 4; ++i) pts[i] = corners[(i + rotation) % 4];
      FlatPolygon f = flat({pts[0], pts[1], pts[2], pts[3]}, 64);
      GouraudPolygon g = gouraud({{pts[0][0], pts[0][1], 5}, {pts[1][0], pts[1][1], 5}, {pts[2][0], pts[2][1], 5},
                                  {pts[3][0], pts[3][1], 5}});
      TexturedPolygon t = textured({{pts[0][0], pts[0][1], 1, 1}, {pts[1][0], pts[1][1], 1, 1},
                                    {pts[2][0], pts[2][1], 1, 1}, {pts[3][0], pts[3][1], 1, 1}},
                                   page_.data(), 2);
      switch (c.filler) {
        case 0: fill_poly_flat(f); break;
        case 1: fill_poly_translucent(f); break;
        case 2: fill_poly_gouraud(g); break;
        case 3: fill_poly_gouraud_shaded(g); break;
        case 4: fill_poly_textured(t); break;
        case 5: fill_poly_textured_masked(t); break;
      }
      const Pixels pixels = changed_pixels();
      EXPECT_EQ(rows_of(pixels), range(10, c.last_row)) << c.name << " rotation " << rotation;
      for (int row = 10; row <= c.last_row; ++row)
        ASSERT_EQ(columns_of(pixels, row), range(c.first_column, c.last_column)) << c.name << " row " << row;
    }
  }
}

TEST_F(Raster, CounterClockwisePolygonsDrawNothing) {
  // Including one with a single top point, where the two edges meet.
  const std::array<std::array<int32_t, 2>, 3> ccw = {{{30, 10}, {10, 50}, {60, 40}}};
  FlatPolygon f = flat({ccw[0], ccw[1], ccw[2]});
  FlatPolygon f2 = f;
  GouraudPolygon g = gouraud({{30, 10, 5}, {10, 50, 5}, {60, 40, 5}});
  GouraudPolygon g2 = g;
  TexturedPolygon t = textured({{30, 10, 0, 0}, {10, 50, 0, 9}, {60, 40, 9, 9}}, page_.data(), 0);
  TexturedPolygon t2 = t;
  fill_poly_flat(f);
  fill_poly_translucent(f2);
  fill_poly_gouraud(g);
  fill_poly_gouraud_shaded(g2);
  fill_poly_textured(t);
  fill_poly_textured_masked(t2);
  EXPECT_TRUE(changed().empty());

  // The same points clockwise are drawn.
  FlatPolygon cw = flat({ccw[0], ccw[2], ccw[1]});
  fill_poly_flat(cw);
  EXPECT_FALSE(changed().empty());
}

// Rows are drawn while neither edge has passed its end point; the walk stops at row ymax, or
// for the textured fillers after it. So row ymax is drawn whenever an edge runs down to it
// from above, and only the textured fillers draw it when both edges before it end a row
// higher.
TEST_F(Raster, BottomRowFollowsTheEdgeWalk) {
  using Outline = std::vector<std::array<int32_t, 2>>;
  struct Case {
    const char* name;
    Outline points;
    int last_row[6];  // last changed row for flat, translucent, gouraud, shaded, textured, masked
    int bottom_first, bottom_last;  // columns of the last row for flat (and translucent, gouraud)
  } cases[] = {
      // Both edges end on the bottom row.
      {"square", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {20, 20, 20, 20, 20, 20}, 9, 19},
      // Both edges end at the bottom point, at x 15 on row 20: the widened span is column 14;
      // the unwidened span of the shaded filler is empty there.
      {"triangle", {{10, 10}, {20, 10}, {15, 20}}, {20, 20, 20, 19, 20, 20}, 14, 14},
      // The edges end on row 19, and the next ones lead to the bottom point on row 20.
      {"pentagon", {{10, 10}, {20, 10}, {20, 19}, {15, 20}, {10, 19}}, {19, 19, 19, 19, 20, 20}, 9, 19},
  };
  for (const Case& c : cases) {
    for (int filler = 0; filler < 6; ++filler) {
      clear();
      FlatPolygon f{};
      GouraudPolygon g{};
      TexturedPolygon t{};
      t.texture = page_.data();
      for (const auto& q : c.points) {
        f.x[f.count] = g.x[g.count] = t.x[t.count] = q[0];
        f.y[f.count++] = g.y[g.count] = t.y[t.count] = q[1];
        g.value[g.count++] = 3;
        t.u[t.count] = t.v[t.count] = 1;
        ++t.count;
      }
      switch (filler) {
        case 0: fill_poly_flat(f); break;
        case 1: fill_poly_translucent(f); break;
        case 2: fill_poly_gouraud(g); break;
        case 3: fill_poly_gouraud_shaded(g); break;
        case 4: fill_poly_textured(t); break;
        case 5: fill_poly_textured_masked(t); break;
      }
      const std::vector<int> rows = changed_rows();
      ASSERT_FALSE(rows.empty()) << c.name << " filler " << filler;
      EXPECT_EQ(rows.front(), 10) << c.name << " filler " << filler;
      EXPECT_EQ(rows.back(), c.last_row[filler]) << c.name << " filler " << filler;
      if (filler == 0) {
        EXPECT_EQ(changed_columns(rows.back()), range(c.bottom_first, c.bottom_last)) << c.name;
      }
    }
  }
}

// The eight triangles of a flare of size 4 at (100, 100), walked by hand: each arm's two middle
// lines are drawn from the centre to the tip, with no row or column left out between them.
TEST_F(Raster, FlareArmsAreSolid) {
  draw_flare(100, 100, 4);
  struct Line {
    const char* arm;
    int x0, y0, x1, y1;  // inclusive; one of the two is a single column or row
  } lines[] = {
      {"up, column 99 (triangle 1, down to its bottom row)", 99, 85, 99, 100},
      {"up, column 100 (triangle 2; row 100 from triangle 4)", 100, 87, 100, 100},
      {"right, row 99 (triangle 3's bottom row)", 100, 99, 115, 99},
      {"right, row 100 (triangle 4)", 100, 100, 115, 100},
      {"down, column 99 (triangle 6, down to its bottom row)", 99, 101, 99, 116},
      {"down, column 100 (triangle 5)", 100, 101, 100, 113},
      {"left, row 99 (triangle 8's bottom row)", 84, 99, 99, 99},
      {"left, row 100 (triangle 7)", 84, 100, 99, 100},
  };
  for (const Line& l : lines)
    for (int y = l.y0; y <= l.y1; ++y)
      for (int x = l.x0; x <= l.x1; ++x) EXPECT_NE(at(x, y), SENTINEL) << l.arm << ": " << x << "," << y;
  // Just past the tips nothing is drawn.
  const std::pair<int, int> beyond[] = {{99, 84},  {100, 86},  {116, 99}, {116, 100},
                                        {99, 117}, {100, 114}, {83, 99},  {83, 100}};
  for (auto [x, y] : beyond) EXPECT_EQ(at(x, y), SENTINEL) << x << "," << y;
}

// A span that starts left of the window (the half-pixel widening at a left edge lying on the
// window's edge) loses those columns, and its texture or colour moves on by them: a column
// shows what it would have shown uncut.
TEST_F(Raster, SpansCutAtTheWindowKeepTheirTexture) {
  // Rows 10..20 from column 20 to 53; u or the colour runs 0..68. Uncut, the span would start
  // at column 19 and step 68 / 34 = 2 a column, so column 20 shows 2 and column 30 shows 22.
  clip_window = {20, 319, 0, 198};
  struct Case {
    const char* name;
    int filler;  // 0 textured, 1 textured masked, 2 gouraud
    uint8_t at_20, at_30;
  } cases[] = {
      {"textured", 0, shaded(5, 2 + 1), shaded(5, 22 + 1)},  // texel (u, 0) of the page is u + 1
      {"textured masked", 1, shaded(5, 2 + 1), shaded(5, 22 + 1)},
      {"gouraud", 2, 2, 22},
  };
  for (const Case& c : cases) {
    clear();
    TexturedPolygon t = textured({{20, 10, 0, 0}, {53, 10, 68, 0}, {53, 20, 68, 0}, {20, 20, 0, 0}}, page_.data(), 5);
    GouraudPolygon g = gouraud({{20, 10, 0}, {53, 10, 68}, {53, 20, 68}, {20, 20, 0}});
    switch (c.filler) {
      case 0: fill_poly_textured(t); break;
      case 1: fill_poly_textured_masked(t); break;
      case 2: fill_poly_gouraud(g); break;
    }
    for (int y = 10; y <= 20; ++y) {
      EXPECT_EQ(at(19, y), SENTINEL) << c.name << " row " << y;
      EXPECT_EQ(at(20, y), c.at_20) << c.name << " row " << y;
      EXPECT_EQ(at(30, y), c.at_30) << c.name << " row " << y;
    }
  }
}

TEST_F(Raster, SpansNeverStartLeftOfTheWindow) {
  // A left edge on column 0 starts its spans at 0, not at the previous row's last pixel; a
  // left edge on the window's left column starts there, not one column outside it.
  struct Case {
    int hi;
    int32_t window_x0, left;
    int first_device_column;
  } cases[] = {{0, 0, 0, 0}, {0, 20, 20, 20}, {1, 0, 0, 0}, {1, 20, 20, 40}};
  for (const Case& c : cases) {
    clear();
    svga_mode = c.hi;
    clip_window = {c.window_x0, 319, 0, 198};
    FlatPolygon f = flat({{c.left, 5}, {c.left + 10, 5}, {c.left + 10, 15}, {c.left, 15}});
    fill_poly_flat(f);
    const auto pixels = changed_pixels();
    ASSERT_FALSE(pixels.empty());
    for (auto [x, y] : pixels) {
      ASSERT_GE(x, c.first_device_column) << x << "," << y;
      ASSERT_LT(x, c.first_device_column + (c.hi ? 20 : 10)) << x << "," << y;  // not the row before's end
    }
    EXPECT_EQ(pixels.front().first, c.first_device_column);
  }

  // A left edge that walks down to column 0 reaches it on the bottom row, which the textured
  // fillers draw: still from column 0.
  clear();
  svga_mode = 0;
  clip_window = {0, 319, 0, 198};
  TexturedPolygon t = textured({{10, 5, 0, 0}, {20, 15, 9, 9}, {0, 15, 0, 9}}, page_.data(), 0);
  fill_poly_textured(t);
  EXPECT_EQ(changed_columns(15).front(), 0);
  EXPECT_EQ(at(319, 14), SENTINEL);
}

TEST_F(Raster, FlatAndTranslucentColours) {
  FlatPolygon f = flat({{10, 10}, {20, 10}, {20, 20}}, 0x1234);
  fill_poly_flat(f);
  EXPECT_EQ(at(18, 11), 0x34);

  struct Case {
    int32_t colour;
    int table;
  } cases[] = {{63, 0}, {64, 1}, {5, 5}, {-1, 62}, {kMin, 61}};
  for (const Case& c : cases) {
    clear();
    FlatPolygon t = flat({{10, 10}, {20, 10}, {20, 20}}, c.colour);
    fill_poly_translucent(t);
    EXPECT_EQ(at(18, 11), shaded(c.table, SENTINEL)) << c.colour;
  }
}

TEST_F(Raster, GouraudInterpolatesAcrossTheSpan) {
  // Spans 9..40 (32 pixels) from 72 to 104: 72, 73, ..., 103 on every row.
  GouraudPolygon g = gouraud({{10, 10, 72}, {41, 10, 104}, {41, 20, 104}, {10, 20, 72}});
  fill_poly_gouraud(g);
  for (int y = 10; y < 20; ++y)
    for (int k = 0; k < 32; ++k) ASSERT_EQ(at(9 + k, y), 72 + k) << k << "," << y;

  clear();
  GouraudPolygon s = gouraud({{10, 10, 4}, {20, 10, 4}, {20, 20, 4}, {10, 20, 4}});
  fill_poly_gouraud_shaded(s);
  EXPECT_EQ(at(10, 10), shaded(4, SENTINEL));
  EXPECT_EQ(at(19, 19), shaded(4, SENTINEL));
}

TEST_F(Raster, ShadedPolygonLeavesTheRegistersOfItsLastRow) {
  // Both edges end on row 20, which is drawn: offsets 6410..6420, levels 4 to 9. A polygon
  // given the other way round draws no row and leaves the registers alone.
  struct Case {
    GouraudPolygon polygon;
    std::array<int32_t, 4> registers;  // span_x0, span_x1, span_colour0, span_colour1
  } cases[] = {
      {gouraud({{10, 10, 4}, {20, 10, 9}, {20, 20, 9}, {10, 20, 4}}), {6410, 6420, 4, 9}},
      {gouraud({{10, 20, 4}, {20, 20, 9}, {20, 10, 9}, {10, 10, 4}}), {-1, -2, -3, -4}},
  };
  for (const Case& c : cases) {
    span_x0 = -1, span_x1 = -2, span_colour0 = -3, span_colour1 = -4;
    GouraudPolygon g = c.polygon;
    fill_poly_gouraud_shaded(g);
    EXPECT_EQ((std::array<int32_t, 4>{span_x0, span_x1, span_colour0, span_colour1}), c.registers);
  }
}

TEST_F(Raster, TexturedMapsTheTextureAffinely) {
  // Spans 9..41 with u 0..32 and rows 10..20 with v 0..10: one texel a pixel.
  TexturedPolygon t = textured({{10, 10, 0, 0}, {41, 10, 32, 0}, {41, 20, 32, 10}, {10, 20, 0, 10}}, page_.data(), 5);
  fill_poly_textured(t);
  for (int y = 10; y <= 20; ++y)
    for (int k = 0; k <= 32; ++k) ASSERT_EQ(at(9 + k, y), shaded(5, page_[(y - 10) * 64 + k])) << k << "," << y;

  // Texel 0 is transparent for the masked filler, which also leaves out the end column.
  clear();
  page_[3 * 64 + 4] = 0;
  TexturedPolygon m = textured({{10, 10, 0, 0}, {41, 10, 32, 0}, {41, 20, 32, 10}, {10, 20, 0, 10}}, page_.data(), 5);
  fill_poly_textured_masked(m);
  EXPECT_EQ(at(9 + 4, 13), SENTINEL);
  EXPECT_EQ(at(9 + 5, 13), shaded(5, page_[3 * 64 + 5]));
  EXPECT_EQ(at(41, 12), SENTINEL);

  // A light beyond the 128 tables uses the last one.
  clear();
  TexturedPolygon l = textured({{10, 10, 0, 0}, {41, 10, 32, 0}, {41, 20, 32, 10}, {10, 20, 0, 10}}, page_.data(), 500);
  fill_poly_textured(l);
  EXPECT_EQ(at(9, 10), shaded(127, page_[0]));
}

TEST_F(Raster, HiResScalesTheRecordInPlace) {
  svga_mode = 1;
  FlatPolygon f = flat({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  fill_poly_flat(f);
  EXPECT_EQ(std::vector<int32_t>(f.x, f.x + 4), (std::vector<int32_t>{20, 40, 40, 20}));
  EXPECT_EQ(std::vector<int32_t>(f.y, f.y + 4), (std::vector<int32_t>{23, 23, 47, 47}));
  EXPECT_EQ(changed_rows(), range(23, 47));
  EXPECT_EQ(changed_columns(30), range(19, 39));
}

TEST_F(Raster, ScaledSpritesCases) {
  std::vector<uint8_t> bitmap(128 * 128);
  for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i % 200 + 1);
  struct Case {
    const char* name;
    void (*draw)(const SpriteQuad&);
    bool shaded;
    int hi;
    SpriteQuad quad;
    int x0, x1, y0, y1;  // device rectangle drawn: columns x0..x1 - 1, rows y0..y1
    int texel;           // bitmap index drawn at (x0, y0)
  } cases[] = {
      {"64 plain", draw_scaled_sprite64, false, 0, {0, nullptr, 10, 20, 18, 24, 0, 0, 8, 4}, 10, 18, 20, 24, 0},
      {"64 shaded", draw_scaled_sprite64_shaded, true, 0, {3, nullptr, 10, 20, 18, 24, 0, 0, 8, 4}, 10, 18, 20, 24, 0},
      {"128 plain", draw_scaled_sprite128, false, 0, {0, nullptr, 10, 20, 18, 24, 0, 0, 8, 4}, 10, 18, 20, 24, 0},
      {"128 shaded", draw_scaled_sprite128_shaded, true, 0, {9, nullptr, 10, 20, 18, 24, 0, 0, 8, 4}, 10, 18, 20, 24, 0},
      {"clipped left", draw_scaled_sprite64, false, 0, {0, nullptr, -10, 20, 10, 24, 0, 0, 20, 4}, 0, 10, 20, 24, 10},
      {"clipped right", draw_scaled_sprite64, false, 0, {0, nullptr, 310, 20, 330, 24, 0, 0, 20, 4}, 310, 319, 20, 24, 0},
      {"clipped top", draw_scaled_sprite64, false, 0, {0, nullptr, 10, -4, 18, 4, 0, 0, 8, 8}, 10, 18, 0, 4, 4 * 64},
      {"mirrored", draw_scaled_sprite64, false, 0, {0, nullptr, 10, 20, 18, 24, 8, 0, 0, 4}, 10, 18, 20, 24, 8},
      {"640x480", draw_scaled_sprite64, false, 1, {0, nullptr, 10, 20, 18, 24, 0, 0, 8, 4}, 20, 36, 47, 57, 0},
  };
  for (Case& c : cases) {
    clear();
    svga_mode = c.hi;
    c.quad.bitmap = bitmap.data();
    c.draw(c.quad);
    EXPECT_EQ(changed_rows(), range(c.y0, c.y1)) << c.name;
    EXPECT_EQ(changed_columns(c.y0 + 1), range(c.x0, c.x1 - 1)) << c.name;
    const uint8_t texel = bitmap[c.texel];
    EXPECT_EQ(at(c.x0, c.y0), c.shaded ? shaded(c.quad.light, texel) : texel) << c.name;
  }
}

TEST_F(Raster, ScaledSpriteMinimumSizes) {
  std::vector<uint8_t> bitmap(128 * 128, 7);
  struct Case {
    void (*draw)(const SpriteQuad&);
    int32_t size;
    bool drawn;
  } cases[] = {
      {draw_scaled_sprite64_shaded, 1, true},  {draw_scaled_sprite64_shaded, 0, false},
      {draw_scaled_sprite64, 1, false},        {draw_scaled_sprite64, 2, true},
      {draw_scaled_sprite128_shaded, 2, false}, {draw_scaled_sprite128_shaded, 3, true},
      {draw_scaled_sprite128, 1, true},        {draw_scaled_sprite128, 0, false},
  };
  for (const Case& c : cases) {
    clear();
    SpriteQuad q{0, bitmap.data(), 50, 50, 50 + c.size, 50 + c.size, 0, 0, 4, 4};
    c.draw(q);
    EXPECT_EQ(!changed().empty(), c.drawn) << c.size;
  }
  // A one-pixel-wide rectangle: one column for the shaded 64 drawer, nothing for the plain one.
  SpriteQuad thin{0, bitmap.data(), 50, 50, 51, 60, 0, 0, 4, 4};
  clear();
  draw_scaled_sprite64_shaded(thin);
  EXPECT_EQ(changed_columns(55), std::vector<int>{50});
  clear();
  draw_scaled_sprite64(thin);
  EXPECT_TRUE(changed().empty());
}

TEST_F(Raster, FlareIsAFourPointedStar) {
  draw_flare(100, 100, 5);
  for (auto [x, y] : changed_pixels()) {
    EXPECT_LE(std::abs(x - 100), 21) << x << "," << y;
    EXPECT_LE(std::abs(y - 100), 21) << x << "," << y;
  }
  // Along the four arms, not across the diagonals.
  EXPECT_NE(at(100, 85), SENTINEL);
  EXPECT_NE(at(115, 100), SENTINEL);
  EXPECT_NE(at(100, 115), SENTINEL);
  EXPECT_NE(at(85, 100), SENTINEL);
  EXPECT_EQ(at(112, 112), SENTINEL);
  EXPECT_EQ(at(88, 88), SENTINEL);
}

// A flare shades as its eight triangles drawn one by one through the shaded filler: the same
// bytes and span registers, in both modes, for flares of the same size at different places
// (whose rows scale differently in 640x480) drawn again and again, after entries of the division
// table it reads have changed, and for flares across a window's edges or just beyond them.
TEST_F(Raster, FlaresShadeAsTheirTriangles) {
  std::mt19937 rng(97531);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int i = 0; i < FRAME_BYTES; ++i) frame_memory[i] = static_cast<uint8_t>(i * 7 + i / 320);
  std::vector<uint8_t> start(frame_memory, frame_memory + FRAME_BYTES), triangles_frame(FRAME_BYTES);
  auto registers = [] { return std::array<int32_t, 4>{span_x0, span_x1, span_colour0, span_colour1}; };
  for (int round = 0; round < 1200; ++round) {
    svga_mode = round % 2;
    clip_window = {0, 319, 0, 199};
    if (round % 300 == 150)
      for (int k = 0; k < 200; ++k) div_table[pick(0, 60)][pick(0, 40)] = static_cast<int16_t>(pick(-2000, 2000));
    const int32_t s = pick(0, 9);
    int32_t x = pick(4 * s, 319 - 4 * s), y = pick(4 * s + 1, 199 - 4 * s);
    if (round % 3 == 2) {
      // A window inside the screen, and a flare whose reach ends a few pixels either side of one
      // of its edges.
      const ClipWindow w{pick(0, 150), pick(170, 319), pick(0, 90), pick(110, 199)};
      clip_window = w;
      const int32_t reach = 4 * s + 1 + pick(-3, 3);
      switch (pick(0, 3)) {
        case 0: x = w.x0 - reach, y = pick(w.y0, w.y1); break;
        case 1: x = w.x1 + reach, y = pick(w.y0, w.y1); break;
        case 2: x = pick(w.x0, w.x1), y = w.y0 - reach; break;
        case 3: x = pick(w.x0, w.x1), y = w.y1 + reach; break;
      }
    }
    const int32_t c[8][3][3] = {
        {{x, y, 63}, {x - s, y - s, 32}, {x, y - 4 * s, 32}},
        {{x, y - 4 * s, 32}, {x + s + 1, y - s, 32}, {x, y, 63}},
        {{x, y - 1, 63}, {x + s, y - s - 1, 32}, {x + 4 * s, y - 1, 32}},
        {{x + 4 * s, y, 32}, {x + s, y + s + 1, 32}, {x, y, 63}},
        {{x, y, 63}, {x + s + 1, y + s, 32}, {x, y + 4 * s, 32}},
        {{x, y + 4 * s, 32}, {x - s - 1, y + s, 32}, {x, y, 63}},
        {{x, y, 63}, {x - s, y + s + 1, 32}, {x - 4 * s, y, 32}},
        {{x - 4 * s, y - 1, 32}, {x - s, y - s - 1, 32}, {x, y - 1, 63}},
    };
    span_x0 = span_x1 = span_colour0 = span_colour1 = 7;
    for (const auto& t : c) {
      GouraudPolygon p = gouraud({{t[0][0], t[0][1], t[0][2]}, {t[1][0], t[1][1], t[1][2]}, {t[2][0], t[2][1], t[2][2]}});
      fill_poly_gouraud_shaded(p);
    }
    std::copy(frame_memory, frame_memory + FRAME_BYTES, triangles_frame.begin());
    const auto triangles_registers = registers();
    std::copy(start.begin(), start.end(), frame_memory);
    span_x0 = span_x1 = span_colour0 = span_colour1 = 7;
    draw_flare(x, y, s);
    ASSERT_EQ(registers(), triangles_registers) << "round " << round << " size " << s;
    ASSERT_TRUE(std::equal(triangles_frame.begin(), triangles_frame.end(), frame_memory))
        << "round " << round << " size " << s << " at " << x << "," << y;
    std::copy(start.begin(), start.end(), frame_memory);
  }
}

// Many random primitives, large, off-screen and degenerate, into a frame whose bytes outside
// the clip window hold a sentinel: none of them may change.
TEST_F(Raster, NothingIsDrawnOutsideTheClipWindow) {
  auto expect_inside = [](int x0, int x1, int y0, int y1, int round) {
    const int pitch = svga_mode ? 640 : 320, rows = svga_mode ? 480 : 200;
    for (int offset = 0; offset < FRAME_BYTES; ++offset) {
      if (frame_memory[offset] == SENTINEL) continue;
      const int x = offset % pitch, y = offset / pitch;
      ASSERT_TRUE(y < rows && x >= x0 && x <= x1 && y >= y0 && y <= y1)
          << (svga_mode ? "640x480" : "320x200") << " round " << round << ": pixel " << x << "," << y << " outside "
          << x0 << ".." << x1 << ", " << y0 << ".." << y1;
    }
  };
  std::mt19937 rng(1234);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto coordinate = [&](int scale) -> int32_t {
    switch (scale) {
      case 0: return pick(-60, 380);
      case 1: return pick(-200000, 200000);
      default: return pick(kMin, kMax);
    }
  };
  auto attribute = [&]() { return pick(0, 3) ? pick(-20, 300) : pick(kMin, kMax); };
  std::vector<uint8_t> texture(64 * 64), bitmap(128 * 128);
  for (auto& b : texture) b = static_cast<uint8_t>(pick(0, 255));
  for (auto& b : bitmap) b = static_cast<uint8_t>(pick(0, 255));

  // Points of a polygon: a clockwise convex one around a centre, or any points at all.
  auto points = [&](int32_t* xs, int32_t* ys, int32_t& count) {
    const int scale = pick(0, 9) < 7 ? 0 : pick(1, 2);
    if (pick(0, 2)) {
      count = pick(3, 16);
      const double cx = coordinate(scale), cy = coordinate(scale);
      const double r = scale == 0 ? pick(0, 300) : std::abs(double(coordinate(scale)));
      const double start = pick(0, 359) * std::numbers::pi / 180;
      for (int i = 0; i < count; ++i) {
        const double a = start + 2 * std::numbers::pi * i / count;
        xs[i] = int32_t(std::clamp(cx + r * std::cos(a), double(kMin), double(kMax)));
        ys[i] = int32_t(std::clamp(cy + r * std::sin(a), double(kMin), double(kMax)));
      }
    } else {
      count = pick(0, 20);
      for (int i = 0; i < count; ++i) xs[i] = coordinate(scale), ys[i] = coordinate(scale);
      if (count > 2 && pick(0, 3) == 0) xs[1] = xs[0], ys[1] = ys[0];  // repeated point
    }
  };

  for (int hi = 0; hi <= 1; ++hi) {
    svga_mode = hi;
    for (int round = 0; round < 60; ++round) {
      clear();
      ClipWindow w{0, 319, 0, 198};
      if (round % 4 == 1) w = {-50, 400, -20, 300};
      if (round % 4 >= 2) {
        w.x0 = pick(0, 319), w.x1 = pick(w.x0, 319);
        w.y0 = pick(0, 199), w.y1 = pick(w.y0, 199);
      }
      clip_window = w;
      // The window in device pixels, after limiting it to the screen. A window opened past the
      // screen's last column lets a fill take both of its device columns in 640x480.
      const int wx0 = std::max(w.x0, 0), wx1 = std::min(w.x1, 319), wy0 = std::max(w.y0, 0), wy1 = std::min(w.y1, 199);
      const int dx0 = hi ? 2 * wx0 : wx0, dx1 = hi ? (w.x1 >= 320 ? 2 * 320 - 1 : 2 * wx1) : wx1;
      const int dy0 = hi ? scale_y(wy0) : wy0, dy1 = hi ? scale_y(wy1) : wy1;

      for (int k = 0; k < 40; ++k) {
        const int what = pick(0, 13);
        if (what <= 5) {
          FlatPolygon f{};
          GouraudPolygon g{};
          TexturedPolygon t{};
          points(f.x, f.y, f.count);
          f.colour = attribute();
          g.count = t.count = f.count;
          for (int i = 0; i < f.count; ++i) {
            g.x[i] = t.x[i] = f.x[i], g.y[i] = t.y[i] = f.y[i];
            g.value[i] = attribute(), t.u[i] = attribute(), t.v[i] = attribute();
          }
          t.light = attribute();
          t.texture = texture.data();
          switch (what) {
            case 0: fill_poly_flat(f); break;
            case 1: fill_poly_translucent(f); break;
            case 2: fill_poly_gouraud(g); break;
            case 3: fill_poly_gouraud_shaded(g); break;
            case 4: fill_poly_textured(t); break;
            case 5: fill_poly_textured_masked(t); break;
          }
        } else if (what <= 8) {
          const int scale = pick(0, 9) < 7 ? 0 : pick(1, 2);
          SpriteQuad q{attribute(), bitmap.data(), coordinate(scale), coordinate(scale), coordinate(scale),
                       coordinate(scale), attribute(), attribute(), attribute(), attribute()};
          if (pick(0, 1)) q.right = q.left + pick(-2, 120), q.bottom = q.top + pick(-2, 120);
          switch (pick(0, 3)) {
            case 0: draw_scaled_sprite64(q); break;
            case 1: draw_scaled_sprite64_shaded(q); break;
            case 2: draw_scaled_sprite128(q); break;
            case 3: draw_scaled_sprite128_shaded(q); break;
          }
        } else if (what <= 10) {
          const int scale = pick(0, 9) < 7 ? 0 : pick(1, 2);
          draw_line(coordinate(scale), coordinate(scale), coordinate(scale), coordinate(scale), 9);
        } else if (what == 11) {
          draw_circle(coordinate(0), coordinate(0), pick(-5, 110), 9);
        } else if (what == 12) {
          const int scale = pick(0, 9) < 8 ? 0 : 2;
          fill_rect(coordinate(scale), coordinate(scale), coordinate(scale), coordinate(scale), 9);
        } else {
          draw_flare(coordinate(0), coordinate(0), pick(0, 9) ? pick(-5, 40) : coordinate(2));
        }
      }
      expect_inside(dx0, dx1, dy0, dy1, round);

      // The horizontal and vertical lines scale rows by 1229/512, which reaches down to the
      // last device row of the window's bottom row.
      clear();
      for (int k = 0; k < 20; ++k) {
        draw_hline(coordinate(0), coordinate(0), coordinate(0), 9);
        draw_vline(coordinate(0), coordinate(0), coordinate(0), 9);
      }
      expect_inside(dx0, dx1, dy0, hi ? scale_y(wy1 + 1) - 1 : wy1, round);
    }
  }
}

// A polygon inside the window drawn from scaled corner points draws what the record would: the
// same bytes and span registers, in both modes, with every store width the processor has,
// whichever way round it is given.
TEST_F(Raster, FlatPolygonsInsideTheWindowDrawFromScaledPointsAsFromTheRecord) {
  std::mt19937 rng(2468);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<uint8_t> record_frame(FRAME_BYTES);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    svga_mode = round % 2;
    const int widths[] = {1, 16, 32, 64};
    if (!raster_store_width(widths[round / 2 % 4])) raster_store_width(0);
    clip_window = round % 3 ? ClipWindow{0, 319, 0, 199}
                            : ClipWindow{pick(0, 150), pick(150, 319), pick(0, 90), pick(90, 199)};
    FlatPolygon p{};
    p.colour = pick(0, 255);
    drawtest::random_outline(p, pick);
    const ClipWindow w = screen_clip_window();
    bool inside = true;
    for (int i = 0; i < p.count; ++i) inside &= p.x[i] >= w.x0 && p.x[i] <= w.x1 && p.y[i] >= w.y0 && p.y[i] <= w.y1;
    if (!inside) continue;
    ++compared;
    int32_t x[MAX_POLY_POINTS], y[MAX_POLY_POINTS];
    uint8_t corner[MAX_POLY_POINTS];
    for (int i = 0; i < p.count; ++i) {
      // Corners name the points in reverse order of storage, as a model's faces share vertices.
      const int at = p.count - 1 - i;
      corner[i] = static_cast<uint8_t>(at);
      x[at] = svga_mode ? scale_x(p.x[i]) : p.x[i];
      y[at] = svga_mode ? scale_y(p.y[i]) : p.y[i];
    }
    auto registers = [] { return std::array<int32_t, 3>{span_x0, span_x1, span_colour0}; };
    span_x0 = span_x1 = span_colour0 = 7;
    clear();
    FlatPolygon record = p;
    fill_poly_flat(record);
    std::copy(frame_memory, frame_memory + FRAME_BYTES, record_frame.begin());
    const auto record_registers = registers();
    span_x0 = span_x1 = span_colour0 = 7;
    clear();
    fill_poly_flat_inside(x, y, corner, p.count, p.colour);
    ASSERT_EQ(registers(), record_registers) << "round " << round;
    ASSERT_TRUE(std::equal(record_frame.begin(), record_frame.end(), frame_memory)) << "round " << round;
  }
  raster_store_width(0);
  EXPECT_GT(compared, 300);
}

// Faces inside the window sharing one array of points, as a model's do, for round `round` of
// the face-list tests: some small, some given the other way round, some of no height, and some
// lists empty; rounds 400 on hold twelve faces nearly as tall as the window, more rows than one
// list holds at once, and from round 420 on lie in the second eye's frame, whose end the lowest
// rows of a tall 640x480 face reach past, with every other face tall and narrow. Sets the mode,
// the window and the frame.
struct FaceList {
  // Up to 12 faces, whose points all take corner numbers below 256.
  int32_t x[12 * MAX_POLY_POINTS], y[12 * MAX_POLY_POINTS];
  uint8_t corners[12][MAX_POLY_POINTS];
  FlatFace faces[12];
  int n = 0;
};
template <typename Pick>
void random_faces(int round, Pick& pick, FaceList& list) {
  const bool tall = round >= 400;
  frame_buffer = round >= 420 ? frame_memory + 65536 : frame_memory;
  svga_mode = round % 2;
  clip_window = round % 3 ? ClipWindow{0, 319, 0, 199}
                          : ClipWindow{pick(0, 150), pick(150, 319), pick(0, 90), pick(90, 199)};
  const ClipWindow w = screen_clip_window();
  list.n = tall ? 12 : pick(0, 12);
  for (int f = 0; f < list.n; ++f) {
    // In the second eye's frame every other face is tall and narrow, so faces listed before it
    // are pending and mostly left in sight.
    const bool big = tall && (round < 420 || f % 2 == 1);
    const double narrow = big && round >= 420 ? 0.05 : 1;
    const int count = pick(3, MAX_POLY_POINTS), r = big ? 150 : pick(0, 3) ? pick(0, 12) : pick(13, 150);
    const double cx = pick(w.x0, w.x1), cy = pick(w.y0, w.y1), start = pick(0, 359) * std::numbers::pi / 180;
    const bool reversed = pick(0, 3) == 0;
    for (int i = 0; i < count; ++i) {
      const double a = start + (reversed ? -2 : 2) * std::numbers::pi * i / count;
      const int32_t px = std::clamp(int32_t(cx + narrow * r * std::cos(a)), w.x0, w.x1);
      const int32_t py = std::clamp(int32_t(cy + r * std::sin(a)), w.y0, w.y1);
      // Points stored from the end of the array back, each face's after the last one's.
      const int at = 12 * MAX_POLY_POINTS - 1 - (f * MAX_POLY_POINTS + i);
      list.corners[f][i] = static_cast<uint8_t>(at);
      list.x[at] = svga_mode ? scale_x(px) : px;
      list.y[at] = svga_mode ? scale_y(py) : py;
    }
    list.faces[f] = {list.corners[f], count, pick(0, 255)};
  }
}

std::array<int32_t, 3> flat_registers() { return {span_x0, span_x1, span_colour0}; }

// A list of faces inside the window (random_faces), drawn by one call, draws what the faces
// drawn one at a time would: the same bytes and span registers, in both modes and with every
// store width.
TEST_F(Raster, FlatFaceListsDrawAsTheirFacesOneAtATime) {
  std::mt19937 rng(1357);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<uint8_t> single_frame(FRAME_BYTES);
  FaceList list;
  for (int round = 0; round < 440; ++round) {
    const int widths[] = {1, 16, 32, 64};
    if (!raster_store_width(widths[round / 2 % 4])) raster_store_width(0);
    random_faces(round, pick, list);
    span_x0 = span_x1 = span_colour0 = 7;
    clear();
    for (int f = 0; f < list.n; ++f)
      fill_poly_flat_inside(list.x, list.y, list.faces[f].corner, list.faces[f].count, list.faces[f].colour);
    std::copy(frame_memory, frame_memory + FRAME_BYTES, single_frame.begin());
    const auto single_registers = flat_registers();
    span_x0 = span_x1 = span_colour0 = 7;
    clear();
    fill_polys_flat_inside(list.x, list.y, list.faces, list.n);
    ASSERT_EQ(flat_registers(), single_registers) << "round " << round;
    ASSERT_TRUE(std::equal(single_frame.begin(), single_frame.end(), frame_memory)) << "round " << round;
  }
  frame_buffer = frame_memory;
  raster_store_width(0);
}

// A face list drawn while a drawing is recorded draws nothing, and its recording replayed draws
// what the list draws, with the same span registers, on every row path the processor has; every
// path keeps the same rows. A list with a face whose rows reach past the frame's memory (the
// second eye's frame, random_faces) fails the recording on every path alike.
TEST_F(Raster, FlatFaceListsRecordTheSameRowsOnEveryPath) {
  std::mt19937 rng(9753);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<uint8_t> drawn(FRAME_BYTES), untouched(FRAME_BYTES);
  FaceList list;
  int recorded = 0, failed = 0, paths = 0;
  for (int round = 0; round < 440; ++round) {
    const std::mt19937 at_round = rng;
    bool first_path = true;
    RowRecording first;
    for (int width : {64, 32, 16, 1}) {
      if (!raster_store_width(width)) continue;
      rng = at_round;  // the same faces on every path
      random_faces(round, pick, list);
      span_x0 = span_x1 = span_colour0 = 7;
      clear();
      std::copy(frame_memory, frame_memory + FRAME_BYTES, untouched.begin());
      fill_polys_flat_inside(list.x, list.y, list.faces, list.n);
      std::copy(frame_memory, frame_memory + FRAME_BYTES, drawn.begin());
      const auto drawn_registers = flat_registers();
      clear();
      span_x0 = span_x1 = span_colour0 = 7;
      RowRecording r;
      row_recording = &r;
      fill_polys_flat_inside(list.x, list.y, list.faces, list.n);
      row_recording = nullptr;
      ASSERT_TRUE(std::equal(untouched.begin(), untouched.end(), frame_memory)) << width << ", round " << round;
      if (round == 0) ++paths;
      if (first_path) {
        first = r;
        first_path = false;
      } else {
        ASSERT_EQ(r.failed, first.failed) << width << ", round " << round;
        ASSERT_EQ(r.place, first.place) << width << ", round " << round;
        ASSERT_EQ(r.pixels, first.pixels) << width << ", round " << round;
      }
      if (r.failed) {
        ++failed;
        continue;
      }
      ++recorded;
      span_x0 = span_x1 = span_colour0 = 7;
      replay_recorded(r, 0, r.steps.size());
      ASSERT_EQ(flat_registers(), drawn_registers) << width << ", round " << round;
      ASSERT_TRUE(std::equal(drawn.begin(), drawn.end(), frame_memory)) << width << ", round " << round;
    }
  }
  frame_buffer = frame_memory;
  raster_store_width(0);
  EXPECT_GT(recorded, 400 * paths);
  EXPECT_GT(failed, 0);
}

// Polygons drawn in one mode and window: each gouraud, or flat in the colour of its first value.
struct RowCase {
  int hi;
  ClipWindow window;
  std::vector<GouraudPolygon> polygons;
  std::vector<bool> flat;
};

// Draws a case into the cleared frame with the row walks of one store width; the span registers
// after each polygon.
std::vector<int32_t> draw_rows(int width, const RowCase& c) {
  EXPECT_TRUE(raster_store_width(width));
  span_x0 = span_x1 = span_colour0 = span_colour1 = 0;
  svga_mode = c.hi;
  clip_window = c.window;
  std::memset(frame_memory, SENTINEL, FRAME_BYTES);
  std::vector<int32_t> registers;
  for (size_t k = 0; k < c.polygons.size(); ++k) {
    GouraudPolygon g = c.polygons[k];
    if (c.flat[k]) {
      FlatPolygon f{};
      f.count = g.count;
      f.colour = g.value[0];
      for (int i = 0; i < g.count; ++i) f.x[i] = g.x[i], f.y[i] = g.y[i];
      fill_poly_flat(f);
    } else {
      fill_poly_gouraud(g);
    }
    registers.insert(registers.end(), {span_x0, span_x1, span_colour0, span_colour1});
  }
  return registers;
}

// Each case drawn with each of `widths` the processor has gives the frame and the registers it
// gives with `reference`; the number of widths compared.
int compare_widths(int reference, std::initializer_list<int> widths, const std::vector<RowCase>& cases) {
  std::vector<uint8_t> expected_frame(FRAME_BYTES);
  int compared = 0;
  for (int width : widths) {
    if (!raster_store_width(width)) continue;
    ++compared;
    for (size_t k = 0; k < cases.size() && !testing::Test::HasFailure(); ++k) {
      const std::vector<int32_t> expected = draw_rows(reference, cases[k]);
      std::copy(frame_memory, frame_memory + FRAME_BYTES, expected_frame.begin());
      EXPECT_EQ(draw_rows(width, cases[k]), expected) << width << "-byte stores, case " << k;
      EXPECT_TRUE(std::equal(expected_frame.begin(), expected_frame.end(), frame_memory))
          << width << "-byte stores, case " << k;
    }
  }
  raster_store_width(0);
  return compared;
}

// The row walks of every store width draw what the span routines draw a row at a time, and
// leave the span registers as they leave them: random flat and gouraud polygons, clipped and
// not, in both modes; gouraud colours within 255 of each other (whose steps the walks read
// from the division table unchecked) at any offset, and farther apart; and rows as wide as the
// window with colours 255 apart, which read the table's last row and column.
TEST_F(Raster, RowWalksDrawWhatTheSpanRoutinesDraw) {
  std::mt19937 rng(8765);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<RowCase> cases;
  for (int round = 0; round < 300; ++round) {
    RowCase c{round % 2, {0, 319, 0, 199}, {}, {}};
    if (round % 3 == 1) c.window = {pick(0, 200), pick(200, 319), pick(0, 100), pick(100, 199)};
    for (int k = 0; k < 12; ++k) {
      GouraudPolygon g{};
      drawtest::random_outline(g, pick);
      const int32_t offset = pick(0, 3) ? pick(0, 255) : pick(-100000, 100000);
      const int32_t spread = k % 3 ? pick(0, 255) : pick(256, 1000);
      for (int i = 0; i < g.count; ++i) g.value[i] = offset + pick(0, spread);
      c.polygons.push_back(g);
      c.flat.push_back(k % 2);
    }
    const bool down = round % 4 < 2;
    c.polygons.push_back(gouraud({{1, 5, down ? 255 : 0}, {319, 5, down ? 0 : 255}, {319, 180, 7}, {1, 180, 7}}));
    c.flat.push_back(false);
    cases.push_back(c);
  }
  // Flat rectangles whose rows are 63, 64 and 65 pixels wide in 320x200 (63 and 65 in 640x480,
  // where x doubles): either side of the widest row one store covers.
  for (int hi = 0; hi <= 1; ++hi) {
    RowCase c{hi, {0, 319, 0, 199}, {}, {}};
    for (int32_t w : {31, 32, 62, 63, 64}) {
      const int32_t top = 3 + 12 * static_cast<int32_t>(c.polygons.size());
      c.polygons.push_back(gouraud({{20, top, 40 + w}, {20 + w, top, 0}, {20 + w, top + 9, 0}, {20, top + 9, 0}}));
      c.flat.push_back(true);
    }
    cases.push_back(c);
  }
  // Flat polygons of 17 to 33 rows in 320x200: rows either side of one and of two stores'
  // widths, sides slanted so that the width changes from row to row, and a sliver whose edges
  // cross between its corners, given both ways round.
  RowCase tall{0, {0, 319, 0, 199}, {}, {}};
  for (int32_t w : {62, 63, 64, 65, 126, 127, 128, 129}) {
    const int32_t k = static_cast<int32_t>(tall.polygons.size()) / 2;
    const int32_t left = w < 100 ? 10 : 160, top = 2 + 40 * (k % 4), h = 17 + w % 17;
    tall.polygons.push_back(gouraud({{left, top, k}, {left + w, top, k}, {left + w + 3, top + h, k}, {left - 2, top + h, k}}));
    tall.polygons.push_back(gouraud({{left, top, 50 + k}, {left + w, top + h / 2, 50 + k}, {left + 1, top + h, 50 + k}}));
    tall.flat.insert(tall.flat.end(), {true, true});
  }
  tall.polygons.push_back(gouraud({{20, 170, 90}, {300, 190, 90}, {21, 171, 90}}));
  tall.polygons.push_back(gouraud({{20, 170, 91}, {21, 171, 91}, {300, 190, 91}}));
  tall.flat.insert(tall.flat.end(), {true, true});
  cases.push_back(tall);
  if (!compare_widths(1, {16, 32, 64}, cases)) GTEST_SKIP() << "the row path in use (VD_ROWS) is the span routines'";
}

// Every store width the processor has draws the bytes the plain build draws: random convex and
// arbitrary flat and gouraud polygons, inside and across random windows, in both modes, and the
// span registers left as the last row set them.
TEST_F(Raster, EveryStoreWidthDrawsThePlainBytes) {
  std::mt19937 rng(4321);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<RowCase> cases;
  for (int round = 0; round < 200; ++round) {
    RowCase c{round % 2, {0, 319, 0, 199}, {}, {}};
    if (round % 3 == 1) c.window = {pick(0, 200), pick(200, 319), pick(0, 100), pick(100, 199)};
    for (int k = 0; k < 12; ++k) {
      FlatPolygon p{};
      p.colour = pick(0, 255);
      drawtest::random_outline(p, pick);
      std::array<int32_t, MAX_POLY_POINTS> values{};
      const bool gouraud = k % 2;
      for (int32_t& v : values) v = gouraud ? (pick(0, 9) ? pick(0, 255) : pick(-300, 600)) : 0;
      GouraudPolygon g{};
      g.count = p.count;
      for (int i = 0; i < p.count; ++i) g.x[i] = p.x[i], g.y[i] = p.y[i], g.value[i] = gouraud ? values[i] : p.colour;
      c.polygons.push_back(g);
      c.flat.push_back(!gouraud);
    }
    cases.push_back(c);
  }
  if (!compare_widths(16, {32, 64}, cases)) GTEST_SKIP() << "the row path in use (the processor, or VD_ROWS) has only the plain stores";
}

// Rows marked in a buffer on every store width the processor has: exactly each row's bytes
// take the value, rows of no bytes mark nothing, and rows that end at the buffer's last byte
// (where a store of a whole block would reach past it) are marked like any other. Widths
// either side of each store size.
TEST_F(Raster, MarkedRowsSetTheirBytesAlone) {
  constexpr size_t kPitch = 640, kRows = 8, kSize = kPitch * kRows;
  const uint32_t widths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 129};
  for (int width : {64, 32, 16, 1}) {
    if (!raster_store_width(width)) continue;
    for (uint32_t n : widths) {
      // Rows in the buffer's first line, its middle and its last (ending at its last byte).
      const uint32_t place[] = {5, uint32_t(3 * kPitch + 200), uint32_t(kSize - n)};
      const uint32_t counts[] = {n | 0xAB0000u, n, n};
      std::vector<uint8_t> marks(kSize, 1);
      mark_rows(marks.data(), kSize, place, counts, 3, 9);
      for (size_t i = 0; i < kSize; ++i) {
        const bool inside = std::any_of(std::begin(place), std::end(place), [&](uint32_t p) { return i >= p && i < p + n; });
        ASSERT_EQ(marks[i], inside ? 9 : 1) << width << "-byte stores, rows of " << n << ", byte " << i;
      }
    }
  }
  raster_store_width(0);
}

// A box holds a value only where every byte of each of its rows does, on every store width the
// processor has: one byte that differs, first, last or in the middle of any row, is found,
// for boxes either side of each load size, the last of them ending at the buffer's last byte.
TEST_F(Raster, BoxesHoldAValueOnlyWhereEveryByteDoes) {
  constexpr size_t kPitch = 320, kRows = 6, kSize = kPitch * kRows;
  for (int width : {64, 32, 16, 1}) {
    if (!raster_store_width(width)) continue;
    for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200}) {
      for (size_t left : {size_t(0), size_t(7), kPitch - n}) {
        std::vector<uint8_t> cover(kSize, 4);
        const size_t top = kPitch + left;
        // Bytes beside the box's rows differ, and so do the rows above and below it.
        std::fill(cover.begin(), cover.begin() + kPitch, 5);
        for (size_t y = 1; y < kRows; ++y) {
          if (left > 0) cover[y * kPitch + left - 1] = 5;
          if (left + n < kPitch) cover[y * kPitch + left + n] = 5;
        }
        ASSERT_TRUE(rows_hold(cover.data() + top, kPitch, kRows - 1, n, 4)) << width << ", " << n << " at " << left;
        ASSERT_FALSE(rows_hold(cover.data() + top, kPitch, kRows - 1, n, 5)) << width << ", " << n << " at " << left;
        for (size_t y : {size_t(0), size_t(2), kRows - 2})
          for (size_t x : {size_t(0), n / 2, n - 1}) {
            uint8_t& byte = cover[top + y * kPitch + x];
            byte = 3;
            EXPECT_FALSE(rows_hold(cover.data() + top, kPitch, kRows - 1, n, 4))
                << width << "-byte loads, rows of " << n << " at " << left << ", row " << y << ", byte " << x;
            byte = 4;
          }
      }
    }
  }
  raster_store_width(0);
}
