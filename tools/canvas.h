// A picture being painted for the starter data: palette indices row after row, with the few
// shapes the builder's screens are drawn from and labels stamped in the game's own 8x8 font.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/font_writer.h"

namespace datagen {

struct Picture {
  int w, h;
  std::vector<uint8_t> px;
  Picture(int width, int height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}
  void put(int x, int y, uint8_t c) {
    if (x >= 0 && x < w && y >= 0 && y < h) px[size_t(y) * w + x] = c;
  }
  uint8_t at(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h ? px[size_t(y) * w + x] : 0; }
  template <class F>
  void paint(int x0, int y0, int x1, int y1, F colour) {
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) px[size_t(y) * w + x] = colour(x, y);
  }
  void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    paint(x0, y0, x1, y1, [c](int, int) { return c; });
  }
  void outline(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int x = x0; x <= x1; ++x) put(x, y0, c), put(x, y1, c);
    for (int y = y0; y <= y1; ++y) put(x0, y, c), put(x1, y, c);
  }
  // A raised frame: light top and left edges, dark bottom and right ones.
  void bevel(int x0, int y0, int x1, int y1, int width, uint8_t light, uint8_t dark) {
    for (int k = 0; k < width; ++k) {
      for (int x = x0 + k; x <= x1 - k; ++x) put(x, y0 + k, light), put(x, y1 - k, dark);
      for (int y = y0 + k; y <= y1 - k; ++y) put(x0 + k, y, light), put(x1 - k, y, dark);
    }
  }
  template <class F>
  void disc(double cx, double cy, double r, F colour) {
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
      for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
        if (std::hypot(x - cx, y - cy) <= r) put(x, y, colour(x, y));
  }
  // A filled convex quadrilateral, corners in order.
  template <class F>
  void quad(const double (&xs)[4], const double (&ys)[4], F colour) {
    const int xa = int(*std::min_element(xs, xs + 4)), xb = int(*std::max_element(xs, xs + 4)) + 1;
    const int ya = int(*std::min_element(ys, ys + 4)), yb = int(*std::max_element(ys, ys + 4)) + 1;
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) {
        int positive = 0, negative = 0;
        for (int i = 0; i < 4; ++i) {
          const int j = (i + 1) % 4;
          const double side = (xs[j] - xs[i]) * (y - ys[i]) - (ys[j] - ys[i]) * (x - xs[i]);
          positive += side >= 0;
          negative += side <= 0;
        }
        if (positive == 4 || negative == 4) put(x, y, colour(x, y));
      }
  }
  // Text in the 8x8 font, `scale` pixels a font pixel, its top-left corner at (x, y).
  void text(const std::string& s, int x, int y, uint8_t ink, int scale = 1) {
    for (size_t i = 0; i < s.size(); ++i) {
      const std::vector<uint8_t> cell = lettering_cell(8, static_cast<unsigned char>(s[i]), 1);
      for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx)
          if (cell[size_t(cy) * 8 + cx])
            for (int k = 0; k < scale * scale; ++k)
              put(x + int(i) * 8 * scale + cx * scale + k % scale, y + cy * scale + k / scale, ink);
    }
  }
  int text_width(const std::string& s, int scale = 1) const { return int(s.size()) * 8 * scale; }
  // The part (x, y, width, height) as a picture of its own.
  Picture cut(int x, int y, int width, int height) const {
    Picture p(width, height);
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) p.px[size_t(j) * width + i] = at(x + i, y + j);
    return p;
  }
};

}  // namespace datagen
