#include "tools/screens_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/noise.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

constexpr int W = SCREEN_PICTURE_WIDTH, H = SCREEN_PICTURE_HEIGHT;
constexpr int SKY_FIRST = 1, SKY_COUNT = 95;
constexpr int PLANET_FIRST = 96, PLANET_COUNT = 64;
constexpr int HULL_FIRST = 160, HULL_COUNT = 48;
constexpr int GLOW_FIRST = 208, GLOW_COUNT = 32;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void set(Palette& p, int index, Rgb c) {
  p[size_t(index) * 3] = uint8_t(std::clamp(int(std::lround(c.r)), 0, 63));
  p[size_t(index) * 3 + 1] = uint8_t(std::clamp(int(std::lround(c.g)), 0, 63));
  p[size_t(index) * 3 + 2] = uint8_t(std::clamp(int(std::lround(c.b)), 0, 63));
}

// The colour of position t (0..1) along a ramp.
uint8_t ramp(int first, int count, double t) {
  return uint8_t(first + std::clamp(int(t * (count - 1) + 0.5), 0, count - 1));
}
uint8_t sky(double t) { return ramp(SKY_FIRST, SKY_COUNT, t); }
uint8_t planet(double t) { return ramp(PLANET_FIRST, PLANET_COUNT, t); }
uint8_t hull(double t) { return ramp(HULL_FIRST, HULL_COUNT, t); }
uint8_t glow(double t) { return ramp(GLOW_FIRST, GLOW_COUNT, t); }

// A scattering of stars over the rows above `last_row`, fainter toward it.
void stars(std::vector<uint8_t>& px, int last_row, uint32_t seed) {
  for (int y = 0; y < last_row; ++y)
    for (int x = 0; x < W; ++x) {
      const double v = lattice_value(x, y, W, H, seed);
      if (v < 0.9975) continue;
      const double fade = 1.0 - double(y) / last_row;
      if (v > 0.9995 && fade > 0.3) {
        px[size_t(y) * W + x] = 255;
      } else {
        px[size_t(y) * W + x] = hull(0.5 + 0.5 * fade);
      }
    }
}

// A disc's shading: lit from the direction (lx, ly), with surface noise.
double planet_shade(double dx, double dy, double radius, double lx, double ly, double noise) {
  const double nx = dx / radius, ny = dy / radius;
  const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
  const double light = std::max(0.0, nx * lx + ny * ly + nz * 0.25);
  return std::clamp(0.05 + light * (0.85 + 0.25 * (noise - 0.5)), 0.0, 1.0);
}

bool inside_triangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
  auto side = [](double x0, double y0, double x1, double y1, double x, double y) {
    return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
  };
  const double d1 = side(ax, ay, bx, by, px, py), d2 = side(bx, by, cx, cy, px, py),
               d3 = side(cx, cy, ax, ay, px, py);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

Palette transition_palette() {
  Palette p{};
  // Space at the top of the sky ramp, the hot glowing air at its end.
  for (int k = 0; k < SKY_COUNT; ++k) {
    const double t = double(k) / (SKY_COUNT - 1);
    const Rgb c = t < 0.55 ? mix({1, 1, 6}, {10, 8, 30}, t / 0.55) : mix({10, 8, 30}, {58, 30, 14}, (t - 0.55) / 0.45);
    set(p, SKY_FIRST + k, c);
  }
  for (int k = 0; k < PLANET_COUNT; ++k) {
    const double t = double(k) / (PLANET_COUNT - 1);
    set(p, PLANET_FIRST + k, t < 0.5 ? mix({2, 2, 4}, {26, 18, 12}, t * 2) : mix({26, 18, 12}, {56, 46, 30}, t * 2 - 1));
  }
  for (int k = 0; k < HULL_COUNT; ++k) set(p, HULL_FIRST + k, mix({4, 5, 7}, {56, 58, 62}, double(k) / (HULL_COUNT - 1)));
  for (int k = 0; k < GLOW_COUNT; ++k) {
    const double t = double(k) / (GLOW_COUNT - 1);
    set(p, GLOW_FIRST + k, t < 0.6 ? mix({30, 6, 2}, {63, 40, 8}, t / 0.6) : mix({63, 40, 8}, {63, 63, 56}, (t - 0.6) / 0.4));
  }
  set(p, 255, {63, 63, 63});
  return p;
}

std::vector<uint8_t> make_drop_picture() {
  std::vector<uint8_t> px(size_t(W) * H);
  // The sky: space above, the air glowing hotter toward the planet below.
  for (int y = 0; y < H; ++y) {
    const double t = std::pow(double(y) / (H - 1), 1.3);
    for (int x = 0; x < W; ++x) {
      const double haze = 0.04 * value_noise(x / 40.0, y / 12.0, 16, 40, 11);
      px[size_t(y) * W + x] = sky(t + haze);
    }
  }
  stars(px, 220, 7);
  // The planet's surface: a wide arc across the bottom, lit from above.
  const double cx = 320, cy = 2050, r = 1700;
  for (int y = 300; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d > r) continue;
      const double n = value_noise(x / 18.0, y / 6.0, 36, 80, 23);
      const double depth = std::clamp((r - d) / 180.0, 0.0, 1.0);  // the lit rim fades downward
      px[size_t(y) * W + x] = planet(0.9 - 0.55 * depth + 0.15 * (n - 0.5));
      if (r - d < 3) px[size_t(y) * W + x] = glow(0.55);  // the bright limb of the air
    }
  // The dropship, nose down, its wings swept back, the nose glowing with the heat of entry.
  const double nose_x = 320, nose_y = 330;
  for (int y = 90; y < 345; ++y)
    for (int x = 150; x < 490; ++x) {
      const bool body = inside_triangle(x, y, nose_x, nose_y, 270, 110, 370, 110);
      const bool wing_l = inside_triangle(x, y, 300, 250, 170, 150, 285, 140);
      const bool wing_r = inside_triangle(x, y, 340, 250, 470, 150, 355, 140);
      if (!body && !wing_l && !wing_r) continue;
      // Light from the glowing air below and to the left.
      double t = 0.25 + 0.45 * double(y - 110) / 220.0 - 0.15 * double(x - 320) / 160.0;
      if (wing_l || wing_r) t -= 0.08;
      if (std::abs(x - 320) < 3 && body) t += 0.25;  // the spine catches the light
      px[size_t(y) * W + x] = hull(t);
    }
  // Heat at the nose and the two engines at the back.
  auto bloom = [&px](double gx, double gy, double radius, double strength) {
    for (int y = int(gy - radius); y <= int(gy + radius); ++y)
      for (int x = int(gx - radius); x <= int(gx + radius); ++x) {
        if (x < 0 || x >= W || y < 0 || y >= H) continue;
        const double d = std::hypot(x - gx, y - gy) / radius;
        if (d >= 1) continue;
        const double t = strength * (1 - d);
        uint8_t& p = px[size_t(y) * W + x];
        if (t > 0.15) p = glow(t);
      }
  };
  bloom(nose_x, nose_y + 4, 34, 1.2);
  bloom(296, 104, 16, 1.0);
  bloom(344, 104, 16, 1.0);
  return px;
}

std::vector<uint8_t> make_return_picture() {
  std::vector<uint8_t> px(size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) px[size_t(y) * W + x] = sky(0.05 + 0.35 * double(y) / (H - 1));
  stars(px, H, 19);
  // The planet left behind, lower left, lit from the right.
  const double pcx = 90, pcy = 520, pr = 330;
  for (int y = 180; y < H; ++y)
    for (int x = 0; x < 430; ++x) {
      const double dx = x - pcx, dy = y - pcy;
      if (dx * dx + dy * dy > pr * pr) continue;
      const double n = 0.6 * value_noise(x / 40.0, y / 40.0, 16, 16, 31) + 0.4 * value_noise(x / 11.0, y / 11.0, 64, 64, 37);
      px[size_t(y) * W + x] = planet(planet_shade(dx, dy, pr, 0.85, -0.45, n));
    }
  // The ring station, upper right: the ring seen at a slant, four spokes and the hub.
  const double sx = 450, sy = 150, ra = 150, rb = 48;
  for (int y = 80; y < 230; ++y)
    for (int x = 280; x < 620; ++x) {
      const double ex = (x - sx) / ra, ey = (y - sy) / rb;
      const double e = std::sqrt(ex * ex + ey * ey);
      const bool ring = e > 0.86 && e < 1.0;
      const double angle = std::atan2(ey, ex);
      bool spoke = false;
      for (double a : {0.4, 2.0, 3.5, 5.1}) {
        const double ux = std::cos(a), uy = std::sin(a);
        const double along = ex * ux + ey * uy, across = std::abs(-ex * uy + ey * ux);
        if (along > 0 && along < 0.88 && across * ra < 3.5) spoke = true;
      }
      const bool hub = e < 0.16;
      if (!ring && !spoke && !hub) continue;
      double t = 0.45 + 0.35 * std::cos(angle + 2.2);
      if (hub) t = 0.85 - e * 2;
      if (spoke) t = 0.4;
      px[size_t(y) * W + x] = hull(t);
    }
  // The ship's trail from the planet up to the station, and the ship at its head.
  for (int i = 0; i <= 400; ++i) {
    const double s = i / 400.0;
    const double x = 250 + s * 170, y = 330 - s * 150 - 40 * std::sin(s * 3.14159);
    const double width = 1 + 3 * s;
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        if (dx * dx + dy * dy > width * width) continue;
        const int xx = int(x) + dx, yy = int(y) + dy;
        if (xx >= 0 && xx < W && yy >= 0 && yy < H) px[size_t(yy) * W + xx] = glow(0.2 + 0.6 * s);
      }
  }
  for (int y = 175; y < 200; ++y)
    for (int x = 410; x < 445; ++x)
      if (inside_triangle(x, y, 441, 178, 412, 184, 424, 198)) px[size_t(y) * W + x] = hull(0.7);
  return px;
}

bool write_transition_pictures(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(folder, error);
  const Palette palette = transition_palette();
  bool ok = write_pcx((fs::path(folder) / "trandrop.pcx").string(), W, H, make_drop_picture(), palette);
  ok = ok && write_palette_file((fs::path(folder) / "trandrop.pal").string(), palette);
  ok = ok && write_pcx((fs::path(folder) / "transwin.pcx").string(), W, H, make_return_picture(), palette);
  ok = ok && write_palette_file((fs::path(folder) / "transwin.pal").string(), palette);
  return ok;
}

}  // namespace datagen
