// Periodic value noise for the builder's landscapes and skies: the same seed always gives the
// same picture, and a pattern of period p repeats exactly every p lattice cells, so maps and
// backdrops that wrap round have no seam.
#pragma once

#include <cmath>
#include <cstdint>

namespace datagen {

// A value in [0, 1) for lattice point (x, y) of a pattern with the given periods.
inline double lattice_value(int x, int y, int period_x, int period_y, uint32_t seed) {
  x = ((x % period_x) + period_x) % period_x;
  y = ((y % period_y) + period_y) % period_y;
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return (h >> 8) * (1.0 / 16777216.0);
}

// Smoothly interpolated lattice values at (x, y) in lattice units.
inline double value_noise(double x, double y, int period_x, int period_y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = lattice_value(ix, iy, period_x, period_y, seed);
  const double b = lattice_value(ix + 1, iy, period_x, period_y, seed);
  const double c = lattice_value(ix, iy + 1, period_x, period_y, seed);
  const double d = lattice_value(ix + 1, iy + 1, period_x, period_y, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Octaves of value noise over a unit square (u, v in [0, 1) wrap round), the first octave
// `base` lattice cells across, each next one twice as fine at `gain` times the weight; the
// result lies in [0, 1].
inline double fractal_noise(double u, double v, int base, int octaves, double gain, uint32_t seed) {
  double sum = 0, weight = 1, total = 0;
  int period = base;
  for (int k = 0; k < octaves; ++k) {
    sum += weight * value_noise(u * period, v * period, period, period, seed + uint32_t(k) * 101u);
    total += weight;
    weight *= gain;
    period *= 2;
  }
  return sum / total;
}

}  // namespace datagen
