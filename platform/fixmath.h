// 22.10 fixed-point arithmetic, vectors, matrices, angle and perspective tables.
//
// The simulation and the renderer depend on the exact truncation of every product and
// quotient here, so the rounding rules below are part of the interface. Sums wrap in
// 32 bits; wrapping is done through unsigned arithmetic so it is well defined.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int32_t FIX_ONE = 1024;      // 1.0 in 22.10
constexpr int32_t ANGLE_STEPS = 4096;  // angle units per full turn; tables mask with 4095

struct FixVector {
  int32_t x, y, z;  // x, y: map axes; z: height
  friend constexpr bool operator==(const FixVector&, const FixVector&) = default;
};

// Applied to v: v.x * axis0 + v.y * axis1 + v.z * axis2. For an orientation, axis1 is
// forward and axis2 is up.
struct FixMatrix {
  FixVector axis0, axis1, axis2;
  friend constexpr bool operator==(const FixMatrix&, const FixMatrix&) = default;
};

inline constexpr FixVector zero_vector = {0, 0, 0};
// Usable before the angle tables exist.
inline constexpr FixMatrix mat_identity = {{FIX_ONE, 0, 0}, {0, FIX_ONE, 0}, {0, 0, FIX_ONE}};

// Angle tables, filled by init_trig_tables.
extern int32_t sin_table[ANGLE_STEPS];  // sin(i*pi/2048)*1024, truncated toward zero
extern int32_t cos_table[ANGLE_STEPS];
extern int32_t asin_table[2048];  // index x + 1024 for a 22.10 x in -1024..1023; result in angle units
extern int32_t acos_table[2048];

// Perspective reciprocals, filled by init_scale_tables: entry i = (k * 65536) / i for
// k = 200, 240, 120, entry 0 is 0. Indexed by camera-space depth >> 4; (value * entry) >> 20
// is about k * value / depth.
extern int32_t recip200_table[8192];
extern int32_t recip240_table[8192];
extern int32_t recip120_table[8192];
// The renderer reads the reciprocals through these.
extern const int32_t* recip200;
extern const int32_t* recip240;
extern const int32_t* recip120;

// Face crossed by the last successful segment-box test: 0 x-min, 1 x-max, 2 y-min, 3 y-max,
// 4 z-min, 5 z-max (1 also for a start inside the box). Unchanged by a miss.
extern int32_t box_hit_face;

// Build the tables once at start-up; nothing reads them earlier.
void init_trig_tables();
void init_scale_tables();

namespace fixmath_detail {
constexpr int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
}  // namespace fixmath_detail

// 64-bit product shifted right arithmetically by 10 (rounds toward minus infinity), low
// 32 bits kept.
constexpr int32_t fix_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 10);
}

// a * 1024 as a 64-bit dividend over b, truncated toward zero, low 32 bits kept. b != 0.
constexpr int32_t fix_div(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * 1024) / b);
}

constexpr FixVector vec_make(int32_t x, int32_t y, int32_t z) { return {x, y, z}; }

// Each component times 1024, truncated toward zero. Values outside the 32-bit range
// saturate (NaN gives 0) instead of being undefined.
FixVector vec_from_floats(float x, float y, float z);

constexpr FixVector vec_negate(FixVector a) {
  using fixmath_detail::wrap_sub;
  return {wrap_sub(0, a.x), wrap_sub(0, a.y), wrap_sub(0, a.z)};
}

constexpr FixVector vec_add(FixVector a, FixVector b) {
  using fixmath_detail::wrap_add;
  return {wrap_add(a.x, b.x), wrap_add(a.y, b.y), wrap_add(a.z, b.z)};
}

constexpr FixVector vec_sub(FixVector a, FixVector b) {
  using fixmath_detail::wrap_sub;
  return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)};
}

constexpr FixVector vec_scale(FixVector a, int32_t s) {
  return {fix_mul(a.x, s), fix_mul(a.y, s), fix_mul(a.z, s)};
}

// s != 0.
constexpr FixVector vec_div(FixVector a, int32_t s) {
  return {fix_div(a.x, s), fix_div(a.y, s), fix_div(a.z, s)};
}

constexpr int32_t vec_dot(FixVector a, FixVector b) {
  using fixmath_detail::wrap_add;
  return wrap_add(wrap_add(fix_mul(a.x, b.x), fix_mul(a.y, b.y)), fix_mul(a.z, b.z));
}

constexpr FixVector vec_cross(FixVector a, FixVector b) {
  using fixmath_detail::wrap_sub;
  return {wrap_sub(fix_mul(a.y, b.z), fix_mul(a.z, b.y)),
          wrap_sub(fix_mul(a.z, b.x), fix_mul(a.x, b.z)),
          wrap_sub(fix_mul(a.x, b.y), fix_mul(a.y, b.x))};
}

// Exact length: sqrt of the 32-bit sum of fix_mul squares; an overflowed (negative) sum
// counts as 0, so components beyond about 800,000 give length 0. Inline: the square root's
// wait then overlaps its caller's other work (the sounds' placing, every unit every frame).
inline int32_t vec_length(FixVector a) {
  using fixmath_detail::wrap_add;
  int32_t s = wrap_add(wrap_add(fix_mul(a.x, a.x), fix_mul(a.y, a.y)), fix_mul(a.z, a.z));
  if (s < 0) s = 0;  // the sum overflowed
  return static_cast<int32_t>(std::sqrt(s * (1.0 / 1024)) * 1024);
}

// Approximate length: largest |component| plus the other two shifted right by 2.
constexpr int32_t vec_length_fast(FixVector a) {
  // Magnitudes in 64 bits so that |INT32_MIN| is representable; the largest is added
  // whole and the other two quartered.
  const int64_t x = a.x < 0 ? -int64_t{a.x} : a.x;
  const int64_t y = a.y < 0 ? -int64_t{a.y} : a.y;
  const int64_t z = a.z < 0 ? -int64_t{a.z} : a.z;
  const int64_t big = x > y ? (x > z ? x : z) : (y > z ? y : z);
  const int64_t sum = big + (x >> 2) + (y >> 2) + (z >> 2) - (big >> 2);
  return static_cast<int32_t>(static_cast<uint64_t>(sum));
}

// a scaled to length 1024 by vec_length / vec_length_fast; a zero length (including an
// overflowed sum of squares) returns a unchanged.
FixVector vec_normalize(FixVector a);
// Inline, like mat_from_angles below: called for every unit every frame, where a call would hand
// the result back through memory.
inline FixVector vec_normalize_fast(FixVector a) {
  const int32_t len = vec_length_fast(a);
  if (len == 0) return a;
  return vec_div(a, len);
}

// Rotation from 12-bit angles: yaw about the height axis, pitch raises axis1 toward +z,
// roll about axis1.
inline FixMatrix mat_from_angles(int32_t yaw, int32_t pitch, int32_t roll) {
  const int32_t sa = sin_table[yaw & 4095], ca = cos_table[yaw & 4095];
  const int32_t sb = sin_table[pitch & 4095], cb = cos_table[pitch & 4095];
  const int32_t sc = sin_table[roll & 4095], cc = cos_table[roll & 4095];
  const int32_t sasb = fix_mul(sa, sb);
  const int32_t casb = fix_mul(ca, sb);
  FixMatrix m;
  m.axis0 = {fix_mul(ca, cc) + fix_mul(sasb, sc), fix_mul(sa, cc) - fix_mul(casb, sc), fix_mul(cb, sc)};
  m.axis1 = {-fix_mul(sa, cb), fix_mul(ca, cb), sb};
  m.axis2 = {fix_mul(cc, sasb) - fix_mul(ca, sc), -fix_mul(sa, sc) - fix_mul(cc, casb), fix_mul(cb, cc)};
  return m;
}

// Arguments row by row; axis0 = (m00, m10, m20), axis1 = (m01, m11, m21), axis2 = (m02, m12, m22).
constexpr FixMatrix mat_from_rows(int32_t m00, int32_t m01, int32_t m02, int32_t m10, int32_t m11,
                                  int32_t m12, int32_t m20, int32_t m21, int32_t m22) {
  return {{m00, m10, m20}, {m01, m11, m21}, {m02, m12, m22}};
}

// v.x * axis0 + v.y * axis1 + v.z * axis2, each product by fix_mul, sums wrapping.
constexpr FixVector mat_mul_vec(const FixMatrix& m, FixVector v) {
  return vec_add(vec_add(vec_scale(m.axis0, v.x), vec_scale(m.axis1, v.y)), vec_scale(m.axis2, v.z));
}

// R.axis_j = mat_mul_vec(A, B.axis_j).
FixMatrix mat_mul(FixMatrix a, FixMatrix b);

// mat_mul(a, b) for a part's place on its parent, where b is mostly the identity: each product
// is then an entry of a times 1024 shifted back, or zero, so the result is a exactly, taken
// without the multiplications.
inline FixMatrix mat_mul_local(const FixMatrix& a, const FixMatrix& b) {
  return b == mat_identity ? a : mat_mul(a, b);
}

// As mat_mul, but each entry is the 32-bit sum of three 32-bit products shifted right by
// 10 once, so it may differ from mat_mul in the last unit. Only for entries within +-1024.
// r may be a or b.
// Inline, choosing between two forms that give the same entries: every drawn part takes one.
namespace fixmath_detail {
void mat_mul_fast_plain(const FixMatrix* a, const FixMatrix* b, FixMatrix* r);
#if defined(__x86_64__)
extern const bool mat_mul_lanes;  // the machine has the lane multiplies (false before it is known)
void mat_mul_fast_lanes(const FixMatrix* a, const FixMatrix* b, FixMatrix* r);
#endif
}  // namespace fixmath_detail
inline void mat_mul_fast(const FixMatrix* a, const FixMatrix* b, FixMatrix* r) {
#if defined(__x86_64__)
  if (fixmath_detail::mat_mul_lanes) {
    fixmath_detail::mat_mul_fast_lanes(a, b, r);
    return;
  }
#endif
  fixmath_detail::mat_mul_fast_plain(a, b, r);
}

// True when the segment p0 -> p1 enters the box (bounds exclusive) through a face; *hit
// and box_hit_face are then set. Faces are tried x-min, x-max, y-min, y-max, z-min, z-max.
// A start strictly inside sets *hit = p0 and box_hit_face = 1 but returns false.
bool segment_box_entry(FixVector p0, FixVector p1, FixVector min, FixVector max, FixVector* hit);
// As segment_box_entry, but a start strictly inside is a hit at p0.
bool segment_box_entry_inside(FixVector p0, FixVector p1, FixVector min, FixVector max,
                              FixVector* hit);
