// The span loops whose cost is one table lookup a pixel, 16 lookups to an instruction with the
// AVX-512 gather, and the 256-entry shade table applied to 64 texels at once with two byte
// permutes. Only built for x86-64; chosen at run time.
#include "platform/span_wide.h"

#if defined(__x86_64__)

#include <algorithm>
#include <cstring>

#include "platform/row_path.h"
#include "platform/video.h"
#include "platform/wide_lanes.h"

// Every wide form of the file lies between here and the end of this block.
WIDE_WARNINGS_OFF

#define VD_WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#define TEXTURE_WALK_TARGET VD_WIDE
#include "platform/texture_walk.h"

namespace {

bool processor_has_wide() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && row_path_allowed(64);
}

// The AVX2 forms need nothing beyond the 32-byte path, which asks the processor for AVX2.
const bool has_wide = processor_has_wide(), has_avx2 = row_path_allowed(32);
// The widest form there is, chosen once.
const SpanForm chosen = has_wide ? SpanForm::avx512 : has_avx2 ? SpanForm::avx2 : SpanForm::plain;
SpanForm form = chosen;

// The bytes table[index], each in the low byte of its lane; every index lies inside the table
// (a masked gather costs far more than reading a few bytes more). The gather reads a dword at
// each index, so indices past `last_dword` (the table's last three bytes) read the last dword
// and shift their byte down: nothing past the table is read.
VD_WIDE inline __m512i gather_bytes(__m512i index, const uint8_t* table, int last_dword) {
  const __m512i at = _mm512_min_epu32(index, _mm512_set1_epi32(last_dword));
  const __m512i shift = _mm512_slli_epi32(_mm512_sub_epi32(index, at), 3);
  return _mm512_srlv_epi32(_mm512_i32gather_epi32(at, table, 1), shift);
}

const __m512i* lane_numbers() {
  alignas(64) static const int32_t numbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  return reinterpret_cast<const __m512i*>(numbers);
}

}  // namespace

SpanForm span_form() { return form; }

SpanForm set_span_form(SpanForm to) {
  const SpanForm was = form;
  const bool there = to == SpanForm::avx512 ? has_wide : to == SpanForm::avx2 ? has_avx2 : true;
  form = there ? to : SpanForm::plain;
  return was;
}

bool wide_spans_enabled() { return form == SpanForm::avx512; }

bool set_wide_spans(bool on) {
  const bool was = form != SpanForm::plain;
  form = on ? chosen : SpanForm::plain;
  return was;
}

namespace {

// A 256-byte table, its quarters in t0..t3, applied to 64 bytes: bits 0..6 pick the byte of a
// 128-byte half, bit 7 (set in `high`) the half.
VD_WIDE inline __m512i table_lookup(__m512i t0, __m512i t1, __m512i t2, __m512i t3, __m512i bytes, __mmask64 high) {
  return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(t0, bytes, t1), _mm512_permutex2var_epi8(t2, bytes, t3));
}

// The 256-byte table at `row` applied to 64 bytes, high their top bits (see table_lookup).
VD_WIDE inline __m512i table_bytes(const uint8_t* row, __m512i bytes, __mmask64 high) {
  return table_lookup(_mm512_loadu_si512(row), _mm512_loadu_si512(row + 64), _mm512_loadu_si512(row + 128),
                      _mm512_loadu_si512(row + 192), bytes, high);
}

// shade_levels_wide for a run whose levels cross few tables: each chunk of 64 pixels applies
// the tables its levels cross, one after another, to all its pixels by permutes, and keeps for
// each pixel the byte of its own table. The levels only rise or only fall, so a chunk's tables
// run from its first pixel's to its last's.
VD_WIDE __attribute__((noinline)) void shade_by_permutes(uint8_t* out, int64_t count, int32_t level, int32_t step,
                                                         const uint8_t* block) {
  const __m512i lanes_step = _mm512_mullo_epi32(_mm512_load_si512(lane_numbers()), _mm512_set1_epi32(step));
  const __m512i block_step = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step) * 16u));
  __m512i levels = _mm512_add_epi32(_mm512_set1_epi32(level), lanes_step);
  for (int64_t k = 0; k < count; k += 64) {
    const int64_t left = std::min<int64_t>(count - k, 64);
    const int64_t first = std::clamp<int64_t>((level + k * step) >> 8, 0, 127);
    const int64_t last = std::clamp<int64_t>((level + (k + left - 1) * step) >> 8, 0, 127);
    const __mmask64 lanes = ~__mmask64(0) >> (64 - left);
    const __m512i pixels = _mm512_maskz_loadu_epi8(lanes, out + k);
    // Each lane's table as a byte: the signed narrowing holds it to 127, the max to 0. Lanes
    // past the run's end wrap in 32 bits and are not stored.
    __m128i part[4];
    for (int g = 0; g < 4; ++g, levels = _mm512_add_epi32(levels, block_step))
      part[g] = _mm512_cvtsepi32_epi8(_mm512_srai_epi32(levels, 8));
    __m512i table = _mm512_inserti32x4(_mm512_castsi128_si512(part[0]), part[1], 1);
    table = _mm512_inserti32x4(_mm512_inserti32x4(table, part[2], 2), part[3], 3);
    table = _mm512_max_epi8(table, _mm512_setzero_si512());
    // How many tables each lane lies past the chunk's first.
    const __m512i past = _mm512_abs_epi8(_mm512_sub_epi8(table, _mm512_set1_epi8(static_cast<char>(first))));
    const __mmask64 high = _mm512_movepi8_mask(pixels);
    const uint8_t* row = block + first * 256;
    const int64_t row_step = last > first ? 256 : -256;
    __m512i shaded = table_bytes(row, pixels, high);
    __m512i seen = _mm512_setzero_si512();
    for (int64_t t = 1; t <= (last > first ? last - first : first - last); ++t) {
      row += row_step;
      seen = _mm512_add_epi8(seen, _mm512_set1_epi8(1));
      shaded = _mm512_mask_mov_epi8(shaded, _mm512_cmpeq_epi8_mask(past, seen), table_bytes(row, pixels, high));
    }
    _mm512_mask_storeu_epi8(out + k, lanes, shaded);
  }
}

}  // namespace

VD_WIDE void shade_levels_wide(uint8_t* out, int64_t count, int32_t level, int32_t step, const uint8_t* block) {
  // Measured on the benchmark's polygons: a table by permutes costs about a quarter of a gather
  // of 16 (its four loads bound it), so a run whose levels cross at most four tables for each
  // 16 of its pixels takes them by permutes; a run shorter than this, whose set-up the
  // permutes would not repay, gathers.
  constexpr int64_t kPermuteTables = 4, kPermuteShortest = 24;
  const int64_t first = std::clamp<int64_t>(level >> 8, 0, 127);
  const int64_t last = std::clamp<int64_t>((level + (count - 1) * int64_t(step)) >> 8, 0, 127);
  if (count >= kPermuteShortest && (last > first ? last - first : first - last) <= kPermuteTables * ((count + 15) / 16))
    return shade_by_permutes(out, count, level, step, block);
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
    _mm_mask_storeu_epi8(out + k, lanes, _mm512_cvtepi32_epi8(gather_bytes(index, block, kLastDword)));
  }
}

namespace {

// The texels of 64 pixels by gathers, 16 at a time; lanes from `count` on are 0.
VD_WIDE __attribute__((noinline)) __m512i gather_texels(int64_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                                     const uint8_t* page) {
  constexpr int kLastDword = 64 * 64 - 4;
  const __m512i numbers = _mm512_load_si512(lane_numbers());
  const __m512i lanes_du = _mm512_mullo_epi32(numbers, _mm512_set1_epi32(static_cast<int32_t>(du)));
  const __m512i lanes_dv = _mm512_mullo_epi32(numbers, _mm512_set1_epi32(static_cast<int32_t>(dv)));
  const __m512i row_bits = _mm512_set1_epi32(63 * 64), column_bits = _mm512_set1_epi32(63);
  __m128i part[4];
  for (int g = 0; g < 4; ++g) {
    const int64_t at = 16 * g;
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
    part[g] = _mm512_cvtepi32_epi8(gather_bytes(index, page, kLastDword));
  }
  __m512i texels = _mm512_castsi128_si512(part[0]);
  texels = _mm512_inserti32x4(texels, part[1], 1);
  texels = _mm512_inserti32x4(texels, part[2], 2);
  return _mm512_inserti32x4(texels, part[3], 3);
}

// The steps of pixels 2j (the low byte of word j) in `Walks` 16-bit walks side by side, each
// of 64 / Walks pixels in its share of the words: 2j * dc for its word j, dc in every word.
template <int Walks = 1>
VD_WIDE inline __m512i even_steps(__m512i dc) {
  struct Words {
    alignas(64) uint16_t word[32];
  };
  static constexpr Words evens = [] {
    Words w{};
    for (int j = 0; j < 32; ++j) w.word[j] = static_cast<uint16_t>(2 * (j % (32 / Walks)));
    return w;
  }();
  return _mm512_mullo_epi16(_mm512_load_si512(evens.word), dc);
}

// The high bytes of 64 16-bit coordinates c + k * dc, byte k each, given even_steps(dc): word j
// of the even pixels' walk shifted down gives byte 2j, the odd pixels' high byte stays in place.
VD_WIDE inline __m512i high_bytes(__m512i c, __m512i dc, __m512i evens) {
  const __m512i even = _mm512_add_epi16(c, evens);
  const __m512i odd = _mm512_add_epi16(even, dc);
  // Bits from `odd` where the mask is set, from `even >> 8` elsewhere (0xE4: c ? a : b). The
  // constant comes last so that `odd`, not a copy of the constant, takes the result.
  return _mm512_ternarylogic_epi32(odd, _mm512_srli_epi16(even, 8), _mm512_set1_epi16(static_cast<int16_t>(0xFF00)), 0xE4);
}

// The rows a walk of `count` pixels from v crosses, from `low` to `high`, in the 16-bit walk's terms.
inline void row_run(uint16_t v, uint16_t dv, int64_t count, int32_t& low, int32_t& high) {
  const int32_t first = v >> 8;
  const int32_t last = (int32_t(v) + int32_t(count - 1) * int32_t(static_cast<int16_t>(dv))) >> 8;
  low = std::min(first, last);
  high = std::max(first, last);
}

// Groups of eight texture rows the permutes of `rows` rows take: the page has 64 rows, so a run
// of more takes every row once.
inline int32_t row_groups(int32_t rows) { return (std::min(rows, 64) + 7) / 8; }

// How the permutes take `rows` rows: in row_groups groups of eight, or, for two rows or four,
// in one permute or two (-1, -2) instead of a group's four. Nearly a third of the chunks of
// small polygons cross four rows or fewer.
inline int32_t row_shape(int32_t rows) { return rows <= 2 ? -1 : rows <= 4 ? -2 : row_groups(rows); }

// Whether the `left` pixels from a chunk's start (64 at most count), crossing `rows` texture
// rows, cost less by gathers than by permutes. A gather of 16 texels takes about as long as
// three or four groups of eight rows: a long chunk permutes however many rows it crosses, a
// short one over many rows (a far face's, the whole page in a few pixels) gathers.
constexpr int32_t kGroupsAGather = 3;
inline bool gathers_pay(int64_t left, int32_t rows) {
  return kGroupsAGather * static_cast<int32_t>((std::min<int64_t>(left, 64) + 15) / 16) < row_groups(rows);
}

// Texture rows two short spans may cross together and still share one chunk of permutes.
constexpr int kPairRows = 40;
// Likewise for four spans of at most 16 pixels.
constexpr int kQuadRows = 40;

// The number in a vector's first 16-bit lane.
VD_WIDE inline uint16_t first_word(__m512i x) { return static_cast<uint16_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(x))); }

// The texels of pixels on the eight rows from `row` (wrapping at the page's foot), `index` being
// each pixel's column with bit 6 set on the odd rows, `second` and `third` its bits 1 and 2 of
// the row: four two-row permutes, then the row picked by the bits.
VD_WIDE __attribute__((always_inline)) inline __m512i eight_rows(const uint8_t* page, int32_t row, __m512i index, __mmask64 second, __mmask64 third) {
  row &= 63;
  // Rows past the page's foot wrap to its head.
  const uint8_t* const at = page + row * 64;
  auto in = [&](int r) { return row <= 56 ? at + r * 64 : page + ((row + r) & 63) * 64; };
  const __m512i p0 = _mm512_permutex2var_epi8(_mm512_loadu_si512(in(0)), index, _mm512_loadu_si512(in(1)));
  const __m512i p1 = _mm512_permutex2var_epi8(_mm512_loadu_si512(in(2)), index, _mm512_loadu_si512(in(3)));
  const __m512i p2 = _mm512_permutex2var_epi8(_mm512_loadu_si512(in(4)), index, _mm512_loadu_si512(in(5)));
  const __m512i p3 = _mm512_permutex2var_epi8(_mm512_loadu_si512(in(6)), index, _mm512_loadu_si512(in(7)));
  return _mm512_mask_blend_epi8(third, _mm512_mask_blend_epi8(second, p0, p1), _mm512_mask_blend_epi8(second, p2, p3));
}


// The texels of one span through the shade table held in four registers, 64 pixels a chunk.
template <bool Masked>
struct WideTexels {
  __m512i shade0, shade1, shade2, shade3;
  const uint8_t* page;

  VD_WIDE WideTexels(const uint8_t* texture, const uint8_t* shade)
      : shade0(_mm512_loadu_si512(shade)), shade1(_mm512_loadu_si512(shade + 64)),
        shade2(_mm512_loadu_si512(shade + 128)), shade3(_mm512_loadu_si512(shade + 192)), page(texture) {}

  // The texels of 64 pixels whose rows, from `low_row`, the permutes take as `groups` says (see
  // row_shape), given the high bytes of their coordinates.
  VD_WIDE __attribute__((always_inline)) inline __m512i permuted(__m512i u_high, __m512i v_high, int32_t low_row,
                                                                int32_t groups) const {
    // Each pixel's row counted from the run's first picks, by its bits, the row of a group
    // of eight; the groups are merged by the rest.
    // The high byte of the 16-bit walk is the pixel's row modulo 256, so its row counted
    // from the run's first modulo 64 is exact: that is the run's own count when the run is
    // no longer than the page, and the page's row past the run's first otherwise. That row
    // is taken off the walk's high bytes afterwards (a multiple of 256 leaves the low bytes
    // alone), so the walk need not wait for it to be found.
    const __m512i row_of = _mm512_and_si512(_mm512_sub_epi8(v_high, _mm512_set1_epi8(static_cast<char>(low_row))),
                                            _mm512_set1_epi8(63));
    // Bits 0..5 the column, bit 6 the row's lowest bit (the permutes ignore bit 7). Shifted
    // up to each byte's top bit, the row's next two bits give the masks that pick rows.
    const __m512i row_bits = _mm512_slli_epi16(row_of, 6);
    const __m512i index = _mm512_ternarylogic_epi32(u_high, row_bits, _mm512_set1_epi8(63), 0xE4);
    const __mmask64 second = _mm512_movepi8_mask(row_bits);
    if (groups < 0) {
      // Rows past the page's foot wrap to its head, as in eight_rows.
      const int32_t row = low_row & 63;
      const uint8_t* const at = page + row * 64;
      const __m512i p0 = _mm512_permutex2var_epi8(_mm512_loadu_si512(at), index,
                                                  _mm512_loadu_si512(row < 63 ? at + 64 : page));
      if (groups == -1) return p0;
      const __m512i p1 = _mm512_permutex2var_epi8(_mm512_loadu_si512(page + ((row + 2) & 63) * 64), index,
                                                  _mm512_loadu_si512(page + ((row + 3) & 63) * 64));
      return _mm512_mask_blend_epi8(second, p0, p1);
    }
    const __mmask64 third = _mm512_movepi8_mask(_mm512_slli_epi16(row_of, 5));
    // A group of eight rows for five to eight: a branch between them would go either way
    // from chunk to chunk.
    __m512i texels = eight_rows(page, low_row, index, second, third);
    // Each group overwrites the pixels from its first row on; later groups the rest.
    for (int32_t group = 1; group < groups; ++group)
      texels = _mm512_mask_mov_epi8(texels, _mm512_cmpge_epu8_mask(row_of, _mm512_set1_epi8(static_cast<char>(8 * group))),
                                    eight_rows(page, low_row + 8 * group, index, second, third));
    return texels;
  }

  // The texels through the shade table.
  VD_WIDE __attribute__((always_inline)) inline __m512i shaded(__m512i texels) const {
    return table_lookup(shade0, shade1, shade2, shade3, texels, _mm512_movepi8_mask(texels));
  }

  // One chunk: the first min(left, 64) pixels from out, their coordinates' walk from u and v
  // (each in every 16-bit lane), crossing the texture rows from low_row on as `groups` says (see
  // row_shape), or taken by gathers when `groups` is 0.
  VD_WIDE __attribute__((always_inline)) inline void chunk(uint8_t* out, int64_t left, __m512i u, __m512i v, __m512i du,
                                                          __m512i dv, __m512i u_steps, __m512i v_steps, int32_t low_row,
                                                          int32_t groups) const {
    const __m512i texels = groups == 0 ? gather_texels(left, first_word(u), first_word(v), first_word(du), first_word(dv), page)
                                       : permuted(high_bytes(u, du, u_steps), high_bytes(v, dv, v_steps), low_row, groups);
    // The first min(left, 64) pixels, without a branch on the chunk being the last.
    __mmask64 store = ~__mmask64(0) >> (64 - std::min<int64_t>(left, 64));
    if (Masked) store &= _mm512_test_epi8_mask(texels, texels);
    _mm512_mask_storeu_epi8(out, store, shaded(texels));
  }

  // The chunks of a span of `count` pixels from pixel `from` (a multiple of 64) on: u and v as
  // they stand there and their steps in every 16-bit lane, the steps' even_steps, and the span's
  // first v and its step as numbers, from which each chunk's texture rows are found.
  VD_WIDE __attribute__((always_inline)) inline void rest(uint8_t* out, int64_t count, int64_t from, __m512i u, __m512i v,
                                                         __m512i du, __m512i dv, __m512i u_steps, __m512i v_steps,
                                                         uint16_t v_at, uint16_t dv_at) const {
    const __m512i du64 = _mm512_slli_epi16(du, 6), dv64 = _mm512_slli_epi16(dv, 6);
    for (int64_t k = from; k < count; k += 64) {
      // The rows the chunk's pixels cross form one run, from the first pixel's to the last's.
      int32_t low_row, high_row;
      const auto v_k = static_cast<uint16_t>(v_at + static_cast<uint32_t>(k) * dv_at);
      row_run(v_k, dv_at, std::min<int64_t>(count - k, 64), low_row, high_row);
      const int32_t rows = high_row - low_row + 1;
      chunk(out + k, count - k, u, v, du, dv, u_steps, v_steps, low_row,
            gathers_pay(count - k, rows) ? 0 : row_shape(rows));
      u = _mm512_add_epi16(u, du64), v = _mm512_add_epi16(v, dv64);
    }
  }

  VD_WIDE __attribute__((always_inline)) inline void operator()(uint8_t* out, int64_t count, uint16_t u, uint16_t v,
                                                               uint16_t du, uint16_t dv) const {
    const __m512i du_lanes = _mm512_set1_epi16(static_cast<int16_t>(du)), dv_lanes = _mm512_set1_epi16(static_cast<int16_t>(dv));
    rest(out, count, 0, _mm512_set1_epi16(static_cast<int16_t>(u)), _mm512_set1_epi16(static_cast<int16_t>(v)), du_lanes,
         dv_lanes, even_steps(du_lanes), even_steps(dv_lanes), v, dv);
  }

  // A span whose first chunk's first texture row and groups of rows (as chunk takes them) are
  // known; u, v and their steps in every 16-bit lane.
  VD_WIDE __attribute__((always_inline)) inline void span(uint8_t* out, int64_t count, __m512i u, __m512i v, __m512i du,
                                                         __m512i dv, int32_t low_row, int32_t groups, uint16_t v_at,
                                                         uint16_t dv_at) const {
    const __m512i u_steps = even_steps(du), v_steps = even_steps(dv);
    chunk(out, count, u, v, du, dv, u_steps, v_steps, low_row, groups);
    if (count > 64)
      rest(out, count, 64, _mm512_add_epi16(u, _mm512_slli_epi16(du, 6)), _mm512_add_epi16(v, _mm512_slli_epi16(dv, 6)), du,
           dv, u_steps, v_steps, v_at, dv_at);
  }

  // Two spans of at most 32 pixels each, a and b, drawn in one chunk, a in its low half and b
  // in its high half, given their coordinates and steps as 16-bit lanes, a's in the low 16 and
  // b's in the high 16, and the texture rows each crosses. Most spans of a small polygon are
  // short, and would each pay for a whole chunk of 64; the rows of neighbouring spans mostly
  // overlap.
  VD_WIDE __attribute__((always_inline)) inline void pair(uint8_t* out_a, int64_t count_a, int32_t low_a, int32_t high_a,
                                                         uint8_t* out_b, int64_t count_b, int32_t low_b, int32_t high_b,
                                                         __m512i u, __m512i v, __m512i du, __m512i dv) const {
    const int32_t low_row = std::min(low_a, low_b);
    const int32_t rows = std::max(high_a, high_b) - low_row + 1;
    const __m512i texels =
        permuted(high_bytes(u, du, even_steps<2>(du)), high_bytes(v, dv, even_steps<2>(dv)), low_row, row_shape(rows));
    __mmask64 store = (~uint64_t(0) >> (64 - count_a)) | ((~uint64_t(0) >> (64 - count_b)) << 32);
    if (Masked) store &= _mm512_test_epi8_mask(texels, texels);
    const __m512i pixels = shaded(texels);
    _mm256_mask_storeu_epi8(out_a, static_cast<__mmask32>(store), _mm512_castsi512_si256(pixels));
    _mm256_mask_storeu_epi8(out_b, static_cast<__mmask32>(store >> 32), _mm512_extracti64x4_epi64(pixels, 1));
  }

  // Four spans of at most 16 pixels each drawn in one chunk, span q in quarter q, given their
  // coordinates and steps as 16-bit lanes, span q's in words 8q..8q+7, and the texture rows
  // they cross together. The tips of polygons and whole small ones are rows this short.
  VD_WIDE __attribute__((always_inline)) inline void quad(uint8_t* const out[4], const int32_t count[4], int32_t low_row,
                                                         int32_t high_row, __m512i u, __m512i v, __m512i du,
                                                         __m512i dv) const {
    const __m512i texels = permuted(high_bytes(u, du, even_steps<4>(du)), high_bytes(v, dv, even_steps<4>(dv)), low_row,
                                    row_shape(high_row - low_row + 1));
    uint64_t store = 0;
    for (int q = 0; q < 4; ++q) store |= (uint64_t(0xFFFF) >> (16 - count[q])) << (16 * q);
    if (Masked) store &= _mm512_test_epi8_mask(texels, texels);
    const __m512i pixels = shaded(texels);
    _mm_mask_storeu_epi8(out[0], static_cast<__mmask16>(store), _mm512_castsi512_si128(pixels));
    _mm_mask_storeu_epi8(out[1], static_cast<__mmask16>(store >> 16), _mm512_extracti32x4_epi32(pixels, 1));
    _mm_mask_storeu_epi8(out[2], static_cast<__mmask16>(store >> 32), _mm512_extracti32x4_epi32(pixels, 2));
    _mm_mask_storeu_epi8(out[3], static_cast<__mmask16>(store >> 48), _mm512_extracti32x4_epi32(pixels, 3));
  }
};

// The 8.8 steps span_step (platform/texture_walk.h) gives for changes d over n > 0 pixels, 16
// rows at a time, in 32 bits. The division table's entry (m * 256 / row, row 0 holding m) is
// worked out by a float division, exact for m of 0..255 and rows of 1..319: the true quotient
// lies at least 1/319 below the next integer, more than half a float step at 2^16. A 16-lane
// gather of the table costs several divisions. Only a row whose length or change lies past the
// table divides as span_step does. Lanes outside `rows` are left as they come.
VD_WIDE inline __m512i span_steps(__m512i n, __m512i d, __mmask16 rows, bool svga) {
  const __m512i magnitude = _mm512_abs_epi32(d);
  const __m512i row = svga ? _mm512_srai_epi32(n, 1) : n;
  const __mmask16 in_table =
      _mm512_cmplt_epu32_mask(row, _mm512_set1_epi32(320)) & _mm512_cmplt_epu32_mask(magnitude, _mm512_set1_epi32(256));
  // Row 0 holds m itself: m * 256 over 256.
  const __m512i divisor =
      _mm512_mask_mov_epi32(row, _mm512_cmpeq_epi32_mask(row, _mm512_setzero_si512()), _mm512_set1_epi32(256));
  const __m512 quotient = _mm512_maskz_div_ps(rows & in_table, _mm512_cvtepi32_ps(_mm512_slli_epi32(magnitude, 8)),
                                              _mm512_cvtepi32_ps(divisor));
  // The table keeps 16 bits, row 1 wrapping from m = 128 on.
  __m512i step = _mm512_srai_epi32(_mm512_slli_epi32(_mm512_cvttps_epi32(quotient), 16), 16);
  if (svga) step = _mm512_srai_epi32(step, 1);
  step = _mm512_mask_sub_epi32(step, _mm512_cmplt_epi32_mask(d, _mm512_setzero_si512()), _mm512_setzero_si512(), step);
  if (const __mmask16 divide = rows & ~in_table) {
    // Past the table (rarely): the scalar rule, lane by lane.
    alignas(64) int32_t steps[16], lengths[16], changes[16];
    _mm512_store_si512(steps, step);
    _mm512_store_si512(lengths, n);
    _mm512_store_si512(changes, d);
    for (unsigned lanes = divide; lanes; lanes &= lanes - 1) {
      const int k = __builtin_ctz(lanes);
      // Only the low 16 bits of a step are used, so keeping 32 loses nothing.
      steps[k] = static_cast<int32_t>(span_step(lengths[k], changes[k], false, svga));
    }
    step = _mm512_load_si512(steps);
  }
  return step;
}

// start + k * step in lane k, in 32 bits.
VD_WIDE inline __m512i lane_walk(int64_t start, int64_t step) {
  return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(start)),
                          _mm512_mullo_epi32(_mm512_load_si512(lane_numbers()), _mm512_set1_epi32(static_cast<int32_t>(step))));
}

VD_WIDE inline __m512i ahead(int64_t step) { return _mm512_set1_epi32(static_cast<int32_t>(16 * step)); }

// A polygon's rows in two passes: first every run's edge walk and each row's span, start and
// steps, worked out in vectors 16 rows at a time into a list, then the rows drawn from the list.
// Row by row, the walk's two edges and the span's set-up took about as long as the texels; run
// by run, each batch's set-up (its step gather above all) held up the rows after it, which the
// list now lets the processor work out while it draws nothing.
template <bool Masked>
struct WideRows : WideTexels<Masked> {
  using WideTexels<Masked>::WideTexels;

  // Rows the list holds: any polygon inside the 640x480 frame, and a batch's lanes past it. A
  // list that would overflow is drawn first.
  static constexpr int kListRows = 512;
  int64_t listed = 0;
  // Per row: frame offset, pixel count (0 for none), u and v (low and high 16 bits), their steps
  // likewise, the texture rows the first chunk crosses, and how its permutes take them (see
  // row_shape; 0 where gathers cost less).
  alignas(64) int32_t at[kListRows + 16], count[kListRows + 16], start[kListRows + 16], steps[kListRows + 16],
      low[kListRows + 16], high[kListRows + 16], groups[kListRows + 16];

  // Lists the rows y..run_end of a polygon that needs neither cut nor hold and whose points keep
  // the walk inside 32 bits, as TextureRows::run would draw them; draw_rows draws them.
  template <typename Rows>
  VD_WIDE void walk_rows(Rows& rows, int64_t run_end) {
    const int64_t total = run_end - rows.y + 1;
    if (total <= 0) return;
    TextureEdge& l = rows.left;
    TextureEdge& r = rows.right;
    const int64_t pitch = rows.f.pitch;
    const bool svga = rows.f.svga;
    __m512i lx = lane_walk(l.x, l.dx), lu = lane_walk(l.u, l.du), lv = lane_walk(l.v, l.dv);
    __m512i rx = lane_walk(r.x, r.dx), ru = lane_walk(r.u, r.du), rv = lane_walk(r.v, r.dv);
    __m512i at_row = lane_walk(rows.offset, pitch);
    const __m512i lx16 = ahead(l.dx), lu16 = ahead(l.du), lv16 = ahead(l.dv);
    const __m512i rx16 = ahead(r.dx), ru16 = ahead(r.du), rv16 = ahead(r.dv), at16 = ahead(pitch);
    const __m512i half = _mm512_set1_epi32(128), low_half = _mm512_set1_epi32(0xFFFF);
    for (int64_t done = 0; done < total; done += 16) {
      if (listed > kListRows - 16) draw_rows(rows.f.frame);
      const int batch = static_cast<int>(std::min<int64_t>(total - done, 16));
      const __m512i first = _mm512_srai_epi32(_mm512_sub_epi32(lx, half), 8);
      const __m512i n = _mm512_sub_epi32(_mm512_srai_epi32(_mm512_add_epi32(rx, half), 8), first);
      const __m512i u0 = _mm512_srai_epi32(lu, 8), v0 = _mm512_srai_epi32(lv, 8);
      const __mmask16 drawn = _mm512_cmpgt_epi32_mask(n, _mm512_setzero_si512()) & __mmask16((1u << batch) - 1);
      const __m512i u_change = _mm512_sub_epi32(_mm512_srai_epi32(ru, 8), u0);
      const __m512i v_change = _mm512_sub_epi32(_mm512_srai_epi32(rv, 8), v0);
      __m512i du, dv;
      if (batch <= 8) {
        // Both steps of up to eight rows from one gather: u's in the low lanes, v's above.
        const __m512i both = span_steps(_mm512_shuffle_i64x2(n, n, 0x44), _mm512_shuffle_i64x2(u_change, v_change, 0x44),
                                        static_cast<__mmask16>(drawn | (drawn << 8)), svga);
        du = both;
        dv = _mm512_shuffle_i64x2(both, both, 0xEE);
      } else {
        du = span_steps(n, u_change, drawn, svga);
        dv = span_steps(n, v_change, drawn, svga);
      }
      _mm512_storeu_si512(at + listed, _mm512_add_epi32(at_row, first));
      const __m512i counts = _mm512_maskz_add_epi32(drawn, n, _mm512_set1_epi32(Masked ? 0 : 1));
      _mm512_storeu_si512(count + listed, counts);
      // The coordinates' and steps' low 16 bits, u below v.
      const __m512i starts = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(u0, 8), low_half), _mm512_slli_epi32(v0, 24));
      _mm512_storeu_si512(start + listed, starts);
      const __m512i steps_uv = _mm512_or_si512(_mm512_and_si512(du, low_half), _mm512_slli_epi32(dv, 16));
      _mm512_storeu_si512(steps + listed, steps_uv);
      // The texture rows each row's first chunk crosses, as row_run finds them, so that a
      // chunk's texel reads wait on no arithmetic of its own row in general registers.
      {
        const __m512i v_walk = _mm512_srli_epi32(starts, 16);
        const __m512i dv_walk = _mm512_srai_epi32(_mm512_slli_epi32(dv, 16), 16);
        const __m512i first_count = _mm512_min_epi32(counts, _mm512_set1_epi32(64));
        const __m512i first_row = _mm512_srli_epi32(v_walk, 8);
        const __m512i last_row = _mm512_srai_epi32(
            _mm512_add_epi32(v_walk, _mm512_mullo_epi32(_mm512_sub_epi32(first_count, _mm512_set1_epi32(1)), dv_walk)), 8);
        const __m512i low_row = _mm512_min_epi32(first_row, last_row), high_row = _mm512_max_epi32(first_row, last_row);
        _mm512_storeu_si512(low + listed, low_row);
        _mm512_storeu_si512(high + listed, high_row);
        // The permutes' shape and the choice of gathers, as row_shape and gathers_pay make
        // them, here for 16 rows at once rather than in each row's chain.
        const __m512i past_first = _mm512_min_epi32(_mm512_sub_epi32(high_row, low_row), _mm512_set1_epi32(63));
        const __m512i group_count = _mm512_srli_epi32(_mm512_add_epi32(past_first, _mm512_set1_epi32(8)), 3);
        const __m512i sixteens = _mm512_srli_epi32(_mm512_add_epi32(first_count, _mm512_set1_epi32(15)), 4);
        const __mmask16 gathered =
            _mm512_cmplt_epi32_mask(_mm512_mullo_epi32(sixteens, _mm512_set1_epi32(kGroupsAGather)), group_count);
        const __mmask16 few = _mm512_cmplt_epi32_mask(past_first, _mm512_set1_epi32(4));
        const __m512i shape = _mm512_mask_mov_epi32(
            group_count, few,
            _mm512_mask_blend_epi32(_mm512_cmplt_epi32_mask(past_first, _mm512_set1_epi32(2)), _mm512_set1_epi32(-2),
                                    _mm512_set1_epi32(-1)));
        _mm512_storeu_si512(groups + listed, _mm512_maskz_mov_epi32(static_cast<__mmask16>(~gathered), shape));
      }
      listed += batch;
      lx = _mm512_add_epi32(lx, lx16), lu = _mm512_add_epi32(lu, lu16), lv = _mm512_add_epi32(lv, lv16);
      rx = _mm512_add_epi32(rx, rx16), ru = _mm512_add_epi32(ru, ru16), rv = _mm512_add_epi32(rv, rv16);
      at_row = _mm512_add_epi32(at_row, at16);
    }
    // The registers as the run's last row leaves them, then the walk moved past it.
    const int64_t last = total - 1;
    const int64_t last_row = rows.offset + last * pitch;
    TextureRegisters& seen = rows.last;
    seen.row = seen.coords = true;
    seen.x0 = static_cast<int32_t>(last_row + ((l.x + last * l.dx - 128) >> 8));
    seen.x1 = static_cast<int32_t>(last_row + ((r.x + last * r.dx + 128) >> 8));
    seen.u0 = static_cast<int32_t>((l.u + last * l.du) >> 8), seen.u1 = static_cast<int32_t>((r.u + last * r.du) >> 8);
    seen.v0 = static_cast<int32_t>((l.v + last * l.dv) >> 8), seen.v1 = static_cast<int32_t>((r.v + last * r.dv) >> 8);
    l.x += total * l.dx, l.u += total * l.du, l.v += total * l.dv;
    r.x += total * r.dx, r.u += total * r.du, r.v += total * r.dv;
    rows.y += total;
    rows.offset += total * pitch;
  }

  // Draws the listed rows, at offsets from `frame`, and empties the list.
  VD_WIDE void draw_rows(uint8_t* frame) {
    // A copy the stores cannot reach, so the shade table stays in registers.
    const WideTexels<Masked> texels = *this;
    const int64_t rows = listed;
    listed = 0;
    // Loaded from a row's entry, its lane is lane 0 and the next row's lane 1: these pick the
    // low and high words of lane 0 in every word, or of lane 0 in the low 16 and lane 1 in the
    // high 16.
    const __m512i pick_u = _mm512_setzero_si512(), pick_v = _mm512_set1_epi16(1);
    const __m512i pair_u = _mm512_mask_set1_epi16(pick_u, 0xFFFF0000u, 2), pair_v = _mm512_mask_set1_epi16(pick_v, 0xFFFF0000u, 3);
    // Or of lane q in quarter q.
    const __m512i quad_u = _mm512_mask_set1_epi16(
        _mm512_mask_set1_epi16(_mm512_mask_set1_epi16(pick_u, 0xFF00FF00u, 2), 0xFFFF0000u, 4), 0xFF000000u, 6);
    const __m512i quad_v = _mm512_add_epi16(quad_u, pick_v);
    for (int64_t k = 0; k < rows; ++k) {
      if (count[k] <= 0) continue;
      // Only rows k..k + 3 are picked from these: 16 bytes each, which the listing's stores just
      // made can hand over, where a whole vector across two of them must wait for both.
      const __m512i starts = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(start + k)));
      const __m512i steps_uv = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + k)));
      if (k + 3 < rows && count[k] <= 16 && count[k + 1] > 0 && count[k + 1] <= 16 && count[k + 2] > 0 &&
          count[k + 2] <= 16 && count[k + 3] > 0 && count[k + 3] <= 16) {
        const int32_t low_row = std::min(std::min(low[k], low[k + 1]), std::min(low[k + 2], low[k + 3]));
        const int32_t high_row = std::max(std::max(high[k], high[k + 1]), std::max(high[k + 2], high[k + 3]));
        if (high_row - low_row < kQuadRows) {
          uint8_t* const outs[4] = {frame + at[k], frame + at[k + 1], frame + at[k + 2], frame + at[k + 3]};
          texels.quad(outs, count + k, low_row, high_row, _mm512_permutexvar_epi16(quad_u, starts),
                      _mm512_permutexvar_epi16(quad_v, starts), _mm512_permutexvar_epi16(quad_u, steps_uv),
                      _mm512_permutexvar_epi16(quad_v, steps_uv));
          k += 3;
          continue;
        }
      }
      if (k + 1 < rows && count[k] <= 32 && count[k + 1] > 0 && count[k + 1] <= 32 &&
          std::max(high[k], high[k + 1]) - std::min(low[k], low[k + 1]) < kPairRows) {
        texels.pair(frame + at[k], count[k], low[k], high[k], frame + at[k + 1], count[k + 1], low[k + 1], high[k + 1],
                    _mm512_permutexvar_epi16(pair_u, starts), _mm512_permutexvar_epi16(pair_v, starts),
                    _mm512_permutexvar_epi16(pair_u, steps_uv), _mm512_permutexvar_epi16(pair_v, steps_uv));
        ++k;
        continue;
      }
      // Two rows of 65 to 96 pixels: each first chunk alone, then both last pieces (at most 32
      // pixels each) in one chunk, as two short rows share one, instead of a whole chunk each.
      if (k + 1 < rows && count[k] > 64 && count[k] <= 96 && count[k + 1] > 64 && count[k + 1] <= 96 && groups[k] != 0 &&
          groups[k + 1] != 0) {
        int32_t low_a, high_a, low_b, high_b;
        for (int j = 0; j < 2; ++j) {
          const auto v = static_cast<uint16_t>(uint32_t(start[k + j]) >> 16);
          const auto dv = static_cast<uint16_t>(uint32_t(steps[k + j]) >> 16);
          row_run(static_cast<uint16_t>(v + 64u * dv), dv, count[k + j] - 64, j ? low_b : low_a, j ? high_b : high_a);
        }
        if (std::max(high_a, high_b) - std::min(low_a, low_b) < kPairRows) {
          for (int j = 0; j < 2; ++j) {
            // Row k + j's u and v are words 2j and 2j + 1 of the entries loaded from row k's.
            const __m512i lane_u = _mm512_set1_epi16(static_cast<int16_t>(2 * j));
            const __m512i lane_v = _mm512_set1_epi16(static_cast<int16_t>(2 * j + 1));
            const __m512i du = _mm512_permutexvar_epi16(lane_u, steps_uv), dv = _mm512_permutexvar_epi16(lane_v, steps_uv);
            texels.chunk(frame + at[k + j], 64, _mm512_permutexvar_epi16(lane_u, starts),
                         _mm512_permutexvar_epi16(lane_v, starts), du, dv, even_steps(du), even_steps(dv), low[k + j],
                         groups[k + j]);
          }
          const __m512i du = _mm512_permutexvar_epi16(pair_u, steps_uv), dv = _mm512_permutexvar_epi16(pair_v, steps_uv);
          texels.pair(frame + at[k] + 64, count[k] - 64, low_a, high_a, frame + at[k + 1] + 64, count[k + 1] - 64, low_b,
                      high_b, _mm512_add_epi16(_mm512_permutexvar_epi16(pair_u, starts), _mm512_slli_epi16(du, 6)),
                      _mm512_add_epi16(_mm512_permutexvar_epi16(pair_v, starts), _mm512_slli_epi16(dv, 6)), du, dv);
          ++k;
          continue;
        }
      }
      texels.span(frame + at[k], count[k], _mm512_permutexvar_epi16(pick_u, starts), _mm512_permutexvar_epi16(pick_v, starts),
                  _mm512_permutexvar_epi16(pick_u, steps_uv), _mm512_permutexvar_epi16(pick_v, steps_uv), low[k], groups[k],
                  static_cast<uint16_t>(uint32_t(start[k]) >> 16), static_cast<uint16_t>(uint32_t(steps[k]) >> 16));
    }
  }
};

template <bool Masked>
VD_WIDE TextureRegisters texture_polygon(const TexturedPolygon& poly, const TextureFrame& frame, const uint8_t* page,
                                         const uint8_t* shade) {
  WideRows<Masked> texels(page, shade);
  return walk_textured<Masked>(poly, frame, texels);
}

}  // namespace

VD_WIDE void texture_wide(uint8_t* out, int64_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                          const uint8_t* page, const uint8_t* shade, bool masked) {
  const auto c = [](uint32_t x) { return static_cast<uint16_t>(x); };
  if (masked) return WideTexels<true>(page, shade)(out, count, c(u), c(v), c(du), c(dv));
  WideTexels<false>(page, shade)(out, count, c(u), c(v), c(du), c(dv));
}

TextureRegisters texture_polygon_wide(const TexturedPolygon& poly, const TextureFrame& frame, const uint8_t* page,
                                      const uint8_t* shade, bool masked) {
  return masked ? texture_polygon<true>(poly, frame, page, shade) : texture_polygon<false>(poly, frame, page, shade);
}

// Each whole 64 bytes costs two permutes and a blend instead of 64 dependent loads; the last part
// is a masked load and store, so no byte past the run is read or written.
VD_WIDE void recolor_wide(uint8_t* out, int64_t count, const uint8_t* table) {
  const __m512i table0 = _mm512_loadu_si512(table), table1 = _mm512_loadu_si512(table + 64);
  const __m512i table2 = _mm512_loadu_si512(table + 128), table3 = _mm512_loadu_si512(table + 192);
  for (int64_t k = 0; k < count; k += 64) {
    const __mmask64 lanes = ~__mmask64(0) >> (64 - std::min<int64_t>(count - k, 64));
    const __m512i bytes = _mm512_maskz_loadu_epi8(lanes, out + k);
    _mm512_mask_storeu_epi8(out + k, lanes, table_lookup(table0, table1, table2, table3, bytes, _mm512_movepi8_mask(bytes)));
  }
}

WIDE_WARNINGS_ON

// The AVX2 forms: only AVX2 instructions, so that a processor without AVX-512 runs them.
#define VD_AVX2 __attribute__((target("avx2")))

namespace {

// The 256-byte table applied to 32 bytes: each 16-byte quarter of a quarter by a byte shuffle
// of the bytes' low nibbles, then the sixteen results narrowed by blends on bits 4 to 7 in
// turn, each moved to the top bit of its byte, which the blend reads.
VD_AVX2 __attribute__((always_inline)) inline __m256i table_bytes_avx2(const uint8_t* table, __m256i bytes) {
  const __m256i low = _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F));
  // Unrolled whole, so that the parts stay in registers.
  __m256i part[16];
#pragma GCC unroll 16
  for (int q = 0; q < 16; ++q)
    part[q] = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * q))), low);
  // Shifts within 16-bit lanes, so a byte's bit 4, 5 or 6 reaches bit 7 of the same byte.
  const __m256i bit4 = _mm256_slli_epi16(bytes, 3), bit5 = _mm256_slli_epi16(bytes, 2), bit6 = _mm256_slli_epi16(bytes, 1);
#pragma GCC unroll 8
  for (int q = 0; q < 8; ++q) part[q] = _mm256_blendv_epi8(part[2 * q], part[2 * q + 1], bit4);
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) part[q] = _mm256_blendv_epi8(part[2 * q], part[2 * q + 1], bit5);
#pragma GCC unroll 2
  for (int q = 0; q < 2; ++q) part[q] = _mm256_blendv_epi8(part[2 * q], part[2 * q + 1], bit6);
  part[0] = _mm256_blendv_epi8(part[0], part[1], bytes);
  return part[0];
}

// A table of 16 * Pieces bytes (4, 8 or 16 pieces) applied to 32 bytes, each below its size:
// table_bytes_avx2 with only the blends the pieces need.
template <int Pieces>
VD_AVX2 __attribute__((always_inline)) inline __m256i small_table_avx2(const uint8_t* table, __m256i bytes) {
  const __m256i low = _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F));
  __m256i part[Pieces];
#pragma GCC unroll 16
  for (int q = 0; q < Pieces; ++q)
    part[q] = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * q))), low);
  // Each level halves the parts by the next bit, moved to its byte's top bit (see table_bytes_avx2).
  int shift = 3;
#pragma GCC unroll 4
  for (int parts = Pieces; parts > 1; parts /= 2, --shift) {
    const __m256i bit = shift ? _mm256_slli_epi16(bytes, shift) : bytes;
#pragma GCC unroll 8
    for (int q = 0; q < parts / 2; ++q) part[q] = _mm256_blendv_epi8(part[2 * q], part[2 * q + 1], bit);
  }
  return part[0];
}

// The byte of 16 pixels in a run of page rows from `first` (in every lane): the pixel's row is
// its walk's high byte modulo 64, counted from the run's first likewise, above its column.
VD_AVX2 __attribute__((always_inline)) inline __m256i run_index_avx2(__m256i us, __m256i vs, __m256i first) {
  const __m256i six = _mm256_set1_epi16(63);
  const __m256i rel = _mm256_and_si256(_mm256_sub_epi16(_mm256_srli_epi16(vs, 8), first), six);
  return _mm256_or_si256(_mm256_slli_epi16(rel, 6), _mm256_and_si256(_mm256_srli_epi16(us, 8), six));
}

// The texels of pixels 0..31 of a walk (u and v for pixels 0..15, u16 and v16 reaching
// 16..31) whose rows all lie among the `rows` (1 to 4) page rows from `row` on, with no wrap
// at the page's foot: those rows are one run of the page's bytes, so each texel is a byte
// shuffle of its row counted from `row` and its column. A gather of eight costs about as much
// as eight shuffles and blends, and most chunks of small polygons cross few rows.
VD_AVX2 __attribute__((always_inline)) inline __m256i shuffled_texels_avx2(__m256i u, __m256i v, __m256i u16, __m256i v16,
                                                                          const uint8_t* page, int32_t row, int32_t rows) {
  const __m256i first = _mm256_set1_epi16(static_cast<int16_t>(row));
  // The pack works within 128-bit halves; the permute puts the pixels back in order.
  const __m256i bytes = _mm256_permute4x64_epi64(
      _mm256_packus_epi16(run_index_avx2(u, v, first), run_index_avx2(_mm256_add_epi16(u, u16), _mm256_add_epi16(v, v16), first)),
      0xD8);
  const uint8_t* const at = page + (row & 63) * 64;
  if (rows == 1) return small_table_avx2<4>(at, bytes);
  if (rows == 2) return small_table_avx2<8>(at, bytes);
  return small_table_avx2<16>(at, bytes);
}

// The texels of pixels k..k + 31 of a walk from u and v: the walk in 16-bit lanes (pixels
// 0..15 of the chunk, then 16..31), each texel number widened to a dword and gathered, eight at
// a time, as gather_bytes does so that no read passes the page's end.
VD_AVX2 __attribute__((always_inline)) inline __m256i gather_texels_avx2(__m256i u, __m256i v, __m256i u16, __m256i v16, const uint8_t* page) {
  constexpr int kLastDword = 64 * 64 - 4;
  const __m256i row_bits = _mm256_set1_epi16(63 * 64), column_bits = _mm256_set1_epi16(63);
  const __m256i last = _mm256_set1_epi32(kLastDword), byte = _mm256_set1_epi32(0xFF);
  __m256i texels[4];
  for (int half = 0; half < 2; ++half) {
    const __m256i us = half ? _mm256_add_epi16(u, u16) : u, vs = half ? _mm256_add_epi16(v, v16) : v;
    const __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(vs, 2), row_bits),
                                          _mm256_and_si256(_mm256_srli_epi16(us, 8), column_bits));
    for (int eighth = 0; eighth < 2; ++eighth) {
      const __m256i wide = _mm256_cvtepu16_epi32(eighth ? _mm256_extracti128_si256(index, 1) : _mm256_castsi256_si128(index));
      const __m256i at = _mm256_min_epu32(wide, last);
      const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(wide, at), 3);
      texels[2 * half + eighth] = _mm256_and_si256(
          _mm256_srlv_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(page), at, 1), shift), byte);
    }
  }
  // The packs work within 128-bit halves: dwords of four pixels end up in the order 0, 2, 4, 6,
  // 1, 3, 5, 7, which the permute puts back.
  const __m256i words = _mm256_packus_epi16(_mm256_packus_epi32(texels[0], texels[1]), _mm256_packus_epi32(texels[2], texels[3]));
  return _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The 32 pixels from `was` at 16-bit coordinates u and v (pixels 0..15 of the chunk; u16 and v16
// reach 16..31): the texels through the shade table, or, where `Masked` and the texel is 0, the
// pixel as it was.
// `v_at` and `dv_at` are the chunk's first v and its step, `count` its pixels that are drawn
// (32 at most), from which the rows it crosses are found.
template <bool Masked>
VD_AVX2 __attribute__((always_inline)) inline __m256i texel_chunk(__m256i u, __m256i v, __m256i u16, __m256i v16, const uint8_t* page,
                                   const uint8_t* shade, __m256i was, uint16_t v_at, uint16_t dv_at, int64_t count) {
  const int32_t first = v_at >> 8;
  const int32_t last = (int32_t(v_at) + int32_t(count - 1) * int32_t(static_cast<int16_t>(dv_at))) >> 8;
  const int32_t low_row = std::min(first, last), rows = std::max(first, last) - low_row + 1;
  // Three rows take four rows' bytes, which must lie inside the page too.
  const __m256i texels = rows <= 4 && (low_row & 63) + (rows == 3 ? 4 : rows) <= 64
                             ? shuffled_texels_avx2(u, v, u16, v16, page, low_row, rows)
                             : gather_texels_avx2(u, v, u16, v16, page);
  const __m256i pixels = table_bytes_avx2(shade, texels);
  if constexpr (Masked) return _mm256_blendv_epi8(pixels, was, _mm256_cmpeq_epi8(texels, _mm256_setzero_si256()));
  return pixels;
}

// Up to this many pixels cost less a lookup at a time than a chunk's set-up, gathers and shade
// blends (measured on the benchmark's frames): most rows of far polygons are that short.
constexpr int64_t kFewTexels = 16;

// texture_texels (platform/texture_walk.h) 32 pixels a step. A span of 32 or more ends with
// the chunk of its last 32 pixels, overlapping the one before it: a pixel's value depends on
// its texel alone (and on the pixel itself only where the texel keeps it), so drawing it twice
// gives the same byte. A span of kFewTexels or fewer takes a lookup a pixel, a longer one
// under 32 goes through a buffer.
template <bool Masked>
VD_AVX2 void texels_avx2(uint8_t* out, int64_t count, uint16_t u, uint16_t v, uint16_t du, uint16_t dv,
                         const uint8_t* page, const uint8_t* shade) {
  if (count <= 0) return;
  if (count <= kFewTexels) return texture_texels<Masked>(out, count, u, v, du, dv, page, shade);
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i u_steps = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(static_cast<int16_t>(du)));
  const __m256i v_steps = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(static_cast<int16_t>(dv)));
  const __m256i u16 = _mm256_set1_epi16(static_cast<int16_t>(16u * du)), v16 = _mm256_set1_epi16(static_cast<int16_t>(16u * dv));
  // The walk's coordinate at pixel k, in 16 bits.
  const auto walk = [](uint16_t c, uint16_t dc, int64_t k) {
    return static_cast<int16_t>(c + static_cast<uint32_t>(k) * dc);
  };
  if (count < 32) {
    alignas(32) uint8_t part[32] = {};
    auto* bytes = reinterpret_cast<__m256i*>(part);
    if constexpr (Masked) copy_run(part, out, count);
    const __m256i us = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(u)), u_steps);
    const __m256i vs = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(v)), v_steps);
    const __m256i was = _mm256_load_si256(bytes);
    _mm256_store_si256(bytes, texel_chunk<Masked>(us, vs, u16, v16, page, shade, was, v, dv, count));
    copy_run(out, part, count);
    return;
  }
  for (int64_t k = 0;; k += 32) {
    k = std::min(k, count - 32);
    auto* at = reinterpret_cast<__m256i*>(out + k);
    const auto v_k = static_cast<uint16_t>(walk(v, dv, k));
    _mm256_storeu_si256(at, texel_chunk<Masked>(_mm256_add_epi16(_mm256_set1_epi16(walk(u, du, k)), u_steps),
                                                _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(v_k)), v_steps), u16,
                                                v16, page, shade, Masked ? _mm256_loadu_si256(at) : _mm256_setzero_si256(),
                                                v_k, dv, 32));
    if (k == count - 32) break;
  }
}

}  // namespace

VD_AVX2 void texture_avx2(uint8_t* out, int64_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                          const uint8_t* page, const uint8_t* shade, bool masked) {
  const auto c = [](uint32_t x) { return static_cast<uint16_t>(x); };
  if (masked) return texels_avx2<true>(out, count, c(u), c(v), c(du), c(dv), page, shade);
  texels_avx2<false>(out, count, c(u), c(v), c(du), c(dv), page, shade);
}

// Each byte is looked up once: a run of 32 or more looks up its last 32 bytes before any store,
// and stores them last, over the chunk before them that may overlap them.
VD_AVX2 void recolor_avx2(uint8_t* out, int64_t count, const uint8_t* table) {
  if (count <= 0) return;
  if (count < 32) {
    // Short runs (most of the translucent polygons' rows) in two overlapping pieces side by
    // side in one vector, both read before either is written; a run under 8 a byte at a time.
    if (count < 8) {
      for (int64_t k = 0; k < count; ++k) out[k] = table[out[k]];
      return;
    }
    const int64_t piece = count < 16 ? 8 : 16, second = count - piece;
    __m128i low, high;
    if (piece == 16) {
      low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
      high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + second));
    } else {
      low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
      high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + second));
    }
    const __m256i both = table_bytes_avx2(table, _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
    low = _mm256_castsi256_si128(both);
    high = _mm256_extracti128_si256(both, 1);
    if (piece == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + second), high);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + second), high);
    }
    return;
  }
  auto* last = reinterpret_cast<__m256i*>(out + count - 32);
  const __m256i end = table_bytes_avx2(table, _mm256_loadu_si256(last));
  for (int64_t k = 0; k + 32 < count; k += 32) {
    auto* at = reinterpret_cast<__m256i*>(out + k);
    _mm256_storeu_si256(at, table_bytes_avx2(table, _mm256_loadu_si256(at)));
  }
  _mm256_storeu_si256(last, end);
}

#else

SpanForm span_form() { return SpanForm::plain; }
SpanForm set_span_form(SpanForm) { return SpanForm::plain; }
bool wide_spans_enabled() { return false; }
bool set_wide_spans(bool) { return false; }

#endif
