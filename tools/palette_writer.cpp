#include "tools/palette_writer.h"

#include <algorithm>
#include <cstdio>

#include "render/marks.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

// The line marks of the turrets' aim and the vehicles' heading, painted into the ground.
constexpr int MARK_TABLE = 42;
// The darkest shade table the map view reads: its depth bands end at 27, table 32 - 27.
constexpr int MAP_FARTHEST_TABLE = 5;

struct Rgb {
  int r, g, b;
};

void set(Palette& p, int index, Rgb c) {
  p[index * 3] = static_cast<uint8_t>(std::clamp(c.r, 0, 63));
  p[index * 3 + 1] = static_cast<uint8_t>(std::clamp(c.g, 0, 63));
  p[index * 3 + 2] = static_cast<uint8_t>(std::clamp(c.b, 0, 63));
}

Rgb mix(Rgb a, Rgb b, int k, int steps) {
  return {a.r + (b.r - a.r) * k / steps, a.g + (b.g - a.g) * k / steps, a.b + (b.b - a.b) * k / steps};
}

// `count` colours from dark to the full colour.
void ramp(Palette& p, int first, int count, Rgb full) {
  for (int k = 0; k < count; ++k) set(p, first + k, mix({0, 0, 0}, full, k + 1, count));
}

bool is_marker(int c) { return c == MARKER_ENEMY || c == MARKER_OTHER_BUILDING || c == MARKER_BUILDING || c == MARKER_OWN; }

int distance(const Palette& p, int index, int r, int g, int b) {
  int dr = p[index * 3] - r, dg = p[index * 3 + 1] - g, db = p[index * 3 + 2] - b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

Palette general_palette() {
  Palette p{};
  // 1..15: the text-mode colours.
  const Rgb text_colours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 1; i < 16; ++i) set(p, i, text_colours[i]);
  // The map's markers and the results' texts take 1 (enemies, failed), 4 (buildings, rewards)
  // and 5 (own units, succeeded), the map's other buildings 3: bright, so that a marker reads
  // on the black map.
  set(p, MARKER_ENEMY, {63, 22, 16});
  set(p, MARKER_OTHER_BUILDING, {12, 60, 60});
  set(p, MARKER_BUILDING, {16, 36, 63});
  set(p, MARKER_OWN, {20, 63, 26});
  ramp(p, 16, 16, {50, 34, 18});  // earth
  ramp(p, 32, 16, {30, 46, 16});  // grass
  ramp(p, 48, 16, {62, 54, 36});  // sand
  // 64..71: sky, deep blue to the pale haze of 71.
  for (int k = 0; k < 8; ++k) set(p, 64 + k, mix({8, 16, 40}, {52, 56, 60}, k, 7));
  // 72..103: grey ramp, black to white; 72 is the black that darkened colours end in.
  for (int k = 0; k < 32; ++k) {
    int v = k * 63 / 31;
    set(p, GREY_RAMP_FIRST + k, {v, v, v});
  }
  ramp(p, 104, 16, {63, 12, 8});   // red
  ramp(p, 120, 16, {63, 36, 6});   // orange
  ramp(p, 136, 16, {14, 63, 14});  // green
  ramp(p, 152, 16, {10, 58, 63});  // cyan
  ramp(p, 168, 16, {18, 30, 63});  // blue
  ramp(p, 184, 8, {46, 14, 58});   // purple
  // 192..207: yellow rising to white.
  for (int k = 0; k < 8; ++k) set(p, 192 + k, mix({0, 0, 0}, {63, 58, 12}, k + 1, 8));
  for (int k = 0; k < 8; ++k) set(p, 200 + k, mix({63, 58, 12}, {63, 63, 63}, k + 1, 8));
  ramp(p, 208, 16, {62, 46, 34});  // tan
  ramp(p, 224, 16, {60, 20, 46});  // magenta
  ramp(p, 240, 7, {34, 40, 50});   // steel
  set(p, COLOUR_LIGHT_GREY, {44, 44, 44});
  set(p, COLOUR_LIGHT_BLUE, {32, 40, 63});
  set(p, COLOUR_MAGENTA, {63, 24, 63});
  set(p, COLOUR_ORANGE, {63, 40, 8});
  set(p, COLOUR_CYAN, {16, 56, 63});
  set(p, COLOUR_GREEN, {16, 63, 16});
  set(p, COLOUR_YELLOW, {63, 63, 16});
  set(p, COLOUR_RED, {63, 16, 16});
  set(p, COLOUR_WHITE, {63, 63, 63});
  return p;
}

std::vector<uint8_t> make_shade_tables(const Palette& palette, ShadeRule rule) {
  auto terrain = [&](int c) {
    return rule != ShadeRule::Screens && c >= TERRAIN_RAMP_FIRST && c <= TERRAIN_RAMP_LAST;
  };
  std::vector<uint8_t> tables(SHADE_TABLE_COUNT * 256, 0);
  for (int t = 0; t < SHADE_TABLE_COUNT; ++t) {
    const int level = std::min(t, 63);
    if (t != level) {
      std::copy_n(tables.begin() + level * 256, 256, tables.begin() + t * 256);
      continue;
    }
    for (int c = 1; c < 256; ++c) {
      // The dark fogs never reach tables above 32. The ones the game paints onto the ground
      // there darken it (shadows and marks); the others brighten it like every other
      // colour, so a glow over the ground (a shield's shimmer, a flare) lights it.
      const bool painted_dark = level == SHADOW_OUTER_TABLE || level == SHADOW_INNER_TABLE || level == MARK_TABLE;
      int scale_by = rule == ShadeRule::DarkFog && terrain(c) && painted_dark ? 64 - level : level;
      // The map shades its markers by distance through tables 32 down to 5: there theirs keep
      // three quarters of their light, so that the farthest marker still shows.
      if (is_marker(c) && level >= MAP_FARTHEST_TABLE) scale_by = std::max(scale_by, 24);
      auto scale = [&](int component) { return std::min(63, (palette[c * 3 + component] * scale_by + 16) / 32); };
      int r = scale(0), g = scale(1), b = scale(2);
      // The colour itself wins a tie, so table 32 is exactly the identity. A terrain colour
      // stays in the ramp (the painter interpolates between indices), and the other colours
      // keep out of it. The markers' bright colours are no other colour's shade.
      int best = c, best_distance = distance(palette, c, r, g, b);
      for (int i = 1; i < 256 && best_distance > 0; ++i) {
        if (terrain(i) != terrain(c)) continue;
        if (i != c && is_marker(i)) continue;
        int d = distance(palette, i, r, g, b);
        if (d < best_distance) best = i, best_distance = d;
      }
      tables[t * 256 + c] = static_cast<uint8_t>(best);
    }
  }
  return tables;
}

std::string encode_palette_file(const Palette& palette, const std::vector<uint8_t>& shade_tables) {
  std::string bytes;
  bytes.reserve(PALETTE_FILE_SIZE);
  for (uint8_t c : palette) bytes.push_back(static_cast<char>((c & 63) * 4 + (c & 63) / 16));
  for (size_t i = 0; i < SHADE_TABLE_COUNT * 256; ++i)
    bytes.push_back(static_cast<char>(i < shade_tables.size() ? shade_tables[i] : 0));
  return bytes;
}

bool palette_in_range(const Palette& palette, const std::string& path) {
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i] > 63) {
      std::fprintf(stderr, "cannot write %s: colour %zu has component %d above 63\n", path.c_str(), i / 3,
                   palette[i]);
      return false;
    }
  return true;
}

bool write_palette_file(const std::string& path, const Palette& palette, ShadeRule rule) {
  if (!palette_in_range(palette, path)) return false;
  return write_file(path, encode_palette_file(palette, make_shade_tables(palette, rule)));
}

}  // namespace datagen
