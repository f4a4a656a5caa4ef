// The starter models through the game's own polyhedron drawer: a solid body covers what lies
// behind it, so a model drawn over a striped background shows no stripes through its body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "machine/png.h"
#include "render/bitmaps.h"
#include "render/poly.h"
#include "tests/render/render_fixture.h"
#include "tools/bitmap_writer.h"
#include "tools/models.h"
#include "tools/sky_writer.h"

namespace {

// The see-through models of tools/MODELS.md: the shield flash and the two energy fields.
const std::set<int> SEE_THROUGH = {56, 336, 508};

constexpr uint8_t STRIPE_LIGHT = 255, STRIPE_DARK = 73;

class ModelCaptures : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    std::copy(std::begin(texture_pages), std::end(texture_pages), saved_pages_);
    pages_ = std::make_unique<TexturePage[]>(datagen::TEXTURE_PAGE_COUNT);
    for (int32_t p = 0; p < datagen::TEXTURE_PAGE_COUNT; ++p) {
      const std::vector<uint8_t> texels = datagen::texture_page(p);
      std::copy(texels.begin(), texels.end(), pages_[p]);
      texture_pages[p] = &pages_[p];
    }
    texture_page_count = datagen::TEXTURE_PAGE_COUNT;
    // A mission palette whose upper tables darken the ground: the models must still light up.
    const auto tables = datagen::sky_shade_tables(datagen::SKY_NIGHT);
    std::copy(tables.begin(), tables.end(), shade_block);
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) shade_tables[t] = shade_block + t * 256;
    light_level = 32;
    light_direction = vec_normalize({-500, -700, 900});
  }
  void TearDown() override {
    std::copy(std::begin(saved_pages_), std::end(saved_pages_), texture_pages);
    RenderTest::TearDown();
  }

  // Vertical stripes three pixels wide; `swapped` exchanges the two colours.
  static void stripes(bool swapped) {
    for (int i = 0; i < LOW_WIDTH * LOW_HEIGHT; ++i)
      frame_memory[i] = ((i % LOW_WIDTH) / 3 % 2 == 0) != swapped ? STRIPE_LIGHT : STRIPE_DARK;
  }

  // The model turned by (yaw, pitch), far enough ahead to fit the view, drawn over stripes.
  static std::vector<uint8_t> capture(Polyhedron* model, double radius, int32_t yaw, int32_t pitch, bool swapped) {
    stripes(swapped);
    const int32_t depth = int32_t(std::max(3 * radius, radius + 512));
    draw_polyhedron(model, {0, depth, 0}, mat_from_angles(yaw, pitch, 0));
    return {frame_memory, frame_memory + LOW_WIDTH * LOW_HEIGHT};
  }

 private:
  TexturePage* saved_pages_[MAX_TEXTURE_PAGES] = {};
  std::unique_ptr<TexturePage[]> pages_;
};

}  // namespace

TEST_F(ModelCaptures, SolidModelsShowNoStripesThroughTheirBodies) {
  const datagen::PolyLibrary library = datagen::starter_poly_library();
  // A sheet of every model from one view, for a person to look at.
  constexpr int COLUMNS = 8, CELL_W = 160, CELL_H = 100;
  std::vector<int> shown;
  for (int n = 0; n < 1000; ++n)
    if (!library[size_t(n)].empty() && !SEE_THROUGH.count(n)) shown.push_back(n);
  const int rows = int(shown.size() + COLUMNS - 1) / COLUMNS;
  std::vector<uint8_t> sheet(size_t(COLUMNS) * CELL_W * rows * CELL_H * 3, 0);
  const auto palette = datagen::sky_palette(datagen::SKY_NIGHT);

  struct View {
    int32_t yaw, pitch;
  };
  const View views[] = {{0, 0}, {1024, 200}, {2048 + 400, 300}, {3072, -250}};
  for (size_t k = 0; k < shown.size(); ++k) {
    const int n = shown[k];
    const auto model = rendertest::make_poly(library[size_t(n)]);
    double radius = 0;
    for (const auto& v : library[size_t(n)].vertices)
      radius = std::max(radius, std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
    for (const View& view : views) {
      const std::vector<uint8_t> a = capture(model.get(), radius, view.yaw, view.pitch, false);
      const std::vector<uint8_t> b = capture(model.get(), radius, view.yaw, view.pitch, true);
      stripes(false);
      const std::vector<uint8_t> stripes_a(frame_memory, frame_memory + a.size());
      int body = 0, see_through = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        // A pixel the model drew on either background is body; a solid body's pixel does not
        // depend on what lay behind it.
        const bool drawn = a[i] != stripes_a[i] || b[i] != (stripes_a[i] == STRIPE_LIGHT ? STRIPE_DARK : STRIPE_LIGHT);
        body += drawn;
        see_through += drawn && a[i] != b[i];
      }
      EXPECT_GT(body, 20) << "model " << n << " yaw " << view.yaw << " pitch " << view.pitch << " draws nothing";
      EXPECT_EQ(see_through, 0) << "model " << n << " yaw " << view.yaw << " pitch " << view.pitch
                                << ": stripes show through " << see_through << " of " << body << " pixels";
      if (&view != &views[2]) continue;
      // Into the sheet: the drawn pixels' box, scaled to fill its cell.
      int x0 = LOW_WIDTH, x1 = 0, y0 = LOW_HEIGHT, y1 = 0;
      for (int i = 0; i < LOW_WIDTH * LOW_HEIGHT; ++i)
        if (a[size_t(i)] != stripes_a[size_t(i)])
          x0 = std::min(x0, i % LOW_WIDTH), x1 = std::max(x1, i % LOW_WIDTH), y0 = std::min(y0, i / LOW_WIDTH),
          y1 = std::max(y1, i / LOW_WIDTH);
      const double scale = std::max({double(x1 - x0 + 1) / (CELL_W - 8), double(y1 - y0 + 1) / (CELL_H - 8), 0.1});
      const int ox = int(k % COLUMNS) * CELL_W, oy = int(k / COLUMNS) * CELL_H;
      for (int y = 0; y < CELL_H; ++y)
        for (int x = 0; x < CELL_W; ++x) {
          const int sx = (x0 + x1) / 2 + int(std::floor((x - CELL_W / 2) * scale));
          const int sy = (y0 + y1) / 2 + int(std::floor((y - CELL_H / 2) * scale));
          const bool inside = sx >= 0 && sx < LOW_WIDTH && sy >= 0 && sy < LOW_HEIGHT;
          const uint8_t c = inside ? a[size_t(sy * LOW_WIDTH + sx)] : 0;
          for (int ch = 0; ch < 3; ++ch)
            sheet[(size_t(oy + y) * COLUMNS * CELL_W + size_t(ox + x)) * 3 + size_t(ch)] =
                uint8_t(palette[size_t(c) * 3 + size_t(ch)] * 4);
        }
    }
  }
  png_write_rgb(std::string(VD_TEST_BINARY_DIR) + "/model_captures.png", COLUMNS * CELL_W, rows * CELL_H, sheet.data());
}
