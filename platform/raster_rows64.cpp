// The 64-byte path (AVX-512): a flat row of up to 64 bytes is one masked store, a longer one
// whole 64-byte stores and one more laid over its last 64 bytes; the polygon rows are short,
// and the number of stores, not their width, is what bounds their speed (a masked store costs
// more than a plain one, so only the short rows take it). Gouraud rows pick their bytes with a
// two-register byte permute. Model faces are listed a list at a time and drawn from the list
// (platform/face_rows.h).
#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/face_rows.h"
#include "platform/raster_rows.h"

namespace raster_detail {

// The store masks of the rows of 0 to 64 pixels.
constexpr auto short_row_masks = [] {
  std::array<uint64_t, 65> masks{};
  for (int n = 0; n < 64; ++n) masks[n] = (uint64_t(1) << n) - 1;
  masks[64] = ~uint64_t(0);
  return masks;
}();

[[gnu::target(FLAT_WIDE_TARGET)]] void draw_face_rows(const uint32_t* end);

// The rows of a polygon that needs no cut, each its first column in the low 16 bits and its
// pixels in the high 16 (none where its edges cross). A polygon inside the frame has no more rows
// than the screen; a run is listed in blocks of 16, which can reach 15 past its end.
struct FlatRowList {
  static constexpr int kRoom = HIGH_HEIGHT + 16;
  alignas(64) uint32_t row[kRoom];
};
// One list for every polygon, outside the stack: a frame aligned for it would cost each polygon
// stores of its own.
FlatRowList flat_row_list;

struct MaskedRows {
  [[gnu::target(FLAT_WIDE_TARGET)]] static void put(uint8_t* out, int64_t n, uint8_t colour) {
    if (n > kShort) {
      const __m512i block = _mm512_set1_epi8(static_cast<char>(colour));
      uint8_t* const last = out + n - 64;
      for (; out < last; out += 64) _mm512_storeu_si512(out, block);
      _mm512_storeu_si512(last, block);
      return;
    }
    put_short(out, n, colour);
  }
  // flat_rows_as for a polygon that needs no cut, its rows listed run by run and then drawn in one
  // loop. A run's rows are listed 16 at a time in vector lanes, at a few instructions a row where
  // walking them one by one cost as much as their stores; drawn from the list, the stores follow
  // one another with nothing between them. The edges' x are kept in the lanes across the runs,
  // and little else is stored: each store a polygon makes waits its turn behind the rows still
  // queued from the one before. Polygons of fewer than kListFrom rows take flat_rows_as, for
  // which the listing would cost more than it saves.
  static constexpr int64_t kListFrom = 16;
  template <int Pitch, typename Points>
  [[gnu::always_inline]] static inline void walk_listed(
      const Points& p, int count, const Survey& s, uint8_t colour, int64_t& last_first, int64_t& last_end) {
    const auto walked = walk_lanes(
        p, count, s, flat_row_list.row,
        [](uint32_t* at, uint32_t* end, int64_t, const FlatBits& l, const FlatBits& r, const FlatBits& lstep,
           const FlatBits& rstep) __attribute__((always_inline)) {
              FlatBits lk = l, rk = r;
              for (uint32_t* block = at; block < end; block += 16, lk += lstep, rk += rstep) {
                const FlatBits first = reinterpret_cast<FlatBits>(reinterpret_cast<FlatLanes>(lk) >> 8);
                const FlatLanes n =
                    reinterpret_cast<FlatLanes>(reinterpret_cast<FlatBits>(reinterpret_cast<FlatLanes>(rk) >> 8) - first);
                const FlatBits row = first | reinterpret_cast<FlatBits>(n > 0 ? n : 0) << 16;
                std::memcpy(block, &row, 64);
              }
            });
    draw_list(frame_buffer + s.ymin * Pitch, Pitch, flat_row_list.row, walked.end, colour);
    // The last row drawn, as the span registers are left.
    const int64_t last_row = (walked.y - 1) * Pitch;
    last_first = last_row + walked.left_x();
    last_end = last_row + walked.right_x();
  }
  // The rows listed from `at` to `end`, the first of them at `row`.
  [[gnu::target(FLAT_WIDE_TARGET)]] static void draw_list(uint8_t* row, int64_t pitch, const uint32_t* at,
                                                           const uint32_t* end, uint8_t colour) {
    const __m512i block = _mm512_set1_epi8(static_cast<char>(colour));
    for (; at != end; ++at, row += pitch) {
      uint16_t first, n;
      std::memcpy(&first, at, 2);
      std::memcpy(&n, reinterpret_cast<const uint8_t*>(at) + 2, 2);
      if (n > kShort) {
        // Up to 128 pixels in two stores with no loop.
        uint8_t* const out = row + first;
        uint8_t* const last = out + n - 64;
        _mm512_storeu_si512(out, block);
        if (n > 2 * kShort) [[unlikely]]
          for (uint8_t* at_block = out + 64; at_block < last; at_block += 64) _mm512_storeu_si512(at_block, block);
        _mm512_storeu_si512(last, block);
        continue;
      }
      // The mask made rather than read from short_row_masks: a load a row less in a loop bound
      // by its stores, which measured faster.
      _mm512_mask_storeu_epi8(row + first, _bzhi_u64(~0ull, n), block);
    }
  }
  // The faces' rows listed by flat_list_listed.
  static void draw_face_rows(const uint32_t* end) { raster_detail::draw_face_rows(end); }
  // put for a row of 1 to kShort bytes.
  static constexpr int64_t kShort = 64;
  [[gnu::target(FLAT_WIDE_TARGET)]] static void put_short(uint8_t* out, int64_t n, uint8_t colour) {
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, static_cast<uint32_t>(n)), _mm512_set1_epi8(static_cast<char>(colour)));
  }
};
// A ramp of up to 64 pixels in one masked store; a longer one in blocks of 64, the last laid
// over its end (a row of up to 128 pixels in two stores, with no loop). The 64 words
// colour + j * step go in two registers, and one permute takes bits 8..15 of each.
struct MaskedRamp {
  // A row of no pixels writes none. `Listed`: the mask of a short row is read from the list
  // above rather than made, one instruction in place of three.
  template <bool Listed = false>
  [[gnu::target(GOURAUD_WIDE_TARGET)]] static void put(uint8_t* out, int64_t n, uint16_t colour, uint16_t step) {
    const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i odd = _mm512_set_epi8(127, 125, 123, 121, 119, 117, 115, 113, 111, 109, 107, 105, 103, 101, 99, 97,
                                        95, 93, 91, 89, 87, 85, 83, 81, 79, 77, 75, 73, 71, 69, 67, 65, 63, 61, 59, 57,
                                        55, 53, 51, 49, 47, 45, 43, 41, 39, 37, 35, 33, 31, 29, 27, 25, 23, 21, 19, 17,
                                        15, 13, 11, 9, 7, 5, 3, 1);
    const __m512i low = _mm512_add_epi16(_mm512_set1_epi16(static_cast<int16_t>(colour)),
                                         _mm512_mullo_epi16(lanes, _mm512_set1_epi16(static_cast<int16_t>(step))));
    const __m512i high = _mm512_add_epi16(low, _mm512_slli_epi16(_mm512_set1_epi16(static_cast<int16_t>(step)), 5));
    if (n <= 64) [[likely]] {
      const uint64_t mask = Listed ? short_row_masks[n] : _bzhi_u64(~0ull, static_cast<uint32_t>(n));
      _mm512_mask_storeu_epi8(out, mask, _mm512_permutex2var_epi8(low, odd, high));
      return;
    }
    uint8_t* const last = out + n - 64;
    _mm512_storeu_si512(out, _mm512_permutex2var_epi8(low, odd, high));
    if (n > 128) {
      const __m512i block_step = _mm512_set1_epi16(static_cast<int16_t>(step * 64));
      __m512i l = low, h = high;
      for (out += 64; out < last; out += 64) {
        l = _mm512_add_epi16(l, block_step);
        h = _mm512_add_epi16(h, block_step);
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(l, odd, h));
      }
    }
    const __m512i back = _mm512_set1_epi16(static_cast<int16_t>((n - 64) * step));
    _mm512_storeu_si512(last, _mm512_permutex2var_epi8(_mm512_add_epi16(low, back), odd, _mm512_add_epi16(high, back)));
  }
  // A Tame run's rows listed 16 at a time in vectors (see TameRows) from its first row on,
  // the polygon's row `first_row`; worked out row by row, that was most of a short row's
  // instructions. The values are those of gouraud_rows_in's row loop, in 32 bits: on the rows
  // drawn, x and the colours less the base lie between 0 and 2^31 (rows past the run's end are
  // worked out, wrapping, and not drawn).
  template <bool Svga>
  [[gnu::target(GOURAUD_WIDE_TARGET)]] static void list_rows(TameRows& list, int64_t first_row, int64_t rows,
                                                              int64_t pitch, const TameRun& r) {
    using Lanes = int32_t __attribute__((vector_size(64)));
    using Bits = uint32_t __attribute__((vector_size(64)));
    // Walked in unsigned lanes, which wrap.
    constexpr Bits lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#define TAME_WALK(at, by) (static_cast<uint32_t>(at) + lane * static_cast<uint32_t>(by))
    Bits lx = TAME_WALK(r.lx, r.ldx), rx = TAME_WALK(r.rx, r.rdx), la = TAME_WALK(r.la, r.lda), ra = TAME_WALK(r.ra, r.rda);
#undef TAME_WALK
    for (int64_t k = first_row; k < first_row + rows; k += 16) {
      // The right ends shift as signed, as the row loop's do.
      const Bits from = lx >> 8, n = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(rx) >> 8) - from;
      const Bits d = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(ra) >> 8) - (la >> 8);
      const Bits s = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(d) >> 31);
      // A row with nothing to draw is drawn with no pixels (an empty store into the frame
      // costs less than a branch that goes either way).
      const Bits shown = reinterpret_cast<Bits>(reinterpret_cast<Lanes>(n) > 0 ? reinterpret_cast<Lanes>(n) : 0);
      const Bits index = (Svga ? shown >> 1 : shown) * 256 + ((d ^ s) - s);
      const Bits start = la & 0xFF00u, place = from + (lane + static_cast<uint32_t>(k)) * static_cast<uint32_t>(pitch);
      std::memcpy(list.place + k, &place, 64);
      std::memcpy(list.count + k, &shown, 64);
      std::memcpy(list.at + k, &index, 64);
      std::memcpy(list.sign + k, &s, 64);
      std::memcpy(list.colour + k, &start, 64);
      lx += static_cast<uint32_t>(r.ldx * 16), rx += static_cast<uint32_t>(r.rdx * 16);
      la += static_cast<uint32_t>(r.lda * 16), ra += static_cast<uint32_t>(r.rda * 16);
    }
  }
  // The first `rows` rows listed, the first of them starting at `row`.
  template <bool Svga>
  [[gnu::target(GOURAUD_WIDE_TARGET)]] static void draw_rows(uint8_t* row, const TameRows& list, int64_t rows,
                                                              const int16_t* steps) {
    for (int64_t k = 0; k < rows; ++k) {
      int32_t step = steps[list.at[k]];
      if constexpr (Svga) step >>= 1;
      step = (step ^ list.sign[k]) - list.sign[k];
      put<true>(row + list.place[k], list.count[k], static_cast<uint16_t>(list.colour[k]), static_cast<uint16_t>(step));
    }
  }
};

[[gnu::target(FLAT_WIDE_TARGET)]] void flat_rows_64(const Vertex* p, int count, const Survey& s,
                                                            uint8_t colour, int64_t& first, int64_t& end) {
  flat_rows_in<MaskedRows>(LoadedPoints{p}, count, s, colour, first, end);
}
[[gnu::target(GOURAUD_WIDE_TARGET)]] void gouraud_rows_64(const Vertex* p, int count, const Survey& s) {
  gouraud_rows_of<MaskedRamp>(p, count, s);
}

// n bytes of `block` from `out` on: one masked store for a row of up to 64, whole stores and
// an overlapping last one for a longer row.
[[gnu::target(FLAT_WIDE_TARGET), gnu::always_inline]] inline void store_row(uint8_t* out, uint32_t n, __m512i block) {
  if (n > MaskedRows::kShort) [[unlikely]] {
    uint8_t* const last = out + n - 64;
    for (uint8_t* block_at = out; block_at < last; block_at += 64) _mm512_storeu_si512(block_at, block);
    _mm512_storeu_si512(last, block);
    return;
  }
  _mm512_mask_storeu_epi8(out, _bzhi_u64(~0ull, n), block);
}

// The listed rows from the list's start up to `end`, drawn in order: one short loop whose
// exit is mispredicted once a list, where each face's rows were a loop of their own that
// mispredicted at the end of each run.
[[gnu::target(FLAT_WIDE_TARGET), gnu::always_inline]] inline void draw_rows_from(const uint32_t* place,
                                                                                  const uint32_t* pixels,
                                                                                  const uint32_t* end) {
  uint8_t* const frame = frame_buffer;
  for (const uint32_t* at = place; at != end; ++at, ++pixels)
    // The colour broadcast straight from its byte of the list.
    store_row(frame + *at, *pixels & 0xFFFF, _mm512_set1_epi8(reinterpret_cast<const char*>(pixels)[2]));
}
[[gnu::target(FLAT_WIDE_TARGET)]] void draw_face_rows(const uint32_t* end) {
  draw_rows_from(face_row_list.place, face_row_list.pixels, end);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void draw_rows_of(const uint32_t* place, const uint32_t* pixels, size_t n) {
  draw_rows_from(place, pixels, place + n);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void mark_rows_wide(uint8_t* frame, size_t, const uint32_t* place, const uint32_t* counts,
                                                      size_t rows, uint8_t value) {
  const __m512i block = _mm512_set1_epi8(static_cast<char>(value));
  for (size_t i = 0; i < rows; ++i) store_row(frame + place[i], counts[i] & 0xFFFF, block);
}

// Whether every byte of `rows` rows of n bytes (n >= 1), a pitch apart from `at`, is `value`.
[[gnu::target(FLAT_WIDE_TARGET)]] bool rows_hold_wide(const uint8_t* at, size_t pitch, int rows, size_t n,
                                                      uint8_t value) {
  const __m512i block = _mm512_set1_epi8(static_cast<char>(value));
  if (n <= 64) {
    const __mmask64 mask = _bzhi_u64(~0ull, static_cast<uint32_t>(n));
    for (int y = 0; y < rows; ++y, at += pitch)
      if (_mm512_mask_cmpneq_epi8_mask(mask, _mm512_maskz_loadu_epi8(mask, at), block) != 0) return false;
    return true;
  }
  for (int y = 0; y < rows; ++y, at += pitch) {
    const uint8_t* const last = at + n - 64;
    __mmask64 differ = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(last), block);
    for (const uint8_t* b = at; b < last; b += 64) differ |= _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(b), block);
    if (differ != 0) return false;
  }
  return true;
}

[[gnu::target(FLAT_WIDE_TARGET)]] void flat_record_64(FlatPolygon& poly) { flat_record<RowsWalk<MaskedRows>, false>(poly); }
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_record_64_high(FlatPolygon& poly) {
  flat_record<RowsWalk<MaskedRows>, true>(poly);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_inside_64(FLAT_INSIDE_ARGS) {
  flat_inside<RowsWalk<MaskedRows>>(x, y, corner, count, colour);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_list_64(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, MaskedRows>(x, y, faces, n) : flat_list_listed<false, MaskedRows>(x, y, faces, n);
}
[[gnu::target(FLAT_WIDE_TARGET)]] void flat_list_recorded_64(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, void>(x, y, faces, n) : flat_list_listed<false, void>(x, y, faces, n);
}

RowWalks row_walks_64() {
  __builtin_cpu_init();
  // Without the byte permute the gouraud rows take the 32-byte ramps.
  const bool permutes = __builtin_cpu_supports("avx512vbmi");
  return {flat_rows_64,          permutes ? gouraud_rows_64 : row_walks_32().gouraud,
          {flat_record_64, flat_record_64_high},
          flat_inside_64,        flat_list_64,
          flat_list_recorded_64, draw_rows_of,
          mark_rows_wide,        rows_hold_wide};
}

}  // namespace raster_detail

#endif
