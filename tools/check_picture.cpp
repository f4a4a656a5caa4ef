#include "tools/check_picture.h"

#include <cmath>
#include <string>

#include "tools/font_writer.h"
#include "tools/palette_writer.h"
#include "tools/pcx_writer.h"

namespace datagen {

std::vector<uint8_t> check_picture(int width, int height) {
  std::vector<uint8_t> p(size_t(width) * height, 0);
  auto put = [&](int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) p[size_t(y) * width + x] = c;
  };
  auto box = [&](int x0, int y0, int w, int h, uint8_t c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) put(x, y, c);
  };

  for (int x = 0; x < width; ++x) put(x, 0, COLOUR_WHITE), put(x, height - 1, COLOUR_WHITE);
  for (int y = 0; y < height; ++y) put(0, y, COLOUR_WHITE), put(width - 1, y, COLOUR_WHITE);

  // Shown at 4:3 a pixel is (4 * height) / (3 * width) as wide as it is tall, so the circle's
  // horizontal radius in pixels is stretched by the inverse.
  const double ry = height * 0.32;
  const double rx = ry * (3.0 * width) / (4.0 * height);
  const double thickness = height / 100.0 + 0.5;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double dx = (x + 0.5 - width / 2.0) / rx, dy = (y + 0.5 - height / 2.0) / ry;
      double r = std::sqrt(dx * dx + dy * dy);
      if (std::fabs(r - 1.0) * ry < thickness) put(x, y, COLOUR_RED);
    }

  // The palette grid, cells square on a 4:3 screen.
  const int cell_h = height / 40;
  const int cell_w = static_cast<int>(std::lround(cell_h * (3.0 * width) / (4.0 * height)));
  const int grid_x = (width - 16 * cell_w) / 2, grid_y = (height - 16 * cell_h) / 2;
  for (int i = 0; i < 256; ++i) box(grid_x + (i % 16) * cell_w, grid_y + (i / 16) * cell_h, cell_w, cell_h, static_cast<uint8_t>(i));

  // The grey ramp along the top, the named text colours along the bottom.
  const int bar_h = height / 20;
  const int ramp_w = (width - 2 * cell_w) / 32;
  for (int k = 0; k < 32; ++k) box(cell_w + k * ramp_w, 2 * cell_h + bar_h, ramp_w, bar_h, static_cast<uint8_t>(GREY_RAMP_FIRST + k));
  const uint8_t named[] = {COLOUR_WHITE, COLOUR_RED,     COLOUR_YELLOW,     COLOUR_GREEN,     COLOUR_CYAN,
                           COLOUR_ORANGE, COLOUR_MAGENTA, COLOUR_LIGHT_BLUE, COLOUR_LIGHT_GREY};
  const int swatch_w = (width - 2 * cell_w) / 9;
  for (int k = 0; k < 9; ++k) box(cell_w + k * swatch_w, height - 2 * cell_h - 2 * bar_h, swatch_w - 2, bar_h, named[k]);

  // The size in the font of that mode.
  const int size = width >= 640 ? 16 : 8;
  const std::string label = std::to_string(width) + "X" + std::to_string(height);
  int pen = cell_w;
  for (char c : label) {
    std::vector<uint8_t> glyph = font_cell(size, static_cast<unsigned char>(c), COLOUR_WHITE);
    int right = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (glyph[y * size + x]) {
          put(pen + x, cell_h + y, COLOUR_WHITE);
          if (x > right) right = x;
        }
    pen += right + 2;
  }
  return p;
}

bool write_check_picture(const std::string& path, int width, int height) {
  return write_pcx(path, width, height, check_picture(width, height), general_palette());
}

}  // namespace datagen
