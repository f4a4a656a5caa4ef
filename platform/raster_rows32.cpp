// The 32-byte path (AVX2): most rows are whole 32-byte stores and one more laid over their end
// (put_row). Model faces are listed a list at a time and drawn from the list (platform/face_rows.h),
// as on the 64-byte path, their short rows each one 16-byte store of the colour blended into the
// bytes already there: AVX2 has no byte-masked store.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "platform/face_rows.h"
#include "platform/raster_rows.h"

namespace raster_detail {

// 16 bytes read from 16 - n on: the store mask of a row of n (0 to 16) bytes.
alignas(32) constexpr uint8_t kBlendMasks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// n bytes (none for n = 0) of `block` from `out` on, in memory that ends at `limit`. Most face
// rows are a few pixels, their lengths in no pattern, so choosing among narrower stores by length
// (put_row) mispredicted most of them and cost about three times the blend. A row of 17 to 32
// bytes is two stores that overlap. The blend writes back the bytes past the row as it read them,
// so it needs 16 bytes before `limit`; a row nearer takes put_row.
[[gnu::target("avx2"), gnu::always_inline]] inline void blend_row(uint8_t* out, uint32_t n, __m256i block,
                                                                 const uint8_t* limit) {
  if (n > 32) [[unlikely]] {
    uint8_t* const last = out + n - 32;
    for (uint8_t* at = out; at < last; at += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), block);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(last), block);
    return;
  }
  if (n > 16) {
    const __m128i half = _mm256_castsi256_si128(block);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), half);
    return;
  }
  if (limit - out < 16) [[unlikely]] {
    if (n > 0) put_row<16>(out, n, static_cast<uint8_t>(_mm256_extract_epi8(block, 0)));
    return;
  }
  const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBlendMasks + 16 - n));
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_blendv_epi8(old, _mm256_castsi256_si128(block), mask));
}

// Listed rows (see RowRecording), each in its colour, into the frame.
[[gnu::target("avx2")]] void draw_listed_32(const uint32_t* place, const uint32_t* pixels, size_t n) {
  uint8_t* const frame = frame_buffer;
  const uint8_t* const limit = frame + frame_room(frame);
  for (size_t i = 0; i < n; ++i)
    blend_row(frame + place[i], pixels[i] & 0xFFFF, _mm256_set1_epi8(static_cast<char>(pixels[i] >> 16)), limit);
}
[[gnu::target("avx2")]] void mark_rows_32(uint8_t* out, size_t size, const uint32_t* place, const uint32_t* counts,
                                          size_t n, uint8_t value) {
  const __m256i block = _mm256_set1_epi8(static_cast<char>(value));
  for (size_t i = 0; i < n; ++i) blend_row(out + place[i], counts[i] & 0xFFFF, block, out + size);
}

// put_row's stores, and the listed faces' rows drawn by blend_row.
struct BlendRows : BlockRows<32> {
  static void draw_face_rows(const uint32_t* end) {
    draw_listed_32(face_row_list.place, face_row_list.pixels, static_cast<size_t>(end - face_row_list.place));
  }
};

[[gnu::target("avx2")]] void flat_rows_32(const Vertex* p, int count, const Survey& s, uint8_t colour,
                                          int64_t& first, int64_t& end) {
  flat_rows_in<BlockRows<32>>(LoadedPoints{p}, count, s, colour, first, end);
}
[[gnu::target("avx2")]] void gouraud_rows_32(const Vertex* p, int count, const Survey& s) {
  gouraud_rows_of<BlockRamp<32>>(p, count, s);
}

// Whether every byte of `rows` rows of n bytes (n >= 1), a pitch apart from `at`, is `value`.
// The rows of one box are all as long, so the loads a row takes are chosen once for the box:
// two that overlap for a row of up to twice their width, nothing read past a row.
template <typename Word>
[[gnu::always_inline]] inline bool rows_hold_pairs(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  Word want;
  std::memset(&want, value, sizeof want);
  for (int y = 0; y < rows; ++y, at += pitch) {
    Word first, last;
    std::memcpy(&first, at, sizeof first);
    std::memcpy(&last, at + n - sizeof last, sizeof last);
    if (((first ^ want) | (last ^ want)) != 0) return false;
  }
  return true;
}
[[gnu::target("avx2")]] bool rows_hold_32(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  const __m256i block = _mm256_set1_epi8(static_cast<char>(value));
  if (n > 32) {
    for (int y = 0; y < rows; ++y, at += pitch) {
      const uint8_t* const last = at + n - 32;
      __m256i differ = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(last)), block);
      for (const uint8_t* b = at; b < last; b += 32)
        differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), block));
      if (!_mm256_testz_si256(differ, differ)) return false;
    }
    return true;
  }
  if (n >= 16) {
    const __m128i half = _mm256_castsi256_si128(block);
    for (int y = 0; y < rows; ++y, at += pitch) {
      const __m128i differ =
          _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), half),
                       _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 16)), half));
      if (!_mm_testz_si128(differ, differ)) return false;
    }
    return true;
  }
  if (n >= 8) return rows_hold_pairs<uint64_t>(at, pitch, rows, n, value);
  if (n >= 4) return rows_hold_pairs<uint32_t>(at, pitch, rows, n, value);
  if (n >= 2) return rows_hold_pairs<uint16_t>(at, pitch, rows, n, value);
  return rows_hold_pairs<uint8_t>(at, pitch, rows, n, value);
}

[[gnu::target("avx2")]] void flat_record_32(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<32>>, false>(poly); }
[[gnu::target("avx2")]] void flat_record_32_high(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<32>>, true>(poly); }
[[gnu::target("avx2")]] void flat_inside_32(FLAT_INSIDE_ARGS) {
  flat_inside<RowsWalk<BlockRows<32>>>(x, y, corner, count, colour);
}
[[gnu::target("avx2")]] void flat_list_32(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, BlendRows>(x, y, faces, n) : flat_list_listed<false, BlendRows>(x, y, faces, n);
}
[[gnu::target("avx2")]] void flat_list_recorded_32(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, void>(x, y, faces, n) : flat_list_listed<false, void>(x, y, faces, n);
}

RowWalks row_walks_32() {
  return {flat_rows_32,          gouraud_rows_32,
          {flat_record_32, flat_record_32_high},
          flat_inside_32,        flat_list_32,
          flat_list_recorded_32, draw_listed_32,
          mark_rows_32,          rows_hold_32};
}

}  // namespace raster_detail

#endif
