// Packed cockpit pictures and row-run sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/packed.h"
#include "platform/span_wide.h"
#include "platform/video.h"
#include "tests/platform/frame_fixture.h"

namespace {

class Packed : public testing::Test {
 protected:
  void SetUp() override {
    svga_mode = 0;
    frame_buffer = frame_memory;
    std::memset(frame_memory, 0, FRAME_BYTES);
  }
  void TearDown() override { svga_mode = 0; }
};

// The cockpit as the transparent draw shows it: zero pixels of the top keep the frame, the
// bottom strip replaces it.
std::vector<uint8_t> composed(const std::vector<uint8_t>& view, const std::vector<uint8_t>& picture, size_t top) {
  std::vector<uint8_t> out = view;
  for (size_t i = 0; i < picture.size(); ++i)
    if (i >= top || picture[i]) out[i] = picture[i];
  return out;
}

std::vector<uint8_t> a_view(size_t size) {
  std::vector<uint8_t> view(size);
  for (size_t i = 0; i < size; ++i) view[i] = static_cast<uint8_t>(100 + i % 13);
  return view;
}

// A 64-pixel row with the given columns set (to 10 + column, so each pixel is recognisable).
std::vector<uint8_t> row_with(std::initializer_list<int> columns) {
  std::vector<uint8_t> row(64, 0);
  for (int c : columns) row[c] = static_cast<uint8_t>(10 + c);
  return row;
}

}  // namespace

TEST_F(Packed, EmptyTopPacksIntoTransparentRunsThenTheRawStrip) {
  std::vector<uint8_t> picture(64000, 0);
  for (int i = 51200; i < 64000; ++i) picture[i] = static_cast<uint8_t>(i % 7);
  std::vector<uint8_t> strip(picture.begin() + 51200, picture.end());
  PackedImage image = pack_cockpit(picture.data());
  ASSERT_TRUE(image.packed);
  std::vector<uint8_t> expected;
  for (int k = 0; k < 200; ++k) expected.insert(expected.end(), {0, 255});
  expected.insert(expected.end(), {0, 200});
  expected.insert(expected.end(), strip.begin(), strip.end());
  EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.begin() + expected.size()), expected);
}

TEST_F(Packed, LiteralRunsHoldAtMost255Pixels) {
  std::vector<uint8_t> picture(64000, 0);
  for (int i = 0; i < 300; ++i) picture[i] = 5;
  pack_cockpit(picture.data());
  EXPECT_EQ(picture[0], 255);
  EXPECT_EQ(picture[1], 5);
  EXPECT_EQ(picture[255], 5);
  EXPECT_EQ(picture[256], 45);
  EXPECT_EQ(picture[257 + 44], 5);
  EXPECT_EQ(picture[257 + 45], 0);  // then the transparent runs
  EXPECT_EQ(picture[257 + 46], 255);
}

TEST_F(Packed, DrawShowsTheViewThroughTransparentPixelsInBothModes) {
  for (int mode : {0, 1}) {
    svga_mode = mode;
    const size_t size = mode ? 307200 : 64000, top = mode ? 245760 : 51200;
    std::vector<uint8_t> picture(size);
    for (size_t i = 0; i < size; ++i) {
      size_t x = i % (mode ? 640 : 320), y = i / (mode ? 640 : 320);
      // Glass above, a frame of struts with some black bits, and zeros in the bottom strip too.
      bool paint = (y > 100 || x < 20 || (x > 300 && x < 311)) && x % 37 != 0;
      picture[i] = paint ? static_cast<uint8_t>(1 + (x * 3 + y) % 5) : 0;
    }
    std::vector<uint8_t> view = a_view(size);
    std::vector<uint8_t> expected = composed(view, picture, top);
    PackedImage image = pack_cockpit(picture.data());
    ASSERT_TRUE(image.packed) << mode;
    std::memcpy(frame_memory, view.data(), size);
    draw_packed_cockpit(image);
    EXPECT_EQ(std::memcmp(frame_memory, expected.data(), size), 0) << mode;
  }
}

TEST_F(Packed, RunsOfEveryShortLengthAndTheLongestAreDrawnWhole) {
  // Opaque runs of 1 to 40 pixels, 64, 255 and 300 (two runs), each after one glass pixel.
  std::vector<int> lengths;
  for (int n = 1; n <= 40; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {64, 255, 300});
  std::vector<uint8_t> picture(64000, 0);
  size_t at = 0;
  for (int n : lengths) {
    ++at;
    for (int i = 0; i < n; ++i, ++at) picture[at] = static_cast<uint8_t>(1 + (at * 7) % 200);
  }
  std::vector<uint8_t> view = a_view(64000);
  std::vector<uint8_t> expected = composed(view, picture, 51200);
  PackedImage image = pack_cockpit(picture.data());
  ASSERT_TRUE(image.packed);
  // Each vector copy of the runs the processor has, and the plain one.
  drawtest::for_each_span_form([&](const char* name) {
    std::memcpy(frame_memory, view.data(), view.size());
    draw_packed_cockpit(image);
    for (size_t i = 0; i < at + 1; ++i) ASSERT_EQ(frame_memory[i], expected[i]) << i << " " << name;
    EXPECT_EQ(std::memcmp(frame_memory, expected.data(), expected.size()), 0) << name;
  });
}

// The cover lists each pixel the draw paints whatever the view holds (the same over two views
// that differ everywhere), each once and in order: the top's opaque pixels and the whole
// bottom strip, its zeros too.
TEST_F(Packed, CoverListsThePixelsTheDrawPaintsWhateverTheViewHolds) {
  for (int mode : {0, 1}) {
    svga_mode = mode;
    const size_t size = mode ? 307200 : 64000;
    std::vector<uint8_t> picture(size);
    for (size_t i = 0; i < size; ++i) {
      size_t x = i % (mode ? 640 : 320), y = i / (mode ? 640 : 320);
      bool paint = (y > 100 || x < 20 || (x > 300 && x < 311)) && x % 37 != 0;
      picture[i] = paint ? static_cast<uint8_t>(1 + (x * 3 + y) % 5) : 0;
    }
    PackedImage image = pack_cockpit(picture.data());
    ASSERT_TRUE(image.packed) << mode;
    std::vector<uint8_t> painted[2];
    for (int v : {0, 1}) {
      std::vector<uint8_t> view = a_view(size);
      for (uint8_t& b : view) b = static_cast<uint8_t>(b + 100 * v);
      std::memcpy(frame_memory, view.data(), size);
      draw_packed_cockpit(image);
      painted[v].assign(frame_memory, frame_memory + size);
    }
    const OpaqueRuns* cover = packed_cockpit_cover(image);
    ASSERT_NE(cover, nullptr) << mode;
    ASSERT_EQ(cover->place.size(), cover->count.size()) << mode;
    std::vector<bool> listed(size, false);
    size_t next = 0;
    for (size_t r = 0; r < cover->place.size(); ++r) {
      const size_t at = cover->place[r], count = cover->count[r];
      ASSERT_GE(at, next) << mode;
      ASSERT_LE(at + count, size) << mode;
      ASSERT_LE(count, 65535u) << mode;
      for (size_t i = at; i < at + count; ++i) listed[i] = true;
      next = at + count;
    }
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(listed[i], painted[0][i] == painted[1][i]) << mode << " " << i;
    // Nothing is drawn in the other mode, so nothing is listed.
    svga_mode = 1 - mode;
    EXPECT_EQ(packed_cockpit_cover(image), nullptr) << mode;
  }
}

TEST_F(Packed, PictureThatWouldNotFitIsDrawnUnpacked) {
  // Alternating glass and paint takes four bytes for every two pixels when packed.
  std::vector<uint8_t> picture(64000);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = (i % 2) ? 0 : 3;
  std::vector<uint8_t> original = picture;
  PackedImage image = pack_cockpit(picture.data());
  EXPECT_FALSE(image.packed);
  EXPECT_EQ(picture, original);
  std::vector<uint8_t> view = a_view(64000);
  std::memcpy(frame_memory, view.data(), view.size());
  draw_packed_cockpit(image);
  std::vector<uint8_t> expected = composed(view, original, 51200);
  EXPECT_EQ(std::memcmp(frame_memory, expected.data(), expected.size()), 0);
  // Its pixels are not listed as cover.
  EXPECT_EQ(packed_cockpit_cover(image), nullptr);
}

TEST_F(Packed, CockpitIsDrawnOnlyInItsOwnMode) {
  std::vector<uint8_t> picture(64000, 4);
  PackedImage image = pack_cockpit(picture.data());
  svga_mode = 1;
  draw_packed_cockpit(image);
  for (int i = 0; i < FRAME_BYTES; ++i) ASSERT_EQ(frame_memory[i], 0) << i;
}

TEST_F(Packed, DamagedPackedDataStopsInsideItsBuffer) {
  std::vector<uint8_t> picture(64000, 0);
  PackedImage image = pack_cockpit(picture.data());
  std::fill(picture.begin(), picture.end(), 200);  // literal runs of 200 everywhere
  drawtest::for_each_span_form([&](const char* name) {
    std::memset(frame_memory, 0, FRAME_BYTES);
    draw_packed_cockpit(image);
    EXPECT_EQ(frame_memory[0], 200) << name;
    EXPECT_EQ(frame_memory[64000], 0) << name;
  });
}

TEST_F(Packed, SpriteRowsStoreUpToTheirLastOpaquePixel) {
  // count = last - first: the last opaque pixel of a row is not stored.
  struct Case {
    const char* what;
    std::vector<uint8_t> row;
    int first, count;
  } cases[] = {
      {"columns 10..20", row_with({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}), 10, 10},
      {"a single pixel", row_with({5}), 5, 0},
      {"a single pixel in the last column", row_with({63}), 0, 0},
      {"a single pixel in column 0", row_with({0}), 0, 0},
      {"the last two columns", row_with({62, 63}), 62, 1},
      {"zeros inside are kept", row_with({2, 5}), 2, 3},
      {"no pixel", row_with({}), 0, 0},
      {"the two end columns: cut to the slot", row_with({0, 63}), 0, 62},
      {"opaque end to end: cut to the slot", std::vector<uint8_t>(64, 9), 0, 62},
  };
  std::vector<uint8_t> sprite(64 * 64, 0);
  for (size_t k = 0; k < std::size(cases); ++k)
    std::copy(cases[k].row.begin(), cases[k].row.end(), sprite.begin() + k * 64);
  for (size_t r = std::size(cases); r < 64; ++r) sprite[r * 64 + 1] = 77, sprite[r * 64 + 4] = 78;
  pack_sprite64(sprite.data());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const uint8_t* slot = sprite.data() + k * 64;
    EXPECT_EQ(slot[0], c.first) << c.what;
    ASSERT_EQ(slot[1], c.count) << c.what;
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(slot[2 + i], c.row[c.first + i]) << c.what << " " << i;
  }
  // Rows with pixels in columns 1 and 4: first 1, count 3, the pixels of columns 1..3.
  for (size_t r = std::size(cases); r < 64; ++r) {
    EXPECT_EQ(sprite[r * 64], 1) << r;
    EXPECT_EQ(sprite[r * 64 + 1], 3) << r;
    EXPECT_EQ(sprite[r * 64 + 2], 77) << r;
    EXPECT_EQ(sprite[r * 64 + 3], 0) << r;
    EXPECT_EQ(sprite[r * 64 + 4], 0) << r;
  }
}

TEST_F(Packed, SpriteDrawsItsRunsAndNothingAroundThem) {
  std::vector<uint8_t> sprite(64 * 64, 0);
  sprite[0 * 64 + 3] = 7;
  sprite[0 * 64 + 5] = 6;
  sprite[0 * 64 + 6] = 8;  // the row's last opaque pixel: not stored, not drawn
  sprite[2 * 64 + 63] = 9;
  sprite[3 * 64 + 20] = 9;
  sprite[3 * 64 + 21] = 10;
  pack_sprite64(sprite.data());
  std::memset(frame_memory, 50, 64000);
  draw_row_runs(sprite.data(), 100, 20);
  auto at = [](int x, int y) { return frame_memory[y * 320 + x]; };
  EXPECT_EQ(at(102, 20), 50);
  EXPECT_EQ(at(103, 20), 7);
  EXPECT_EQ(at(104, 20), 0);  // zeros inside the run are copied
  EXPECT_EQ(at(105, 20), 6);
  EXPECT_EQ(at(106, 20), 50);
  EXPECT_EQ(at(100, 21), 50);  // an empty row draws nothing
  EXPECT_EQ(at(163, 22), 50);  // nor does one whose only pixel is in the last column
  EXPECT_EQ(at(100, 22), 50);
  EXPECT_EQ(at(119, 23), 50);
  EXPECT_EQ(at(120, 23), 9);
  EXPECT_EQ(at(121, 23), 50);
}

TEST_F(Packed, UpsideDownDrawPutsTheFirstRowAtTheBottom) {
  std::vector<uint8_t> sprite(64 * 64, 0);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 10; ++c) sprite[r * 64 + c] = r == 0 ? 4 : 1;
  pack_sprite64(sprite.data());
  std::memset(frame_memory, 50, 64000);
  draw_row_runs_alt(sprite.data(), 10, 10);
  // Columns 0..8 of each row (count 9), the first row at the bottom.
  EXPECT_EQ(frame_memory[10 * 320 + 10], 1);
  EXPECT_EQ(frame_memory[(10 + 63) * 320 + 10], 4);
  EXPECT_EQ(frame_memory[(10 + 63) * 320 + 18], 4);
  EXPECT_EQ(frame_memory[(10 + 63) * 320 + 19], 50);
  draw_row_runs(sprite.data(), 100, 10);
  EXPECT_EQ(frame_memory[10 * 320 + 100], 4);
}

TEST_F(Packed, HiResDrawsA128SpriteAtTheScaledPosition) {
  svga_mode = 1;
  std::vector<uint8_t> sprite(128 * 128, 0);
  sprite[0 * 128 + 0] = 6;
  sprite[0 * 128 + 1] = 6;
  sprite[127 * 128 + 126] = 3;
  sprite[127 * 128 + 127] = 3;
  pack_sprite128(sprite.data());
  EXPECT_EQ(sprite[127 * 128], 126);
  EXPECT_EQ(sprite[127 * 128 + 1], 1);
  draw_row_runs(sprite.data(), 100, 50);  // x 200, row (50 * 1229) >> 9 = 120
  EXPECT_EQ(frame_memory[120 * 640 + 200], 6);
  EXPECT_EQ(frame_memory[120 * 640 + 201], 0);
  EXPECT_EQ(frame_memory[(120 + 127) * 640 + 200 + 126], 3);
  EXPECT_EQ(frame_memory[(120 + 127) * 640 + 200 + 127], 0);
}

// Rows whose opaque pixels run from column r % 2 over r + 1 columns store runs of r pixels (the
// last opaque one is left out), up to the 126 a slot holds: every length the row copy takes, on
// both sides of 64, drawn with the vector copy and without.
TEST_F(Packed, HiResSpriteRunsOfEveryLengthAreDrawnWhole) {
  svga_mode = 1;
  auto colour = [](int r, int c) { return static_cast<uint8_t>(1 + (r * 7 + c) % 250); };
  std::vector<uint8_t> sprite(128 * 128, 0);
  for (int r = 0; r < 128; ++r)
    for (int c = r % 2; c <= std::min(r % 2 + r, 127); ++c) sprite[r * 128 + c] = colour(r, c);
  pack_sprite128(sprite.data());
  for (const bool wide : {false, true}) {
    const bool was = set_wide_spans(wide);
    std::memset(frame_memory, 0, FRAME_BYTES);
    draw_row_runs(sprite.data(), 100, 50);  // x 200, row (50 * 1229) >> 9 = 120
    set_wide_spans(was);
    for (int r = 0; r < 128; ++r) {
      const int first = r % 2, count = std::min(r, 126);
      const uint8_t* row = frame_memory + (120 + r) * 640 + 200;
      for (int c = 0; c < 128; ++c) {
        const bool drawn = c >= first && c < first + count;
        ASSERT_EQ(row[c], drawn ? colour(r, c) : 0) << "row " << r << " column " << c << (wide ? " wide" : " plain");
      }
    }
  }
}

TEST_F(Packed, SpritesNeverWritePastTheFrameOrReadPastTheirSlots) {
  svga_mode = 1;
  std::vector<uint8_t> sprite(128 * 128, 0);
  for (int r = 0; r < 128; ++r) {
    sprite[r * 128] = 120;      // first
    sprite[r * 128 + 1] = 255;  // a count no slot can hold: 8 pixels are left to the row
    std::memset(&sprite[r * 128 + 2], 5, 126);
  }
  // At x 600, row (190 * 1229) >> 9 = 456; from column 720 each run spills into the next row,
  // as an unclipped draw does, and the runs that would pass the frame's end are dropped.
  draw_row_runs(sprite.data(), 300, 190);
  EXPECT_EQ(frame_memory[(456 + 22) * 640 + 720 + 7], 5);
  EXPECT_EQ(frame_memory[(456 + 22) * 640 + 720 + 8], 0);
  EXPECT_EQ(frame_memory[FRAME_BYTES - 1], 0);
  draw_row_runs_alt(sprite.data(), -200, -100);  // far outside: nothing
}
