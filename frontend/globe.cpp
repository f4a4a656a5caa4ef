/*
 * Draws the holoprojector's planet and projects picture points onto it. Draw_Globe goes backwards:
 * each screen row and column of the sphere is turned into a latitude and longitude through the
 * arcsine table, and that picks a texel of the planet picture. Project_To_Globe goes forwards,
 * using the sine and cosine tables. Both read the same centre, radius and longitude globals, so
 * markers land where the texels are drawn. Init_Globe must build the reciprocal table before
 * Draw_Globe can draw. Angles run 4096 to a turn and picture columns 512, so one column is 8 angle
 * steps.
 */
#include "frontend/globe.h"

#include <algorithm>

#include "platform/fixmath.h"
#include "platform/video.h"

int32_t globe_longitude = 400;
int32_t globe_radius = 128;
int32_t globe_centre_x = 157;
int32_t globe_centre_y = 70;
int32_t* globe_reciprocals = nullptr;
uint8_t* planet_picture = nullptr;
uint8_t world6_available = 0;

namespace {
// The spin runs either way and latitudes start south of row 128, so every wrap must land in
// 0..m - 1 whatever the sign.
inline int32_t wrap(int32_t v, int32_t m) { return ((v % m) + m) % m; }

// Inputs are sines scaled by 1024. Clamping to -1024..1023 and adding 1024 keeps the index inside
// the table.
inline int32_t arcsin_1024(int64_t x) {
  return asin_table[std::clamp<int64_t>(x, -1024, 1023) + 1024];
}

// Products of the 1024-scaled tables and the radius, truncated once at the end.
inline int32_t scaled(int64_t a, int64_t b, int64_t c, int64_t divisor) {
  return static_cast<int32_t>(a * b * c / divisor);
}
}  // namespace

// Row 128 is the equator and each row is 8 angle steps. Row 0 gives (0 - 128) * 8 = -1024, which
// wraps to 3072.
int32_t Globe_Latitude(int32_t y) { return wrap((y - 128) * 8, ANGLE_STEPS); }

int32_t Globe_Relative_Longitude(int32_t x) { return wrap((x - globe_longitude - 128) * 8, ANGLE_STEPS); }

void Draw_Globe() {
  // Clamped before the early return, so even a skipped draw leaves the radius in range.
  globe_radius = std::clamp(globe_radius, 4, 127);
  if (!planet_picture || !globe_reciprocals || !svga_mode) return;
  globe_longitude = wrap(globe_longitude, PLANET_WIDTH);
  const int32_t n = globe_radius;
  const int32_t centre_row = scale_y(globe_centre_y);
  const int32_t centre_column = globe_centre_x * 2;
  // Rows step by 2 and each finished row is copied to the one below. Columns likewise write texel
  // pairs, so a quarter of the texels are looked up.
  for (int32_t i = -n; i < n; i += 2) {
    const int32_t row = centre_row + i;
    if (row < 0 || row + 1 >= HIGH_HEIGHT) continue;
    // i/n is the sine of the row's latitude, and half is the row's half-width, n * cos(lat) >> 10.
    const int32_t lat = arcsin_1024(int64_t(i) * 1024 / n);
    const int32_t half = cos_table[lat & (ANGLE_STEPS - 1)] * n >> 10;
    const uint8_t* texels = planet_picture + std::clamp(lat / 8 + 128, 0, PLANET_HEIGHT - 1) * PLANET_WIDTH;
    uint8_t* out = frame_buffer + row * HIGH_WIDTH;
    // globe_reciprocals[half] is 2^30/half, so (reciprocal * j) >> 20 is j * 1024 / half, the sine
    // of the column's longitude. For half 64 and j 32: 2^24 * 32 >> 20 = 512.
    const int64_t reciprocal = half > 0 ? globe_reciprocals[half] : 0;
    const int32_t first = std::max(-half + 1, -centre_column);
    for (int32_t j = first; j < half && centre_column + j + 1 < HIGH_WIDTH; j += 2) {
      const int32_t lon = arcsin_1024((reciprocal * j) >> 20);
      const uint8_t texel = texels[(globe_longitude + lon / 8 + 128) & (PLANET_WIDTH - 1)];
      out[centre_column + j] = texel;
      out[centre_column + j + 1] = texel;
    }
    std::copy(out, out + HIGH_WIDTH, out + HIGH_WIDTH);
  }
}

bool Project_To_Globe(int32_t* x, int32_t* y) {
  // Two 1024-scaled table factors times radius*512, divided by 2^30, give half the radius in
  // 320x200 units. The 853/1024 factor squeezes the vertical.
  const int64_t r = int64_t(globe_radius) * 512;
  const int32_t lat = Globe_Latitude(*y);
  *y = globe_centre_y + scaled(sin_table[lat], r, 853, int64_t(1) << 30);
  int32_t lon = Globe_Relative_Longitude(*x);
  // Longitudes between a quarter and three quarters of a turn are on the far side. They are pinned
  // to the nearer edge, 1024 or 3072.
  const bool visible = !(lon > 1024 && lon < 3072);
  if (!visible) lon = lon < 2048 ? 1024 : 3072;
  *x = globe_centre_x + scaled(int64_t(sin_table[lon]) * cos_table[lat], r, 1, int64_t(1) << 30);
  return visible;
}

void Init_Globe() {
  if (!globe_reciprocals) globe_reciprocals = new int32_t[GLOBE_RECIPROCALS];
  // Entry 0 is set to 0 because 2^30/0 has no value. Draw_Globe never reads it, since it only uses
  // half > 0.
  globe_reciprocals[0] = 0;
  for (int32_t i = 1; i < GLOBE_RECIPROCALS; ++i) globe_reciprocals[i] = static_cast<int32_t>((int64_t(1) << 30) / i);
}

void Free_Globe() {
  delete[] globe_reciprocals;
  globe_reciprocals = nullptr;
}

void globe_reset() {
  Free_Globe();
  globe_longitude = 400;
  globe_radius = 128;
  globe_centre_x = 157;
  globe_centre_y = 70;
  world6_available = 0;
}
