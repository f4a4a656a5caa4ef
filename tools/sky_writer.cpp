#include "tools/sky_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "tools/noise.h"
#include "tools/pcx_writer.h"

namespace datagen {

namespace {

struct Colour {
  double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A terrain ramp runs in a straight line from black to its brightest colour, so that the
// shade tables, which scale colours and keep terrain colours within the ramp, find a ramp
// colour close to every shaded one.
Colour ramp_top(int sky) {
  switch (std::clamp(sky, 0, STARTER_SKY_COUNT - 1)) {
    case SKY_DAY: return {30, 60, 27};       // grass green
    case SKY_DUSK: return {60, 48, 6};       // ochre in the low sun
    case SKY_OVERCAST: return {48, 60, 30};  // dull olive
    default: return {30, 30, 63};            // moonlit blue
  }
}

// Zenith and horizon of the backdrop, the distant hills on the horizon and the haze below them.
struct SkyLook {
  Colour zenith, horizon, hills, below;
  double clouds;  // 0: none
  Colour cloud;
  bool stars;
};

SkyLook sky_look(int sky) {
  switch (std::clamp(sky, 0, STARTER_SKY_COUNT - 1)) {
    case SKY_DAY: return {{10, 20, 50}, {44, 50, 60}, {38, 50, 46}, {46, 58, 44}, 0.8, {60, 61, 62}, false};
    case SKY_DUSK: return {{8, 6, 22}, {62, 34, 10}, {14, 8, 12}, {6, 4, 6}, 0.6, {44, 18, 26}, false};
    case SKY_OVERCAST: return {{30, 32, 36}, {50, 52, 54}, {42, 48, 38}, {50, 56, 40}, 1.0, {44, 45, 48}, false};
    default: return {{0, 0, 4}, {6, 8, 18}, {2, 2, 6}, {2, 2, 4}, 0.0, {0, 0, 0}, true};
  }
}

// Sky rows of the 320x200 picture: the ground's far edge meets the backdrop about here.
constexpr double HORIZON_ROW = 144;

// Under the dark fogs the backdrop keeps out of the terrain ramp: effects that remap the view
// through the tables painted onto the ground (38, 42, 48) would darken ramp colours there.
int nearest(const Palette& p, Colour c, bool avoid_ramp) {
  int best = 1;
  double best_distance = 1e30;
  for (int i = 1; i < 256; ++i) {
    if (avoid_ramp && i >= TERRAIN_RAMP_FIRST && i <= TERRAIN_RAMP_LAST) continue;
    const double dr = p[size_t(i) * 3] - c.r, dg = p[size_t(i) * 3 + 1] - c.g, db = p[size_t(i) * 3 + 2] - c.b;
    const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < best_distance) best = i, best_distance = d;
  }
  return best;
}

constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

Palette sky_palette(int sky) {
  Palette p = general_palette();
  const Colour top = ramp_top(sky);
  for (int i = TERRAIN_RAMP_FIRST; i <= TERRAIN_RAMP_LAST; ++i) {
    const double level = double(i - TERRAIN_RAMP_FIRST) / (TERRAIN_RAMP_LAST - TERRAIN_RAMP_FIRST);
    p[size_t(i) * 3] = static_cast<uint8_t>(std::lround(top.r * level));
    p[size_t(i) * 3 + 1] = static_cast<uint8_t>(std::lround(top.g * level));
    p[size_t(i) * 3 + 2] = static_cast<uint8_t>(std::lround(top.b * level));
  }
  return p;
}

ShadeRule sky_shade_rule(int sky) {
  const int s = std::clamp(sky, 0, STARTER_SKY_COUNT - 1);
  return s == SKY_DUSK || s == SKY_NIGHT ? ShadeRule::DarkFog : ShadeRule::LightFog;
}

std::vector<uint8_t> sky_shade_tables(int sky) { return make_shade_tables(sky_palette(sky), sky_shade_rule(sky)); }

std::vector<uint8_t> make_sky_picture(int sky, int width, int height) {
  const Palette palette = sky_palette(sky);
  const SkyLook look = sky_look(sky);
  const bool avoid_ramp = sky_shade_rule(sky) == ShadeRule::DarkFog;
  const bool hi = width > 320;
  std::vector<uint8_t> out(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows of the 640x480 picture stand 2.4 times as dense as those of the 320x200 one.
    const double v = hi ? (y - 1.4) / 2.4 : y;
    const double t = std::clamp(v / HORIZON_ROW, 0.0, 1.0);
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      Colour c = mix(look.zenith, look.horizon, std::pow(t, 1.6));
      if (look.clouds > 0 && v < HORIZON_ROW) {
        // Clouds flatten toward the horizon, as they would seen from below, and thin out
        // overhead.
        const double depth = 1.0 / (1.15 - t);
        const double n = value_noise(u * 8, depth * 6, 8, 1 << 20, 5) * 0.6 +
                         value_noise(u * 16, depth * 12, 16, 1 << 20, 6) * 0.3 +
                         value_noise(u * 32, depth * 24, 32, 1 << 20, 7) * 0.1;
        const double overhead = std::clamp((t - 0.15) / 0.35, 0.0, 1.0);
        const double cover = std::clamp((n - 0.5) * 4, 0.0, 1.0) * look.clouds * overhead * (1 - t * 0.5);
        c = mix(c, look.cloud, cover);
      }
      if (look.stars && v < HORIZON_ROW - 10) {
        const int sx = int(u * 320), sy = int(v);
        if (lattice_value(sx, sy, 320, 1 << 20, 9) > 0.994) c = {48, 48, 52};
      }
      const double ridge = HORIZON_ROW - 10 + 8 * (value_noise(u * 10, 0.5, 10, 1 << 20, 3) * 0.7 +
                                                   value_noise(u * 40, 0.5, 40, 1 << 20, 4) * 0.3);
      if (v > ridge) c = mix(look.hills, look.below, (v - HORIZON_ROW) / 40);
      const double dither = (BAYER[y & 3][x & 3] / 16.0 - 0.47) * 2.5;
      c = {c.r + dither, c.g + dither, c.b + dither};
      out[size_t(y) * width + x] = static_cast<uint8_t>(nearest(palette, c, avoid_ramp));
    }
  }
  return out;
}

bool write_skies(const std::string& folder) {
  const std::filesystem::path dir(folder);
  bool ok = true;
  for (int sky = 0; sky < STARTER_SKY_COUNT && ok; ++sky) {
    const Palette palette = sky_palette(sky);
    const std::string n = std::to_string(sky);
    ok = write_palette_file((dir / ("sky" + n + ".pal")).string(), palette, sky_shade_rule(sky)) &&
         write_pcx((dir / ("sky" + n + ".pcx")).string(), 320, 200, make_sky_picture(sky, 320, 200), palette) &&
         write_pcx((dir / ("ssky" + n + ".pcx")).string(), 640, 480, make_sky_picture(sky, 640, 480), palette);
  }
  return ok;
}

}  // namespace datagen
