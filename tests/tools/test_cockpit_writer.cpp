// The starter cockpit and tactical pictures, read back by the game's own loader and packer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/dosfs.h"
#include "mission/cockpit.h"
#include "platform/packed.h"
#include "platform/pcx.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tools/cockpit_writer.h"
#include "tools/palette_writer.h"

namespace fs = std::filesystem;

namespace {

class CockpitPictures : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dir = fresh_test_dir("vd_cockpit_pictures");
    ASSERT_EQ(dos_chdir(dir.c_str()), 0);
    ASSERT_TRUE(datagen::write_cockpit_pictures(dir.string()));
  }
  void TearDown() override {
    svga_mode = 0;
    dosfs_init();
    fs::remove_all(dir);
  }
  fs::path dir;
};

struct Panel {
  int x, y;
  bool darkened;
};
// The panels' corners and backdrops by chassis, as the cockpit displays place them.
const Panel PANELS[7][3] = {
    {{62, 135, false}, {188, 135, false}, {225, 38, true}},
    {{32, 46, true}, {86, 129, false}, {165, 129, false}},
    {{18, 8, true}, {123, 128, false}, {234, 8, true}},
    {{45, 127, false}, {125, 119, true}, {210, 127, false}},
    {{12, 13, true}, {126, 110, true}, {234, 13, true}},
    {{16, 111, true}, {126, 122, false}, {230, 111, true}},
    {{14, 14, true}, {126, 132, false}, {232, 14, true}},
};

bool terrain_colour(uint8_t c) { return c >= 8 && c <= 71; }

}  // namespace

TEST_F(CockpitPictures, EveryChassisFramesItsPanelsAroundTheOpenView) {
  for (const bool hi : {false, true}) {
    const int w = hi ? 640 : 320, h = hi ? 480 : 200;
    const int strip = hi ? 384 : 160;  // the rows the game draws unpacked
    for (int chassis = 1; chassis <= 7; ++chassis) {
      SCOPED_TRACE(testing::Message() << "chassis " << chassis << " width " << w);
      char name[32];
      std::snprintf(name, sizeof name, hi ? "cock640%d.pcx" : "cock320%d.pcx", chassis);
      uint8_t* picture = load_pcx_of_size(name, w, h);
      auto at = [&](int x, int y) { return picture[size_t(y) * w + x]; };

      // The middle of the view and the reticle's neighbourhood show the 3D view.
      EXPECT_EQ(at(w / 2, h * 90 / 200), 0);
      EXPECT_EQ(at(w / 2 - w / 10, h * 70 / 200), 0);
      int terrain = 0, strip_holes = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          terrain += terrain_colour(at(x, y));
          if (y >= strip) strip_holes += at(x, y) == 0;
        }
      EXPECT_EQ(terrain, 0) << "the terrain ramp changes with every mission's palette";
      EXPECT_EQ(strip_holes, 0) << "the dashboard strip is drawn opaque: colour 0 there shows black, not the view";

      for (int m = 0; m < 3; ++m) {
        const Panel& p = PANELS[chassis - 1][m];
        SCOPED_TRACE(testing::Message() << "panel at " << p.x << "," << p.y);
        const MfdPlace& game = mfd_places[chassis][m];
        EXPECT_EQ(game.x, p.x);
        EXPECT_EQ(game.y, p.y);
        EXPECT_EQ(game.darkened, p.darkened);
        // The box the backdrop darkens: columns x0..x1 - 1, rows y0..y1 - 1.
        int x0 = p.x, x1 = p.x + 72, y0 = p.y, y1 = p.y + 60;
        if (hi) {
          const int yy = (p.y * 2457) >> 10;
          x0 = 2 * p.x, x1 = 2 * p.x + 145, y0 = yy + 3, y1 = yy + 143;
        }
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        // A frame right against the box on every side.
        EXPECT_NE(at(x0 - 1, my), 0);
        EXPECT_NE(at(x1, my), 0);
        EXPECT_NE(at(mx, y0 - 1), 0);
        if (y1 < h) {
          EXPECT_NE(at(mx, y1), 0);
        }
        // A darkened panel is glass over the view out to the frame; the others are screens of
        // their own.
        if (p.darkened && y0 + 1 < strip) {
          EXPECT_EQ(at(mx, y0 + 1), 0);
          if (my < strip) {
            EXPECT_EQ(at(x0, my), 0);
            EXPECT_EQ(at(x1 - 1, my), 0);
          }
          if (y1 - 1 < strip) {
            EXPECT_EQ(at(mx, y1 - 1), 0);
          }
        } else {
          EXPECT_NE(at(mx, y0 + 1), 0);
          EXPECT_NE(at(mx, my), 0);
        }
      }

      // The game packs it into the buffer it was loaded in.
      svga_mode = hi ? 1 : 0;
      const PackedImage packed = pack_cockpit(picture);
      EXPECT_TRUE(packed.packed);
      std::free(picture);
    }
  }
}

TEST_F(CockpitPictures, TacticalPicturesAreDarkWhereTheMapAndTextsGo) {
  const datagen::Palette palette = datagen::general_palette();
  for (const bool hi : {false, true}) {
    const int w = hi ? 640 : 320, h = hi ? 480 : 200;
    SCOPED_TRACE(testing::Message() << "width " << w);
    uint8_t* picture = load_pcx_of_size(hi ? "tacSVGA.pcx" : "tacVGA.pcx", w, h);
    auto at = [&](int x, int y) { return picture[size_t(y) * w + x]; };
    // 320x200 areas: the map view's clip window with the objectives' texts, down to the
    // outcome line at y 184 and right to the status words from x 170, and the participant
    // lines from x 245 on.
    struct Area {
      int x0, y0, x1, y1;
    };
    int bright = 0, terrain = 0;
    for (const Area& a : {Area{22, 17, 225, 192}, Area{245, 10, 315, 120}})
      for (int y = a.y0 * h / 200; y < a.y1 * h / 200; ++y)
        for (int x = a.x0 * w / 320; x < a.x1 * w / 320; ++x) {
          const uint8_t c = at(x, y);
          bright += palette[c * 3] > 12 || palette[c * 3 + 1] > 12 || palette[c * 3 + 2] > 16;
        }
    for (int i = 0; i < w * h; ++i) terrain += terrain_colour(picture[i]);
    EXPECT_EQ(bright, 0) << "the texts in colours 248..255 must read on it";
    EXPECT_EQ(terrain, 0);
    // The map window has a frame that sets it off from the console.
    EXPECT_NE(at(18 * w / 320, 100 * h / 200), at(30 * w / 320, 100 * h / 200));
    std::free(picture);
  }
}
