// 22.10 fixed-point math: tables, lengths, rotations and the segment-box test.
#include "platform/fixmath.h"

#include <cmath>
#include <cstddef>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

int32_t sin_table[ANGLE_STEPS];
int32_t cos_table[ANGLE_STEPS];
int32_t asin_table[2048];
int32_t acos_table[2048];
int32_t recip200_table[8192];
int32_t recip240_table[8192];
int32_t recip120_table[8192];
const int32_t* recip200 = recip200_table;
const int32_t* recip240 = recip240_table;
const int32_t* recip120 = recip120_table;
int32_t box_hit_face = 0;

void init_trig_tables() {
  // Evaluated in double: extended precision would round sin/cos of the multiples of a
  // quarter turn just below +-1 and lose the exact +-1024 entries.
  const double pi = 3.141592654;
  for (int i = 0; i < ANGLE_STEPS; ++i) {
    double a = i * pi * (1.0 / 2048);
    sin_table[i] = static_cast<int32_t>(std::sin(a) * 1024);
    cos_table[i] = static_cast<int32_t>(std::cos(a) * 1024);
  }
  // 4096 / 2pi, rounded slightly low so that the ends stay at -1023 and 2047.
  const double to_angle = 651.898646819283;
  for (int i = 0; i < 2048; ++i) {
    double x = (i - 1024) * (1.0 / 1024);
    asin_table[i] = static_cast<int32_t>(std::asin(x) * to_angle);
    acos_table[i] = static_cast<int32_t>(std::acos(x) * to_angle);
  }
}

void init_scale_tables() {
  recip200_table[0] = recip240_table[0] = recip120_table[0] = 0;
  for (int32_t i = 1; i < 8192; ++i) {
    recip200_table[i] = (200 << 20) / (16 * i);
    recip240_table[i] = (240 << 20) / (16 * i);
    recip120_table[i] = (120 << 20) / (16 * i);
  }
}

static int32_t float_to_fix(float f) {
  double v = std::trunc(static_cast<double>(f) * 1024.0);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

FixVector vec_from_floats(float x, float y, float z) {
  return {float_to_fix(x), float_to_fix(y), float_to_fix(z)};
}

FixVector vec_normalize(FixVector a) {
  // Shares vec_length's overflow guard: a negative sum of squares would otherwise take the
  // square root of a negative number.
  int32_t len = vec_length(a);
  if (len == 0) return a;
  return vec_div(a, len);
}

FixMatrix mat_mul(FixMatrix a, FixMatrix b) {
  return {mat_mul_vec(a, b.axis0), mat_mul_vec(a, b.axis1), mat_mul_vec(a, b.axis2)};
}

namespace fixmath_detail {

void mat_mul_fast_plain(const FixMatrix* a, const FixMatrix* b, FixMatrix* r) {
  // 32-bit products and sum (wrapping, in unsigned), one arithmetic shift per entry.
  const uint32_t a0x = a->axis0.x, a0y = a->axis0.y, a0z = a->axis0.z;
  const uint32_t a1x = a->axis1.x, a1y = a->axis1.y, a1z = a->axis1.z;
  const uint32_t a2x = a->axis2.x, a2y = a->axis2.y, a2z = a->axis2.z;
  auto axis = [&](FixVector v) {
    const uint32_t x = v.x, y = v.y, z = v.z;
    return FixVector{static_cast<int32_t>(a0x * x + a1x * y + a2x * z) >> 10,
                     static_cast<int32_t>(a0y * x + a1y * y + a2y * z) >> 10,
                     static_cast<int32_t>(a0z * x + a1z * y + a2z * z) >> 10};
  };
  // All reads happen before the store, so r may alias a or b.
  const FixMatrix out = {axis(b->axis0), axis(b->axis1), axis(b->axis2)};
  *r = out;
}

#if defined(__x86_64__)
[[gnu::target("sse4.1"), gnu::always_inline]] inline __m128i lanes_axis(__m128i a0, __m128i a1, __m128i a2, __m128i v) {
  const __m128i x = _mm_shuffle_epi32(v, 0x00), y = _mm_shuffle_epi32(v, 0x55), z = _mm_shuffle_epi32(v, 0xAA);
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(a0, x), _mm_mullo_epi32(a1, y)), _mm_mullo_epi32(a2, z));
  return _mm_srai_epi32(sum, 10);
}

[[gnu::target("sse4.1"), gnu::always_inline]] inline FixVector lanes_vector(__m128i v) {
  return {_mm_cvtsi128_si32(v), _mm_extract_epi32(v, 1), _mm_extract_epi32(v, 2)};
}

// The same sums an axis at a time: a's axes as lanes (the fourth lane unused), each scaled by a
// component of b's axis with the low 32 bits of the products kept, added and shifted.
// The loads below take a matrix as nine entries in a row, with nothing between its axes.
static_assert(sizeof(FixVector) == 12 && sizeof(FixMatrix) == 36 && offsetof(FixMatrix, axis1) == 12 &&
              offsetof(FixMatrix, axis2) == 24);
const bool mat_mul_lanes = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") != 0;
}();

[[gnu::target("sse4.1")]] void mat_mul_fast_lanes(const FixMatrix* a, const FixMatrix* b, FixMatrix* r) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  // Sixteen bytes for each of the first two axes (the fourth lane is the next axis's first entry);
  // the third's last entry is put in, so no read passes the matrix's end.
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + 12));
  const __m128i a2 = _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa + 24)), a->axis2.z, 2);
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 12));
  const __m128i b2 = _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + 24)), b->axis2.z, 2);
  const __m128i r0 = lanes_axis(a0, a1, a2, b0), r1 = lanes_axis(a0, a1, a2, b1), r2 = lanes_axis(a0, a1, a2, b2);
  // Every read is done, so r may alias a or b; each axis is stored as its three entries.
  r->axis0 = lanes_vector(r0);
  r->axis1 = lanes_vector(r1);
  r->axis2 = lanes_vector(r2);
}
#endif

}  // namespace fixmath_detail

static bool strictly_inside(FixVector p, FixVector min, FixVector max) {
  return min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y && min.z < p.z && p.z < max.z;
}

// Tries the six faces in order; on success writes the hit point and the face.
static bool cross_faces(FixVector p0v, FixVector p1v, FixVector minv, FixVector maxv, FixVector* hit) {
  const int32_t p0[3] = {p0v.x, p0v.y, p0v.z}, p1[3] = {p1v.x, p1v.y, p1v.z};
  const int32_t lo[3] = {minv.x, minv.y, minv.z}, hi[3] = {maxv.x, maxv.y, maxv.z};
  for (int face = 0; face < 6; ++face) {
    const int k = face >> 1;
    const bool to_max = face & 1;
    const int32_t plane = to_max ? hi[k] : lo[k];
    const bool crosses = to_max ? (p0[k] > plane && plane > p1[k]) : (p0[k] < plane && plane < p1[k]);
    if (!crosses) continue;
    // Distances along the direction of travel; d is non-zero since the ends differ.
    const int32_t n = to_max ? wrap_sub(p0[k], plane) : wrap_sub(plane, p0[k]);
    const int32_t d = to_max ? wrap_sub(p0[k], p1[k]) : wrap_sub(p1[k], p0[k]);
    int32_t point[3];
    bool within = true;
    for (int j = 0; j < 3; ++j) {
      if (j == k) {
        point[j] = plane;
        continue;
      }
      point[j] = wrap_add(p0[j], fix_div(fix_mul(wrap_sub(p1[j], p0[j]), n), d));
      if (!(lo[j] < point[j] && point[j] < hi[j])) within = false;
    }
    if (!within) continue;
    *hit = {point[0], point[1], point[2]};
    box_hit_face = face;
    return true;
  }
  return false;
}

bool segment_box_entry(FixVector p0, FixVector p1, FixVector min, FixVector max, FixVector* hit) {
  if (strictly_inside(p0, min, max)) {
    *hit = p0;
    box_hit_face = 1;
    return false;
  }
  return cross_faces(p0, p1, min, max, hit);
}

bool segment_box_entry_inside(FixVector p0, FixVector p1, FixVector min, FixVector max,
                              FixVector* hit) {
  if (strictly_inside(p0, min, max)) {
    *hit = p0;
    box_hit_face = 1;
    return true;
  }
  return cross_faces(p0, p1, min, max, hit);
}
