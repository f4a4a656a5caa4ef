// The sky backdrop: where each column and row of the picture lands for a wrap offset and a
// horizon, and what is cleared below it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "render/sky.h"
#include "tests/platform/frame_fixture.h"
#include "tests/support/test_support.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace {

using drawtest::at;
using drawtest::SENTINEL;

// Pictures whose pixel names its column (low byte) or its row; colour 0 is avoided so that
// cleared pixels stand out.
std::vector<uint8_t> picture(int width, int height, bool rows) {
  std::vector<uint8_t> p(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p[size_t(y) * width + x] = uint8_t(rows ? y % 255 + 1 : x % 255 + 1);
  return p;
}
uint8_t column_value(int c) { return uint8_t(c % 255 + 1); }
uint8_t row_value(int r) { return uint8_t(r % 255 + 1); }

class Sky : public drawtest::FrameTest {};

TEST_F(Sky, OffsetWrapsThePictureRoundTheScreen) {
  const auto columns = picture(320, 200, false);
  struct Case {
    int32_t offset;
    int screen_column;
    int picture_column;
  } cases[] = {
      {0, 0, 0},     {0, 319, 319},  {319, 0, 0},    {319, 319, 319}, {1, 0, 318},   {1, 1, 0},
      {1, 2, 1},     {1, 319, 318},  {-1, 0, 0},     {-1, 319, 319},  {100, 99, 318}, {100, 100, 0},
      {100, 250, 150}, {420, 100, 0}, {-220, 100, 0},
  };
  for (const Case& c : cases) {
    clear();
    draw_sky(columns.data(), c.offset, 100);
    EXPECT_EQ(at(c.screen_column, 50), column_value(c.picture_column)) << c.offset << " @" << c.screen_column;
  }
}

TEST_F(Sky, HorizonSlidesThePictureAndClearsTheRowsBelow) {
  const auto rows = picture(320, 200, true);
  struct Case {
    int32_t horizon;
    int last_sky_row;  // the row above the clear
  } cases[] = {{100, 99}, {1, 0}, {0, 0}, {-40, 0}, {198, 197}, {250, 197}};
  for (const Case& c : cases) {
    clear();
    draw_sky(rows.data(), 0, c.horizon);
    const int b = c.last_sky_row + 1;
    // Screen row r shows picture row 199 - b + r: picture row 198 lands just above the horizon.
    EXPECT_EQ(at(10, 0), row_value(199 - b)) << c.horizon;
    EXPECT_EQ(at(10, c.last_sky_row), row_value(198)) << c.horizon;
    for (int y = b; y < 198; ++y) ASSERT_EQ(at(10, y), 0) << c.horizon << " row " << y;
    EXPECT_EQ(at(10, 198), SENTINEL) << c.horizon;  // the clear stops above the window's bottom row
    EXPECT_EQ(at(10, 199), SENTINEL) << c.horizon;
  }
}

TEST_F(Sky, StaysInsideTheClipWindowIn320x200) {
  const auto columns = picture(320, 200, false);
  clip_window = {20, 299, 10, 150};
  draw_sky(columns.data(), 50, 100);
  // The picture inside the window down to the horizon; below it whole rows are cleared down
  // to the window's bottom.
  for (auto [x, y] : drawtest::changed_pixels()) {
    ASSERT_TRUE(y >= 100 ? y < 150 : (x >= 20 && x <= 299 && y >= 10)) << x << "," << y;
  }
  EXPECT_EQ(at(0, 120), 0);
  EXPECT_EQ(at(20, 10), column_value(319 - 50 + 20));
  EXPECT_EQ(at(49, 10), column_value(318));
  EXPECT_EQ(at(50, 10), column_value(0));
  EXPECT_EQ(at(299, 99), column_value(249));
  EXPECT_EQ(at(299, 100), 0);
  EXPECT_EQ(at(299, 149), 0);

  // A window that starts right of the seam takes the picture from its own offset.
  clear();
  clip_window = {200, 319, 0, 198};
  draw_sky(columns.data(), 50, 100);
  EXPECT_EQ(at(200, 5), column_value(150));
  EXPECT_EQ(at(199, 5), SENTINEL);
}

TEST_F(Sky, CoversTheWhole640x480FrameWhateverTheWindow) {
  svga_mode = 1;
  clip_window = {20, 299, 10, 150};
  const auto columns = picture(640, 480, false);
  const auto rows = picture(640, 480, true);
  draw_sky(columns.data(), 100, 100);
  // a' = 200: column 0 shows 439, columns 200 on show 0 on; b' = 100 * 2457 >> 10 = 239.
  EXPECT_EQ(at(0, 0), column_value(439));
  EXPECT_EQ(at(199, 0), column_value(638));
  EXPECT_EQ(at(200, 0), column_value(0));
  EXPECT_EQ(at(639, 238), column_value(439));
  for (int y = 239; y < 480; ++y) ASSERT_EQ(at(300, y), 0) << y;

  clear();
  draw_sky(rows.data(), 0, 100);
  EXPECT_EQ(at(5, 0), row_value(479 - 239));
  EXPECT_EQ(at(639, 238), row_value(478));
  EXPECT_EQ(at(639, 239), 0);
  EXPECT_EQ(drawtest::changed().size(), size_t(FRAME_BYTES));
}

TEST_F(Sky, PictureOfAnotherSizeThanTheModeIsRefusedByName) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  start_headless_machine();
  const std::filesystem::path dir = fresh_test_dir("vd_sky");
  ASSERT_EQ(dos_chdir(dir.c_str()), 0);
  struct Case {
    int hi;
    int width, height;
    const char* refusal;  // null: loads
  } cases[] = {
      {0, 320, 200, nullptr},
      {1, 640, 480, nullptr},
      {0, 640, 480, "sky\\.pcx is 640x480, not 320x200"},
      {1, 320, 200, "sky\\.pcx is 320x200, not 640x480"},
      {0, 320, 199, "sky\\.pcx is 320x199, not 320x200"},
      {0, 200, 320, "sky\\.pcx is 200x320, not 320x200"},
  };
  for (const Case& c : cases) {
    svga_mode = c.hi;
    const auto pixels = picture(c.width, c.height, false);
    ASSERT_TRUE(datagen::write_pcx((dir / "sky.pcx").string(), c.width, c.height, pixels, datagen::general_palette()));
    if (c.refusal) {
      EXPECT_EXIT(load_sky("sky.pcx"), testing::ExitedWithCode(1), c.refusal);
    } else {
      uint8_t* sky = load_sky("sky.pcx");
      EXPECT_EQ(std::vector<uint8_t>(sky, sky + pixels.size()), pixels) << c.width;
      std::free(sky);
    }
  }
  dosfs_init();
  std::filesystem::remove_all(dir);
}

}  // namespace
