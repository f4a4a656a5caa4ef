#include "tools/station_pictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tools/noise.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

constexpr int W = 640, H = 480;
constexpr double PI = 3.14159265358979323846;

// Ramps of the general palette, dark to bright.
// Not every ramp is used by these pictures; the list stands whole as the palette lays it out.
[[maybe_unused]] constexpr int EARTH = 16, GRASS = 32, SAND = 48, SKY = 64, GREY = 72, RED = 104,
                               ORANGE = 120, GREEN = 136, CYAN = 152, BLUE = 168, PURPLE = 184,
                               YELLOW = 192, STEEL = 240;

uint8_t shade(int first, int count, double t) {
  return uint8_t(first + std::clamp(int(t * (count - 1) + 0.5), 0, count - 1));
}
uint8_t grey(double t) { return shade(GREY, 32, t); }
uint8_t steel(double t) { return shade(STEEL, 7, t); }
uint8_t ramp16(int first, double t) { return shade(first, 16, t); }

struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}
  void put(int x, int y, uint8_t c) {
    if (x >= 0 && x < w && y >= 0 && y < h) px[size_t(y) * w + x] = c;
  }
  template <class F>
  void rect(int x0, int y0, int x1, int y1, F colour) {
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) px[size_t(y) * w + x] = colour(x, y);
  }
  void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    rect(x0, y0, x1, y1, [c](int, int) { return c; });
  }
  // A raised frame: light top and left edges, dark bottom and right ones.
  void bevel(int x0, int y0, int x1, int y1, int width, uint8_t light, uint8_t dark) {
    for (int k = 0; k < width; ++k) {
      for (int x = x0 + k; x <= x1 - k; ++x) {
        put(x, y0 + k, light);
        put(x, y1 - k, dark);
      }
      for (int y = y0 + k; y <= y1 - k; ++y) {
        put(x0 + k, y, light);
        put(x1 - k, y, dark);
      }
    }
  }
  void line(double x0, double y0, double x1, double y1, uint8_t c, double width = 1) {
    const int steps = int(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) * 2) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = double(i) / steps, x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
      for (int dy = -int(width); dy <= int(width); ++dy)
        for (int dx = -int(width); dx <= int(width); ++dx)
          if (dx * dx + dy * dy <= width * width / 2 + 0.25) put(int(std::lround(x)) + dx, int(std::lround(y)) + dy, c);
    }
  }
  void ring(double cx, double cy, double r, double thickness, uint8_t c) {
    for (int y = int(cy - r - thickness); y <= int(cy + r + thickness); ++y)
      for (int x = int(cx - r - thickness); x <= int(cx + r + thickness); ++x)
        if (std::abs(std::hypot(x - cx, y - cy) - r) <= thickness / 2) put(x, y, c);
  }
  template <class F>
  void disc(double cx, double cy, double r, F colour) {
    for (int y = int(cy - r); y <= int(cy + r) + 1; ++y)
      for (int x = int(cx - r); x <= int(cx + r) + 1; ++x)
        if (std::hypot(x - cx, y - cy) <= r) put(x, y, colour(x, y));
  }
  template <class F>
  void triangle(double ax, double ay, double bx, double by, double cx, double cy, F colour) {
    auto side = [](double x0, double y0, double x1, double y1, double x, double y) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const int xa = int(std::min({ax, bx, cx})), xb = int(std::max({ax, bx, cx})) + 1;
    const int ya = int(std::min({ay, by, cy})), yb = int(std::max({ay, by, cy})) + 1;
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) {
        const double d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) put(x, y, colour(x, y));
      }
  }
};

// Riveted hull plates: panels with seams, a faint grain and a light falling from above.
void hull_wall(Canvas& c, int y0, int y1, double base, uint32_t seed) {
  c.rect(0, y0, W - 1, y1, [&](int x, int y) {
    const double grain = 0.05 * value_noise(x / 7.0, y / 7.0, 92, 70, seed);
    const double light = 0.06 * (1.0 - double(y - y0) / std::max(1, y1 - y0));
    double t = base + grain + light;
    if (x % 80 == 0 || (y - y0) % 60 == 0) t -= 0.08;
    if (x % 80 == 1 || (y - y0) % 60 == 1) t += 0.05;
    if ((x % 80 == 6 || x % 80 == 74) && ((y - y0) % 60 == 6 || (y - y0) % 60 == 54)) t += 0.12;
    return grey(t);
  });
}

// A deck seen in perspective: plates that narrow toward the wall.
void deck(Canvas& c, int y0, double base) {
  c.rect(0, y0, W - 1, H - 1, [&](int x, int y) {
    const double depth = double(y - y0) / (H - y0);
    const double u = (x - 320) / (0.35 + depth * 0.65);
    double t = base + 0.1 * depth;
    if (std::fmod(std::abs(u), 90.0) < 2.0) t -= 0.07;
    if (std::fmod(std::pow(depth, 0.6) * 8, 1.0) < 0.06) t -= 0.05;
    return grey(t);
  });
}

void stars(Canvas& c, int x0, int y0, int x1, int y1, uint32_t seed) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double v = lattice_value(x, y, W, H, seed);
      if (v > 0.997) c.put(x, y, v > 0.9993 ? 255 : grey(0.45 + 60 * (v - 0.997)));
    }
}

// A panel with a lit screen inside.
void console(Canvas& c, int x0, int y0, int x1, int y1, int screen_ramp, uint32_t seed) {
  c.fill(x0, y0, x1, y1, steel(0.35));
  c.bevel(x0, y0, x1, y1, 2, steel(0.9), steel(0.05));
  const int sx0 = x0 + 5, sy0 = y0 + 5, sx1 = x1 - 5, sy1 = y1 - 5;
  c.rect(sx0, sy0, sx1, sy1, [&](int x, int y) {
    const double scan = (y - sy0) % 3 == 0 ? 0.06 : 0.0;
    const double n = value_noise(x / 3.0, y / 5.0, 256, 256, seed);
    return ramp16(screen_ramp, 0.12 + scan + (n > 0.8 ? 0.35 : 0.0));
  });
  for (int k = 0; k < 3; ++k) {
    const int y = sy0 + 4 + k * std::max(4, (sy1 - sy0) / 4);
    if (y < sy1 - 2) c.line(sx0 + 3, y, sx0 + 3 + (sx1 - sx0 - 6) * (3 - k) / 3, y, ramp16(screen_ramp, 0.8));
  }
}

// Yellow and black stripes round a rectangle.
void hazard_frame(Canvas& c, int x0, int y0, int x1, int y1, int width) {
  c.rect(x0, y0, x1, y1, [&](int x, int y) {
    const bool edge = x < x0 + width || x > x1 - width || y < y0 + width || y > y1 - width;
    if (!edge) return c.px[size_t(y) * W + x];
    return ((x + y) / 8) % 2 ? shade(YELLOW, 8, 0.85) : grey(0.08);
  });
}

// A left or right arrow head with its shaft.
void arrow(Canvas& c, double cx, double cy, double size, int direction, uint8_t colour) {
  const double tip = cx + direction * size, back = cx - direction * size * 0.1;
  c.triangle(tip, cy, back, cy - size * 0.6, back, cy + size * 0.6, [colour](int, int) { return colour; });
  c.fill(int(std::min(back, cx - direction * size)), int(cy - size * 0.22), int(std::max(back, cx - direction * size)),
         int(cy + size * 0.22), colour);
}

void curved_arrow(Canvas& c, double cx, double cy, double r, int direction, uint8_t colour) {
  for (double a = -0.9; a <= 0.9; a += 0.005) {
    const double x = cx + direction * r * std::sin(a), y = cy - r * std::cos(a) * 0.45;
    for (int k = -3; k <= 3; ++k) c.put(int(x), int(y) + k, colour);
  }
  const double ex = cx + direction * r * std::sin(0.9), ey = cy - r * std::cos(0.9) * 0.45;
  c.triangle(ex + direction * 14, ey + 2, ex - direction * 2, ey - 10, ex - direction * 2, ey + 14,
             [colour](int, int) { return colour; });
}

Canvas station_canvas() {
  Canvas c(W, H);
  hull_wall(c, 0, 399, 0.26, 3);
  deck(c, 400, 0.18);
  // A window onto space above the terminals, the planet's limb in its corner.
  c.fill(176, 10, 332, 110, grey(0.02));
  stars(c, 178, 12, 330, 108, 5);
  c.rect(176, 10, 332, 110, [&c](int x, int y) {
    if (std::hypot(x - 330, y - 150) > 110) return c.px[size_t(y) * W + x];
    const double n = value_noise(x / 9.0, y / 9.0, 80, 60, 9);
    return ramp16(BLUE, 0.25 + 0.5 * n * std::clamp((x - 250) / 90.0, 0.0, 1.0));
  });
  c.bevel(170, 4, 338, 116, 6, steel(0.85), steel(0.1));
  // 0: the doorway to the hangar and the campaign, a lit corridor behind it.
  c.rect(0, 72, 164, 420, [](int x, int y) {
    const double depth = 1.0 - std::min(std::abs(x - 82) / 82.0, std::abs(y - 230) / 160.0);
    double t = 0.08 + 0.5 * depth * depth;
    if (std::abs(std::abs(x - 82) - std::abs(y - 230) * 0.5) < 1.5) t += 0.2;
    return ramp16(BLUE, t);
  });
  c.fill(10, 200, 158, 240, ramp16(BLUE, 0.12));
  c.bevel(0, 72, 164, 420, 5, steel(0.95), steel(0.05));
  // 1 and 2: the options and the graphics consoles.
  console(c, 175, 193, 212, 257, GREEN, 11);
  console(c, 184, 261, 215, 315, ORANGE, 13);
  // 3: the communications terminal of multi-player games: a net of stations round a ring.
  console(c, 262, 124, 396, 301, CYAN, 17);
  for (int k = 0; k < 8; ++k) {
    const double a = k * PI / 4, x = 329 + 40 * std::cos(a), y = 240 + 30 * std::sin(a);
    c.line(329, 240, x, y, ramp16(CYAN, 0.55));
    c.disc(x, y, 3, [](int, int) { return ramp16(CYAN, 1.0); });
  }
  c.fill(276, 196, 390, 214, ramp16(CYAN, 0.1));
  // 5: the training simulator's pod.
  c.fill(444, 124, 639, 292, grey(0.16));
  c.disc(541, 208, 78, [](int x, int y) {
    const double t = 0.3 + 0.4 * (1 - std::hypot(x - 520, y - 180) / 110.0);
    return steel(t);
  });
  c.rect(470, 172, 612, 196, [](int, int) { return grey(0.06); });
  for (int k = 0; k < 6; ++k) c.disc(470 + k * 28, 262, 4, [](int, int) { return ramp16(ORANGE, 0.95); });
  c.bevel(444, 124, 639, 292, 3, steel(0.9), steel(0.05));
  // 6: the plaque with the version, out of use as a button.
  c.fill(503, 2, 583, 81, grey(0.05));
  c.bevel(503, 2, 583, 81, 3, steel(0.8), steel(0.1));
  // 7: the exit lamp, unlit (the lit one is the exit sprite).
  c.fill(338, 14, 412, 48, grey(0.1));
  c.fill(351, 16, 406, 46, ramp16(RED, 0.2));
  c.bevel(351, 16, 406, 46, 2, ramp16(RED, 0.35), ramp16(RED, 0.05));
  c.fill(363, 20, 380, 42, ramp16(RED, 0.08));
  arrow(c, 392, 31, 9, 1, ramp16(RED, 0.35));
  // 4: the floor hatch that leaves the station, dark in its middle for the warning.
  c.rect(90, 424, 449, 479, [](int x, int y) { return (x / 6 + y / 6) % 2 ? grey(0.1) : grey(0.14); });
  c.fill(190, 436, 440, 470, grey(0.04));
  hazard_frame(c, 90, 424, 449, 479, 7);
  return c;
}

Canvas ship_room_canvas() {
  Canvas c(W, H);
  hull_wall(c, 0, 409, 0.22, 21);
  deck(c, 410, 0.16);
  // 6: the cryochamber's pod at the left wall, frost behind its glass.
  c.fill(0, 93, 79, 282, steel(0.3));
  c.rect(8, 110, 70, 266, [](int x, int y) {
    const double n = value_noise(x / 6.0, y / 6.0, 120, 80, 23);
    return ramp16(CYAN, 0.1 + 0.25 * n);
  });
  c.fill(2, 220, 76, 240, ramp16(CYAN, 0.06));
  c.bevel(0, 93, 79, 282, 4, steel(0.95), steel(0.05));
  // 0: the launch tube's round hatch, ringed in warning orange.
  c.fill(111, 109, 251, 254, grey(0.12));
  c.disc(181, 181, 66, [](int x, int y) {
    const double r = std::hypot(x - 181, y - 181);
    if (r > 58) return ramp16(ORANGE, 0.75);
    const double a = std::atan2(y - 181, x - 181);
    return std::fmod(a + PI, PI / 3) < 0.08 ? grey(0.05) : steel(0.25 + 0.3 * (1 - r / 58));
  });
  c.disc(181, 181, 12, [](int, int) { return steel(0.9); });
  c.bevel(111, 109, 251, 254, 3, steel(0.8), steel(0.05));
  // 1: the holoprojector's table and the cone of its light.
  c.fill(257, 90, 498, 256, grey(0.08));
  c.rect(262, 95, 493, 220, [](int x, int y) {
    const double spread = (y - 95) / 125.0 * 100 + 15;
    if (std::abs(x - 377) > spread) return grey(0.08);
    return ramp16(CYAN, 0.05 + 0.25 * (1 - std::abs(x - 377) / spread) * (y - 95) / 125.0);
  });
  c.ring(377, 140, 36, 2, ramp16(CYAN, 0.8));
  for (int k = -2; k <= 2; ++k) c.ring(377, 140, 36 * std::cos(k * 0.6), 1, ramp16(CYAN, 0.5));
  c.rect(317, 222, 437, 250, [](int x, int y) {
    const double e = std::hypot((x - 377) / 60.0, (y - 236) / 14.0);
    return e > 1 ? grey(0.08) : steel(0.55 - (x - 377) / 240.0 - (y - 236) / 60.0);
  });
  c.bevel(257, 90, 498, 256, 3, steel(0.8), steel(0.05));
  // 2 and 3: the options and the graphics consoles.
  console(c, 564, 210, 600, 276, GREEN, 29);
  console(c, 559, 115, 604, 172, ORANGE, 31);
  // 4: the lift to the arming bay.
  c.rect(3, 325, 181, 373, [](int x, int) { return x % 18 < 2 ? grey(0.05) : steel(0.35); });
  hazard_frame(c, 3, 325, 181, 373, 6);
  // 7: the lamp of the way back.
  c.fill(538, 17, 601, 47, grey(0.06));
  c.fill(544, 22, 595, 42, ramp16(GREEN, 0.3));
  arrow(c, 570, 32, 14, -1, ramp16(GREEN, 0.75));
  // 5: the corridor back to the station, lit arrows on its floor.
  c.fill(126, 419, 535, 479, grey(0.1));
  c.fill(200, 436, 470, 464, grey(0.04));
  for (int k = 0; k < 3; ++k) arrow(c, 160 + k * 1, 450, 12, -1, ramp16(GREEN, 0.6));
  arrow(c, 506, 450, 12, 1, ramp16(GREEN, 0.6));
  c.bevel(126, 419, 535, 479, 3, steel(0.7), steel(0.05));
  return c;
}

// The globe's window: round (314, 167), the sphere of radius 127 inside it.
constexpr int GLOBE_X = 314, GLOBE_Y = 167;

Canvas holo_canvas() {
  Canvas c(W, H);
  c.rect(0, 0, W - 1, H - 1, [](int x, int y) {
    const double n = value_noise(x / 40.0, y / 40.0, 16, 12, 41);
    return ramp16(BLUE, 0.04 + 0.08 * n);
  });
  stars(c, 0, 0, W - 1, H - 1, 43);
  c.disc(GLOBE_X, GLOBE_Y, 138, [](int, int) { return 0; });
  stars(c, GLOBE_X - 138, GLOBE_Y - 138, GLOBE_X + 138, GLOBE_Y + 138, 47);
  c.ring(GLOBE_X, GLOBE_Y, 142, 6, steel(0.5));
  c.ring(GLOBE_X, GLOBE_Y, 139, 1.5, ramp16(CYAN, 0.7));
  for (int k = 0; k < 36; ++k) {
    const double a = k * PI / 18;
    c.line(GLOBE_X + 146 * std::cos(a), GLOBE_Y + 146 * std::sin(a), GLOBE_X + 152 * std::cos(a),
           GLOBE_Y + 152 * std::sin(a), steel(0.9));
  }
  // The mission description's panel under the globe.
  c.fill(186, 290, 532, 356, 0);
  c.bevel(182, 286, 536, 360, 2, ramp16(CYAN, 0.5), ramp16(CYAN, 0.2));
  c.fill(186, 290, 532, 356, 0);
  stars(c, 186, 290, 532, 356, 47);
  // 1 and 2: the pads that turn the globe.
  for (int side = 0; side < 2; ++side) {
    const int x0 = side ? 464 : 87, x1 = side ? 549 : 173;
    c.fill(x0, 43, x1, 117, steel(0.25));
    c.bevel(x0, 43, x1, 117, 3, steel(0.85), steel(0.05));
    curved_arrow(c, (x0 + x1) / 2.0, 92, 32, side ? 1 : -1, ramp16(CYAN, 0.45));
  }
  // 9 and 3: the launch column at the left edge and the exit column at the right.
  c.fill(1, 60, 61, 376, steel(0.3));
  c.bevel(1, 60, 61, 376, 3, steel(0.9), steel(0.05));
  c.fill(6, 132, 56, 170, grey(0.05));
  for (int k = 0; k < 8; ++k) c.disc(31, 86 + k * 6, 2, [](int, int) { return ramp16(ORANGE, 0.9); });
  for (int k = 0; k < 10; ++k) c.fill(12, 190 + k * 18, 50, 198 + k * 18, ramp16(ORANGE, 0.25 + 0.07 * k));
  c.fill(578, 33, 639, 391, steel(0.3));
  c.bevel(578, 33, 639, 391, 3, steel(0.9), steel(0.05));
  c.fill(583, 165, 634, 192, grey(0.05));
  arrow(c, 608, 260, 18, 1, ramp16(RED, 0.7));
  // 4, 5 and 8: briefing, planet view and intelligence along the bottom.
  console(c, 39, 438, 205, 472, GREEN, 51);
  console(c, 256, 425, 403, 472, CYAN, 53);
  console(c, 459, 430, 614, 478, ORANGE, 55);
  // 7 and 6: previous and next mission.
  c.fill(222, 401, 268, 420, steel(0.3));
  c.bevel(222, 401, 268, 420, 2, steel(0.9), steel(0.05));
  arrow(c, 245, 410, 13, -1, ramp16(GREEN, 0.4));
  c.fill(402, 401, 449, 426, steel(0.3));
  c.bevel(402, 401, 449, 426, 2, steel(0.9), steel(0.05));
  arrow(c, 425, 413, 14, 1, ramp16(GREEN, 0.4));
  return c;
}

Canvas results_canvas() {
  Canvas c(W, H);
  c.rect(0, 0, W - 1, H - 1, [](int x, int y) {
    double t = 0.05 + 0.04 * value_noise(x / 30.0, y / 30.0, 22, 16, 61);
    if (x % 32 == 0 || y % 32 == 0) t += 0.08;
    return ramp16(BLUE, t);
  });
  // The objectives column: a dark tactical panel with scan lines.
  c.rect(40, 40, 450, 450, [](int, int y) { return y % 4 == 0 ? ramp16(GREEN, 0.03) : 0; });
  c.bevel(36, 36, 454, 454, 3, steel(0.7), steel(0.05));
  // The exit column on the right.
  c.fill(477, 10, 639, 479, steel(0.25));
  c.bevel(477, 10, 639, 479, 4, steel(0.9), steel(0.05));
  for (int k = 0; k < 3; ++k) arrow(c, 558, 190 + k * 50, 30, 1, ramp16(RED, 0.4 + 0.25 * k));
  c.fill(495, 340, 621, 450, grey(0.05));
  return c;
}

void write_le32(std::ofstream& out, int32_t v) {
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
  out.write(b, 4);
}

}  // namespace

Palette planet_palette(int) { return general_palette(); }

std::vector<uint8_t> make_station_picture() { return station_canvas().px; }

std::vector<uint8_t> make_station_exit_sprite() {
  Canvas c(64, 64, 0);
  // The lamp lit: the same shapes as the unlit one, at (347, 11) on the station.
  const int ox = 347, oy = 11;
  c.rect(351 - ox, 16 - oy, 406 - ox, 46 - oy, [](int x, int y) {
    const double glow = 1.0 - std::hypot(x - 32, y - 20) / 40.0;
    return ramp16(RED, 0.7 + 0.3 * glow);
  });
  c.bevel(351 - ox, 16 - oy, 406 - ox, 46 - oy, 2, shade(YELLOW, 16, 1.0), ramp16(RED, 0.5));
  c.fill(363 - ox, 20 - oy, 380 - ox, 42 - oy, shade(YELLOW, 16, 0.9));
  arrow(c, 392 - ox, 31 - oy, 9, 1, 255);
  // The glow spilling below the lamp.
  for (int y = 47 - oy; y < 64; ++y)
    for (int x = 351 - ox; x <= 406 - ox; ++x)
      if (lattice_value(x, y, 64, 64, 71) < 0.5 - (y - 36) / 60.0) c.put(x, y, ramp16(RED, 0.45));
  return c.px;
}

std::vector<uint8_t> make_ship_room_picture() { return ship_room_canvas().px; }
std::vector<uint8_t> make_holo_picture() { return holo_canvas().px; }
std::vector<uint8_t> make_results_picture() { return results_canvas().px; }

int holo_button_size(int n) { return n <= 2 ? 64 : 128; }

std::vector<uint8_t> make_holo_button(int n) {
  const int size = holo_button_size(n);
  Canvas c(size, size, 0);
  const uint8_t lit = ramp16(CYAN, 1.0);
  switch (n) {
    case 1:  // previous mission, pressed, at (223, 404) over the button (222, 401)-(268, 420)
      c.fill(0, 0, 44, 15, steel(0.6));
      arrow(c, 22, 6, 13, -1, ramp16(GREEN, 1.0));
      break;
    case 2:  // next mission, pressed, at (405, 401) over (402, 401)-(449, 426)
      c.fill(0, 1, 43, 24, steel(0.6));
      arrow(c, 20, 12, 14, 1, ramp16(GREEN, 1.0));
      break;
    case 3:  // turning left, at (35, 20) over the pad (87, 43)-(173, 117)
      c.fill(55, 26, 127, 94, steel(0.45));
      curved_arrow(c, 130 - 35, 92 - 20, 32, -1, lit);
      break;
    case 4:  // turning right, at (466, 12) over the pad (464, 45)-(549, 116)
      c.fill(1, 34, 80, 101, steel(0.45));
      curved_arrow(c, 506.5 - 466, 92 - 12, 32, 1, lit);
      break;
    default:  // the projector's emitter at (267, 315), below the description's panel
      // Drawn over the captions' screen lines, so it stops above "Previous Mission" (y 387,
      // row 72) and "Planet View" (y 410): everything below row 70 stays transparent.
      for (int y = 26; y <= 70; ++y) {
        const double t = double(y - 26) / (70 - 26);
        const int half = int(16 + 30 * t);
        for (int x = 64 - half; x < 64 + half; ++x) c.put(x, y, steel(0.75 - 0.5 * t - 0.2 * std::abs(x - 64) / half));
      }
      c.disc(64, 30, 9, [](int, int) { return ramp16(CYAN, 1.0); });
      c.disc(64, 30, 4, [](int, int) { return uint8_t(255); });
      break;
  }
  return c.px;
}

std::vector<uint8_t> make_planet_picture(int world) {
  std::vector<uint8_t> px(size_t(PLANET_PICTURE_WIDTH) * PLANET_PICTURE_HEIGHT);
  for (int y = 0; y < PLANET_PICTURE_HEIGHT; ++y) {
    const double lat = std::abs(y - 127.5) / 128.0;  // 0 at the equator, 1 at the poles
    for (int x = 0; x < PLANET_PICTURE_WIDTH; ++x) {
      const double u = double(x) / PLANET_PICTURE_WIDTH, v = double(y) / PLANET_PICTURE_HEIGHT;
      const uint32_t seed = world == 1 ? 101u : world == 2 ? 211u : 601u;
      const double height = fractal_noise(u, v * 0.5, 4, 6, 0.55, seed);
      const double detail = fractal_noise(u, v * 0.5, 16, 3, 0.5, seed + 2);
      uint8_t& p = px[size_t(y) * PLANET_PICTURE_WIDTH + x];
      if (world == 1) {
        if (lat > 0.8 - 0.1 * detail) {
          p = grey(0.8 + 0.2 * detail);
        } else if (height < 0.5) {
          p = ramp16(BLUE, 0.25 + 0.6 * (height / 0.5));
        } else if (height < 0.53) {
          p = ramp16(SAND, 0.7);
        } else if (height < 0.66) {
          p = ramp16(lat < 0.3 && detail > 0.5 ? SAND : GRASS, 0.45 + 0.4 * detail);
        } else {
          p = ramp16(EARTH, 0.4 + 0.5 * detail);
        }
      } else if (world == 6) {
        // A frozen moon: steel-blue ice, dark cracks and pale craters.
        const double crack = std::abs(fractal_noise(u, v * 0.5, 8, 4, 0.5, 617u) - 0.5);
        if (crack < 0.02) {
          p = ramp16(BLUE, 0.2);
        } else if (height > 0.64) {
          p = grey(0.75 + 0.2 * detail);
        } else {
          p = ramp16(CYAN, 0.3 + 0.35 * height + 0.15 * detail);
        }
      } else {
        if (lat > 0.84 - 0.08 * detail) {
          p = grey(0.7 + 0.2 * detail);
        } else if (height < 0.42) {
          p = ramp16(RED, 0.25 + 0.4 * (height / 0.42));  // dried basins of rust
        } else if (height < 0.62) {
          p = ramp16(SAND, 0.35 + 0.5 * detail);
        } else {
          p = ramp16(EARTH, 0.45 + 0.5 * detail);
        }
      }
    }
  }
  return px;
}

bool write_front_end_pictures(const std::string& screens_folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(screens_folder, error);
  const fs::path dir(screens_folder);
  const Palette general = general_palette();
  bool ok = write_pcx((dir / "spacstat.pcx").string(), W, H, make_station_picture(), general);
  ok = ok && write_palette_file((dir / "spacstat.pal").string(), general);
  ok = ok && write_pcx((dir / "spacexit.pcx").string(), 64, 64, make_station_exit_sprite(), general);
  ok = ok && write_pcx((dir / "shiproom.pcx").string(), W, H, make_ship_room_picture(), general);
  ok = ok && write_palette_file((dir / "shiproom.pal").string(), general);
  ok = ok && write_pcx((dir / "hworld.pcx").string(), W, H, make_holo_picture(), general);
  for (int n = 1; n <= 5; ++n) {
    const int size = holo_button_size(n);
    ok = ok && write_pcx((dir / ("holob" + std::to_string(n) + ".pcx")).string(), size, size, make_holo_button(n), general);
  }
  // Its texts' colours 1, 4 and 5 are the general palette's bright marker colours.
  ok = ok && write_pcx((dir / "tacscrn.pcx").string(), W, H, make_results_picture(), general);
  ok = ok && write_palette_file((dir / "tacscrn.pal").string(), general);
  return ok;
}

bool write_planets(const std::string& data_folder) {
  namespace fs = std::filesystem;
  bool ok = true;
  // World 6's picture is what offers the custom missions to a cooperative game.
  for (int world : {1, 2, 6}) {
    const fs::path dir = fs::path(data_folder) / ("world_" + std::to_string(world));
    std::error_code error;
    fs::create_directories(dir, error);
    ok = ok && write_pcx((dir / "planet.pcx").string(), PLANET_PICTURE_WIDTH, PLANET_PICTURE_HEIGHT,
                         make_planet_picture(world), planet_palette(world));
    ok = ok && write_palette_file((dir / "planet.pal").string(), planet_palette(world));
  }
  return ok;
}

bool write_options_cfg(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (int32_t v : {0, 1, 100, 100, 1, 16, 1, 1, 0}) write_le32(out, v);
  return bool(out);
}

}  // namespace datagen
