/*
 * Builds the game's procedural pixel art as palette indices: 64x64 texture pages, square sprites
 * for explosions and cockpit weapons, and multi-frame billboards, then packs each set into a
 * library file. Every random choice comes from the integer hash below, so each run writes the same
 * bytes; value noise and its fractal octaves wrap their lattice so pages tile without seams. Pages
 * are painted through Picture, sprites by sampling a function over a 64-unit grid, and billboards
 * either by ray-casting a list of Solids from each frame's viewing angle or by squashing a flat
 * glow shape. The encode functions lay images out, and the write functions hand the bytes to
 * write_file.
 */
#include "tools/bitmap_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/bytes.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

// --- Colours of the general palette ---

constexpr int GREY = 72, RED = 104, ORANGE = 120, GREEN = 136, CYAN = 152, BLUE = 168, PURPLE = 184, YELLOW = 192,
              TAN = 208, MAGENTA = 224, STEEL = 240;
// Colours 8..71 are the terrain's in every mission palette, so pages, sprites and billboards
// take their earth, sand and grass from the tan and green ramps and look alike in every
// mission.
constexpr int EARTH = TAN, SAND = TAN, GRASS = GREEN;

// A colour of a ramp of `count` entries by a level 0..1 (dark to bright); never colour 0.
uint8_t ramp(int first, int count, double level) {
  // The clamped level is scaled to count - 1 steps and rounded: ramp(GREY, 32, 0.5) gives k =
  // lround(15.5) = 16, colour 88. The max with 1 matters because sprites treat colour 0 as
  // transparent, so a shaded texel can never vanish by accident.
  const int k = int(std::lround(std::clamp(level, 0.0, 1.0) * (count - 1)));
  return static_cast<uint8_t>(std::max(1, first + k));
}
// The grey ramp spans 32 entries (72..103); ramp16 serves the 16-entry ramps that start at the
// other named colours.
uint8_t grey(double level) { return ramp(GREY, 32, level); }
uint8_t ramp16(int first, double level) { return ramp(first, 16, level); }
// Yellow rising to white over 192..207.
uint8_t fire(double level) { return ramp(YELLOW, 16, level); }

// --- Deterministic noise; tileable over a period so that pages wrap without seams ---

uint32_t hash(int x, int y, int seed) {
  // Each coordinate and the seed are multiplied by their own constant and summed with unsigned
  // wrap-around, then xor-shift mixed; negative inputs convert modulo 2^32, so the result depends
  // only on (x, y, seed).
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Only the low 16 bits are kept and divided by 65535, so both 0.0 and 1.0 can come out.
double hash01(int x, int y, int seed) { return (hash(x, y, seed) & 0xFFFF) / 65535.0; }

// Value noise with lattice cells `cell` texels wide, repeating every `period` texels.
double value_noise(double x, double y, int cell, int period, int seed) {
  // The lattice has period / cell cells per side, at least 1; indices wrap modulo that count, so
  // the noise repeats every cells * cell texels, which equals `period` only when cell divides it
  // (cell 16, period 64: 4 cells).
  const int cells = std::max(1, period / cell);
  const double gx = x / cell, gy = y / cell;
  const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
  const double fx = gx - x0, fy = gy - y0;
  // The double modulo keeps negative lattice indices in range: i = -1 with 4 cells gives ((-1 % 4)
  // + 4) % 4 = 3.
  auto at = [&](int i, int j) { return hash01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  // The smoothstep fade 3f^2 - 2f^3 has zero slope at lattice lines, so the bilinear blend below
  // shows no creases along cell edges.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Octaves of value noise from cells of `cell` texels down, 0..1.
double fractal(double x, double y, int cell, int octaves, int seed, int period = 64) {
  // Each octave halves the cell and the amplitude and moves the seed by 101 so octaves are
  // independent; the loop ends early once cell drops below 1. Dividing by the summed weights keeps
  // the result in 0..1: cell 16 with 4 octaves uses cells 16, 8, 4, 2 and weights 1, 0.5, 0.25,
  // 0.125 (sum 1.875).
  double sum = 0, weight = 0, amplitude = 1;
  for (int o = 0; o < octaves && cell >= 1; ++o, cell /= 2, amplitude *= 0.5) {
    sum += amplitude * value_noise(x, y, cell, period, seed + o * 101);
    weight += amplitude;
  }
  return sum / weight;
}

// --- Pictures ---

struct Picture {
  // Texels are row-major, w * h bytes, all starting at colour 0.
  int w, h;
  std::vector<uint8_t> px;
  Picture(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
  // at() does no bounds check; get() wraps both coordinates and set() drops texels outside the
  // picture.
  uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
  uint8_t get(int x, int y) const { return px[size_t(((y % h) + h) % h) * w + size_t(((x % w) + w) % w)]; }
  void set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = c;
  }
  // Wrapping set, for pages that tile.
  void wset(int x, int y, uint8_t c) { at(((x % w) + w) % w, ((y % h) + h) % h) = c; }
  // Texels are replaced in row order only after f returns, so a lambda that reads p.at(x, y) of
  // this same picture still sees the old value of the texel it replaces; rust_page and
  // landing_pad_page rely on that.
  void each(const std::function<uint8_t(int, int)>& f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = f(x, y);
  }
};

// --- Texture pages ---

// Plates `pw` x `ph` texels with a dark seam on their top and left edges and a bright one
// below and right of it; rows of plates shifted by `shift`.
bool plate_seam(int x, int y, int pw, int ph, int shift, int* which) {
  // Each plate row is moved sideways by row * shift texels for a staggered bond. The first column
  // or row of a plate is the dark seam (which 0), the second the bright one (which 1). With pw 32,
  // ph 16, shift 16: y = 20 is row 1, and x = 16 gives (16 + 16) % 32 = 0, a seam.
  const int row = y / ph;
  const int sx = (x + row * shift) % pw, sy = y % ph;
  if (sx == 0 || sy == 0) return *which = 0, true;
  if (sx == 1 || sy == 1) return *which = 1, true;
  return false;
}

// Four rivets per plate, `inset` texels from each corner. The centre and its four neighbours form
// the head: texels left of or above the centre are part 1 (lit), the rest part 0, and the diagonal
// texel at (+1, +1) is part 2, the shadow.
bool rivet(int x, int y, int pw, int ph, int inset, int* part) {
  const int sx = x % pw, sy = y % ph;
  for (int cx : {inset, pw - 1 - inset})
    for (int cy : {inset, ph - 1 - inset}) {
      const int dx = sx - cx, dy = sy - cy;
      if (dx * dx + dy * dy <= 1) return *part = (dx < 0 || dy < 0) ? 1 : 0, true;
      if (dx == 1 && dy == 1) return *part = 2, true;
    }
  return false;
}

// The level is the base plus fractal variation of up to +-spread/2 and a fine grain of +-0.02;
// seams and rivets replace it with fixed offsets from the base, so they read the same whatever the
// noise does there.
Picture metal_page(int first, int count, double base, double spread, int seed, int pw, int ph, int shift) {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    double level = base + spread * (fractal(x, y, 16, 4, seed) - 0.5) + 0.04 * (hash01(x, y, seed + 7) - 0.5);
    int which = 0;
    if (plate_seam(x, y, pw, ph, shift, &which)) level = which == 0 ? base - 0.3 : base + 0.15;
    else if (rivet(x, y, pw, ph, 4, &which)) level = which == 1 ? base + 0.3 : which == 0 ? base - 0.1 : base - 0.25;
    return ramp(first, count, level);
  });
  return p;
}

// Rust is painted over grey plates: where a second fractal exceeds 0.58 the earth ramp, brighter
// the deeper in; between 0.5 and 0.58, or where the streak noise exceeds 0.8, orange; elsewhere
// the plate is kept. Scaling y by 0.15 stretches the streak noise so its streaks run down the
// page.
Picture rust_page() {
  Picture p = metal_page(GREY, 32, 0.45, 0.2, 11, 32, 32, 0);
  p.each([&](int x, int y) {
    const double rust = fractal(x, y, 16, 4, 12);
    const double streak = value_noise(x, y * 0.15, 4, 64, 13);
    const uint8_t c = p.at(x, y);
    if (rust > 0.58) return ramp16(EARTH, 0.35 + (rust - 0.58) * 1.5 + 0.2 * hash01(x, y, 14));
    if (rust > 0.5 || streak > 0.8) return ramp16(ORANGE, 0.35 + 0.2 * hash01(x, y, 15));
    return c;
  });
  return p;
}

Picture camo_page(const std::array<uint8_t, 4>& colours, int seed) {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // Two independent fractals pick one of four colours, later tests overriding earlier ones: k =
    // 1 where a is high, 2 where b is high (winning over 1), and 3 only where both are low.
    const double a = fractal(x, y, 16, 3, seed), b = fractal(x, y, 16, 3, seed + 50);
    int k = a > 0.55 ? 1 : 0;
    if (b > 0.6) k = 2;
    if (a < 0.35 && b < 0.45) k = 3;
    return colours[size_t(k)];
  });
  return p;
}

// The level stays within 0.25..0.75 before the cracks and strata adjust it.
Picture rock_page(int first, int count, int seed, bool strata) {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    double level = 0.25 + 0.5 * fractal(x, y, 16, 4, seed);
    // Cracks where a second noise crosses its middle.
    const double crack = std::abs(fractal(x, y, 16, 3, seed + 9) - 0.5);
    // A crack is the thin band where the second noise lies within 0.012 of its middle, darkened;
    // the band out to 0.025 is lifted a little so each crack gets a bright rim.
    if (crack < 0.012) level -= 0.3;
    else if (crack < 0.025) level += 0.08;
    // The strata sine repeats every 16 rows, a divisor of 64 so the layers wrap, and noise bends
    // each layer by up to 6 rows.
    if (strata) level += 0.15 * std::sin((y + 6 * value_noise(x, y, 16, 64, seed + 3)) * 3.14159 / 8);
    return ramp(first, count, level);
  });
  return p;
}

Picture concrete_page(double base, int seed) {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // Broad shading of +-0.04 plus per-texel speckle of +-0.05 around the base.
    double level = base + 0.08 * (fractal(x, y, 16, 3, seed) - 0.5) + 0.1 * (hash01(x, y, seed + 1) - 0.5);
    if (fractal(x, y, 32, 3, seed + 2) > 0.68) level -= 0.06;  // stains
    if (x % 32 == 0 || y % 32 == 0) level = base - 0.25;       // slab seams
    return grey(level);
  });
  return p;
}

// Bricks are 16 x 8 texels with odd rows offset by 8; texels on row 0 of a course or column 0 of a
// brick are grey mortar.
Picture brick_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    const int row = y / 8;
    const int bx = (x + (row & 1) * 8) % 16;
    if (y % 8 == 0 || bx == 0) return grey(0.55 + 0.1 * hash01(x, y, 21));
    // (x + offset) / 16 is at most 4, so adding row * 5 gives every brick its own id, and the hash
    // of that id gives each brick one shade.
    const int brick = ((x + (row & 1) * 8) / 16) + row * 5;
    double level = 0.45 + 0.3 * hash01(brick, 0, 22) + 0.12 * (hash01(x, y, 23) - 0.5);
    // The bottom row and right column of each brick are darkened by 0.2 for a shadow under the
    // mortar.
    if (y % 8 == 7 || bx == 15) level -= 0.2;
    return ramp16(RED, level);
  });
  return p;
}

Picture grating_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    const int gx = x % 8, gy = y % 8;
    // Two-texel bars every 8 texels, the vertical ones drawn over the horizontal; each bar has a
    // bright texel then a dimmer one, and the holes are near black.
    if (gx == 0 || gx == 1) return ramp(STEEL, 7, gx == 0 ? 1.0 : 0.6);
    if (gy == 0 || gy == 1) return ramp(STEEL, 7, gy == 0 ? 0.85 : 0.5);
    return grey(0.05 + 0.08 * fractal(x, y, 8, 2, 31));
  });
  return p;
}

Picture vent_page() {
  // Plates of 64 x 64 leave only the page-edge seams; the louvre block covers 8..55 in both
  // directions.
  Picture p = metal_page(STEEL, 7, 0.5, 0.2, 41, 64, 64, 0);
  for (int y = 8; y < 56; ++y)
    for (int x = 8; x < 56; ++x) {
      // Louvres repeat every 6 rows: a bright lip (k 0), two dark rows (k 1, 2), then greys rising
      // 0.45, 0.5, 0.55 for k 3..5.
      const int k = (y - 8) % 6;
      p.at(x, y) = k == 0 ? grey(0.85) : k < 3 ? grey(0.1) : grey(0.3 + 0.05 * k);
    }
  return p;
}

Picture hazard_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // Stripes 8 texels wide run diagonally by the parity of (x + y) / 8; their 16-texel cycle
    // divides 64, so the page wraps. About 7 in 100 yellow texels are worn to grey.
    const bool yellow = ((x + y) / 8) % 2 == 0;
    const double wear = hash01(x, y, 51);
    if (yellow) return wear > 0.93 ? grey(0.3) : fire(0.45 + 0.1 * wear);
    return grey(0.08 + 0.06 * wear);
  });
  return p;
}

Picture windows_page(bool lit) {
  // A 4 x 4 grid of 16-texel cells, each window 8 wide and 10 tall starting at (4, 3) in its cell,
  // framed on its top and left edges and across its row 5 by a transom.
  Picture p = concrete_page(0.5, 61);
  for (int wy = 0; wy < 4; ++wy)
    for (int wx = 0; wx < 4; ++wx) {
      // Each window is lit or dark as a whole by the hash of its cell, lit in about 65 of 100
      // cells when `lit` is set.
      const bool on = lit && hash01(wx, wy, 62) > 0.35;
      for (int y = wy * 16 + 3; y < wy * 16 + 13; ++y)
        for (int x = wx * 16 + 4; x < wx * 16 + 12; ++x) {
          const bool frame = y == wy * 16 + 3 || x == wx * 16 + 4 || y == wy * 16 + 8;
          // Lit panes brighten toward their bottom; dark panes are blue glass with every third
          // diagonal a shade brighter.
          uint8_t c = frame ? grey(0.2) : on ? fire(0.3 + 0.2 * (y - wy * 16 - 3) / 10.0) : ramp16(BLUE, 0.2 + 0.15 * ((x + y) % 3 == 0));
          p.at(x, y) = c;
        }
    }
  return p;
}

Picture door_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // The bottom 10 rows (54..63) are a diagonal band of yellow and near-black, 5 texels a stripe.
    if (y >= 54) return ((x + y) / 5) % 2 ? fire(0.45) : grey(0.1);
    const int k = x % 8;
    // Above the band, vertical ribs 8 texels wide: a dark column, a bright one, then a shade that
    // dims across the rib.
    const double level = k == 0 ? 0.25 : k == 1 ? 0.8 : 0.55 - 0.03 * k + 0.05 * fractal(x, y, 16, 2, 71);
    return ramp(STEEL, 7, level);
  });
  return p;
}

Picture pipes_page() {
  Picture p = concrete_page(0.35, 81);
  // Three pipes run the full width at rows 10, 30 and 48 with radii 6, 4 and 7, so every row drawn
  // (4..55) lies inside the page.
  const int centres[3] = {10, 30, 48};
  const int radii[3] = {6, 4, 7};
  const int colours[3] = {STEEL, ORANGE, GREEN};
  for (int i = 0; i < 3; ++i)
    for (int y = centres[i] - radii[i]; y <= centres[i] + radii[i]; ++y)
      for (int x = 0; x < 64; ++x) {
        // t runs from -1 on the pipe's top row to +1 on its bottom, so the level falls from 0.85
        // to 0.1 downward, lighting it from above; two dark columns every 32 texels mark the
        // joints.
        const double t = double(y - centres[i]) / radii[i];
        double level = 0.85 - 0.75 * (t + 1) / 2 - (x % 32 < 2 ? 0.25 : 0);  // lit from above, joints
        // Steel uses its 7-entry ramp; the coloured pipes map the level into 0.25..0.95 of a
        // 16-entry ramp.
        p.at(x, y) = colours[i] == STEEL ? ramp(STEEL, 7, level) : ramp16(colours[i], 0.25 + 0.7 * level);
      }
  return p;
}

Picture circuit_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) { return ramp16(GREEN, 0.15 + 0.1 * fractal(x, y, 16, 2, 91)); });
  // Traces: each run goes straight, then turns, ending in a pad.
  for (int t = 0; t < 14; ++t) {
    // Each trace starts at a hashed point, runs len1 (6..25) texels one way, then len2 (4..19) at
    // a right angle; wset wraps runs across the page edges so the page still tiles.
    int x = int(hash(t, 0, 92) % 64), y = int(hash(t, 1, 92) % 64);
    const int len1 = 6 + int(hash(t, 2, 92) % 20), len2 = 4 + int(hash(t, 3, 92) % 16);
    const bool across = hash(t, 4, 92) & 1;
    for (int k = 0; k < len1; ++k) p.wset(across ? x + k : x, across ? y : y + k, ramp16(GREEN, 0.85));
    x += across ? len1 : 0;
    y += across ? 0 : len1;
    for (int k = 0; k < len2; ++k) p.wset(across ? x : x + k, across ? y + k : y, ramp16(GREEN, 0.85));
    x += across ? 0 : len2;
    y += across ? len2 : 0;
    // The end pad is 3 x 3: a dark centre ringed by fire colour.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) p.wset(x + dx, y + dy, dx == 0 && dy == 0 ? grey(0.1) : fire(0.5));
  }
  return p;
}

Picture alien_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // Overlapping round scales in offset rows.
    const int row = y / 8;
    // Scales are 8 texels wide in rows of 8, alternate rows offset by 4; the centre sits at (4,
    // 1.5) in each cell, so each scale is brightest near its upper middle and darkens outward.
    // PURPLE is an 8-entry ramp.
    const double sx = std::fmod(x + (row & 1) * 4.0, 8.0) - 4, sy = (y % 8) - 1.5;
    const double d = std::sqrt(sx * sx + sy * sy) / 5.0;
    return ramp(PURPLE, 8, 0.9 - d * 0.7 + 0.1 * (hash01(x, y, 101) - 0.5));
  });
  return p;
}

Picture sand_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // Ripples repeat every 8 rows (sin(y * pi / 4)), bent by noise of up to 4 rows.
    const double ripple = std::sin((y + 4 * value_noise(x, y, 16, 64, 111)) * 3.14159 / 4);
    return ramp16(SAND, 0.55 + 0.15 * ripple + 0.1 * (hash01(x, y, 112) - 0.5));
  });
  return p;
}

Picture grass_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    return ramp16(GRASS, 0.35 + 0.3 * fractal(x, y, 16, 3, 121) + 0.2 * (hash01(x, y, 122) - 0.5));
  });
  // Sixty blades, each 4 texels rising from a hashed point, the top two moved one column right and
  // each texel brighter than the one below; wset wraps them.
  for (int t = 0; t < 60; ++t) {
    const int x = int(hash(t, 0, 123) % 64), y = int(hash(t, 1, 123) % 64);
    for (int k = 0; k < 4; ++k) p.wset(x + (k > 1 ? 1 : 0), y - k, ramp16(GRASS, 0.75 + 0.05 * k));
  }
  return p;
}

Picture wood_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // Four planks of 16 rows, each with a dark line on its top row, its own grain noise seed and a
    // shade hashed from its index.
    const int plank = y / 16;
    if (y % 16 == 0) return ramp16(EARTH, 0.2);
    const double grain = std::sin((y * 0.9 + 1.5 * value_noise(x, y, 16, 64, 131 + plank)) * 3.14159);
    return ramp16(TAN, 0.45 + 0.1 * grain + 0.15 * hash01(plank, 0, 132));
  });
  return p;
}

Picture roof_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // The corrugation repeats every 8 columns; a dark line every 32 rows marks the sheet edges.
    const double wave = std::sin(x * 3.14159 / 4);
    double level = 0.5 + 0.3 * wave + 0.05 * (fractal(x, y, 16, 2, 141) - 0.5);
    if (y % 32 == 0) level = 0.15;
    return ramp(STEEL, 7, level);
  });
  return p;
}

Picture landing_pad_page() {
  Picture p = concrete_page(0.25, 151);
  p.each([&](int x, int y) {
    // A bright ring between radii 22 and 27 around the page centre; every other texel keeps the
    // dark concrete it replaces.
    const double d = std::hypot(x - 31.5, y - 31.5);
    if (d > 22 && d < 27) return grey(0.95);
    return p.at(x, y);
  });
  return p;
}

// Digits 3 x 5 cells for the stencilled panel.
constexpr std::array<const char*, 10> DIGITS = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                                 "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                                 "111101111101111", "111101111001111"};

Picture number_panel_page() {
  Picture p = metal_page(GREY, 32, 0.45, 0.15, 161, 64, 64, 0);
  // The panel shows the digits 0 and 7; each DIGITS entry holds 15 cells read row by row, three to
  // a row.
  const int digits[2] = {0, 7};
  for (int d = 0; d < 2; ++d)
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c)
        if (DIGITS[size_t(digits[d])][r * 3 + c] == '1')
          for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 5; ++x)
              if (!(x == 4 && y == 2)) p.set(12 + d * 22 + c * 5 + x, 17 + r * 6 + y, fire(0.4));
  return p;
}

Picture checker_page() {
  Picture p(64, 64);
  p.each([&](int x, int y) {
    // Squares of 16 texels alternate red and near-white, with +-0.05 wear.
    const bool red = ((x / 16) + (y / 16)) % 2 == 0;
    const double wear = 0.1 * (hash01(x, y, 171) - 0.5);
    return red ? ramp16(RED, 0.8 + wear) : grey(0.9 + wear);
  });
  return p;
}

Picture crystal_page() {
  Picture p(64, 64);
  // Facets: the nearest of a few seed points (wrapping), each with its own shade.
  std::array<std::array<int, 2>, 12> seeds{};
  // Twelve facet centres at hashed points.
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i] = {int(hash(int(i), 0, 181) % 64), int(hash(int(i), 1, 181) % 64)};
  p.each([&](int x, int y) {
    // 1 << 30 serves as "no distance yet"; when a nearer centre is found the old best becomes the
    // second.
    int best = 1 << 30, second = 1 << 30;
    size_t which = 0;
    // Each centre is tested at nine copies shifted by -64, 0 and +64 in x and y, so the nearest
    // distance wraps across page edges and the facets tile.
    for (size_t i = 0; i < seeds.size(); ++i)
      for (int ox = -64; ox <= 64; ox += 64)
        for (int oy = -64; oy <= 64; oy += 64) {
          const int dx = x - seeds[i][0] - ox, dy = y - seeds[i][1] - oy, d = dx * dx + dy * dy;
          if (d < best) second = best, best = d, which = i;
          else if (d < second) second = d;
        }
    // Where the nearest and second-nearest centres are within one texel of the same distance, the
    // texel lies on a facet border and is drawn bright cyan.
    if (std::sqrt(double(second)) - std::sqrt(double(best)) < 1.0) return ramp16(CYAN, 0.95);
    return ramp16(BLUE, 0.35 + 0.55 * hash01(int(which), 2, 182));
  });
  return p;
}

// --- Sprites: drawn on a 64-unit grid and sampled at the sprite's size ---

// A sprite picture by a function of the point (x, y) in 0..64 units from the top left; the
// function returns 0 for transparent.
SpriteImage sprite(int texels, const std::function<uint8_t(double, double)>& f) {
  SpriteImage s;
  // Only a 128-texel image is flagged large; any other size is written as small.
  s.large = texels == 128;
  s.texels.assign(size_t(texels) * texels, 0);
  // unit maps texels onto 0..64, so f always sees the same coordinates and a 128-texel sprite is
  // the 64-texel drawing sampled twice as finely, at texel centres: texel 1 of 128 samples x =
  // 0.75.
  const double unit = 64.0 / texels;
  // Columns 0 and the last stay transparent so that every row packs for the cockpit.
  for (int y = 0; y < texels; ++y)
    for (int x = 1; x < texels - 1; ++x) s.texels[size_t(y) * texels + x] = f((x + 0.5) * unit, (y + 0.5) * unit);
  return s;
}

// A round billow whose edge is broken by noise: 0 outside, else the depth 0..1 inside.
double billow(double x, double y, double cx, double cy, double r, int seed, double roughness) {
  const double dx = x - cx, dy = y - cy;
  // The edge radius varies with the direction around the centre: angle + pi runs 0..2pi, times 8
  // about 0..50.3 along noise that repeats every 50, so the wobble nearly closes where it began.
  const double angle = std::atan2(dy, dx);
  // The edge lies between r * (1 - roughness) and r * (1 + 0.3 * roughness).
  const double edge = r * (1 - roughness + roughness * value_noise((angle + 3.14159) * 8, 0, 1, 50, seed) * 1.3);
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d >= edge) return 0;
  return 1 - d / edge;
}

// Colour of hot gas by its heat 0..1: white core, yellow, orange, red, then smoke.
uint8_t heat_colour(double heat, double smoke_level) {
  // Heat bands from hottest down: fire colours, then orange, then red, then grey smoke at
  // smoke_level. Heat 0.7 gives fire(0.55); heat 0.3 gives ramp16(RED, 0.6).
  if (heat > 0.85) return fire(0.85 + (heat - 0.85));
  if (heat > 0.65) return fire(0.45 + (heat - 0.65) * 2);
  if (heat > 0.45) return ramp16(ORANGE, 0.6 + (heat - 0.45) * 2);
  if (heat > 0.25) return ramp16(RED, 0.5 + (heat - 0.25) * 2);
  return grey(smoke_level);
}

SpriteImage burst_frame(int texels, int f, int seed, double start_radius, double growth, bool dusty) {
  // Frames 0..7 run t from 0 to 1, the radius growing linearly by `growth` over them.
  const double t = f / 7.0;
  const double radius = start_radius + growth * t;
  return sprite(texels, [&](double x, double y) -> uint8_t {
    double depth = billow(x, y, 32, 32, radius, seed + f, 0.35);
    // Five lobes at 72-degree steps (1.2566 rad), turned by the seed read as radians, sit at 0.55
    // of the radius; the deepest billow at a point wins.
    for (int b = 0; b < 5; ++b) {
      const double a = b * 1.2566 + seed, spread = radius * 0.55;
      depth = std::max(depth, billow(x, y, 32 + spread * std::cos(a), 32 + spread * std::sin(a), radius * 0.5,
                                     seed + 10 * b + f, 0.3));
    }
    if (depth <= 0) return 0;
    // Late frames thin out into smoke with holes.
    if (t > 0.6 && hash01(int(x * 4), int(y * 4), seed + f) < (t - 0.6) * 1.2) return 0;
    const double noise = value_noise(x, y, 4, 64, seed + 3 * f);
    // Heat falls with t, so later frames sink from fire colours through red into smoke.
    const double heat = depth * (1.3 - 1.2 * t) + 0.25 * (noise - 0.5);
    if (dusty) return ramp16(EARTH, 0.3 + 0.5 * depth + 0.2 * noise - 0.2 * t);
    return heat_colour(heat, 0.25 + 0.35 * depth + 0.15 * noise - 0.2 * t);
  });
}

SpriteImage flame_frame(int texels, int f) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    // The flame is 52 units wide, centred; texels outside it are transparent.
    const double dx = (x - 32) / 26;  // -1..1 across the flame
    if (std::abs(dx) >= 1) return 0;
    // Tongues that rise and fall over an 8-frame loop.
    const double phase = f * 3.14159 / 4;
    const double tongue = 0.5 + 0.25 * std::sin(dx * 9 + phase) + 0.15 * std::sin(dx * 17 - 2 * phase) +
                          0.1 * value_noise(x, f * 8, 4, 64, 201);
    // Height falls to zero at the sides (1 - dx^2); heat is highest at the base and the middle
    // column.
    const double height = 60 * (1 - dx * dx) * tongue;  // from the bottom
    const double up = 63 - y;
    if (up > height) return 0;
    const double heat = 1 - up / std::max(height, 1.0) + 0.15 * (1 - std::abs(dx));
    return heat_colour(0.3 + 0.75 * heat, 0.3);
  });
}

SpriteImage spark_frame(int texels, int f, int seed, int colour_ramp, double reach) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    const double dx = x - 32, dy = y - 32, d = std::sqrt(dx * dx + dy * dy);
    // Within radius 4 the centre is solid white-hot.
    if (d < 4) return fire(1.0);
    const double angle = std::atan2(dy, dx);
    const int rays = 7 + f;
    for (int r = 0; r < rays; ++r) {
      // Frame f has 7 + f rays, each at a hashed angle inside its own slot of the circle and with
      // a hashed length of 0.4..1.0 of `reach`.
      const double a = (r + hash01(r, f, seed)) * 6.28318 / rays;
      const double len = reach * (0.4 + 0.6 * hash01(r, f + 9, seed));
      // remainder gives the signed angle to the ray in -pi..pi; times d it is roughly the distance
      // from the ray's line, accepted within a width tapering from 1.5 at the centre to 0.3 at the
      // tip.
      double diff = std::abs(std::remainder(angle - a, 6.28318));
      // Only the yellow ramp uses the fire colours; others shade a 16-entry ramp.
      if (d < len && diff * d < 1.2 * (1 - d / len) + 0.3) return colour_ramp == YELLOW ? fire(1 - d / len) : ramp16(colour_ramp, 1 - 0.6 * d / len);
    }
    return 0;
  });
}

SpriteImage flash_frame(int texels, int f) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    const double dx = x - 32, dy = y - 32, d = std::sqrt(dx * dx + dy * dy);
    const double angle = std::atan2(dy, dx) + f * 0.4;
    // |cos 2 theta|^8 peaks four times a turn, giving four points reaching from 10 to about 28
    // units, roughened by hashed noise; the star turns 0.4 rad a frame.
    const double star = 10 + 14 * std::pow(std::abs(std::cos(angle * 2)), 8) + 4 * hash01(int(angle * 5), f, 301);
    if (d > star) return 0;
    return fire(1.0 - 0.6 * d / star);
  });
}

// The cockpit gun flash: a cone of fire opening upward from the muzzle at the bottom.
SpriteImage gun_flash_frame(int texels, int f, bool left) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    // The left flash is the right one mirrored in x.
    double px = left ? 64 - x : x;
    const double up = 60 - y;  // muzzle near the bottom
    if (up < 0) return 0;
    const double lean = up * 0.35;
    // The cone widens as it rises and leans right by 0.35 per unit up; frame 1 is wider and longer
    // (54 against 42), and its length shortens toward its edges.
    const double centre = 26 + lean, half = 4 + up * (f ? 0.45 : 0.3);
    const double dx = std::abs(px - centre) / half;
    const double length = f ? 54 : 42;
    if (dx >= 1 || up > length * (1 - 0.5 * dx * dx)) return 0;
    const double heat = 1 - up / length * 0.8 - dx * 0.4 + 0.1 * hash01(int(px), int(y), 401 + f);
    return heat_colour(0.35 + 0.7 * heat, 0.3);
  });
}

// --- Cockpit weapon pictures: a barrel seen from the pilot's seat, rising from the bottom ---

// A tapering barrel from the bottom centre toward the top; shade by how far across it.
uint8_t barrel_texel(double x, double y, double bottom_half, double top_half, double top_y, int colour, bool steel,
                     double* across) {
  if (y < top_y || y > 63) return 0;
  // t runs from 0 at the bottom row to 1 at top_y, narrowing the half-width from bottom_half to
  // top_half; `across` is written only for texels inside the barrel.
  const double t = (63 - y) / (63 - top_y);
  const double half = bottom_half + (top_half - bottom_half) * t;
  const double dx = (x - 32) / half;
  if (std::abs(dx) >= 1) return 0;
  *across = dx;
  // Brightest where dx = -0.3, just left of the middle, darkening toward both sides.
  const double level = 0.85 - 0.6 * std::abs(dx + 0.3);
  return steel ? ramp(STEEL, 7, level) : ramp16(colour, level);
}

SpriteImage laser_icon(int texels, int heat, double width) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    double across = 0;
    // Cooling fins, then the emitter tube.
    if (y > 34 && int(y) % 6 < 2 && std::abs(x - 32) < width + 8) return grey(0.35 + 0.15 * (x < 32));
    const uint8_t c = barrel_texel(x, y, width + 2, width * 0.6, 8, GREY, true, &across);
    if (!c) return 0;
    if (y < 14) {  // the lens glows with the heat of the last shot
      // Frames 0, 1, 2 pass heat 0, 1, 2: heat 0 leaves the lens dull red, and 1 and 2 glow at
      // half and full.
      const double glow = heat / 2.0;
      return heat ? ramp16(RED, 0.45 + 0.55 * glow - 0.2 * std::abs(across)) : ramp16(RED, 0.2);
    }
    return c;
  });
}

SpriteImage cannon_icon(int texels, int phase, double width, int barrels) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    double across = 0;
    if (y >= 34) {  // the housing, banded
      const uint8_t c = barrel_texel(x, y, width + 5, width + 3, 34, GREY, true, &across);
      if (!c) return 0;
      // The housing is banded by 2 dark rows in every 10.
      return int(y) % 10 < 2 ? grey(0.25) : c;
    }
    if (y < 6) return 0;
    // The barrel cluster turns: each barrel's place across the housing moves with the phase;
    // the nearest barrel covering the column wins.
    double best_depth = -2;
    uint8_t colour = 0;
    for (int b = 0; b < barrels; ++b) {
      // The cluster turns a third of a barrel spacing per frame, so after frames 0, 1, 2 the next
      // frame would match frame 0 and the loop has no jump.
      const double a = (b + phase / 3.0) * 6.28318 / barrels;
      // depth is sin of the barrel's angle; best_depth starts below any sine so the first barrel
      // covering the column wins, and deeper ones drawn later cover it.
      const double bx = 32 + width * 0.6 * std::cos(a), depth = std::sin(a);
      const double half = width * 0.3;
      if (std::abs(x - bx) < half && depth > best_depth) {
        best_depth = depth;
        // The top rows under 9 are the dark muzzles; below, the barrel is lit by depth and shaded
        // across its width.
        colour = y < 9 ? grey(0.05) : ramp(STEEL, 7, 0.45 + 0.4 * depth - 0.35 * std::abs(x - bx + half * 0.3) / half);
      }
    }
    return colour;
  });
}

SpriteImage plasma_icon(int texels, int heat, double width) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    double across = 0;
    const uint8_t c = barrel_texel(x, y, width, width * 0.7, 6, GREY, true, &across);
    if (!c) return 0;
    // Coils around the barrel glow by the charge.
    if (int(y) % 8 < 3 && y > 10) return ramp16(CYAN, 0.3 + 0.3 * heat - 0.3 * std::abs(across));
    if (y < 12) return ramp16(CYAN, 0.5 + 0.25 * heat);
    return c;
  });
}

SpriteImage empty_mount_icon(int texels) {
  return sprite(texels, [&](double x, double y) -> uint8_t {
    // Only a low block, the bottom 16 rows and 28 units wide, its left half lighter and every
    // fourth row brighter.
    if (y < 48 || std::abs(x - 32) > 14) return 0;
    return grey(0.3 + 0.2 * (x < 32) + (int(y) % 4 == 0 ? 0.1 : 0));
  });
}

// --- Billboards: each frame a small ray-cast of simple solids seen from that frame's angle ---

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dotv(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(Vec a) { return a * (1 / std::sqrt(dotv(a, a))); }

// Solids in the object's frame: x along its forward axis (the image's columns at the side
// view, forward to the right), z up.
struct Solid {
  enum Kind { Cylinder, Cone, Sphere } kind;
  double x0, x1;   // extent along x (cylinders and cones); sphere centre x in x0
  double y, z;     // axis offset, or sphere centre
  double r0, r1;   // radius (cone: at x0 and x1); sphere radius in r0
  int colour;      // ramp start; STEEL is a 7-entry ramp, the others 16
  // Solids built from seven values keep glow at 0 and are shaded by the light direction.
  double glow = 0;  // > 0: emissive at that level
};

struct Hit {
  // Distance along the ray; the search starts from 1e9 with no solid.
  double t;
  Vec normal;
  const Solid* solid;
};

// Replaces `best` only with a nearer hit at positive t, and returns whether this solid did so.
bool hit_solid(const Solid& s, Vec o, Vec d, Hit& best) {
  bool any = false;
  auto take = [&](double t, Vec n) {
    if (t > 0 && t < best.t) best = {t, n, &s}, any = true;
  };
  if (s.kind == Solid::Sphere) {
    const Vec c{s.x0, s.y, s.z};
    const Vec oc = o - c;
    // This form of the sphere test takes d as a unit vector, as it is in billboard_of_solids; only
    // the nearer root is tried, which suits rays starting outside every solid.
    const double b = dotv(oc, d), cc = dotv(oc, oc) - s.r0 * s.r0, disc = b * b - cc;
    if (disc >= 0) {
      const double t = -b - std::sqrt(disc);
      take(t, unit(o + d * t - c));
    }
    return any;
  }
  // Side of a cylinder or cone along x: radius r(x) = r0 + (r1 - r0) (x - x0) / (x1 - x0).
  const double k = (s.r1 - s.r0) / (s.x1 - s.x0);
  const double oy = o.y - s.y, oz = o.z - s.z;
  const double rx = s.r0 + k * (o.x - s.x0);  // radius at the origin's x
  const double a = d.y * d.y + d.z * d.z - k * k * d.x * d.x;
  const double b = 2 * (oy * d.y + oz * d.z - rx * k * d.x);
  const double c = oy * oy + oz * oz - rx * rx;
  // When a is near zero (a ray along a cylinder's axis, or parallel to a cone's slope) the side is
  // skipped and only the caps can be hit.
  if (std::abs(a) > 1e-9) {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      for (double sign : {-1.0, 1.0}) {
        const double t = (-b + sign * std::sqrt(disc)) / (2 * a);
        const Vec p = o + d * t;
        const double r = s.r0 + k * (p.x - s.x0);
        // Both roots are tried and a hit is kept only within x0..x1 and where r is not negative,
        // which rejects the cone's mirrored half; (-k r, dy, dz) is the gradient of the surface,
        // so its unit is the outward normal.
        if (p.x >= s.x0 && p.x <= s.x1 && r >= 0) take(t, unit({-k * r, p.y - s.y, p.z - s.z}));
      }
    }
  }
  // End caps.
  for (int end = 0; end < 2; ++end) {
    const double x = end ? s.x1 : s.x0, r = end ? s.r1 : s.r0;
    // A cap is skipped for a ray parallel to its plane or when its radius is 0, as at a cone's
    // point; its normal points outward along x.
    if (std::abs(d.x) < 1e-9 || r <= 0) continue;
    const double t = (x - o.x) / d.x;
    const Vec p = o + d * t;
    if ((p.y - s.y) * (p.y - s.y) + (p.z - s.z) * (p.z - s.z) <= r * r) take(t, {end ? 1.0 : -1.0, 0, 0});
  }
  return any;
}

// The viewing angle of a frame, from the drawer's choice of frame (its middle).
double frame_angle(int frame) {
  // The frame's middle in the square-law value t * |t| / 1024 is taken and solved for t, then t in
  // -1023..1023 is mapped onto 0..pi. A middle at t2 = 0 gives t = 0 and a view from the side
  // (pi/2). Since t grows as the square root of t2, frames near the side view cover wider angles
  // than those near either end.
  const double t2 = (frame + 0.5) * 2048.0 / BILLBOARD_FRAME_COUNT - 1023;  // t * |t| / 1024
  const double t = (t2 < 0 ? -1 : 1) * std::sqrt(std::abs(t2) * 1024);
  return std::clamp((t + 1023) / 2048.0, 0.0, 1.0) * 3.14159265;
}

std::vector<uint8_t> billboard_of_solids(const std::vector<Solid>& solids) {
  std::vector<uint8_t> out(BILLBOARD_IMAGE_TEXELS, 0);
  for (int f = 0; f < BILLBOARD_FRAME_COUNT; ++f) {
    const double phi = frame_angle(f);
    // phi = pi/2 gives d = (0, 1, 0) and u = (1, 0, 0): the image's columns run along +x, forward
    // to the right, the side view the Solid comment describes; phi = 0 looks along +x.
    const Vec d{std::cos(phi), std::sin(phi), 0};       // line of sight
    const Vec u{std::sin(phi), -std::cos(phi), 0};      // the image's columns
    const Vec v{0, 0, 1};                               // the image's rows, upward
    // Light comes from the viewer's side, above, and a little from the -u side of the image.
    const Vec light = unit(d * -0.6 + Vec{0, 0, 1} + u * -0.3);
    for (int row = 0; row < BILLBOARD_FRAME_HEIGHT; ++row)
      for (int col = 0; col < BILLBOARD_FRAME_WIDTH; ++col) {
        // 32 texels per unit in both directions, columns starting at su = -1 and rows going down
        // from sv = 0.5.
        const double su = -1 + (col + 0.5) / 32.0, sv = 0.5 - (row + 0.5) / 32.0;
        // The ray starts 10 units back along the line of sight so every solid lies ahead of it;
        // texels whose ray hits nothing stay 0, transparent.
        const Vec o = u * su + v * sv - d * 10;
        Hit best{1e9, {0, 0, 0}, nullptr};
        for (const Solid& s : solids) hit_solid(s, o, d, best);
        if (!best.solid) continue;
        const Solid& s = *best.solid;
        double level;
        // A glowing solid is brightest where its surface faces the viewer (normal . d = -1) and
        // 0.3 dimmer at its silhouette; other solids get 0.25 ambient plus 0.7 of the light's
        // cosine.
        if (s.glow > 0) level = s.glow - 0.3 * (1 + dotv(best.normal, d));
        else level = 0.25 + 0.7 * std::max(0.0, dotv(best.normal, light));
        level += 0.05 * (hash01(col, row, f) - 0.5);
        // Frames are stored back to back, each row-major; the colour field picks the ramp: STEEL 7
        // entries, PURPLE 8, GREY 32, YELLOW the fire colours, any other 16.
        out[size_t(f) * BILLBOARD_FRAME_WIDTH * BILLBOARD_FRAME_HEIGHT + size_t(row) * BILLBOARD_FRAME_WIDTH + col] =
            s.colour == STEEL ? ramp(STEEL, 7, level) : s.colour == PURPLE ? ramp(PURPLE, 8, level) : s.colour == GREY ? grey(level) : s.colour == YELLOW ? fire(level) : ramp16(s.colour, level);
      }
  }
  return out;
}

// Emissive flames and glows: a 2D shape shortened along the axis as the view turns toward it.
std::vector<uint8_t> glow_billboard(const std::function<uint8_t(double, double, int)>& shape) {
  std::vector<uint8_t> out(BILLBOARD_IMAGE_TEXELS, 0);
  for (int f = 0; f < BILLBOARD_FRAME_COUNT; ++f) {
    // squash runs from 0.35 seen end-on (angle 0 or pi) to 1 from the side; dividing su by it
    // narrows the shape, so with squash 0.5 the column at su = -0.4 samples the shape at -0.8, and
    // columns mapping past +-1 stay transparent.
    const double squash = 0.35 + 0.65 * std::sin(frame_angle(f));
    for (int row = 0; row < BILLBOARD_FRAME_HEIGHT; ++row)
      for (int col = 0; col < BILLBOARD_FRAME_WIDTH; ++col) {
        const double su = (-1 + (col + 0.5) / 32.0) / squash, sv = 0.5 - (row + 0.5) / 32.0;
        if (std::abs(su) > 1) continue;
        out[size_t(f) * BILLBOARD_FRAME_WIDTH * BILLBOARD_FRAME_HEIGHT + size_t(row) * BILLBOARD_FRAME_WIDTH + col] =
            shape(su, sv, f);
      }
  }
  return out;
}

uint8_t flame_texel(double su, double sv, int f, int phase) {
  // A lens of fire, hottest in the middle, its edge flickering.
  const double flicker = 0.8 + 0.2 * std::sin(su * 11 + phase * 2.1 + f * 0.3);
  // The lens is 0.42 thick at su = 0 and thins to nothing at su = +-1; the flicker scales it by
  // 0.8..1.0 by column, phase and frame.
  const double half = 0.42 * (1 - su * su) * flicker;
  const double across = std::abs(sv) / std::max(half, 1e-6);
  if (across >= 1) return 0;
  const double heat = (1 - across) * (1 - 0.5 * std::abs(su)) + 0.1 * hash01(int(su * 40), int(sv * 40), phase);
  return heat_colour(0.3 + 0.8 * heat, 0.3);
}

uint8_t glow_texel(double su, double sv, int) {
  // Weighting sv by 4 makes the glow an ellipse twice as wide as tall; a cyan core inside 0.3,
  // then magenta fading outward.
  const double d = std::sqrt(su * su + 4 * sv * sv);
  if (d >= 1) return 0;
  return d < 0.3 ? ramp16(CYAN, 1.0) : ramp16(MAGENTA, 1.0 - 0.7 * d);
}

// Each plant stands along the forward axis from its base at x = -1 toward x = 1; kinds 0..7 are
// the listed shapes and every other kind a cactus.
std::vector<Solid> tree(int kind) {
  std::vector<Solid> s;
  switch (kind) {
    case 0:  // pine: trunk and three cones
      s.push_back({Solid::Cylinder, -1.0, -0.5, 0, 0, 0.05, 0.05, EARTH});
      s.push_back({Solid::Cone, -0.65, 0.1, 0, 0, 0.45, 0.0, GRASS});
      s.push_back({Solid::Cone, -0.25, 0.5, 0, 0, 0.36, 0.0, GRASS});
      s.push_back({Solid::Cone, 0.15, 0.95, 0, 0, 0.26, 0.0, GRASS});
      break;
    case 1:  // leafy tree
      s.push_back({Solid::Cylinder, -1.0, 0.0, 0, 0, 0.06, 0.05, EARTH});
      s.push_back({Solid::Sphere, 0.35, 0, 0, 0, 0.48, 0, GREEN});
      s.push_back({Solid::Sphere, 0.1, 0, 0.18, 0.1, 0.3, 0, GREEN});
      s.push_back({Solid::Sphere, 0.15, 0, -0.2, -0.05, 0.28, 0, GREEN});
      break;
    case 2:  // bush
      for (int b = 0; b < 5; ++b)
        s.push_back({Solid::Sphere, -0.75 + 0.12 * b, 0, 0.25 * std::cos(b * 2.4), 0.25 * std::sin(b * 2.4),
                     0.28 + 0.03 * b, 0, GRASS});
      break;
    case 3:  // dead tree: a trunk and branches of small spheres
      s.push_back({Solid::Cylinder, -1.0, 0.6, 0, 0, 0.07, 0.03, EARTH});
      for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 8; ++k)
          s.push_back({Solid::Sphere, -0.3 + 0.3 * b + 0.05 * k, 0, 0.0, (b % 2 ? 1 : -1) * 0.045 * k, 0.035, 0, EARTH});
      break;
    case 4:  // tall cypress
      s.push_back({Solid::Cylinder, -1.0, -0.8, 0, 0, 0.04, 0.04, EARTH});
      s.push_back({Solid::Cone, -0.85, 0.98, 0, 0, 0.22, 0.02, GRASS});
      break;
    case 5:  // birch: pale trunk, small crown
      s.push_back({Solid::Cylinder, -1.0, 0.2, 0, 0, 0.05, 0.04, GREY});
      s.push_back({Solid::Sphere, 0.5, 0, 0, 0, 0.36, 0, GRASS});
      break;
    case 6:  // shrub with flowers
      s.push_back({Solid::Sphere, -0.6, 0, 0, 0, 0.4, 0, GREEN});
      for (int b = 0; b < 6; ++b)
        s.push_back({Solid::Sphere, -0.6 + 0.3 * std::cos(b), 0, 0.3 * std::sin(b * 1.7), 0.1, 0.06, 0, MAGENTA});
      break;
    case 7:  // boulder
      s.push_back({Solid::Sphere, -0.6, 0, 0, 0, 0.42, 0, GREY});
      s.push_back({Solid::Sphere, -0.35, 0, 0.2, 0.1, 0.3, 0, GREY});
      break;
    default:  // cactus
      s.push_back({Solid::Cylinder, -1.0, 0.7, 0, 0, 0.1, 0.1, GREEN});
      s.push_back({Solid::Sphere, 0.7, 0, 0, 0, 0.1, 0, GREEN});
      s.push_back({Solid::Cylinder, -0.1, 0.3, 0, 0.25, 0.07, 0.07, GREEN});
      s.push_back({Solid::Sphere, 0.3, 0, 0.25, 0, 0.07, 0, GREEN});
      s.push_back({Solid::Cylinder, -0.45, -0.1, 0, 0.14, 0.05, 0.05, GREEN});
      break;
  }
  return s;
}

}  // namespace

std::vector<uint8_t> texture_page(int32_t page) {
  // Every page is 64 x 64, so texture_page always returns 4096 row-major bytes; an unknown page id
  // gives plain mid grey.
  Picture p(64, 64);
  switch (page) {
    case TEX_METAL_GREY: p = metal_page(GREY, 32, 0.5, 0.15, 1, 32, 32, 0); break;
    case TEX_METAL_STEEL: p = metal_page(STEEL, 7, 0.55, 0.3, 2, 32, 16, 16); break;
    case TEX_METAL_RUST: p = rust_page(); break;
    case TEX_ARMOUR_TAN: p = metal_page(TAN, 16, 0.55, 0.2, 4, 32, 32, 0); break;
    case TEX_CAMO_GREEN: p = camo_page({ramp16(GRASS, 0.3), ramp16(GRASS, 0.5), ramp16(EARTH, 0.3), grey(0.1)}, 5); break;
    case TEX_CAMO_DESERT: p = camo_page({ramp16(SAND, 0.85), ramp16(TAN, 0.6), ramp16(EARTH, 0.35), ramp16(SAND, 0.45)}, 6); break;
    case TEX_ROCK: p = rock_page(GREY, 32, 7, false); break;
    case TEX_ROCK_RED: p = rock_page(ORANGE, 16, 8, true); break;
    case TEX_CONCRETE: p = concrete_page(0.62, 9); break;
    case TEX_CONCRETE_DARK: p = concrete_page(0.35, 10); break;
    case TEX_BRICK: p = brick_page(); break;
    case TEX_GRATING: p = grating_page(); break;
    case TEX_VENT: p = vent_page(); break;
    case TEX_HAZARD: p = hazard_page(); break;
    case TEX_WINDOWS: p = windows_page(true); break;
    case TEX_WINDOWS_DARK: p = windows_page(false); break;
    case TEX_DOOR: p = door_page(); break;
    case TEX_PIPES: p = pipes_page(); break;
    case TEX_CIRCUIT: p = circuit_page(); break;
    case TEX_ALIEN_SKIN: p = alien_page(); break;
    case TEX_SAND: p = sand_page(); break;
    case TEX_GRASS: p = grass_page(); break;
    case TEX_WOOD: p = wood_page(); break;
    case TEX_ROOF: p = roof_page(); break;
    case TEX_LANDING_PAD: p = landing_pad_page(); break;
    case TEX_NUMBER_PANEL: p = number_panel_page(); break;
    case TEX_CHECKER: p = checker_page(); break;
    case TEX_CRYSTAL: p = crystal_page(); break;
    default: p.each([](int, int) { return grey(0.5); }); break;
  }
  return p.px;
}

namespace {
void put_bytes(std::string& out, const std::vector<uint8_t>& bytes) { out.append(bytes.begin(), bytes.end()); }
}  // namespace

std::string encode_texture_library(const std::vector<std::vector<uint8_t>>& pages) {
  // No header or count: the pages are written back to back, 4096 bytes each for those from
  // texture_page.
  std::string out;
  for (const auto& page : pages) put_bytes(out, page);
  return out;
}

bool write_texture_library(const std::string& path) {
  std::vector<std::vector<uint8_t>> pages;
  // Pages go in id order, 0 to TEXTURE_PAGE_COUNT - 1.
  for (int32_t i = 0; i < TEXTURE_PAGE_COUNT; ++i) pages.push_back(texture_page(i));
  return write_file(path, encode_texture_library(pages));
}

std::string encode_sprite_library(const std::vector<SpriteImage>& images, int32_t skip) {
  std::string out;
  // The count and skip are written with le::put_i32, then `skip` zero bytes (none when skip is
  // negative), then per image a flag byte, 1 for large, followed by its texels: two 64-texel
  // images with skip 0 make 8 + 2 * (1 + 4096) bytes.
  le::put_i32(out, int32_t(images.size()));
  le::put_i32(out, skip);
  out.append(size_t(std::max(skip, 0)), '\0');
  for (const SpriteImage& image : images) {
    out.push_back(image.large ? 1 : 0);
    put_bytes(out, image.texels);
  }
  return out;
}

std::string encode_billboard_library(const std::vector<std::vector<uint8_t>>& images, int32_t skip) {
  std::string out;
  // The same header as the sprite library, but the images follow with no flag bytes.
  le::put_i32(out, int32_t(images.size()));
  le::put_i32(out, skip);
  out.append(size_t(std::max(skip, 0)), '\0');
  for (const auto& image : images) put_bytes(out, image);
  return out;
}

std::vector<SpriteImage> explosion_sprites(int texels) {
  std::vector<SpriteImage> out;
  // The two bursts differ only in seed and starting radius; the trailing comments give each
  // frame's index in the library.
  for (int f = 0; f < 8; ++f) out.push_back(burst_frame(texels, f, 500, 10, 14, false));     // 0..7
  for (int f = 0; f < 8; ++f) out.push_back(burst_frame(texels, f, 600, 14, 14, false));    // 8..15
  for (int f = 0; f < 8; ++f) out.push_back(flame_frame(texels, f));                        // 16..23
  // Dust frames use f + 1, so they cover t from 1/7 to 6/7 and none starts as a point.
  for (int f = 0; f < 6; ++f) out.push_back(burst_frame(texels, f + 1, 700, 10, 14, true));  // 24..29
  out.push_back(spark_frame(texels, 0, 800, YELLOW, 14));                                  // 30
  for (int f = 0; f < 3; ++f) out.push_back(spark_frame(texels, f, 810, CYAN, 20));         // 31..33
  for (int f = 0; f < 3; ++f) out.push_back(flash_frame(texels, f));                       // 34..36
  for (int f = 0; f < 3; ++f) out.push_back(spark_frame(texels, f, 820, ORANGE, 24));       // 37..39
  out.push_back(gun_flash_frame(texels, 0, false));                                        // 40
  out.push_back(gun_flash_frame(texels, 1, false));                                        // 41
  out.push_back(gun_flash_frame(texels, 0, true));                                         // 42
  out.push_back(gun_flash_frame(texels, 1, true));                                         // 43
  return out;
}

std::vector<SpriteImage> cockpit_weapon_sprites(int texels) {
  std::vector<SpriteImage> out(COCKPIT_WEAPON_SPRITE_COUNT);
  // Every slot first gets the empty-mount picture, so slots no gun fills still show an empty
  // mount.
  for (auto& s : out) s = empty_mount_icon(texels);
  // A main gun's three frames, then the same mirrored for the gun on the other side (the
  // mounts that take the icon three slots on).
  auto put = [&](int slot, const std::function<SpriteImage(int)>& frame) {
    for (int k = 0; k < 3; ++k) {
      // The mirrored copy is taken before `image` is moved into the vector; moving first would
      // leave it empty. Reversing each row flips the picture left to right.
      SpriteImage image = frame(k);
      SpriteImage mirrored = image;
      for (int y = 0; y < texels; ++y)
        std::reverse(mirrored.texels.begin() + y * texels, mirrored.texels.begin() + (y + 1) * texels);
      // Slots are absolute numbers converted by subtracting COCKPIT_WEAPON_FIRST_SLOT; each gun
      // fills six entries, frames 0..2 at its slot and mirrored 0..2 three on, which is why the
      // calls step by 6 (100..105 up to 142..147).
      out[size_t(slot - COCKPIT_WEAPON_FIRST_SLOT + k)] = std::move(image);
      out[size_t(slot - COCKPIT_WEAPON_FIRST_SLOT + 3 + k)] = std::move(mirrored);
    }
  };
  // The launchers' slot 103 is the light laser's other side: a launcher is never a main gun, so
  // its icon is never shown.
  put(100, [&](int k) { return laser_icon(texels, k, 5); });
  put(106, [&](int k) { return laser_icon(texels, k, 7); });
  put(112, [&](int k) { return laser_icon(texels, k, 9); });
  put(118, [&](int k) { return cannon_icon(texels, k, 10, 3); });
  put(124, [&](int k) { return cannon_icon(texels, k, 15, 3); });
  put(130, [&](int k) { return plasma_icon(texels, k, 8); });
  put(136, [&](int k) { return plasma_icon(texels, k, 11); });
  put(142, [&](int k) { return cannon_icon(texels, k, 12, 4); });
  return out;
}

std::vector<std::vector<uint8_t>> weapon_billboards() {
  std::vector<std::vector<uint8_t>> out;
  // 0 cannon: housing, barrel, muzzle brake.
  out.push_back(billboard_of_solids({{Solid::Cylinder, -0.95, -0.1, 0, 0, 0.28, 0.28, GREY},
                                     {Solid::Cylinder, -0.1, 0.85, 0, 0, 0.09, 0.09, STEEL},
                                     {Solid::Cylinder, 0.8, 0.98, 0, 0, 0.13, 0.13, STEEL}}));
  // 1 laser: tube with fins and a red lens.
  out.push_back(billboard_of_solids({{Solid::Cylinder, -0.9, 0.75, 0, 0, 0.17, 0.14, GREY},
                                     {Solid::Cylinder, -0.6, -0.5, 0, 0, 0.27, 0.27, STEEL},
                                     {Solid::Cylinder, -0.35, -0.25, 0, 0, 0.27, 0.27, STEEL},
                                     {Solid::Cylinder, 0.75, 0.85, 0, 0, 0.1, 0.1, RED, 0.9}}));
  // 2 launcher tube.
  out.push_back(billboard_of_solids({{Solid::Cylinder, -0.9, 0.9, 0, 0, 0.33, 0.33, GRASS},
                                     {Solid::Cylinder, -0.95, -0.8, 0, 0, 0.37, 0.37, GREY},
                                     {Solid::Cylinder, 0.8, 0.95, 0, 0, 0.37, 0.37, GREY}}));
  // 3, 4 flames in two phases.
  out.push_back(glow_billboard([](double su, double sv, int f) { return flame_texel(su, sv, f, 0); }));
  out.push_back(glow_billboard([](double su, double sv, int f) { return flame_texel(su, sv, f, 1); }));
  // 5 howitzer: breech and long barrel.
  out.push_back(billboard_of_solids({{Solid::Cylinder, -1.0, -0.25, 0, 0, 0.32, 0.3, TAN},
                                     {Solid::Cylinder, -0.25, 0.98, 0, 0.02, 0.1, 0.08, TAN},
                                     {Solid::Cylinder, 0.2, 0.35, 0, 0.02, 0.14, 0.14, GREY}}));
  // 6 plasma emitter: core, glowing coils and a glowing tip.
  std::vector<Solid> plasma = {{Solid::Cylinder, -0.95, 0.6, 0, 0, 0.15, 0.12, STEEL}};
  // Four glowing rings 0.1 long, spaced 0.3 along the core.
  for (int k = 0; k < 4; ++k) plasma.push_back({Solid::Cylinder, -0.7 + 0.3 * k, -0.6 + 0.3 * k, 0, 0, 0.24, 0.24, CYAN, 0.8});
  plasma.push_back({Solid::Sphere, 0.72, 0, 0, 0, 0.2, 0, CYAN, 1.0});
  out.push_back(billboard_of_solids(plasma));
  // 7..15 trees, bushes and rocks (trunk along the forward axis).
  for (int k = 0; k < 9; ++k) out.push_back(billboard_of_solids(tree(k)));
  // 16 glow.
  out.push_back(glow_billboard(glow_texel));
  return out;
}

bool write_bitmap_libraries(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path dir(folder);
  // Explosions and cockpit weapons are written at 64 and 128 texels. The && chain skips every
  // later file once a write fails, and the result is false.
  bool ok = write_file((dir / "expl64.lib").string(), encode_sprite_library(explosion_sprites(64)));
  ok = ok && write_file((dir / "expl128.lib").string(), encode_sprite_library(explosion_sprites(128)));
  ok = ok && write_file((dir / "cweap.lib").string(), encode_sprite_library(cockpit_weapon_sprites(64)));
  ok = ok && write_file((dir / "scweap.lib").string(), encode_sprite_library(cockpit_weapon_sprites(128)));
  ok = ok && write_file((dir / "weapons.lib").string(), encode_billboard_library(weapon_billboards()));
  return ok;
}

}  // namespace datagen
