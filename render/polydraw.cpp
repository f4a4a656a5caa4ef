// Drawing one polyhedron placed in camera space: vertex lighting, projection by the
// reciprocal tables (or by division with near-plane clipping for near models), back faces
// dropped, and each face handed to the rasteriser of its type.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>


#include "platform/draw2d.h"
#include "platform/fixmath.h"
#include "platform/raster.h"
#include "platform/row_path.h"
#include "platform/video.h"
#include "platform/wide_lanes.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"

int32_t POLY_CLIPPING_PLANE = 63;
int32_t texture_distance = 65536;
int32_t textures_enabled = 1;
int32_t detail_enabled = 1;

namespace {

// A list of a model's front faces: room for every face, and for the whole 16-byte stores of
// front_faces_wide, each at most 16 bytes from the start of a group of 16 faces.
constexpr int FRONT_LIST_SIZE = (MAX_MODEL_FACES + 15) / 16 * 16;

// The reciprocal tables cover depths 0..131071.
constexpr int32_t TABLE_DEPTH_LIMIT = 8192 * 16 - 1;

// Working buffers shared by the three entry points (main thread only, not re-entrant).
struct Projected {
  int32_t x, depth, y;  // projected x' and h', later screen x and y
};
Projected projected[MAX_MODEL_VERTICES];
int64_t facing[MAX_MODEL_FACES];
FlatPolygon flat_poly;
GouraudPolygon gouraud_poly;
TexturedPolygon textured_poly;

// Room for a model's vertices in whole groups of 16.
constexpr int VERTEX_ROOM = (MAX_MODEL_VERTICES + 15) / 16 * 16;

// The model's vertices in camera space and on the screen, component by component, so that the
// per-vertex passes run as plain loops over arrays.
struct VertexArrays {
  // Camera-space points of near models; the wide passes write and read them whole, as below.
  alignas(64) int32_t x[VERTEX_ROOM];
  alignas(64) int32_t y[VERTEX_ROOM];
  alignas(64) int32_t z[VERTEX_ROOM];
  // Projected x' and h' of far models (through the tables), which tell their faces' facing, and
  // their screen and device points: each written and read 16 at a time in whole stores and
  // loads (the lanes past the vertices mean nothing), as a load from a masked store waits for
  // it to reach the cache where a whole one is handed on at once.
  alignas(64) int32_t projected_x[VERTEX_ROOM];
  alignas(64) int32_t projected_y[VERTEX_ROOM];
  alignas(64) int32_t screen_x[VERTEX_ROOM];
  alignas(64) int32_t screen_y[VERTEX_ROOM];
  // The screen points in device coordinates (scaled in 640x480), for faces that need no clipping.
  alignas(64) int32_t device_x[VERTEX_ROOM];
  alignas(64) int32_t device_y[VERTEX_ROOM];
  // Which edges of the window each screen point lies beyond (BEYOND_* bits), so that a face is
  // placed against the window from its corners' bits alone.
  int32_t beyond[MAX_MODEL_VERTICES];
};
enum : int32_t { BEYOND_LEFT = 1, BEYOND_RIGHT = 2, BEYOND_ABOVE = 4, BEYOND_BELOW = 8 };
VertexArrays vertex_arrays;

// One point of a face clipped at the near plane. Each corner gives at most two points, so a
// face of 10 corners (convex or not) gives at most 20, the rasterisers' limit.
struct ClipPoint {
  FixVector w;
  int32_t u, v, intensity;
};
constexpr int MAX_CLIP_POINTS = 2 * MAX_FACE_VERTICES;
static_assert(MAX_CLIP_POINTS <= MAX_POLY_POINTS);

// A face's corner as the drawers see it: screen point, texel and intensity.
struct Corner {
  int32_t x, y, u, v, intensity;
};

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// M applied to v plus p: the sum of three 32-bit products (wrapping) shifted right by 10 once.
FixVector transform(const FixMatrix& M, FixVector v, FixVector p) {
  const uint32_t x = v.x, y = v.y, z = v.z;
  auto row = [&](int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(uint32_t(a) * x + uint32_t(b) * y + uint32_t(c) * z) >> 10;
  };
  return vec_add({row(M.axis0.x, M.axis1.x, M.axis2.x), row(M.axis0.y, M.axis1.y, M.axis2.y),
                  row(M.axis0.z, M.axis1.z, M.axis2.z)},
                 p);
}

// The AVX-512 forms of the model passes, chosen at start-up where the processor has them and the
// row path is the 64-byte one (tests switch them off to check the plain ones); each gives the
// plain form's values.
#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE 1
#define WIDE_TARGET "avx512f,avx512dq,avx512vl,avx512bw,popcnt"
bool wide_available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt") &&
         row_path_allowed(64);
}

[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m512i splat(int32_t c) { return _mm512_set1_epi32(c); }
// The AVX2 forms of the same passes, in 8 lanes, for the 32-byte row path and processors without
// AVX-512: chosen where the AVX-512 forms are not in use, the processor has AVX2 and the row path
// allows 32 bytes. Each gives the plain form's values.
#define AVX2_TARGET "avx2,fma,bmi2,popcnt"
bool avx2_available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt") && row_path_allowed(32);
}
#else
bool wide_available() { return false; }
bool avx2_available() { return false; }
#endif
bool wide_on = wide_available();
// Whether the AVX2 forms may be taken: they are where the AVX-512 ones are off, and the small
// vertex passes' AVX2 copies are taken under either.
bool avx2_on = avx2_available();

// The nearest and farthest camera-space depth of a model's vertices.
struct DepthRange {
  int32_t nearest, farthest;
};

// transform() of one vertex, with the matrix and position held in unsigned lanes so the vertex
// passes vectorise (the products wrap as transform()'s do).
struct VertexTransform {
  uint32_t m0x, m1x, m2x, m0y, m1y, m2y, m0z, m1z, m2z, px, py, pz;
  VertexTransform(const FixMatrix& M, FixVector p)
      : m0x(M.axis0.x), m1x(M.axis1.x), m2x(M.axis2.x), m0y(M.axis0.y), m1y(M.axis1.y), m2y(M.axis2.y),
        m0z(M.axis0.z), m1z(M.axis1.z), m2z(M.axis2.z), px(p.x), py(p.y), pz(p.z) {}
  [[gnu::always_inline]] FixVector operator()(const FixVector& vertex) const {
    const uint32_t x = vertex.x, y = vertex.y, z = vertex.z;
    auto row = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t at) {
      return static_cast<int32_t>(uint32_t(static_cast<int32_t>(a * x + b * y + c * z) >> 10) + at);
    };
    return {row(m0x, m1x, m2x, px), row(m0y, m1y, m2y, py), row(m0z, m1z, m2z, pz)};
  }
};

// transform() over a model's vertices, into the arrays' x, y and z; gives their depths' range
// from the same pass, which the caller needs before anything else is done with them.
DepthRange transform_vertices(const FixMatrix& M, const FixVector* vertices, int32_t count, FixVector p,
                              VertexArrays& out) {
  const VertexTransform transform_one(M, p);
  int32_t nearest = INT32_MAX, farthest = INT32_MIN;
  for (int32_t i = 0; i < count; ++i) {
    const FixVector c = transform_one(vertices[i]);
    out.x[i] = c.x;
    out.y[i] = c.y;
    out.z[i] = c.z;
    nearest = std::min(nearest, c.y);
    farthest = std::max(farthest, c.y);
  }
  return {nearest, farthest};
}

FixMatrix transpose(const FixMatrix& M) {
  return mat_from_rows(M.axis0.x, M.axis0.y, M.axis0.z, M.axis1.x, M.axis1.y, M.axis1.z, M.axis2.x, M.axis2.y,
                       M.axis2.z);
}

// The light directions in model space.
struct ModelLights {
  FixVector main, second;
  bool has_second;
};

ModelLights model_lights(const Polyhedron* poly, const FixMatrix& M) {
  const FixMatrix to_model = transpose(M);
  ModelLights lights{};
  lights.main = mat_mul_vec(to_model, mat_mul_vec(camera.view, light_direction));
  lights.has_second = second_light == 1 && poly->lit;
  if (lights.has_second) lights.second = mat_mul_vec(to_model, mat_mul_vec(camera.view, sun_direction));
  return lights;
}

// True when every component of v lies within -32768..32767.
bool within_16_bits(const FixVector& v) {
  auto magnitude = [](int32_t c) { return c ^ (c >> 31); };
  return (magnitude(v.x) | magnitude(v.y) | magnitude(v.z)) < 32768;
}

// light_vertices' values in 32-bit arithmetic, for light directions within 16 bits and levels
// within -256..256: with normals within 16 bits too every product and sum fits, so nothing
// differs but the width. False when a normal lies beyond (the values written then mean
// nothing). `second` is the main light again when there is none (the larger of two equal terms).
// Without a second light (`two_lights` false) its term is 0 whatever the normal, and is not
// taken.
template <bool two_lights>
bool light_vertices_32(const FixVector* normals, int32_t count, FixVector main, FixVector second, int32_t level,
                       int32_t second_level, int32_t* intensities) {
  // Products wrap (defined) for the normals out of range; those results are thrown away.
  auto term = [](int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) * uint32_t(b)) >> 10; };
  int32_t bits = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t nx = normals[i].x, ny = normals[i].y, nz = normals[i].z;
    bits |= (nx ^ (nx >> 31)) | (ny ^ (ny >> 31)) | (nz ^ (nz >> 31));
    const int32_t dot = term(main.x, nx) + term(main.y, ny) + term(main.z, nz);
    int32_t other = 0;
    if constexpr (two_lights) {
      const int32_t dot2 = term(second.x, nx) + term(second.y, ny) + term(second.z, nz);
      other = std::max(second_level + term(dot2, second_level), 0);
    }
    intensities[i] = std::clamp(std::max(level + term(dot, level), other), 0, 63);
  }
  return bits < 32768;
}

#ifdef WIDE
WIDE_WARNINGS_OFF

// term() of light_vertices_32 for 16 lanes: the wrapped 32-bit product shifted right by 10.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m512i light_term(__m512i a, __m512i b) {
  return _mm512_srai_epi32(_mm512_mullo_epi32(a, b), 10);
}

// light_term and magnitude for 8 lanes.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m256i light_term_8(__m256i a, __m256i b) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(a, b), 10);
}
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m256i magnitude_8(__m256i c) {
  return _mm256_xor_si256(c, _mm256_srai_epi32(c, 31));
}

// c ^ (c >> 31) for each lane, as light_vertices_32 gauges a component.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m512i magnitude(__m512i c) {
  return _mm512_xor_si512(c, _mm512_srai_epi32(c, 31));
}

// Each lane's component k of 16 vectors of three words (lane i takes word 3 i + k of w0, w1, w2).
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline void split_components(__m512i w0, __m512i w1, __m512i w2,
                                                                              __m512i& x, __m512i& y, __m512i& z) {
  const __m512i take_x = _mm512_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45);
  const __m512i take_y = _mm512_add_epi32(take_x, _mm512_set1_epi32(1));
  const __m512i take_z = _mm512_add_epi32(take_x, _mm512_set1_epi32(2));
  // Words 32 and on lie in w2: from lane 11 for x and y, from lane 10 for z.
  x = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(w0, take_x, w1), 0xF800, take_x, w2);
  y = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(w0, take_y, w1), 0xF800, take_y, w2);
  z = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(w0, take_z, w1), 0xFC00, take_z, w2);
}

// The x, y and z of n <= 10 vectors from their first 32 words, w0 and w1 (component k of vector
// i is word 3 i + k), into the first n lanes; the others are left 0.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline void split_two_loads(__m512i w0, __m512i w1, int32_t n,
                                                                             __m512i& x, __m512i& y, __m512i& z) {
  const __mmask16 held = first_lanes(n);
  const __m512i take_x = _mm512_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
  x = _mm512_maskz_permutex2var_epi32(held, w0, take_x, w1);
  y = _mm512_maskz_permutex2var_epi32(held, w0, _mm512_add_epi32(take_x, _mm512_set1_epi32(1)), w1);
  z = _mm512_maskz_permutex2var_epi32(held, w0, _mm512_add_epi32(take_x, _mm512_set1_epi32(2)), w1);
}

// The three components of vectors first..first+n-1 (n <= 16), read by masked loads.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline void load_vectors(const FixVector* first, int32_t n, __m512i& x,
                                                                          __m512i& y, __m512i& z) {
  static_assert(sizeof(FixVector) == 12);
  const int32_t* words = &first->x;
  const __m512i w0 = _mm512_maskz_loadu_epi32(first_lanes(3 * n), words);
  const __m512i w1 = _mm512_maskz_loadu_epi32(first_lanes(3 * n - 16), words + 16);
  if (n <= 10) {
    // Up to 10 vectors (most of the models of more than 8 are of 9) lie in the first 32 words: the
    // third load and its three permutes are left out.
    split_two_loads(w0, w1, n, x, y, z);
    return;
  }
  split_components(w0, w1, _mm512_maskz_loadu_epi32(first_lanes(3 * n - 32), words + 32), x, y, z);
}

// load_vectors for at most 8 vectors, into 8 lanes; the lanes past them are left 0.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline void load_vectors_8(const FixVector* first, int32_t n, __m256i& x,
                                                                            __m256i& y, __m256i& z) {
  const int32_t* words = &first->x;
  __m512i wx, wy, wz;
  split_two_loads(_mm512_maskz_loadu_epi32(first_lanes(3 * n), words),
                  _mm512_maskz_loadu_epi32(first_lanes(3 * n - 16), words + 16), n, wx, wy, wz);
  x = _mm512_castsi512_si256(wx), y = _mm512_castsi512_si256(wy), z = _mm512_castsi512_si256(wz);
}

// light_vertices_32 for 16 vertices at a time, the last ones by masks (most models have 8 or 9
// vertices). The same values, lane by lane.
template <bool two_lights>
[[gnu::target(WIDE_TARGET)]] bool light_vertices_wide(const FixVector* normals, int32_t count, FixVector main,
                                                      FixVector second, int32_t level, int32_t second_level,
                                                      int32_t* intensities) {
  const __m512i main_x = _mm512_set1_epi32(main.x), main_y = _mm512_set1_epi32(main.y);
  const __m512i main_z = _mm512_set1_epi32(main.z), levels = _mm512_set1_epi32(level);
  const __m512i second_x = _mm512_set1_epi32(second.x), second_y = _mm512_set1_epi32(second.y);
  const __m512i second_z = _mm512_set1_epi32(second.z), second_levels = _mm512_set1_epi32(second_level);
  const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi32(63);
  __m512i bits = zero;
  for (int32_t i = 0; i < count; i += 16) {
    const int32_t n = std::min(count - i, 16);
    __m512i nx, ny, nz;
    load_vectors(normals + i, n, nx, ny, nz);
    bits = _mm512_or_si512(bits, _mm512_or_si512(_mm512_or_si512(magnitude(nx), magnitude(ny)), magnitude(nz)));
    const __m512i dot =
        _mm512_add_epi32(_mm512_add_epi32(light_term(main_x, nx), light_term(main_y, ny)), light_term(main_z, nz));
    __m512i lit = _mm512_add_epi32(levels, light_term(dot, levels));
    if constexpr (two_lights) {
      const __m512i dot2 = _mm512_add_epi32(_mm512_add_epi32(light_term(second_x, nx), light_term(second_y, ny)),
                                            light_term(second_z, nz));
      lit = _mm512_max_epi32(lit, _mm512_add_epi32(second_levels, light_term(dot2, second_levels)));
    }
    _mm512_mask_storeu_epi32(intensities + i, first_lanes(n), _mm512_min_epi32(_mm512_max_epi32(lit, zero), top));
  }
  return _mm512_reduce_or_epi32(bits) < 32768;
}

// light_vertices_wide for models of at most 8 vertices, in 8 lanes: half the work of 16, the
// normals' components by three permutes instead of six. The same values, lane by lane.
template <bool two_lights>
[[gnu::target(WIDE_TARGET)]] bool light_vertices_8(const FixVector* normals, int32_t count, FixVector main,
                                                   FixVector second, int32_t level, int32_t second_level,
                                                   int32_t* intensities) {
  __m256i nx, ny, nz;
  load_vectors_8(normals, count, nx, ny, nz);
  const __m256i bits = _mm256_or_si256(_mm256_or_si256(magnitude_8(nx), magnitude_8(ny)), magnitude_8(nz));
  const __m256i dot = _mm256_add_epi32(_mm256_add_epi32(light_term_8(_mm256_set1_epi32(main.x), nx),
                                                        light_term_8(_mm256_set1_epi32(main.y), ny)),
                                       light_term_8(_mm256_set1_epi32(main.z), nz));
  const __m256i levels = _mm256_set1_epi32(level);
  __m256i lit = _mm256_add_epi32(levels, light_term_8(dot, levels));
  if constexpr (two_lights) {
    const __m256i dot2 = _mm256_add_epi32(_mm256_add_epi32(light_term_8(_mm256_set1_epi32(second.x), nx),
                                                           light_term_8(_mm256_set1_epi32(second.y), ny)),
                                          light_term_8(_mm256_set1_epi32(second.z), nz));
    const __m256i second_levels = _mm256_set1_epi32(second_level);
    lit = _mm256_max_epi32(lit, _mm256_add_epi32(second_levels, light_term_8(dot2, second_levels)));
  }
  const __m256i held = _mm256_min_epi32(_mm256_max_epi32(lit, _mm256_setzero_si256()), _mm256_set1_epi32(63));
  _mm256_mask_storeu_epi32(intensities, static_cast<__mmask8>(first_lanes(count)), held);
  // Every magnitude is at least 0: their bits from 15 up are clear just when all lie below 32768.
  return _mm256_test_epi32_mask(bits, _mm256_set1_epi32(~32767)) == 0;
}

WIDE_WARNINGS_ON
#endif

#ifdef WIDE
WIDE_WARNINGS_OFF

// The AVX2 forms' helpers, in 8 lanes.

[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i splat_8(int32_t c) { return _mm256_set1_epi32(c); }

// The first n of 8 lanes as a mask of whole lanes (none for n <= 0, all for n >= 8).
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i held_8(int32_t n) {
  return _mm256_cmpgt_epi32(splat_8(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// c ^ (c >> 31) for each lane, as light_vertices_32 gauges a component.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i magnitude_avx2(__m256i c) {
  return _mm256_xor_si256(c, _mm256_srai_epi32(c, 31));
}

// The three components of vectors first..first+n-1 (n <= 8) into the first n lanes, the others
// left 0, from three masked loads of 8 words (nothing read past the vectors). Word 3 i + k lies
// in lane (3 i + k) % 8 of its load, so each component's words lie in different lanes of the
// three: two blends gather them and one permute puts them in order.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline void load_vectors_avx2(const FixVector* first, int32_t n,
                                                                               __m256i& x, __m256i& y, __m256i& z) {
  static_assert(sizeof(FixVector) == 12);
  const int* words = &first->x;
  const __m256i a = _mm256_maskload_epi32(words, held_8(3 * n));
  const __m256i b = _mm256_maskload_epi32(words + 8, held_8(3 * n - 8));
  const __m256i c = _mm256_maskload_epi32(words + 16, held_8(3 * n - 16));
  x = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x92), c, 0x24),
                                  _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
  y = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x24), c, 0x49),
                                  _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
  z = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x49), c, 0x92),
                                  _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
}

// term() of light_vertices_32 for 8 lanes.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i light_term_avx2(__m256i a, __m256i b) {
  return _mm256_srai_epi32(_mm256_mullo_epi32(a, b), 10);
}

// light_vertices_32 for 8 vertices at a time, the last ones by masks. The same values, lane by
// lane.
template <bool two_lights>
[[gnu::target(AVX2_TARGET)]] bool light_vertices_avx2(const FixVector* normals, int32_t count, FixVector main,
                                                      FixVector second, int32_t level, int32_t second_level,
                                                      int32_t* intensities) {
  const __m256i main_x = splat_8(main.x), main_y = splat_8(main.y), main_z = splat_8(main.z);
  const __m256i second_x = splat_8(second.x), second_y = splat_8(second.y), second_z = splat_8(second.z);
  const __m256i levels = splat_8(level), second_levels = splat_8(second_level);
  const __m256i zero = _mm256_setzero_si256(), top = splat_8(63);
  __m256i bits = zero;
  for (int32_t i = 0; i < count; i += 8) {
    const int32_t n = std::min(count - i, 8);
    __m256i nx, ny, nz;
    load_vectors_avx2(normals + i, n, nx, ny, nz);
    bits = _mm256_or_si256(bits, _mm256_or_si256(_mm256_or_si256(magnitude_avx2(nx), magnitude_avx2(ny)),
                                                 magnitude_avx2(nz)));
    const __m256i dot = _mm256_add_epi32(_mm256_add_epi32(light_term_avx2(main_x, nx), light_term_avx2(main_y, ny)),
                                         light_term_avx2(main_z, nz));
    __m256i lit = _mm256_add_epi32(levels, light_term_avx2(dot, levels));
    if constexpr (two_lights) {
      const __m256i dot2 = _mm256_add_epi32(
          _mm256_add_epi32(light_term_avx2(second_x, nx), light_term_avx2(second_y, ny)), light_term_avx2(second_z, nz));
      lit = _mm256_max_epi32(lit, _mm256_add_epi32(second_levels, light_term_avx2(dot2, second_levels)));
    }
    const __m256i clamped = _mm256_min_epi32(_mm256_max_epi32(lit, zero), top);
    // The intensities have room for the vertices alone.
    if (n == 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(intensities + i), clamped);
    else
      _mm256_maskstore_epi32(intensities + i, held_8(n), clamped);
  }
  // Every magnitude is at least 0: their bits from 15 up are clear just when all lie below 32768.
  return _mm256_testz_si256(bits, splat_8(~32767));
}

WIDE_WARNINGS_ON
#endif

// light_vertices_32 in the form the processor takes fastest.
bool light_vertices_fast(Polyhedron* poly, FixVector main, FixVector second, bool two_lights, int32_t level,
                         int32_t second_level) {
  const FixVector* const normals = poly->normals;
  const int32_t count = poly->vertex_count;
  int32_t* const out = poly->intensities;
#ifdef WIDE
  if (wide_on && count >= 1 && count <= 8)
    return two_lights ? light_vertices_8<true>(normals, count, main, second, level, second_level, out)
                      : light_vertices_8<false>(normals, count, main, second, level, second_level, out);
  if (wide_on)
    return two_lights ? light_vertices_wide<true>(normals, count, main, second, level, second_level, out)
                      : light_vertices_wide<false>(normals, count, main, second, level, second_level, out);
  if (avx2_on)
    return two_lights ? light_vertices_avx2<true>(normals, count, main, second, level, second_level, out)
                      : light_vertices_avx2<false>(normals, count, main, second, level, second_level, out);
#endif
  return two_lights ? light_vertices_32<true>(normals, count, main, second, level, second_level, out)
                    : light_vertices_32<false>(normals, count, main, second, level, second_level, out);
}

void light_vertices(Polyhedron* poly, const ModelLights& lights) {
  if (!poly->lit) return;
  const int32_t level = light_level;
  const FixVector second = lights.has_second ? lights.second : lights.main;
  const int32_t second_level = lights.has_second ? sun_level : 0;
  // A model in the light of its last lighting (a third of the draws in a mission) keeps the
  // intensities it has. Compared and kept field by field: a key built whole went through the
  // stack, and its wide copy into the model waited on the narrow stores that made it.
  LightingKey& kept = poly->lit_by;
  if (kept.made && kept.main == lights.main && kept.second == second && kept.level == level &&
      kept.second_level == second_level)
    return;
  kept.main = lights.main;
  kept.second = second;
  kept.level = level;
  kept.second_level = second_level;
  kept.made = true;
  if (std::abs(level) <= 256 && std::abs(second_level) <= 256 && within_16_bits(lights.main) &&
      within_16_bits(second) && light_vertices_fast(poly, lights.main, second, lights.has_second, level, second_level))
    return;
  for (int32_t i = 0; i < poly->vertex_count; ++i) {
    const FixVector n = poly->normals[i];
    int64_t intensity = level + ((int64_t(vec_dot(lights.main, n)) * level) >> 10);
    if (lights.has_second) {
      const int64_t second_term = sun_level + ((int64_t(vec_dot(lights.second, n)) * sun_level) >> 10);
      intensity = std::max(intensity, std::max<int64_t>(second_term, 0));
    }
    // Rounding can take the main term just below 0; no shade level lies there.
    poly->intensities[i] = static_cast<int32_t>(std::clamp<int64_t>(intensity, 0, 63));
  }
}

// facing_value's result for differences that may need more than 64 bits in their products:
// taken in 128, and only the sign kept exactly when it leaves the 64-bit range.
[[gnu::noinline]] int64_t facing_value_wide(int64_t d1x, int64_t d1y, int64_t d2x, int64_t d2y) {
  __extension__ typedef __int128 wide;
  const wide e1x = d1x, e1y = d1y;
  const wide e2x = d2x, e2y = d2y;
  const wide f = ((e1y * e2x) >> 4) - ((e1x * e2y) >> 4);
  return static_cast<int64_t>(std::clamp<wide>(f, std::numeric_limits<int64_t>::min(),
                                               std::numeric_limits<int64_t>::max()));
}

// The signed cross product of a face's first three projected points; positive = front. The
// differences of 32-bit values may reach 2^32.
inline int64_t facing_value(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const int64_t d1x = x2 - x1, d1y = y2 - y1;
  const int64_t d2x = x0 - x1, d2y = y0 - y1;
  // Differences below 2^31 (nearly always) keep the products within 64 bits.
  auto small = [](int64_t d) { return uint64_t(d) + (uint64_t(1) << 31) < (uint64_t(1) << 32); };
  if (small(d1x) && small(d1y) && small(d2x) && small(d2y)) return ((d1y * d2x) >> 4) - ((d1x * d2y) >> 4);
  return facing_value_wide(d1x, d1y, d2x, d2y);
}

// The faces of a model that face the camera (facing_value above 0 from the projected points in
// projected_x and projected_y), in order, into `front`; gives how many. With `narrow` every
// point lies within -2^30..2^30-1, where the differences stay below 2^31 and facing_value's
// checks for wider ones are not needed. Whether a face is kept is a coin toss, so it is kept
// without a branch.
template <bool narrow>
int32_t front_faces(const PolyFace* faces, int32_t face_count, const VertexArrays& v, uint8_t* front) {
  static_assert(MAX_MODEL_FACES <= 256);
  int32_t count = 0;
  for (int32_t f = 0; f < face_count; ++f) {
    const PolyFace& face = faces[f];
    if (face.vertex_count < 3) continue;
    const int64_t x0 = v.projected_x[face.corner[0]], y0 = v.projected_y[face.corner[0]];
    const int64_t x1 = v.projected_x[face.corner[1]], y1 = v.projected_y[face.corner[1]];
    const int64_t x2 = v.projected_x[face.corner[2]], y2 = v.projected_y[face.corner[2]];
    const int64_t value = narrow ? (((y2 - y1) * (x0 - x1)) >> 4) - (((x2 - x1) * (y0 - y1)) >> 4)
                                 : facing_value(x0, y0, x1, y1, x2, y2);
    front[count] = static_cast<uint8_t>(f);
    count += value > 0;
  }
  return count;
}

#ifdef WIDE
WIDE_WARNINGS_OFF

// The point of each lane's vertex (index) from `Tables` registers of 16: pairs of tables by one
// permute each, then the pair chosen by the index's bits above the pair's 32 entries.
template <int Tables>
struct PointLookup {
  static constexpr int PAIRS = (Tables + 1) / 2;
  __m512i index;
  __mmask16 beyond[PAIRS];
  [[gnu::target(WIDE_TARGET), gnu::always_inline]] explicit PointLookup(__m512i i) : index(i), beyond{} {
    for (int p = 1; p < PAIRS; ++p) beyond[p] = _mm512_cmpge_epi32_mask(i, _mm512_set1_epi32(32 * p));
  }
  [[gnu::target(WIDE_TARGET), gnu::always_inline]] __m512i operator()(const __m512i* table) const {
    __m512i out =
        Tables == 1 ? _mm512_permutexvar_epi32(index, table[0]) : _mm512_permutex2var_epi32(table[0], index, table[1]);
    for (int p = 1; p < PAIRS; ++p) {
      const __m512i pair = 2 * p + 1 < Tables ? _mm512_permutex2var_epi32(table[2 * p], index, table[2 * p + 1])
                                              : _mm512_permutexvar_epi32(index, table[2 * p]);
      out = _mm512_mask_mov_epi32(out, beyond[p], pair);
    }
    return out;
  }
};

// Which of 8 faces have a facing value above 0, from the differences of their lanes: the low
// 32 bits of each 64-bit lane (or with `high` the upper 32), which the signed 32 x 32 -> 64
// multiply takes sign-extended, so that the products fit.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline uint32_t facing_half(__m512i d1x, __m512i d1y, __m512i d2x,
                                                                             __m512i d2y, bool high) {
  auto half = [high](__m512i d) __attribute__((target(WIDE_TARGET), always_inline)) {
    return high ? _mm512_srli_epi64(d, 32) : d;
  };
  const __m512i value = _mm512_sub_epi64(_mm512_srai_epi64(_mm512_mul_epi32(half(d1y), half(d2x)), 4),
                                         _mm512_srai_epi64(_mm512_mul_epi32(half(d1x), half(d2y)), 4));
  return _cvtmask8_u32(_mm512_cmpgt_epi64_mask(value, _mm512_setzero_si512()));
}

// Corner k of a group's faces, in the lanes facing_half reads them from: face i (i < 8) in lane
// 2 i, face 8 + i in lane 2 i + 1.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m512i group_corners(const FaceGroup& group, int k) {
  const __m128i by_face = _mm_load_si128(reinterpret_cast<const __m128i*>(group.corner[k]));
  const __m128i by_lane = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  return _mm512_cvtepu8_epi32(_mm_shuffle_epi8(by_face, by_lane));
}

// front_faces<true> for 16 faces at a time from the model's face groups, where the scalar test
// costs about 27 instructions a face. The projected points are looked up by permutes from
// registers holding the first `Tables` x 16 of them (every corner in the groups lies below the
// vertex count).
template <int Tables>
[[gnu::target(WIDE_TARGET)]] int32_t front_faces_wide(const FaceGroup* groups, int32_t face_count, const VertexArrays& v,
                                                      uint8_t* front) {
  __m512i xs[Tables], ys[Tables];
  // Whole loads, as the placing passes store them; only lanes below the vertex count are looked up.
  for (int t = 0; t < Tables; ++t) {
    xs[t] = _mm512_load_si512(v.projected_x + 16 * t);
    ys[t] = _mm512_load_si512(v.projected_y + 16 * t);
  }
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  int32_t count = 0;
  for (int32_t f = 0; f < face_count; f += 16, ++groups) {
    const PointLookup<Tables> at0(group_corners(*groups, 0)), at1(group_corners(*groups, 1)),
        at2(group_corners(*groups, 2));
    const __m512i x0 = at0(xs), y0 = at0(ys), x1 = at1(xs), y1 = at1(ys), x2 = at2(xs), y2 = at2(ys);
    // Narrow points keep the differences within 32 bits.
    const __m512i d1x = _mm512_sub_epi32(x2, x1), d1y = _mm512_sub_epi32(y2, y1);
    const __m512i d2x = _mm512_sub_epi32(x0, x1), d2y = _mm512_sub_epi32(y0, y1);
    const uint32_t kept = (facing_half(d1x, d1y, d2x, d2y, false) | facing_half(d1x, d1y, d2x, d2y, true) << 8) &
                          groups->drawn & _cvtmask16_u32(first_lanes(face_count - f));
    const __m512i faces = _mm512_add_epi32(lanes, _mm512_set1_epi32(f));
    const __m512i listed = _mm512_maskz_compress_epi32(_cvtu32_mask16(kept), faces);
    const int32_t listed_count = _mm_popcnt_u32(kept);
    // A whole store rather than one masked to the faces kept: the list is read byte by byte
    // straight after, and a read of a masked store waits for it to reach the cache. The bytes
    // past the faces kept are written over by the next group or left unread.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(front + count), _mm512_cvtepi32_epi8(listed));
    count += listed_count;
  }
  return count;
}

WIDE_WARNINGS_ON
#endif

#ifdef WIDE
WIDE_WARNINGS_OFF

// The positions of each 8-bit mask's set bits, in order, one a byte; the bytes past them 0.
constexpr std::array<uint64_t, 256> SET_BIT_POSITIONS = [] {
  std::array<uint64_t, 256> out{};
  for (uint32_t mask = 0; mask < 256; ++mask) {
    int listed = 0;
    for (uint64_t bit = 0; bit < 8; ++bit)
      if (mask >> bit & 1) out[mask] |= bit << (8 * listed++);
  }
  return out;
}();

// Whether a * b >> 4 exceeds c * d >> 4 for the low 32 bits of each 64-bit lane, taken signed, as
// a whole lane. AVX2 has no 64-bit arithmetic shift: one right by 4 keeps the order of the values
// with their low 4 bits cleared, which are compared instead.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i floored_above(__m256i a, __m256i b, __m256i c,
                                                                              __m256i d) {
  const __m256i floor_16 = _mm256_set1_epi64x(~int64_t{15});
  return _mm256_cmpgt_epi64(_mm256_and_si256(_mm256_mul_epi32(a, b), floor_16),
                            _mm256_and_si256(_mm256_mul_epi32(c, d), floor_16));
}

// Which of 8 faces have a facing value above 0, a bit each in order, from their differences
// (narrow points keep them within 32 bits).
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline uint32_t facing_8(__m256i d1x, __m256i d1y, __m256i d2x,
                                                                          __m256i d2y) {
  const __m256i even = floored_above(d1y, d2x, d1x, d2y);
  const __m256i odd = floored_above(_mm256_srli_epi64(d1y, 32), _mm256_srli_epi64(d2x, 32),
                                    _mm256_srli_epi64(d1x, 32), _mm256_srli_epi64(d2y, 32));
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_blend_epi32(even, odd, 0xAA))));
}

// The projected point of each lane's vertex (index) from registers holding the first Tables x 8
// of them: a permute each, and blends by the index's range.
template <int Tables>
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i point_at(const __m256i* table, __m256i index) {
  __m256i out = _mm256_permutevar8x32_epi32(table[0], index);
  for (int t = 1; t < Tables; ++t)
    out = _mm256_blendv_epi8(out, _mm256_permutevar8x32_epi32(table[t], index),
                             _mm256_cmpgt_epi32(index, splat_8(8 * t - 1)));
  return out;
}

// front_faces<true> for 16 faces at a time from the model's face groups, in two halves of 8
// lanes, for models of at most Tables x 8 vertices (every corner in the groups lies below the
// vertex count).
template <int Tables>
[[gnu::target(AVX2_TARGET)]] int32_t front_faces_avx2(const FaceGroup* groups, int32_t face_count,
                                                      const VertexArrays& v, uint8_t* front) {
  __m256i xs[Tables], ys[Tables];
  // Whole loads, as the placing passes store them; only lanes below the vertex count are looked up.
  for (int t = 0; t < Tables; ++t) {
    xs[t] = _mm256_load_si256(reinterpret_cast<const __m256i*>(v.projected_x + 8 * t));
    ys[t] = _mm256_load_si256(reinterpret_cast<const __m256i*>(v.projected_y + 8 * t));
  }
  int32_t count = 0;
  for (int32_t f = 0; f < face_count; f += 16, ++groups) {
    uint32_t facing = 0;
    // The second half only where the group has faces there (most models have fewer than 9).
    const int halves = face_count - f > 8 ? 2 : 1;
    for (int half = 0; half < halves; ++half) {
      __m256i x[3], y[3];
      for (int k = 0; k < 3; ++k) {
        const __m128i by_face = _mm_load_si128(reinterpret_cast<const __m128i*>(groups->corner[k]));
        const __m256i index = _mm256_cvtepu8_epi32(half ? _mm_srli_si128(by_face, 8) : by_face);
        x[k] = point_at<Tables>(xs, index);
        y[k] = point_at<Tables>(ys, index);
      }
      // Narrow points keep the differences within 32 bits.
      const __m256i d1x = _mm256_sub_epi32(x[2], x[1]), d1y = _mm256_sub_epi32(y[2], y[1]);
      const __m256i d2x = _mm256_sub_epi32(x[0], x[1]), d2y = _mm256_sub_epi32(y[0], y[1]);
      facing |= facing_8(d1x, d1y, d2x, d2y) << (8 * half);
    }
    const uint32_t kept = facing & groups->drawn & ((1u << std::min(face_count - f, 16)) - 1);
    // Each half's list by a whole 8-byte store, its positions offset by its first face (no byte
    // carries: faces lie below 256). The bytes past the faces kept are written over by the next
    // list or left unread; FRONT_LIST_SIZE has room for the last.
    constexpr uint64_t EVERY_BYTE = 0x0101010101010101;
    const uint64_t low = SET_BIT_POSITIONS[kept & 0xFF] + uint64_t(f) * EVERY_BYTE;
    const uint64_t high = SET_BIT_POSITIONS[kept >> 8] + uint64_t(f + 8) * EVERY_BYTE;
    std::memcpy(front + count, &low, 8);
    count += _mm_popcnt_u32(kept & 0xFF);
    std::memcpy(front + count, &high, 8);
    count += _mm_popcnt_u32(kept >> 8);
  }
  return count;
}

WIDE_WARNINGS_ON
#endif

// The model's front faces, in order, into `front` (FRONT_LIST_SIZE bytes); gives how many.
int32_t front_faces(const Polyhedron& poly, int32_t face_count, int32_t vertex_count, bool narrow,
                    const VertexArrays& v, uint8_t* front) {
#ifdef WIDE
  if (narrow && wide_on && poly.face_groups && vertex_count > 0) {
    const FaceGroup* const groups = poly.face_groups;
    // By the registers of 16 points the model's vertices fill.
    static constexpr int32_t (*by_tables[])(const FaceGroup*, int32_t, const VertexArrays&, uint8_t*) = {
        front_faces_wide<1>, front_faces_wide<2>, front_faces_wide<3>, front_faces_wide<4>,
        front_faces_wide<5>, front_faces_wide<6>, front_faces_wide<7>};
    static_assert(MAX_MODEL_VERTICES <= 7 * 16);
    return by_tables[(vertex_count - 1) / 16](groups, face_count, v, front);
  }
  // Models of more than 24 vertices go face by face: their points fill more registers than the
  // permutes pay for, and gathers of the points just stored wait longer still.
  if (narrow && avx2_on && poly.face_groups && vertex_count > 0 && vertex_count <= 3 * 8) {
    const FaceGroup* const groups = poly.face_groups;
    // By the registers of 8 points the model's vertices fill.
    static constexpr int32_t (*by_tables[])(const FaceGroup*, int32_t, const VertexArrays&, uint8_t*) = {
        front_faces_avx2<1>, front_faces_avx2<2>, front_faces_avx2<3>};
    return by_tables[(vertex_count - 1) / 8](groups, face_count, v, front);
  }
#endif
  return narrow ? front_faces<true>(poly.faces, face_count, v, front)
                : front_faces<false>(poly.faces, face_count, v, front);
}

const uint8_t* page_texels(int32_t page) {
  if (page < 0 || page >= texture_page_count || page >= MAX_TEXTURE_PAGES || !texture_pages[page]) return nullptr;
  return *texture_pages[page];
}

// Drawn intensities index the 128 shade tables whoever wrote them.
int32_t shade_level(int32_t intensity) { return std::clamp(intensity, 0, NUM_SHADE_TABLES - 1); }

// The type this face draws as now; rewrites the colour of a textured face drawn flat.
[[gnu::always_inline]] inline int32_t draw_type(PolyFace& face, bool near_textures) {
  int32_t t = face.face_type;
  if (t == FACE_TEXTURED && (!textures_enabled || !near_textures)) {
    if (const uint8_t* texels = page_texels(face.texture_page)) face.colour = texels[2048];
    t = FACE_FLAT;
  }
  if (t == FACE_TRANSLUCENT && !detail_enabled) t = FACE_FLAT;
  // A page beyond the loaded library: the face keeps its stored colour.
  if (is_textured(t) && !page_texels(face.texture_page)) t = FACE_FLAT;
  return t;
}

// Hands the face to the rasteriser of type t; corner(k) gives its k-th corner as a Corner.
template <typename CornerAt>
void draw_face(const PolyFace& face, int32_t t, CornerAt corner, int32_t n) {
  const int32_t colour = face.colour & 0xFF;
  switch (t) {
    case FACE_FLAT: {
      const int32_t level = shade_level((corner(0).intensity + corner(2).intensity) >> 1);
      flat_poly.count = n;
      flat_poly.colour = shade_block[level * 256 + colour];
      for (int32_t k = 0; k < n; ++k) {
        const Corner c = corner(k);
        flat_poly.x[k] = c.x;
        flat_poly.y[k] = c.y;
      }
      fill_poly_flat(flat_poly);
      break;
    }
    case FACE_GOURAUD_RAMP:
    case FACE_GOURAUD_SHADED: {
      gouraud_poly.count = n;
      for (int32_t k = 0; k < n; ++k) {
        const Corner c = corner(k);
        gouraud_poly.x[k] = c.x;
        gouraud_poly.y[k] = c.y;
        const int32_t intensity = c.intensity;
        gouraud_poly.value[k] = t == FACE_GOURAUD_RAMP
                                    ? std::clamp<int64_t>(int64_t(intensity) + 64, 72, 103)
                                    : shade_level(intensity);
      }
      if (t == FACE_GOURAUD_RAMP)
        fill_poly_gouraud(gouraud_poly);
      else
        fill_poly_gouraud_shaded(gouraud_poly);
      break;
    }
    case FACE_TEXTURED:
    case FACE_TEXTURED_MASKED: {
      textured_poly.count = n;
      textured_poly.texture = page_texels(face.texture_page);
      textured_poly.light = shade_level((corner(0).intensity + corner(2).intensity) >> 1);
      for (int32_t k = 0; k < n; ++k) {
        const Corner c = corner(k);
        textured_poly.x[k] = c.x;
        textured_poly.y[k] = c.y;
        textured_poly.u[k] = c.u;
        textured_poly.v[k] = c.v;
      }
      if (t == FACE_TEXTURED)
        fill_poly_textured(textured_poly);
      else
        fill_poly_textured_masked(textured_poly);
      break;
    }
    case FACE_TRANSLUCENT: {
      flat_poly.count = n;
      flat_poly.colour = face.colour;
      for (int32_t k = 0; k < n; ++k) {
        const Corner c = corner(k);
        flat_poly.x[k] = c.x;
        flat_poly.y[k] = c.y;
      }
      fill_poly_translucent(flat_poly);
      break;
    }
    case FACE_OUTLINE:
      for (int32_t k = 0; k < n; ++k) {
        const Corner a = corner(k);
        const Corner b = corner((k + 1) % n);
        draw_line(a.x, a.y, b.x, b.y, static_cast<uint8_t>(colour));
      }
      break;
    default:
      break;  // 3 and 8..255 are never drawn
  }
}

// The window faces are clipped to, and whether every vertex of the model lies inside it (so
// that no face needs clipping).
struct ModelWindow {
  ClipWindow w;
  bool all_inside;
};

// The device point of a screen point (scaled in 640x480). Points far outside are held first, so
// that the scaling stays within 32-bit products (scale_y_held); only points inside the window
// are ever drawn from these.
template <bool svga>
[[gnu::always_inline]] inline void to_device(int32_t x, int32_t y, VertexArrays& v, int32_t i) {
  static_assert(LOW_WIDTH < SCALE_HELD && LOW_HEIGHT < SCALE_HELD);
  if constexpr (svga) {
    v.device_x[i] = scale_x(std::clamp(x, -SCALE_HELD, SCALE_HELD));
    v.device_y[i] = scale_y_held(std::clamp(y, -SCALE_HELD, SCALE_HELD));
  } else {
    v.device_x[i] = x;
    v.device_y[i] = y;
  }
}

// The box around a model's screen points.
struct ScreenBox {
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
  void add(int32_t x, int32_t y) {
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  bool inside(const ClipWindow& w) const { return min_x >= w.x0 && max_x <= w.x1 && min_y >= w.y0 && max_y <= w.y1; }
  // Wholly beyond one edge of the window (as a box of no points is).
  bool beyond(const ClipWindow& w) const { return max_x < w.x0 || min_x > w.x1 || max_y < w.y0 || min_y > w.y1; }
};

// The small vertex passes below are plain loops that the vectoriser widens; each is compiled
// once more for AVX2 (its _avx2 copy, the same loop inlined), which is taken where the AVX2 forms
// are allowed: the baseline's SSE2 cannot take the loops' 32-bit minima and products.

// Scales the screen points of vertices 0..count-1 to device coordinates; gives the box around
// them.
template <bool svga>
[[gnu::always_inline]] inline ScreenBox device_points_pass(VertexArrays& v, int32_t count) {
  ScreenBox box;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = v.screen_x[i], y = v.screen_y[i];
    box.add(x, y);
    to_device<svga>(x, y, v, i);
  }
  return box;
}

// The window's edges that the screen points of vertices 0..count-1 lie beyond.
[[gnu::always_inline]] inline void beyond_edges_pass(VertexArrays& v, int32_t count, const ClipWindow& w) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = v.screen_x[i], y = v.screen_y[i];
    v.beyond[i] = (x < w.x0 ? BEYOND_LEFT : 0) | (x > w.x1 ? BEYOND_RIGHT : 0) | (y < w.y0 ? BEYOND_ABOVE : 0) |
                  (y > w.y1 ? BEYOND_BELOW : 0);
  }
}

#ifdef WIDE
template <bool svga>
[[gnu::target(AVX2_TARGET)]] ScreenBox device_points_avx2(VertexArrays& v, int32_t count) {
  return device_points_pass<svga>(v, count);
}
[[gnu::target(AVX2_TARGET)]] void beyond_edges_avx2(VertexArrays& v, int32_t count, const ClipWindow& w) {
  beyond_edges_pass(v, count, w);
}
#endif

template <bool svga>
ScreenBox device_points(VertexArrays& v, int32_t count) {
#ifdef WIDE
  if (avx2_on) return device_points_avx2<svga>(v, count);
#endif
  return device_points_pass<svga>(v, count);
}

void beyond_edges(VertexArrays& v, int32_t count, const ClipWindow& w) {
#ifdef WIDE
  if (avx2_on) return beyond_edges_avx2(v, count, w);
#endif
  beyond_edges_pass(v, count, w);
}

// The model's window from whether its screen points all lie inside it; when some does not, also
// each vertex's `beyond` bits, by which its faces are placed.
ModelWindow model_window(VertexArrays& v, int32_t count, const ClipWindow& w, bool inside) {
  const ModelWindow m{w, inside && count > 0};
  if (!m.all_inside) beyond_edges(v, count, m.w);
  return m;
}


// Where a face's corners lie against the window: all inside it; all beyond one and the same
// edge of it, where clipping leaves nothing (each pass keeps its new points between the old
// ones) and the rasterisers return before they touch the frame or the span registers; or
// across it.
enum class Placement { Inside, Beyond, Across };

// From the corners' `beyond` bits: inside when no corner has any, beyond when all share one.
Placement face_placement(const PolyFace& face, int32_t n, const VertexArrays& v) {
  int32_t any = 0, all = BEYOND_LEFT | BEYOND_RIGHT | BEYOND_ABOVE | BEYOND_BELOW;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t bits = v.beyond[face.corner[k]];
    any |= bits;
    all &= bits;
  }
  if (!any) return Placement::Inside;
  return all ? Placement::Beyond : Placement::Across;
}

// Whether every projected x' and h' lies within -2^30..2^30-1: just when their screen points'
// offsets from the centre (x' and h' shifted right by 10) lie within -2^20..2^20-1.
bool narrow_points(const ScreenBox& box) {
  constexpr int32_t SPAN = 1 << 20;
  return box.min_x >= 160 - SPAN && box.max_x <= 160 + SPAN - 1 && box.min_y >= 85 - (SPAN - 1) &&
         box.max_y <= 85 + SPAN;
}

// What place_vertices finds of a far model's vertices: only whether every depth, or screen
// point, passes each test, which the wide forms take from lane masks with no reductions.
// Kept as bits of one word: three bools came back packed through the stack, and the caller's
// wide read of them waited on the narrow writes.
struct FarVertices {
  enum : uint32_t { IN_TABLES = 1, INSIDE = 2, BEYOND = 4 };
  uint32_t bits;
  FarVertices(bool in_tables, bool inside, bool beyond)
      : bits((in_tables ? IN_TABLES : 0u) | (inside ? INSIDE : 0u) | (beyond ? BEYOND : 0u)) {}
  // Every depth within NEAR_PLANE..TABLE_DEPTH_LIMIT.
  bool in_tables() const { return bits & IN_TABLES; }
  // Every screen point inside the window.
  bool inside() const { return bits & INSIDE; }
  // Every screen point beyond one and the same edge of the window.
  bool beyond() const { return bits & BEYOND; }
};

// FarVertices from the depths' range and the screen points' box.
FarVertices far_from_box(const DepthRange& depths, const ScreenBox& box, const ClipWindow& w) {
  return {depths.nearest >= NEAR_PLANE && depths.farthest <= TABLE_DEPTH_LIMIT, box.inside(w), box.beyond(w)};
}

// narrow_points for the screen points of vertices 0..count-1.
[[gnu::always_inline]] inline bool screen_points_narrow_pass(const VertexArrays& v, int32_t count) {
  ScreenBox box;
  for (int32_t i = 0; i < count; ++i) box.add(v.screen_x[i], v.screen_y[i]);
  return narrow_points(box);
}

#ifdef WIDE
[[gnu::target(AVX2_TARGET)]] bool screen_points_narrow_avx2(const VertexArrays& v, int32_t count) {
  return screen_points_narrow_pass(v, count);
}
#endif

bool screen_points_narrow(const VertexArrays& v, int32_t count) {
#ifdef WIDE
  if (avx2_on) return screen_points_narrow_avx2(v, count);
#endif
  return screen_points_narrow_pass(v, count);
}

// A far model's vertices in one pass, rather than a pass (and a call) for each step:
// transform(); projected x' and h' through the reciprocal tables into projected_x and
// projected_y; their screen and device points. The camera-space points are not kept: nothing
// of a far model needs them once it is projected. The projection means something only for
// depths within the tables (the caller checks the range first): others read the tables'
// nearest end.
// The projection gives the same values as fix_mul(x, saturate(2 * r120)) and fix_mul(z, r200),
// in a shape the vectoriser takes without 64-bit compares or arithmetic shifts (which AVX2
// lacks): the doubling saturates by a 32-bit clamp, and the low 32 bits of a product shifted
// right by 10 are the same whether the shift is arithmetic or logical.
template <bool svga>
FarVertices place_vertices(const FixMatrix& M, const FixVector* vertices, int32_t count, FixVector p,
                           const ClipWindow& w, const int32_t* __restrict r120, const int32_t* __restrict r200,
                           VertexArrays& v) {
  const VertexTransform transform_one(M, p);
  auto mul_shift = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint64_t>(int64_t(a) * b) >> 10);
  };
  int32_t nearest = INT32_MAX, farthest = INT32_MIN;
  ScreenBox box;
  for (int32_t i = 0; i < count; ++i) {
    const FixVector c = transform_one(vertices[i]);
    const int32_t cx = c.x, depth = c.y, cz = c.z;
    nearest = std::min(nearest, depth);
    farthest = std::max(farthest, depth);

    const int32_t index = std::clamp(depth >> 4, 0, TABLE_DEPTH_LIMIT >> 4);
    const int32_t r = r120[index];
    // 2r held within 32 bits: beyond 2^30 - 1 the doubled bound and one more give INT32_MAX.
    const int32_t twice = std::clamp(r, INT32_MIN >> 1, INT32_MAX >> 1) * 2 + (r > (INT32_MAX >> 1) ? 1 : 0);
    const int32_t qx = mul_shift(cx, twice), qz = mul_shift(cz, r200[index]);
    v.projected_x[i] = qx;
    v.projected_y[i] = qz;

    const int32_t sx = 160 + (qx >> 10), sy = 85 - (qz >> 10);
    v.screen_x[i] = sx;
    v.screen_y[i] = sy;
    box.add(sx, sy);
    to_device<svga>(sx, sy, v, i);
  }
  return far_from_box({nearest, farthest}, box, w);
}

#ifdef WIDE
WIDE_WARNINGS_OFF

// The low 32 bits of each lane's 64-bit product a * b shifted right by 10, as mul_shift's.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m512i mul_shift_wide(__m512i a, __m512i b) {
  const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(a, b), 10);
  const __m512i odd = _mm512_slli_epi64(_mm512_mul_epi32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32)), 22);
  return _mm512_mask_blend_epi32(0xAAAA, even, odd);
}

// The reciprocal tables' entries i > 0 are (c << 20) / (16 i), which is d / i for d = (c << 20) / 16.
constexpr int32_t RECIP120_DIVIDEND = (120 << 20) / 16, RECIP200_DIVIDEND = (200 << 20) / 16;
static_assert((120 << 20) % 16 == 0 && (200 << 20) % 16 == 0);

// d / i truncated for each lane's i in 0..8191 (0 for i = 0), as the reciprocal tables hold it.
// d (below 2^24) and i are exact in floats, and the quotient rounded to the nearest float lies
// within d 2^-24 / i < 1 / i of d / i, nearer than the integer after it whenever d / i is not
// one itself: truncated, it is d / i truncated.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m512i table_quotients(int32_t d, __m512 divisor,
                                                                                __mmask16 above_0) {
  return _mm512_cvttps_epi32(_mm512_maskz_div_ps(above_0, _mm512_set1_ps(float(d)), divisor));
}

// Both tables' entries for each lane's index in 0..8191, by division.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline void table_reciprocals(__m512i index, __m512i& r120,
                                                                               __m512i& r200) {
  static_assert(RECIP120_DIVIDEND < (1 << 24) && RECIP200_DIVIDEND < (1 << 24));
  const __m512 divisor = _mm512_cvtepi32_ps(index);
  const __mmask16 above_0 = _mm512_test_epi32_mask(index, index);
  r120 = table_quotients(RECIP120_DIVIDEND, divisor, above_0);
  r200 = table_quotients(RECIP200_DIVIDEND, divisor, above_0);
}

// One component of transform() for 16 vertices: the wrapping sum of three products shifted
// right by 10, then the position's component added.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m512i transform_row(__m512i a, __m512i b, __m512i c,
                                                                              __m512i at, __m512i x, __m512i y,
                                                                              __m512i z) {
  const __m512i sum =
      _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(a, x), _mm512_mullo_epi32(b, y)), _mm512_mullo_epi32(c, z));
  return _mm512_add_epi32(_mm512_srai_epi32(sum, 10), at);
}

// transform() for 16 vertices at a time: the matrix's and the position's components in every
// lane, set once a model.
struct LaneTransform {
  __m512i m0x, m1x, m2x, m0y, m1y, m2y, m0z, m1z, m2z, px, py, pz;
};
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline LaneTransform lane_transform(const FixMatrix& M, FixVector p) {
  return {splat(M.axis0.x), splat(M.axis1.x), splat(M.axis2.x), splat(M.axis0.y), splat(M.axis1.y), splat(M.axis2.y),
          splat(M.axis0.z), splat(M.axis1.z), splat(M.axis2.z), splat(p.x),       splat(p.y),       splat(p.z)};
}
// The camera-space x, depth and z of the vertices in x, y and z's lanes.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline void transform_lanes(const LaneTransform& t, __m512i x,
                                                                             __m512i y, __m512i z, __m512i& cx,
                                                                             __m512i& depth, __m512i& cz) {
  cx = transform_row(t.m0x, t.m1x, t.m2x, t.px, x, y, z);
  depth = transform_row(t.m0y, t.m1y, t.m2y, t.py, x, y, z);
  cz = transform_row(t.m0z, t.m1z, t.m2z, t.pz, x, y, z);
}

// place_vertices for 16 vertices at a time, the last ones by masks: most far models have 8 or 9
// vertices, which the vectorised loop above takes in one pass of 8 and a scalar one, each
// with its own set-up. The same values, lane by lane.
template <bool svga>
[[gnu::target(WIDE_TARGET)]] FarVertices place_vertices_wide(const FixMatrix& M, const FixVector* vertices,
                                                             int32_t count, FixVector p, const ClipWindow& w,
                                                             const int32_t* r120, const int32_t* r200,
                                                             VertexArrays& v) {
  const LaneTransform t = lane_transform(M, p);
  // The lanes so far with a depth outside the tables' range, a point outside the window, and a
  // point not beyond each edge.
  __mmask16 off_tables = 0, outside = 0, not_left = 0, not_right = 0, not_above = 0, not_below = 0;
  // The start-up tables are divided out rather than read: the reads wait on a gather.
  const bool by_division = r120 == recip120_table && r200 == recip200_table && recip120_table[1] == RECIP120_DIVIDEND &&
                           recip200_table[1] == RECIP200_DIVIDEND;
  for (int32_t i = 0; i < count; i += 16) {
    const int32_t n = std::min(count - i, 16);
    const __mmask16 held = first_lanes(n);
    __m512i x, y, z;
    load_vectors(vertices + i, n, x, y, z);
    __m512i cx, depth, cz;
    transform_lanes(t, x, y, z, cx, depth, cz);
    off_tables |= _mm512_mask_cmpgt_epu32_mask(held, _mm512_sub_epi32(depth, splat(NEAR_PLANE)),
                                               splat(TABLE_DEPTH_LIMIT - NEAR_PLANE));

    const __m512i index = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(depth, 4), _mm512_setzero_si512()),
                                           splat(TABLE_DEPTH_LIMIT >> 4));
    __m512i twice, r2;
    if (by_division) {
      // The quotients are at most RECIP120_DIVIDEND: doubled, they need no holding.
      static_assert(RECIP120_DIVIDEND <= (INT32_MAX >> 1));
      __m512i r;
      table_reciprocals(index, r, r2);
      twice = _mm512_add_epi32(r, r);
    } else {
      const __m512i r = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), held, index, r120, 4);
      r2 = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), held, index, r200, 4);
      // 2r held within 32 bits, as place_vertices holds it.
      const __m512i r_held = _mm512_min_epi32(_mm512_max_epi32(r, splat(INT32_MIN >> 1)), splat(INT32_MAX >> 1));
      twice = _mm512_mask_add_epi32(_mm512_add_epi32(r_held, r_held), _mm512_cmpgt_epi32_mask(r, splat(INT32_MAX >> 1)),
                                    _mm512_add_epi32(r_held, r_held), splat(1));
    }
    const __m512i qx = mul_shift_wide(cx, twice), qz = mul_shift_wide(cz, r2);
    _mm512_store_si512(v.projected_x + i, qx);
    _mm512_store_si512(v.projected_y + i, qz);

    const __m512i sx = _mm512_add_epi32(splat(160), _mm512_srai_epi32(qx, 10));
    const __m512i sy = _mm512_sub_epi32(splat(85), _mm512_srai_epi32(qz, 10));
    _mm512_store_si512(v.screen_x + i, sx);
    _mm512_store_si512(v.screen_y + i, sy);
    const __mmask16 right_of_left = _mm512_mask_cmpge_epi32_mask(held, sx, splat(w.x0));
    const __mmask16 left_of_right = _mm512_mask_cmple_epi32_mask(held, sx, splat(w.x1));
    const __mmask16 below_top = _mm512_mask_cmpge_epi32_mask(held, sy, splat(w.y0));
    const __mmask16 above_bottom = _mm512_mask_cmple_epi32_mask(held, sy, splat(w.y1));
    not_left |= right_of_left, not_right |= left_of_right, not_above |= below_top, not_below |= above_bottom;
    outside |= held & ~(right_of_left & left_of_right & below_top & above_bottom);
    if constexpr (svga) {
      const __m512i dx = _mm512_min_epi32(_mm512_max_epi32(sx, splat(-SCALE_HELD)), splat(SCALE_HELD));
      const __m512i dy = _mm512_min_epi32(_mm512_max_epi32(sy, splat(-SCALE_HELD)), splat(SCALE_HELD));
      _mm512_store_si512(v.device_x + i, _mm512_add_epi32(dx, dx));
      _mm512_store_si512(v.device_y + i, _mm512_srai_epi32(_mm512_mullo_epi32(dy, splat(2457)), 10));
    } else {
      _mm512_store_si512(v.device_x + i, sx);
      _mm512_store_si512(v.device_y + i, sy);
    }
  }
  return {off_tables == 0, outside == 0, !not_left || !not_right || !not_above || !not_below};
}

// The 8-lane forms of the wide helpers, for place_vertices_8.

// mul_shift_wide for 8 lanes.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m256i mul_shift_8(__m256i a, __m256i b) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 10);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 22);
  return _mm256_mask_blend_epi32(0xAA, even, odd);
}

[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m256i s8(int32_t c) { return _mm256_set1_epi32(c); }

// transform_row for 8 vertices.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m256i row_8(int32_t a, int32_t b, int32_t c, int32_t at,
                                                                      __m256i x, __m256i y, __m256i z) {
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(s8(a), x), _mm256_mullo_epi32(s8(b), y)),
                                       _mm256_mullo_epi32(s8(c), z));
  return _mm256_add_epi32(_mm256_srai_epi32(sum, 10), s8(at));
}

// place_vertices_wide for models of at most 8 vertices (a fifth of those drawn): in 8 lanes the
// processor does half the work of 16, and the components take three permutes instead of six.
// The same values, lane by lane.
template <bool svga>
[[gnu::target(WIDE_TARGET)]] FarVertices place_vertices_8(const FixMatrix& M, const FixVector* vertices, int32_t count,
                                                          FixVector p, const ClipWindow& w, const int32_t* r120,
                                                          const int32_t* r200, VertexArrays& v) {
  const __mmask8 held = static_cast<__mmask8>(first_lanes(count));
  __m256i x, y, z;
  load_vectors_8(vertices, count, x, y, z);
  const __m256i cx = row_8(M.axis0.x, M.axis1.x, M.axis2.x, p.x, x, y, z);
  const __m256i depth = row_8(M.axis0.y, M.axis1.y, M.axis2.y, p.y, x, y, z);
  const __m256i cz = row_8(M.axis0.z, M.axis1.z, M.axis2.z, p.z, x, y, z);
  const __m256i index = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(depth, 4), _mm256_setzero_si256()),
                                         s8(TABLE_DEPTH_LIMIT >> 4));
  const bool by_division = r120 == recip120_table && r200 == recip200_table && recip120_table[1] == RECIP120_DIVIDEND &&
                           recip200_table[1] == RECIP200_DIVIDEND;
  __m256i twice, r2;
  if (by_division) {
    // As table_reciprocals.
    const __m256 divisor = _mm256_cvtepi32_ps(index);
    const __mmask8 above_0 = _mm256_test_epi32_mask(index, index);
    const __m256 d120 = _mm256_set1_ps(float(RECIP120_DIVIDEND)), d200 = _mm256_set1_ps(float(RECIP200_DIVIDEND));
    const __m256i r = _mm256_cvttps_epi32(_mm256_maskz_div_ps(above_0, d120, divisor));
    r2 = _mm256_cvttps_epi32(_mm256_maskz_div_ps(above_0, d200, divisor));
    twice = _mm256_add_epi32(r, r);
  } else {
    const __m256i r = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), held, index, r120, 4);
    r2 = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), held, index, r200, 4);
    // 2r held within 32 bits, as place_vertices holds it.
    const __m256i r_held = _mm256_min_epi32(_mm256_max_epi32(r, s8(INT32_MIN >> 1)), s8(INT32_MAX >> 1));
    twice = _mm256_mask_add_epi32(_mm256_add_epi32(r_held, r_held), _mm256_cmpgt_epi32_mask(r, s8(INT32_MAX >> 1)),
                                  _mm256_add_epi32(r_held, r_held), s8(1));
  }
  const __m256i qx = mul_shift_8(cx, twice), qz = mul_shift_8(cz, r2);
  _mm512_store_si512(v.projected_x, _mm512_zextsi256_si512(qx));
  _mm512_store_si512(v.projected_y, _mm512_zextsi256_si512(qz));
  const __m256i sx = _mm256_add_epi32(s8(160), _mm256_srai_epi32(qx, 10));
  const __m256i sy = _mm256_sub_epi32(s8(85), _mm256_srai_epi32(qz, 10));
  _mm256_store_si256(reinterpret_cast<__m256i*>(v.screen_x), sx);
  _mm256_store_si256(reinterpret_cast<__m256i*>(v.screen_y), sy);
  if constexpr (svga) {
    const __m256i dx = _mm256_min_epi32(_mm256_max_epi32(sx, s8(-SCALE_HELD)), s8(SCALE_HELD));
    const __m256i dy = _mm256_min_epi32(_mm256_max_epi32(sy, s8(-SCALE_HELD)), s8(SCALE_HELD));
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_x), _mm256_add_epi32(dx, dx));
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_y), _mm256_srai_epi32(_mm256_mullo_epi32(dy, s8(2457)), 10));
  } else {
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_x), sx);
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_y), sy);
  }
  // As place_vertices_wide's lane masks.
  const __mmask8 off_tables =
      _mm256_mask_cmpgt_epu32_mask(held, _mm256_sub_epi32(depth, s8(NEAR_PLANE)), s8(TABLE_DEPTH_LIMIT - NEAR_PLANE));
  const __mmask8 right_of_left = _mm256_mask_cmpge_epi32_mask(held, sx, s8(w.x0));
  const __mmask8 left_of_right = _mm256_mask_cmple_epi32_mask(held, sx, s8(w.x1));
  const __mmask8 below_top = _mm256_mask_cmpge_epi32_mask(held, sy, s8(w.y0));
  const __mmask8 above_bottom = _mm256_mask_cmple_epi32_mask(held, sy, s8(w.y1));
  const __mmask8 inside = right_of_left & left_of_right & below_top & above_bottom;
  return {off_tables == 0, inside == held, !right_of_left || !left_of_right || !below_top || !above_bottom};
}

WIDE_WARNINGS_ON
#endif

#ifdef WIDE
WIDE_WARNINGS_OFF

// mul_shift of place_vertices for 8 lanes: the low 32 bits of each 64-bit product shifted right
// by 10.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i mul_shift_avx2(__m256i a, __m256i b) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 10);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 22);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// One component of transform() for 8 vertices.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i transform_row_avx2(int32_t a, int32_t b, int32_t c,
                                                                                   int32_t at, __m256i x, __m256i y,
                                                                                   __m256i z) {
  const __m256i sum = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(splat_8(a), x), _mm256_mullo_epi32(splat_8(b), y)),
      _mm256_mullo_epi32(splat_8(c), z));
  return _mm256_add_epi32(_mm256_srai_epi32(sum, 10), splat_8(at));
}

// d / i truncated for each lane's i in 0..8191 (0 for i = 0), as table_quotients.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i table_quotients_avx2(int32_t d, __m256 divisor,
                                                                                     __m256i is_0) {
  return _mm256_andnot_si256(is_0, _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(float(d)), divisor)));
}

// place_vertices for 8 vertices at a time, the last ones by masks; the lanes' tests are kept as
// whole-lane masks and read once at the end. The same values, lane by lane.
template <bool svga>
[[gnu::target(AVX2_TARGET)]] FarVertices place_vertices_avx2(const FixMatrix& M, const FixVector* vertices,
                                                             int32_t count, FixVector p, const ClipWindow& w,
                                                             const int32_t* r120, const int32_t* r200,
                                                             VertexArrays& v) {
  const __m256i zero = _mm256_setzero_si256();
  // The lanes so far with a depth outside the tables' range, a point outside the window, and a
  // point not beyond each edge.
  __m256i off_tables = zero, outside = zero, not_left = zero, not_right = zero, not_above = zero, not_below = zero;
  // The start-up tables are divided out rather than read, as place_vertices_wide does.
  const bool by_division = r120 == recip120_table && r200 == recip200_table && recip120_table[1] == RECIP120_DIVIDEND &&
                           recip200_table[1] == RECIP200_DIVIDEND;
  for (int32_t i = 0; i < count; i += 8) {
    const __m256i held = held_8(count - i);
    __m256i x, y, z;
    load_vectors_avx2(vertices + i, std::min(count - i, 8), x, y, z);
    const __m256i cx = transform_row_avx2(M.axis0.x, M.axis1.x, M.axis2.x, p.x, x, y, z);
    const __m256i depth = transform_row_avx2(M.axis0.y, M.axis1.y, M.axis2.y, p.y, x, y, z);
    const __m256i cz = transform_row_avx2(M.axis0.z, M.axis1.z, M.axis2.z, p.z, x, y, z);
    off_tables = _mm256_or_si256(off_tables, _mm256_and_si256(held, _mm256_or_si256(
                                                                        _mm256_cmpgt_epi32(splat_8(NEAR_PLANE), depth),
                                                                        _mm256_cmpgt_epi32(depth, splat_8(TABLE_DEPTH_LIMIT)))));

    const __m256i index =
        _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(depth, 4), zero), splat_8(TABLE_DEPTH_LIMIT >> 4));
    __m256i twice, r2;
    if (by_division) {
      const __m256 divisor = _mm256_cvtepi32_ps(index);
      const __m256i is_0 = _mm256_cmpeq_epi32(index, zero);
      const __m256i r = table_quotients_avx2(RECIP120_DIVIDEND, divisor, is_0);
      r2 = table_quotients_avx2(RECIP200_DIVIDEND, divisor, is_0);
      twice = _mm256_add_epi32(r, r);
    } else {
      // Every index lies within the tables.
      const __m256i r = _mm256_i32gather_epi32(r120, index, 4);
      r2 = _mm256_i32gather_epi32(r200, index, 4);
      // 2r held within 32 bits, as place_vertices holds it (the compare's all-ones lane is -1).
      const __m256i r_held = _mm256_min_epi32(_mm256_max_epi32(r, splat_8(INT32_MIN >> 1)), splat_8(INT32_MAX >> 1));
      twice = _mm256_sub_epi32(_mm256_add_epi32(r_held, r_held), _mm256_cmpgt_epi32(r, splat_8(INT32_MAX >> 1)));
    }
    const __m256i qx = mul_shift_avx2(cx, twice), qz = mul_shift_avx2(cz, r2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.projected_x + i), qx);
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.projected_y + i), qz);

    const __m256i sx = _mm256_add_epi32(splat_8(160), _mm256_srai_epi32(qx, 10));
    const __m256i sy = _mm256_sub_epi32(splat_8(85), _mm256_srai_epi32(qz, 10));
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.screen_x + i), sx);
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.screen_y + i), sy);
    const __m256i left = _mm256_cmpgt_epi32(splat_8(w.x0), sx), right = _mm256_cmpgt_epi32(sx, splat_8(w.x1));
    const __m256i above = _mm256_cmpgt_epi32(splat_8(w.y0), sy), below = _mm256_cmpgt_epi32(sy, splat_8(w.y1));
    not_left = _mm256_or_si256(not_left, _mm256_andnot_si256(left, held));
    not_right = _mm256_or_si256(not_right, _mm256_andnot_si256(right, held));
    not_above = _mm256_or_si256(not_above, _mm256_andnot_si256(above, held));
    not_below = _mm256_or_si256(not_below, _mm256_andnot_si256(below, held));
    outside = _mm256_or_si256(
        outside, _mm256_and_si256(held, _mm256_or_si256(_mm256_or_si256(left, right), _mm256_or_si256(above, below))));
    if constexpr (svga) {
      const __m256i dx = _mm256_min_epi32(_mm256_max_epi32(sx, splat_8(-SCALE_HELD)), splat_8(SCALE_HELD));
      const __m256i dy = _mm256_min_epi32(_mm256_max_epi32(sy, splat_8(-SCALE_HELD)), splat_8(SCALE_HELD));
      _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_x + i), _mm256_add_epi32(dx, dx));
      _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_y + i),
                         _mm256_srai_epi32(_mm256_mullo_epi32(dy, splat_8(2457)), 10));
    } else {
      _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_x + i), sx);
      _mm256_store_si256(reinterpret_cast<__m256i*>(v.device_y + i), sy);
    }
  }
  auto none = [](__m256i lanes) __attribute__((target(AVX2_TARGET), always_inline)) {
    return _mm256_testz_si256(lanes, lanes) != 0;
  };
  return {none(off_tables), none(outside), none(not_left) || none(not_right) || none(not_above) || none(not_below)};
}

WIDE_WARNINGS_ON
#endif

// place_vertices in the form the processor takes fastest.
FarVertices far_vertices(const FixMatrix& M, const FixVector* vertices, int32_t count, FixVector p,
                         const ClipWindow& w, VertexArrays& v) {
#ifdef WIDE
  if (wide_on && count >= 1 && count <= 8)
    return svga_mode != 0 ? place_vertices_8<true>(M, vertices, count, p, w, recip120, recip200, v)
                          : place_vertices_8<false>(M, vertices, count, p, w, recip120, recip200, v);
  if (wide_on)
    return svga_mode != 0 ? place_vertices_wide<true>(M, vertices, count, p, w, recip120, recip200, v)
                          : place_vertices_wide<false>(M, vertices, count, p, w, recip120, recip200, v);
  if (avx2_on)
    return svga_mode != 0 ? place_vertices_avx2<true>(M, vertices, count, p, w, recip120, recip200, v)
                          : place_vertices_avx2<false>(M, vertices, count, p, w, recip120, recip200, v);
#endif
  return svga_mode != 0 ? place_vertices<true>(M, vertices, count, p, w, recip120, recip200, v)
                        : place_vertices<false>(M, vertices, count, p, w, recip120, recip200, v);
}

// The near models' projection by division, fix_div(x, depth) and fix_div(z, depth) into qx and
// qz and their screen points into screen_x and screen_y, for the vertices in front of the near
// plane. The quotients are taken in doubles, which the vectoriser divides four at a time where
// the integer division goes one by one: a dividend of 32 bits times 1024 lies within 2^53, so
// the quotient of the doubles truncates to the integer one (its rounding never reaches the next
// integer). The vertices behind the plane get values that are never used. False when a
// quotient in front leaves the 32-bit range (fix_div would wrap it); the values then mean
// nothing. `narrow` tells whether every quotient, in front or not, lies within -2^30..2^30-1.
bool divide_project_vertices(VertexArrays& v, int32_t count, int32_t* __restrict qx, int32_t* __restrict qz,
                             bool& narrow) {
  constexpr double LIMIT = 2147483647.0;
  int32_t beyond = 0, bits = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double depth = std::max(v.y[i], 1);
    const double x = double(v.x[i]) * 1024.0 / depth, z = double(v.z[i]) * 1024.0 / depth;
    beyond |= int32_t(v.y[i] >= NEAR_PLANE) & (int32_t(std::fabs(x) > LIMIT) | int32_t(std::fabs(z) > LIMIT));
    // Held to the range first: the conversion then truncates as the division does.
    const int32_t tx = static_cast<int32_t>(std::min(std::max(x, -LIMIT), LIMIT));
    const int32_t tz = static_cast<int32_t>(std::min(std::max(z, -LIMIT), LIMIT));
    qx[i] = tx;
    qz[i] = tz;
    bits |= (tx ^ (tx >> 31)) | (tz ^ (tz >> 31));
    v.screen_x[i] = 160 + static_cast<int32_t>((int64_t{tx} * 240) >> 10);
    v.screen_y[i] = 85 - static_cast<int32_t>((int64_t{tz} * 200) >> 10);
  }
  narrow = bits < (1 << 30);
  return !beyond;
}

#ifdef WIDE
WIDE_WARNINGS_OFF

// The quotients x * 1024 / depth of 8 lanes truncated to 32 bits as divide_project_vertices
// takes them; `beyond` gets the lanes whose quotient leaves the 32-bit range.
[[gnu::target(WIDE_TARGET), gnu::always_inline]] inline __m256i divided_half(__m256i x, __m512d depth,
                                                                             __mmask8& beyond) {
  const __m512d limit = _mm512_set1_pd(2147483647.0);
  const __m512d q = _mm512_div_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(x), _mm512_set1_pd(1024.0)), depth);
  beyond = _mm512_cmp_pd_mask(_mm512_abs_pd(q), limit, _CMP_GT_OQ);
  return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(q, _mm512_sub_pd(_mm512_setzero_pd(), limit)), limit));
}

// divide_project_vertices for 16 vertices at a time, the last ones by masks; qx, qz and the
// screen points are stored in whole groups of 16 (qx and qz have room for them, as
// VertexArrays' arrays do). The same values, lane by lane.
[[gnu::target(WIDE_TARGET)]] bool divide_project_wide(VertexArrays& v, int32_t count, int32_t* qx, int32_t* qz,
                                                      bool& narrow) {
  __m512i bits = _mm512_setzero_si512();
  __mmask16 beyond = 0;
  for (int32_t i = 0; i < count; i += 16) {
    const __mmask16 held = first_lanes(count - i);
    // Whole loads, as transform_vertices_wide stores them; the lanes past the vertices are left
    // out of `beyond` and `bits` and of nothing else read.
    const __m512i y = _mm512_load_si512(v.y + i);
    const __m512i x = _mm512_load_si512(v.x + i), z = _mm512_load_si512(v.z + i);
    const __m512i held_y = _mm512_max_epi32(y, splat(1));
    const __m512d depth_low = _mm512_cvtepi32_pd(_mm512_castsi512_si256(held_y));
    const __m512d depth_high = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(held_y, 1));
    __mmask8 x_low, x_high, z_low, z_high;
    const __m256i tx_low = divided_half(_mm512_castsi512_si256(x), depth_low, x_low);
    const __m256i tx_high = divided_half(_mm512_extracti64x4_epi64(x, 1), depth_high, x_high);
    const __m256i tz_low = divided_half(_mm512_castsi512_si256(z), depth_low, z_low);
    const __m256i tz_high = divided_half(_mm512_extracti64x4_epi64(z, 1), depth_high, z_high);
    const __m512i tx = _mm512_inserti64x4(_mm512_castsi256_si512(tx_low), tx_high, 1);
    const __m512i tz = _mm512_inserti64x4(_mm512_castsi256_si512(tz_low), tz_high, 1);
    const uint32_t wide = (uint32_t(x_low) | uint32_t(z_low)) | (uint32_t(x_high) | uint32_t(z_high)) << 8;
    beyond |= _cvtu32_mask16(wide) & _mm512_mask_cmpge_epi32_mask(held, y, splat(NEAR_PLANE));
    _mm512_storeu_si512(qx + i, tx);
    _mm512_storeu_si512(qz + i, tz);
    bits = _mm512_mask_or_epi32(bits, held, bits, _mm512_or_si512(magnitude(tx), magnitude(tz)));
    _mm512_store_si512(v.screen_x + i, _mm512_add_epi32(splat(160), mul_shift_wide(tx, splat(240))));
    _mm512_store_si512(v.screen_y + i, _mm512_sub_epi32(splat(85), mul_shift_wide(tz, splat(200))));
  }
  narrow = _mm512_reduce_or_epi32(bits) < (1 << 30);
  return !beyond;
}

WIDE_WARNINGS_ON
#endif

#ifdef WIDE
WIDE_WARNINGS_OFF

// transform_vertices for 16 vertices at a time, the last ones by masks, stored in whole groups
// of 16. The same values, lane by lane.
[[gnu::target(WIDE_TARGET)]] DepthRange transform_vertices_wide(const FixMatrix& M, const FixVector* vertices,
                                                                int32_t count, FixVector p, VertexArrays& out) {
  const LaneTransform t = lane_transform(M, p);
  __m512i nearest = splat(INT32_MAX), farthest = splat(INT32_MIN);
  for (int32_t i = 0; i < count; i += 16) {
    const int32_t n = std::min(count - i, 16);
    const __mmask16 held = first_lanes(n);
    __m512i x, y, z;
    load_vectors(vertices + i, n, x, y, z);
    __m512i cx, depth, cz;
    transform_lanes(t, x, y, z, cx, depth, cz);
    _mm512_store_si512(out.x + i, cx);
    _mm512_store_si512(out.y + i, depth);
    _mm512_store_si512(out.z + i, cz);
    nearest = _mm512_mask_min_epi32(nearest, held, nearest, depth);
    farthest = _mm512_mask_max_epi32(farthest, held, farthest, depth);
  }
  return {_mm512_reduce_min_epi32(nearest), _mm512_reduce_max_epi32(farthest)};
}

WIDE_WARNINGS_ON
#endif

#ifdef WIDE
WIDE_WARNINGS_OFF

// The quotients x * 1024 / depth of 4 lanes truncated to 32 bits as divide_project_vertices
// takes them; `beyond` gets the lanes whose quotient leaves the 32-bit range.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m128i divided_4(__m128i x, __m256d depth, __m256d& beyond) {
  const __m256d limit = _mm256_set1_pd(2147483647.0);
  const __m256d q = _mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(x), _mm256_set1_pd(1024.0)), depth);
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), q);
  beyond = _mm256_or_pd(beyond, _mm256_cmp_pd(magnitude, limit, _CMP_GT_OQ));
  return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(q, _mm256_sub_pd(_mm256_setzero_pd(), limit)), limit));
}

// The quotients of 8 lanes, as divided_4 takes them by halves.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline __m256i divided_8(__m256i x, __m256d depth_low,
                                                                          __m256d depth_high, __m256d& beyond_low,
                                                                          __m256d& beyond_high) {
  const __m128i low = divided_4(_mm256_castsi256_si128(x), depth_low, beyond_low);
  return _mm256_set_m128i(divided_4(_mm256_extracti128_si256(x, 1), depth_high, beyond_high), low);
}

// divide_project_vertices for 8 vertices at a time, the last ones by masks; qx, qz and the
// screen points are stored in whole groups of 8, as divide_project_wide stores them. The same
// values, lane by lane.
[[gnu::target(AVX2_TARGET)]] bool divide_project_avx2(VertexArrays& v, int32_t count, int32_t* qx, int32_t* qz,
                                                      bool& narrow) {
  __m256i bits = _mm256_setzero_si256();
  uint32_t beyond = 0;
  for (int32_t i = 0; i < count; i += 8) {
    const __m256i held = held_8(count - i);
    // Whole loads, as transform_vertices_avx2 stores them; the lanes past the vertices are left
    // out of `beyond` and `bits` and of nothing else read.
    const __m256i y = _mm256_load_si256(reinterpret_cast<const __m256i*>(v.y + i));
    const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(v.x + i));
    const __m256i z = _mm256_load_si256(reinterpret_cast<const __m256i*>(v.z + i));
    const __m256i held_y = _mm256_max_epi32(y, splat_8(1));
    const __m256d depth_low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(held_y));
    const __m256d depth_high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(held_y, 1));
    __m256d wide_low = _mm256_setzero_pd(), wide_high = _mm256_setzero_pd();
    const __m256i tx = divided_8(x, depth_low, depth_high, wide_low, wide_high);
    const __m256i tz = divided_8(z, depth_low, depth_high, wide_low, wide_high);
    const __m256i in_front = _mm256_andnot_si256(_mm256_cmpgt_epi32(splat_8(NEAR_PLANE), y), held);
    beyond |= uint32_t(_mm256_movemask_pd(wide_low) | _mm256_movemask_pd(wide_high) << 4) &
              uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(in_front)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(qx + i), tx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(qz + i), tz);
    bits = _mm256_or_si256(bits, _mm256_and_si256(held, _mm256_or_si256(magnitude_avx2(tx), magnitude_avx2(tz))));
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.screen_x + i),
                       _mm256_add_epi32(splat_8(160), mul_shift_avx2(tx, splat_8(240))));
    _mm256_store_si256(reinterpret_cast<__m256i*>(v.screen_y + i),
                       _mm256_sub_epi32(splat_8(85), mul_shift_avx2(tz, splat_8(200))));
  }
  // Every magnitude is at least 0: all lie below 2^30 just when no bit from 30 up is set.
  narrow = _mm256_testz_si256(bits, splat_8(~((1 << 30) - 1)));
  return !beyond;
}

// The least and greatest of 8 lanes.
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline int32_t least_of_8(__m256i a) {
  a = _mm256_min_epi32(a, _mm256_permute2x128_si256(a, a, 1));
  a = _mm256_min_epi32(a, _mm256_shuffle_epi32(a, 0x4E));
  return _mm256_cvtsi256_si32(_mm256_min_epi32(a, _mm256_shuffle_epi32(a, 0xB1)));
}
[[gnu::target(AVX2_TARGET), gnu::always_inline]] inline int32_t greatest_of_8(__m256i a) {
  a = _mm256_max_epi32(a, _mm256_permute2x128_si256(a, a, 1));
  a = _mm256_max_epi32(a, _mm256_shuffle_epi32(a, 0x4E));
  return _mm256_cvtsi256_si32(_mm256_max_epi32(a, _mm256_shuffle_epi32(a, 0xB1)));
}

// transform_vertices for 8 vertices at a time, the last ones by masks, stored in whole groups of
// 8. The same values, lane by lane.
[[gnu::target(AVX2_TARGET)]] DepthRange transform_vertices_avx2(const FixMatrix& M, const FixVector* vertices,
                                                                int32_t count, FixVector p, VertexArrays& out) {
  __m256i nearest = splat_8(INT32_MAX), farthest = splat_8(INT32_MIN);
  for (int32_t i = 0; i < count; i += 8) {
    const __m256i held = held_8(count - i);
    __m256i x, y, z;
    load_vectors_avx2(vertices + i, std::min(count - i, 8), x, y, z);
    const __m256i depth = transform_row_avx2(M.axis0.y, M.axis1.y, M.axis2.y, p.y, x, y, z);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.x + i),
                       transform_row_avx2(M.axis0.x, M.axis1.x, M.axis2.x, p.x, x, y, z));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.y + i), depth);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out.z + i),
                       transform_row_avx2(M.axis0.z, M.axis1.z, M.axis2.z, p.z, x, y, z));
    nearest = _mm256_min_epi32(nearest, _mm256_blendv_epi8(splat_8(INT32_MAX), depth, held));
    farthest = _mm256_max_epi32(farthest, _mm256_blendv_epi8(splat_8(INT32_MIN), depth, held));
  }
  return {least_of_8(nearest), greatest_of_8(farthest)};
}

WIDE_WARNINGS_ON
#endif

// transform_vertices in the form the processor takes fastest.
DepthRange transform_fast(const FixMatrix& M, const FixVector* vertices, int32_t count, FixVector p,
                          VertexArrays& out) {
#ifdef WIDE
  if (wide_on) return transform_vertices_wide(M, vertices, count, p, out);
  if (avx2_on) return transform_vertices_avx2(M, vertices, count, p, out);
#endif
  return transform_vertices(M, vertices, count, p, out);
}

// divide_project_vertices in the form the processor takes fastest.
bool divide_project(VertexArrays& v, int32_t count, int32_t* qx, int32_t* qz, bool& narrow) {
#ifdef WIDE
  if (wide_on) return divide_project_wide(v, count, qx, qz, narrow);
  if (avx2_on) return divide_project_avx2(v, count, qx, qz, narrow);
#endif
  return divide_project_vertices(v, count, qx, qz, narrow);
}

// Projected x' and h' of a camera-space point through the reciprocal tables.
void table_project(FixVector w, int32_t index, Projected& out) {
  out.x = fix_mul(w.x, saturate(int64_t(2) * recip120[index]));
  out.depth = w.y;
  out.y = fix_mul(w.z, recip200[index]);
}

// draw_projected_face's faces that go through the rasteriser of their type; kept out of line,
// so that the common flat face does not pay for this path's registers.
[[gnu::noinline]] void draw_projected_face_by_type(const PolyFace& face, int32_t t, int32_t n, const VertexArrays& v,
                                                   const int32_t* intensities) {
  draw_face(
      face, t,
      [&](int32_t k) {
        const int32_t vi = face.corner[k];
        return Corner{v.screen_x[vi], v.screen_y[vi], face.tex_u[k], face.tex_v[k], intensities[vi]};
      },
      n);
}

// The lit colour a face of the model's drawn flat takes. With `lit`, the intensities are the
// lighting's, within 0..63, and so is their mean: shade_level would leave it as it is.
template <bool lit = false>
[[gnu::always_inline]] inline uint8_t flat_colour(const PolyFace& face, const int32_t* intensities) {
  const int32_t mean = (intensities[face.corner[0]] + intensities[face.corner[2]]) >> 1;
  const int32_t level = lit ? mean : shade_level(mean);
  return shade_block[level * 256 + (face.colour & 0xFF)];
}

// Hands a face whose corners were all projected to the rasteriser of type t. A flat face inside
// the window goes straight to the filler from the scaled vertices, as clipping would leave it,
// in `colour` (flat_colour's).
[[gnu::always_inline]] inline void draw_projected_face(const PolyFace& face, int32_t t, int32_t n,
                                                       const VertexArrays& v, const int32_t* intensities,
                                                       const ModelWindow& window, uint8_t colour) {
  const Placement placed = window.all_inside ? Placement::Inside : face_placement(face, n, v);
  if (t == FACE_FLAT && placed == Placement::Inside) {
    fill_poly_flat_inside(v.device_x, v.device_y, face.corner, n, colour);
    return;
  }
  // Skipped before its record is made; an outline is left to its own drawer.
  if (t != FACE_OUTLINE && placed == Placement::Beyond) return;
  draw_projected_face_by_type(face, t, n, v, intensities);
}

// A textured face drawn flat takes its page's colour whether it faces the camera or not, and
// whether it reaches the screen or not.
void flatten_textures(PolyFace* faces, int32_t face_count, bool near_textures) {
  if (!textures_enabled || !near_textures)
    for (int32_t f = 0; f < face_count; ++f)
      if (faces[f].face_type == FACE_TEXTURED) draw_type(faces[f], near_textures);
}

// Draws a model's front faces (their indices in `front`, in order) whose corners were all
// projected.
void draw_front_faces(PolyFace* faces, int32_t face_count, const uint8_t* front, int32_t front_count,
                      const VertexArrays& v, const int32_t* intensities, bool lit, const ModelWindow& window,
                      bool near_textures) {
  flatten_textures(faces, face_count, near_textures);
  // Every front face's type and flat colour first, then the drawing: the shade table's lines
  // have mostly left the cache by the time a face is drawn, and looked up between the fills
  // each lookup waited in turn.
  // The faces also listed as the flat filler takes them.
  uint8_t types[MAX_MODEL_FACES];
  FlatFace listed[MAX_MODEL_FACES];
  bool all_flat = true;
  auto look_up = [&]<bool in_range>() {
    for (int32_t i = 0; i < front_count; ++i) {
      PolyFace& face = faces[front[i]];
      // No setting draws a flat face as another type; most faces are flat.
      types[i] =
          face.face_type == FACE_FLAT ? uint8_t{FACE_FLAT} : static_cast<uint8_t>(draw_type(face, near_textures));
      listed[i] = {face.corner, std::min(face.vertex_count, MAX_FACE_VERTICES), flat_colour<in_range>(face, intensities)};
      all_flat &= types[i] == FACE_FLAT;
    }
  };
  if (lit)
    look_up.template operator()<true>();
  else
    look_up.template operator()<false>();
  // A model inside the window (most are) with only flat faces hands them all to the filler at once.
  if (window.all_inside && all_flat) {
    fill_polys_flat_inside(v.device_x, v.device_y, listed, front_count);
    return;
  }
  // Otherwise its flat faces inside the window go to the filler as lists, each list ended by the
  // next face drawn another way (faces beyond the window draw nothing and end none); every face
  // of a model inside the window is inside it.
  int32_t inside = 0;
  for (int32_t i = 0; i < front_count; ++i) {
    const PolyFace& face = faces[front[i]];
    const int32_t n = listed[i].count;
    const Placement placed = window.all_inside ? Placement::Inside : face_placement(face, n, v);
    if (types[i] == FACE_FLAT && placed == Placement::Inside) {
      listed[inside++] = listed[i];
      continue;
    }
    if (types[i] != FACE_OUTLINE && placed == Placement::Beyond) continue;
    if (inside > 0) fill_polys_flat_inside(v.device_x, v.device_y, listed, inside);
    inside = 0;
    // A recording keeps listed rows and textured polygons alone.
    if (row_recording && types[i] != FACE_TEXTURED) [[unlikely]] {
      row_recording->failed = true;
      return;
    }
    draw_projected_face_by_type(face, types[i], n, v, intensities);
  }
  if (inside > 0) fill_polys_flat_inside(v.device_x, v.device_y, listed, inside);
}

}  // namespace

bool poly_set_wide(bool on) {
  const bool was = wide_on || avx2_on;
  wide_on = on && wide_available();
  avx2_on = on && avx2_available();
  return was;
}

bool poly_use_passes(PolyPasses passes) {
  const bool wide = passes == PolyPasses::Avx512, avx2 = passes != PolyPasses::Plain;
  if ((wide && !wide_available()) || (avx2 && !avx2_available())) return false;
  wide_on = wide;
  avx2_on = avx2;
  return true;
}

void draw_polyhedron(Polyhedron* poly, FixVector p, const FixMatrix& M) {
  if (!poly || int64_t(p.y) > int64_t(POLY_CLIPPING_PLANE) * 1024) return;
  if (p.y < NEAR_MODEL_DEPTH) {
    draw_polyhedron_clipped(poly, p, M);
    return;
  }
  const int32_t vertex_count = std::min(poly->vertex_count, MAX_MODEL_VERTICES);
  const int32_t face_count = std::min(poly->face_count, MAX_MODEL_FACES);

  // The light's directions first: their chains of products take a while, and the vertices'
  // pass does not wait on them, where the lighting waited on them at its start.
  const ModelLights lights = model_lights(poly, M);
  VertexArrays& v = vertex_arrays;
  const ClipWindow w = screen_clip_window();
  const FarVertices placed = far_vertices(M, poly->vertices, vertex_count, p, w, v);
  // A model large enough to reach the near plane or beyond the reciprocal tables is drawn by
  // division, with its faces clipped, instead of by the tables.
  if (vertex_count > 0 && !placed.in_tables()) {
    draw_polyhedron_clipped(poly, p, M);
    return;
  }

  const bool near_textures = p.y <= texture_distance;
  PolyFace* const faces = poly->faces;
  // Every face of a model wholly beyond one edge of the window lies beyond it too and draws
  // nothing (an outline's lines as well): its lighting and facing are not worked out.
  if (placed.beyond()) {
    flatten_textures(faces, face_count, near_textures);
    return;
  }
  light_vertices(poly, lights);

  uint8_t front[FRONT_LIST_SIZE];
  // Points inside the window are narrow; only a model across its edges needs the test.
  const bool narrow = placed.inside() || screen_points_narrow(v, vertex_count);
  const int32_t front_count = front_faces(*poly, face_count, vertex_count, narrow, v, front);
  const ModelWindow window = model_window(v, vertex_count, w, placed.inside());
  draw_front_faces(faces, face_count, front, front_count, v, poly->intensities, poly->lit, window, near_textures);
}

void draw_polyhedron_clipped(Polyhedron* poly, FixVector p, const FixMatrix& M) {
  if (!poly) return;
  const int32_t vertex_count = std::min(poly->vertex_count, MAX_MODEL_VERTICES);
  const int32_t face_count = std::min(poly->face_count, MAX_MODEL_FACES);
  const bool near_textures = p.y <= texture_distance;
  VertexArrays& v = vertex_arrays;
  const DepthRange depths = transform_fast(M, poly->vertices, vertex_count, p, v);
  // The projection of every vertex in front of the plane, taken once: a face wholly in front
  // draws from these, and only a face the plane cuts projects points of its own.
  int32_t* const vertex_px = v.projected_x;
  int32_t* const vertex_py = v.projected_y;
  bool narrow = false;
  if (!divide_project(v, vertex_count, vertex_px, vertex_py, narrow)) {
    narrow = false;
    for (int32_t i = 0; i < vertex_count; ++i) {
      if (v.y[i] < NEAR_PLANE) continue;
      vertex_px[i] = fix_div(v.x[i], v.y[i]);
      vertex_py[i] = fix_div(v.z[i], v.y[i]);
      v.screen_x[i] = saturate(160 + ((int64_t{vertex_px[i]} * 240) >> 10));
      v.screen_y[i] = saturate(85 - ((int64_t{vertex_py[i]} * 200) >> 10));
    }
  }
  // Most models drawn here only stand near the camera: every face of theirs lies in front.
  const bool all_in_front = depths.nearest >= NEAR_PLANE;
  // Vertices behind the plane leave garbage here, but a face that uses one is never drawn from
  // these points (nor placed by them).
  const ClipWindow w = screen_clip_window();
  const ScreenBox box = svga_mode != 0 ? device_points<true>(v, vertex_count) : device_points<false>(v, vertex_count);
  // As for far models: wholly in front and wholly beyond one edge, no face of it draws.
  if (all_in_front && box.beyond(w)) {
    flatten_textures(poly->faces, face_count, near_textures);
    return;
  }
  light_vertices(poly, model_lights(poly, M));
  const ModelWindow window = model_window(v, vertex_count, w, box.inside(w));

  const int32_t* intensities = poly->intensities;
  if (all_in_front) {
    uint8_t front[FRONT_LIST_SIZE];
    const int32_t front_count = front_faces(*poly, face_count, vertex_count, narrow, v, front);
    draw_front_faces(poly->faces, face_count, front, front_count, v, intensities, poly->lit, window, near_textures);
    return;
  }
  // A recording keeps listed rows and textured polygons alone.
  if (row_recording) [[unlikely]] {
    row_recording->failed = true;
    return;
  }
  ClipPoint points[MAX_CLIP_POINTS];
  for (int32_t f = 0; f < face_count; ++f) {
    PolyFace& face = poly->faces[f];
    const int32_t n = std::min(face.vertex_count, MAX_FACE_VERTICES);
    if (n <= 2) continue;
    bool in_front = all_in_front;
    if (!in_front) {
      in_front = true;
      for (int32_t k = 0; k < n; ++k) in_front &= v.y[face.corner[k]] >= NEAR_PLANE;
    }
    if (in_front) {
      const int32_t t = draw_type(face, near_textures);
      const int32_t a = face.corner[0], b = face.corner[1], c = face.corner[2];
      if (facing_value(vertex_px[a], vertex_py[a], vertex_px[b], vertex_py[b], vertex_px[c], vertex_py[c]) <= 0)
        continue;
      draw_projected_face(face, t, n, v, intensities, window, flat_colour(face, intensities));
      continue;
    }
    auto corner_point = [&](int32_t k) {
      const int32_t vi = face.corner[k];
      return ClipPoint{{v.x[vi], v.y[vi], v.z[vi]}, face.tex_u[k], face.tex_v[k], intensities[vi]};
    };
    // The point where the edge from `front` (in front of the plane) towards `back` meets it.
    auto edge_point = [](const ClipPoint& front, const ClipPoint& back) {
      const int32_t t = static_cast<int32_t>((int64_t(front.w.y) - NEAR_PLANE) * 1024 /
                                             (int64_t(front.w.y) - back.w.y));
      auto lerp = [t](int32_t a, int32_t b) {
        return static_cast<int32_t>(a + ((int64_t(b) - a) * t >> 10));
      };
      return ClipPoint{vec_add(front.w, vec_scale(vec_sub(back.w, front.w), t)), lerp(front.u, back.u),
                       lerp(front.v, back.v), lerp(front.intensity, back.intensity)};
    };
    int32_t count = 0;
    for (int32_t j = 0; j < n; ++j) {
      const ClipPoint here = corner_point(j);
      if (here.w.y >= NEAR_PLANE) {
        points[count++] = here;
        continue;
      }
      const ClipPoint prev = corner_point(j == 0 ? n - 1 : j - 1);
      const ClipPoint next = corner_point(j == n - 1 ? 0 : j + 1);
      if (prev.w.y >= NEAR_PLANE) points[count++] = edge_point(prev, here);
      if (next.w.y >= NEAR_PLANE) points[count++] = edge_point(next, here);
    }
    if (count <= 2) continue;

    int64_t px[MAX_CLIP_POINTS], py[MAX_CLIP_POINTS];
    for (int32_t k = 0; k < count; ++k) {
      // Interpolated points may land a unit short of the plane, never at or behind depth 0.
      const int32_t depth = std::max(points[k].w.y, 1);
      px[k] = fix_div(points[k].w.x, depth);
      py[k] = fix_div(points[k].w.z, depth);
    }
    const int32_t t = draw_type(face, near_textures);
    if (facing_value(px[0], py[0], px[1], py[1], px[2], py[2]) <= 0) continue;
    draw_face(
        face, t,
        [&](int32_t k) {
          return Corner{saturate(160 + ((px[k] * 240) >> 10)), saturate(85 - ((py[k] * 200) >> 10)), points[k].u,
                        points[k].v, points[k].intensity};
        },
        count);
  }
}

void draw_polyhedron_wire(Polyhedron* poly, FixVector p, const FixMatrix& M, uint8_t colour) {
  if (!poly || p.y > 65536 || p.y < 2048) return;
  const int32_t vertex_count = std::min(poly->vertex_count, MAX_MODEL_VERTICES);
  const int32_t face_count = std::min(poly->face_count, MAX_MODEL_FACES);
  for (int32_t i = 0; i < vertex_count; ++i) {
    const FixVector w = transform(M, poly->vertices[i], p);
    // A vertex outside the tables' depths projects as if at their nearest edge.
    table_project(w, std::clamp(w.y >> 4, 1, 8191), projected[i]);
  }
  for (int32_t f = 0; f < face_count; ++f) {
    const PolyFace& face = poly->faces[f];
    if (face.vertex_count < 3) continue;
    const Projected& a = projected[face.corner[0]];
    const Projected& b = projected[face.corner[1]];
    const Projected& c = projected[face.corner[2]];
    facing[f] = facing_value(a.x, a.y, b.x, b.y, c.x, c.y);
  }
  for (int32_t i = 0; i < vertex_count; ++i) {
    projected[i].x = saturate(int64_t(wire_view_centre.x) + (projected[i].x >> 10));
    projected[i].y = saturate(int64_t(wire_view_centre.y) - (projected[i].y >> 10));
  }
  for (int32_t f = 0; f < face_count; ++f) {
    const PolyFace& face = poly->faces[f];
    if (face.vertex_count <= 2 || facing[f] <= 0) continue;
    const int32_t n = std::min(face.vertex_count, MAX_FACE_VERTICES);
    for (int32_t k = 0; k < n; ++k) {
      const Projected& a = projected[face.corner[k]];
      const Projected& b = projected[face.corner[(k + 1) % n]];
      draw_line(a.x, a.y, b.x, b.y, colour);
    }
  }
}
