// The span loops whose cost is one table lookup a pixel, 16 lookups to an instruction with the
// AVX-512 gather, and the 256-entry shade table applied to 64 texels at once with two byte
// permutes. Only built for x86-64; chosen at run time.
#include "platform/span_wide.h"

#if defined(__x86_64__)

// g++ 12 takes the deliberately undefined pass-through operand inside many AVX-512 intrinsics
// for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define VD_WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

namespace {

bool processor_has_wide() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

const bool supported = processor_has_wide();
bool enabled = supported;

// The bytes table[index] of the lanes in `lanes` (0 in the others), each in the low byte of its
// lane. The gather reads a dword at each index, so indices past `last_dword` (the table's last
// three bytes) read the last dword and shift their byte down: nothing past the table is read.
VD_WIDE inline __m512i gather_bytes(__m512i index, const uint8_t* table, int last_dword, __mmask16 lanes) {
  const __m512i at = _mm512_min_epu32(index, _mm512_set1_epi32(last_dword));
  const __m512i shift = _mm512_slli_epi32(_mm512_sub_epi32(index, at), 3);
  const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, at, table, 1);
  return _mm512_srlv_epi32(words, shift);
}

VD_WIDE inline __mmask16 first_lanes(int64_t left) {
  return left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
}

const __m512i* lane_numbers() {
  alignas(64) static const int32_t numbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  return reinterpret_cast<const __m512i*>(numbers);
}

}  // namespace

bool wide_spans_enabled() { return enabled; }

bool set_wide_spans(bool on) {
  const bool was = enabled;
  enabled = on && supported;
  return was;
}

VD_WIDE void shade_levels_wide(uint8_t* out, int64_t count, int32_t level, int32_t step, const uint8_t* block) {
  constexpr int kLastDword = 128 * 256 - 4;
  const __m512i lanes_step = _mm512_mullo_epi32(_mm512_load_si512(lane_numbers()), _mm512_set1_epi32(step));
  const __m512i block_step = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step) * 16u));
  const __m512i top = _mm512_set1_epi32(127);
  __m512i levels = _mm512_add_epi32(_mm512_set1_epi32(level), lanes_step);
  for (int64_t k = 0; k < count; k += 16, levels = _mm512_add_epi32(levels, block_step)) {
    const __mmask16 lanes = first_lanes(count - k);
    const __m512i table = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(levels, 8), _mm512_setzero_si512()), top);
    const __m512i pixels = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(lanes, out + k));
    const __m512i index = _mm512_or_si512(_mm512_slli_epi32(table, 8), pixels);
    _mm_mask_storeu_epi8(out + k, lanes, _mm512_cvtepi32_epi8(gather_bytes(index, block, kLastDword, lanes)));
  }
}

VD_WIDE void texture_wide(uint8_t* out, int64_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                          const uint8_t* page, const uint8_t* shade, bool masked) {
  constexpr int kLastDword = 64 * 64 - 4;
  const __m512i shade0 = _mm512_loadu_si512(shade), shade1 = _mm512_loadu_si512(shade + 64);
  const __m512i shade2 = _mm512_loadu_si512(shade + 128), shade3 = _mm512_loadu_si512(shade + 192);
  const __m512i numbers = _mm512_load_si512(lane_numbers());
  const __m512i lanes_du = _mm512_mullo_epi32(numbers, _mm512_set1_epi32(static_cast<int32_t>(du)));
  const __m512i lanes_dv = _mm512_mullo_epi32(numbers, _mm512_set1_epi32(static_cast<int32_t>(dv)));
  const __m512i row_bits = _mm512_set1_epi32(63 * 64), column_bits = _mm512_set1_epi32(63);
  for (int64_t k = 0; k < count; k += 64) {
    __m128i part[4];
    for (int g = 0; g < 4; ++g) {
      const int64_t at = k + 16 * g;
      if (at >= count) {
        part[g] = _mm_setzero_si128();
        continue;
      }
      // Only bits 8..13 of each coordinate count, so the walk wraps in 32 bits as it would in 16.
      const auto offset = static_cast<uint32_t>(at);
      const __m512i us = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(u + offset * du)), lanes_du);
      const __m512i vs = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(v + offset * dv)), lanes_dv);
      const __m512i index = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(vs, 2), row_bits),
                                            _mm512_and_si512(_mm512_srli_epi32(us, 8), column_bits));
      part[g] = _mm512_cvtepi32_epi8(gather_bytes(index, page, kLastDword, first_lanes(count - at)));
    }
    __m512i texels = _mm512_castsi128_si512(part[0]);
    texels = _mm512_inserti32x4(texels, part[1], 1);
    texels = _mm512_inserti32x4(texels, part[2], 2);
    texels = _mm512_inserti32x4(texels, part[3], 3);
    // Bits 0..6 pick the byte of a 128-byte half of the table, bit 7 the half.
    const __m512i low = _mm512_permutex2var_epi8(shade0, texels, shade1);
    const __m512i high = _mm512_permutex2var_epi8(shade2, texels, shade3);
    const __m512i shaded = _mm512_mask_blend_epi8(_mm512_movepi8_mask(texels), low, high);
    const int64_t left = count - k;
    __mmask64 store = left >= 64 ? ~__mmask64(0) : (__mmask64(1) << left) - 1;
    if (masked) store &= _mm512_test_epi8_mask(texels, texels);
    _mm512_mask_storeu_epi8(out + k, store, shaded);
  }
}

#else

bool wide_spans_enabled() { return false; }
bool set_wide_spans(bool) { return false; }

#endif
