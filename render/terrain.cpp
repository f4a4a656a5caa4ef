// The terrain maps, the ground height and the terrain painter.
//
// The painter walks the map from the far end of the view toward the camera, one map row at a
// time. Every cell of a row is projected to one of 160 screen columns and a screen row; the
// span routines interpolate the row's screen rows and colours into `column_top` and
// `column_colour`, and a column filler paints, in every column, the vertical strip between the
// previous (farther) row and this one. Nearer rows paint over farther ones, so the ground comes
// out in depth order without a depth buffer, and the objects of the scene list are drawn
// between the rows they lie behind.
#include "render/terrain.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/row_path.h"
#include "platform/span_wide.h"
#include "platform/video.h"
#include "platform/wide_lanes.h"
#include "render/camera.h"

uint8_t terrain_heights[TERRAIN_CELLS];
uint8_t terrain_shade[TERRAIN_CELLS];
uint8_t terrain_shade_base[TERRAIN_CELLS];
uint8_t* terrain_maps[3] = {terrain_heights, terrain_shade, terrain_shade_base};

uint8_t terrain_fog_table[FOG_TABLE_SIZE];
int32_t row_width_table[ROW_WIDTH_TABLE_SIZE];
int32_t REAR_CLIPPING_PLANE = 63;

FixVector terrain_right, terrain_forward, terrain_up;
FixMatrix terrain_frame;
int32_t row_lateral, row_depth;
int32_t camera_height;
int32_t horizon_200, horizon_240;
int32_t sample_column, sample_row, sample_colour;
int32_t row_stop;
int32_t row_cells;
uint8_t column_top_prev[TERRAIN_COLUMNS], column_top[TERRAIN_COLUMNS];
uint8_t column_colour_prev[TERRAIN_COLUMNS], column_colour[TERRAIN_COLUMNS];

int32_t terrain_height(int32_t x, int32_t y) {
  const int32_t cx = (x >> 10) & TERRAIN_MASK, cy = (y >> 10) & TERRAIN_MASK;
  const int32_t fx = x & 1023, fy = y & 1023;
  // The last column and row have no neighbour beyond them inside the map: they stand in for it.
  const int32_t nx = std::min(cx + 1, TERRAIN_MASK), ny = std::min(cy + 1, TERRAIN_MASK);
  const int32_t h00 = terrain_heights[cy * TERRAIN_SIZE + cx] * 1024;
  const int32_t h10 = terrain_heights[cy * TERRAIN_SIZE + nx] * 1024;
  const int32_t h01 = terrain_heights[ny * TERRAIN_SIZE + cx] * 1024;
  const int32_t h11 = terrain_heights[ny * TERRAIN_SIZE + nx] * 1024;
  const int32_t b = h00 + fix_mul(h10 - h00, fx);
  const int32_t a = h01 + fix_mul(h11 - h01, fx);
  return (b + fix_mul(a - b, fy)) >> 4;
}

namespace {

const bool terrain_32_supported = row_path_allowed(32);
bool terrain_32_on = terrain_32_supported;

}  // namespace

bool terrain_32_enabled() { return terrain_32_on; }

bool set_terrain_32(bool on) {
  const bool was = terrain_32_on;
  terrain_32_on = on && terrain_32_supported;
  return was;
}

namespace {

constexpr int32_t LAST_COLUMN = TERRAIN_COLUMNS - 1;
constexpr int32_t NEAREST_DEPTH = 1024;    // one cell
constexpr int32_t FARTHEST_DEPTH = 64512;  // the fog table's last cell
constexpr int32_t BOTTOM_ROW = 238;        // the last strip reaches this terrain row
constexpr int32_t RECIP_LAST = 8191;
// A row walk ends long before this many cells; the bound only guards against nonsense input.
constexpr int32_t MAX_ROW_STEPS = 4 * TERRAIN_SIZE;

struct Sample {
  int32_t column, row, colour;
};

// Wrapping sums: positions far outside the map must not make the painter undefined.
int32_t wadd(int32_t a, int32_t b) { return fixmath_detail::wrap_add(a, b); }

int32_t clamp_to(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::clamp(v, lo, hi)); }

// The fog table has 64 entries whatever the rear clipping plane says.
int32_t fog_table_for(int32_t depth) {
  const int32_t d = std::clamp(depth >> 10, 0, FOG_TABLE_SIZE - 1);
  return terrain_fog_table[d] & (NUM_SHADE_TABLES - 1);
}

int32_t recip_index(int32_t depth) { return std::clamp(depth >> 4, 0, RECIP_LAST); }

// What a walk's projections read besides the tables, loaded once a walk: the column buffers
// are bytes, so after each of their stores the compiler would reload every global.
struct Projection {
  int64_t height, horizon;
  int32_t lowest, highest;  // the rows a sample may take (in 640x480 the first may take row 0)
};

Projection projection(bool hi) {
  if (hi) return {camera_height, horizon_240, 1, BOTTOM_ROW};
  // The column buffers hold bytes: a window reaching past the strips' rows is held to them.
  const int32_t y0 = std::clamp(clip_window.y0, 0, BOTTOM_ROW);
  return {camera_height, horizon_200, y0, std::clamp(clip_window.y1, y0, BOTTOM_ROW)};
}

// Projects cell (u, v) at `lateral`, `depth`. All products are formed in 64 bits. `first` is
// the row's first sample, which in 640x480 may take terrain row 0.
template <bool Hi>
[[gnu::always_inline]] inline Sample project(const Projection& at, int32_t u, int32_t v, int32_t lateral,
                                             int32_t depth, bool first) {
  const int32_t index = (v & TERRAIN_MASK) * TERRAIN_SIZE + (u & TERRAIN_MASK);
  const int32_t r = recip_index(depth);
  Sample s;
  s.colour = shade_tables[fog_table_for(depth)][terrain_shade[index]];
  s.column = clamp_to(80 + ((int64_t(lateral) * recip120_table[r]) >> 20), -(1 << 24), 1 << 24);
  const int64_t dh = int64_t(terrain_heights[index]) * 64 - at.height;
  if (Hi) {
    const int64_t row = 102 - ((((dh * recip240_table[r]) >> 10) + at.horizon) >> 10);
    s.row = clamp_to(row, first ? 0 : at.lowest, at.highest);
  } else {
    const int64_t row = 85 - ((((dh * recip200_table[r]) >> 10) + at.horizon) >> 10);
    s.row = clamp_to(row, at.lowest, at.highest);
  }
  return s;
}

// Moves one end of a span to `column`, changing its row and colour in proportion to the
// columns moved over the span's width (which is positive wherever an end is moved).
void move_end(Sample& end, const Sample& other, int32_t column, int32_t width) {
  const int64_t moved = std::abs(int64_t(column) - end.column);
  end.row += static_cast<int32_t>(int64_t(other.row - end.row) * moved / width);
  end.colour += static_cast<int32_t>(int64_t(other.colour - end.colour) * moved / width);
  end.column = column;
}

int32_t span_step(int32_t n, int32_t delta) {
  const int32_t step = div_table[n][std::min(std::abs(delta), 255)];
  return delta < 0 ? -step : step;
}

#if defined(__x86_64__)
WIDE_WARNINGS_OFF
#define TERRAIN_WIDE_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi"
#define TERRAIN_32_TARGET "avx2"
// Columns x .. x + n - 1 (n <= 16) of a span, each column's values worked out from the first:
// a span is mostly 2 to 7 columns, and the loop's exit mispredicted about once a span. The
// start and step come packed, the row in the low 16 bits and the colour in the high; only bits
// 8..15 of a value are kept, so the values are formed modulo 2^16 and one byte permute takes
// each lane's high byte.
[[gnu::target(TERRAIN_WIDE_TARGET)]] inline void write_columns_16(int32_t x, int32_t n, int32_t from, int32_t step) {
  const __m512i k = _mm512_set_epi16(15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4,
                                     3, 3, 2, 2, 1, 1, 0, 0);
  // The rows' high bytes, then the colours'.
  const __m512i high_bytes = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0x3F3B3733, 0x2F2B2723, 0x1F1B1713, 0x0F0B0703,
                                              0x3D393531, 0x2D292521, 0x1D191511, 0x0D090501);
  const __m512i values = _mm512_add_epi16(_mm512_set1_epi32(from), _mm512_mullo_epi16(k, _mm512_set1_epi32(step)));
  const __m512i bytes = _mm512_permutexvar_epi8(high_bytes, values);
  const __mmask16 on = first_lanes(n);
  _mm_mask_storeu_epi8(column_top + x, on, _mm512_castsi512_si128(bytes));
  _mm_mask_storeu_epi8(column_colour + x, on, _mm512_extracti32x4_epi32(bytes, 1));
}

// 16 columns of a span from its packed start and step, the first being column `first` of the
// span (which may lie before it): the rows' bytes in the low half, the colours' in the high.
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline __m256i span_bytes_32(int32_t first, int32_t from,
                                                                                   int32_t step) {
  const __m256i k = _mm256_add_epi16(_mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                     _mm256_set1_epi16(static_cast<int16_t>(first)));
  const __m256i rows = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(from)),
                                        _mm256_mullo_epi16(k, _mm256_set1_epi16(static_cast<int16_t>(step))));
  const __m256i colours = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(from >> 16)),
                                           _mm256_mullo_epi16(k, _mm256_set1_epi16(static_cast<int16_t>(step >> 16))));
  // The high bytes, rows 0..7 and colours 0..7 in the low half, 8..15 of each in the high.
  const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(rows, 8), _mm256_srli_epi16(colours, 8));
  return _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
}

// write_columns_16 for the 32-byte path, 0 <= n <= 16 and x + 16 lying within the columns:
// without a byte-masked store the columns past the span keep the bytes read back from them.
[[gnu::target(TERRAIN_32_TARGET)]] inline void write_columns_32(int32_t x, int32_t n, int32_t from, int32_t step) {
  alignas(32) static constexpr int8_t FIRST_BYTES[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  const __m256i bytes = span_bytes_32(0, from, step);
  const __m128i on = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FIRST_BYTES + 16 - n));
  __m128i* const top = reinterpret_cast<__m128i*>(column_top + x);
  __m128i* const colour = reinterpret_cast<__m128i*>(column_colour + x);
  _mm_storeu_si128(top, _mm_blendv_epi8(_mm_loadu_si128(top), _mm256_castsi256_si128(bytes), on));
  _mm_storeu_si128(colour, _mm_blendv_epi8(_mm_loadu_si128(colour), _mm256_extracti128_si256(bytes, 1), on));
}

// A span of up to 16 columns as 16 with no read: the columns past its end, the walk's way on
// (before its start when walking left), take bytes that the walk's next spans overwrite or its
// caller puts back.
template <bool Right>
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline void write_columns_on(int32_t x, int32_t n, int32_t from,
                                                                                    int32_t step) {
  const int32_t first = Right ? 0 : n - 16;
  const __m256i bytes = span_bytes_32(first, from, step);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(column_top + x + first), _mm256_castsi256_si128(bytes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(column_colour + x + first), _mm256_extracti128_si256(bytes, 1));
}
#endif

// Bits 8..15 of a row in the low half, of a colour in the high: all a column keeps of either.
inline int32_t pack_row_colour(int32_t row, int32_t colour) {
  return static_cast<int32_t>((static_cast<uint32_t>(row) & 0xFFFF) | (static_cast<uint32_t>(colour) << 16));
}

// Columns x .. x + n - 1 of a span from its packed start and step (see pack_row_colour); none
// for n <= 0. write_columns_32 takes only 0 to 16 columns: its store mask is read from 16 - n on.
template <int Width>
[[gnu::always_inline]] inline void write_span(int32_t x, int32_t n, int32_t from, int32_t step) {
#if defined(__x86_64__)
  if (Width == 64 && n <= 16) return write_columns_16(x, n, from, step);
  if (Width == 32 && static_cast<uint32_t>(n) <= 16 && x <= TERRAIN_COLUMNS - 16)
    return write_columns_32(x, n, from, step);
#endif
  uint16_t row = static_cast<uint16_t>(from), colour = static_cast<uint16_t>(from >> 16);
  const uint16_t row_step = static_cast<uint16_t>(step), colour_step = static_cast<uint16_t>(step >> 16);
  for (const int32_t end = x + n; x < end; ++x) {
    column_top[x] = static_cast<uint8_t>(row >> 8);
    column_colour[x] = static_cast<uint8_t>(colour >> 8);
    row = static_cast<uint16_t>(row + row_step);
    colour = static_cast<uint16_t>(colour + colour_step);
  }
}

// Columns x0 .. x1 - 1 from the left end toward the right end, 8.8 fixed point.
template <int Width>
[[gnu::always_inline]] inline void write_columns(const Sample& l, const Sample& r) {
  const int32_t n = r.column - l.column;
  if (n <= 0) return;
  write_span<Width>(l.column, n, pack_row_colour(l.row * 256, l.colour * 256),
                   pack_row_colour(span_step(n, r.row - l.row), span_step(n, r.colour - l.colour)));
}

// One step of a row walk: the new sample and the one before it are the span's ends. Counts
// the span in `cells` when it is written; true when the row stops here. Every span is clipped
// to the screen's columns on its own: a span inside them is written as it is, so the row width
// table's promise of spans on the screen needs no separate path.
template <bool Right, int Width>
[[gnu::always_inline]] inline bool edge_step(const Sample& previous, const Sample& fresh, int32_t& cells) {
  Sample l = Right ? previous : fresh;
  Sample r = Right ? fresh : previous;
  bool stop = false;
  if (Right) {
    if (r.column < 0) return false;
    if (l.column > LAST_COLUMN) return true;
    if (l.column < 0) move_end(l, r, 0, r.column - l.column);
    if (r.column > LAST_COLUMN) {
      move_end(r, l, LAST_COLUMN, r.column - l.column);
      stop = true;
    }
  } else {
    if (r.column < 0) return true;
    if (l.column > LAST_COLUMN) return false;
    if (l.column < 0) {
      move_end(l, r, 0, r.column - l.column);
      stop = true;
    }
    if (r.column > LAST_COLUMN) move_end(r, l, LAST_COLUMN, r.column - l.column);
  }
  ++cells;
  write_columns<Width>(l, r);
  return stop;
}

// One member of the walker family: a cell step (du, dv) with its lateral and depth changes,
// toward increasing lateral (right) or decreasing.
struct Walker {
  int32_t du, dv;
  int32_t lateral, depth;
};

#if defined(__x86_64__)
WIDE_WARNINGS_OFF
// The next 16 cells of a walk, lane i being step i + 1, projected as `project` does: their
// columns, rows, shade-table numbers and colour-map entries. The colour itself is looked up
// when the cell is used.
struct Ahead {
  alignas(64) int32_t column[16];
  alignas(64) int32_t row[16];
  alignas(64) int32_t fog[16];
  alignas(64) int32_t shade[16];
};

int32_t colour_of(const Ahead& a, int32_t i) { return shade_tables[a.fog[i]][a.shade[i]]; }

// The bytes of a byte map at `index` (any value below the map's size, a multiple of 4), one to
// a lane: each lane gathers the aligned word holding its byte, so no read passes the map's end.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i map_bytes(const uint8_t* map, __m512i index,
                                                                                 __mmask16 on) {
  const __m512i word = _mm512_andnot_si512(_mm512_set1_epi32(3), index);
  const __m512i shift = _mm512_slli_epi32(_mm512_and_si512(index, _mm512_set1_epi32(3)), 3);
  const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), on, word, map, 1);
  return _mm512_and_si512(_mm512_srlv_epi32(words, shift), _mm512_set1_epi32(0xFF));
}

// The signed 64-bit products of the 32-bit lanes of a and b: even lanes, then odd lanes.
struct Products {
  __m512i even, odd;
};
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline Products products(__m512i a, __m512i b) {
  return {_mm512_mul_epi32(a, b), _mm512_mul_epi32(_mm512_srli_epi64(a, 32), _mm512_srli_epi64(b, 32))};
}

// The low halves of the 64-bit lanes of even and odd, back in their 32-bit lanes.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i interleave(__m512i even, __m512i odd) {
  return _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
}

// from + by * (lane + 1) in each lane, wrapping as the walk's sums do.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i along(int32_t from, int32_t by) {
  const __m512i step = _mm512_set_epi32(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  return _mm512_add_epi32(_mm512_set1_epi32(from), _mm512_mullo_epi32(step, _mm512_set1_epi32(by)));
}

// `project`'s column and row of 64-bit products, lane by lane.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i screen_column(__m512i p) {
  p = _mm512_add_epi64(_mm512_srai_epi64(p, 20), _mm512_set1_epi64(80));
  return _mm512_min_epi64(_mm512_max_epi64(p, _mm512_set1_epi64(-(1 << 24))), _mm512_set1_epi64(1 << 24));
}
template <bool Hi>
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i screen_row(const Projection& at, __m512i p) {
  const __m512i horizon = _mm512_set1_epi64(at.horizon);
  p = _mm512_sub_epi64(_mm512_set1_epi64(Hi ? 102 : 85),
                       _mm512_srai_epi64(_mm512_add_epi64(_mm512_srai_epi64(p, 10), horizon), 10));
  return _mm512_min_epi64(_mm512_max_epi64(p, _mm512_set1_epi64(at.lowest)), _mm512_set1_epi64(at.highest));
}

// The reciprocal table of `scale` (scale << 20) / (16 * r) in the lanes of `on`, 0 in the others,
// by double divisions, which are exact for these operands: a 16-lane gather costs several
// divisions. The lanes of `on` hold r >= 1.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i reciprocals(int32_t scale, __m512i r,
                                                                                   __mmask16 on) {
  const __m512d dividend = _mm512_set1_pd(double(scale << 16));
  const __mmask8 low = static_cast<__mmask8>(on), high = static_cast<__mmask8>(on >> 8);
  const __m512d q0 = _mm512_maskz_div_pd(low, dividend, _mm512_cvtepi32_pd(_mm512_castsi512_si256(r)));
  const __m512d q1 = _mm512_maskz_div_pd(high, dividend, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(r, 1)));
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_maskz_cvttpd_epi32(low, q0)),
                            _mm512_maskz_cvttpd_epi32(high, q1), 1);
}

// Projects the 16 cells after (u, v) at `lateral`, `depth`; the mask has a lane for each cell
// whose depth lies in the terrain's range. The heights' products need the camera's height
// within 2^30 of the ground, which the caller checks.
template <bool Hi>
[[gnu::target(TERRAIN_WIDE_TARGET)]] inline __mmask16 project_ahead(const Projection& at, const Walker& w, int32_t u,
                                                                    int32_t v, int32_t lateral, int32_t depth,
                                                                    Ahead& out) {
  const __m512i mask = _mm512_set1_epi32(TERRAIN_MASK);
  const __m512i index = _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(along(v, w.dv), mask), 9),
                                        _mm512_and_si512(along(u, w.du), mask));
  const __m512i lat = along(lateral, w.lateral);
  const __m512i dep = along(depth, w.depth);
  const __mmask16 on = _mm512_cmpge_epi32_mask(dep, _mm512_set1_epi32(NEAREST_DEPTH)) &
                       _mm512_cmple_epi32_mask(dep, _mm512_set1_epi32(FARTHEST_DEPTH));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i r = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(dep, 4), zero), _mm512_set1_epi32(RECIP_LAST));
  const __m512i d = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(dep, 10), zero),
                                     _mm512_set1_epi32(FOG_TABLE_SIZE - 1));
  const __m512i fog_table = _mm512_loadu_si512(terrain_fog_table);
  const __m512i fog = _mm512_and_si512(_mm512_permutexvar_epi8(d, fog_table), _mm512_set1_epi32(NUM_SHADE_TABLES - 1));
  _mm512_store_si512(out.fog, fog);
  // Along a map row the 16 cells lie side by side (unless the row wraps among them): two loads
  // in place of two gathers.
  __m512i shade, height;
  const int32_t next = (u + w.du) & TERRAIN_MASK, last = (u + 16 * w.du) & TERRAIN_MASK;
  if (w.dv == 0 && w.du != 0 && std::abs(last - next) == 15) {
    const int32_t from = (v & TERRAIN_MASK) * TERRAIN_SIZE + std::min(next, last);
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(terrain_shade + from));
    __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(terrain_heights + from));
    if (w.du < 0) {
      const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      s = _mm_shuffle_epi8(s, reverse);
      h = _mm_shuffle_epi8(h, reverse);
    }
    shade = _mm512_cvtepu8_epi32(s);
    height = _mm512_cvtepu8_epi32(h);
  } else {
    shade = map_bytes(terrain_shade, index, on);
    height = map_bytes(terrain_heights, index, on);
  }
  _mm512_store_si512(out.shade, shade);

  // The reciprocal tables' entries for the lanes in range: in 640x480 the 120 table's entry is
  // half the 240 table's, rounded down.
  const __m512i down = reciprocals(Hi ? 240 : 200, r, on);
  const __m512i across = Hi ? _mm512_srli_epi32(down, 1) : reciprocals(120, r, on);
  const Products c = products(lat, across);
  _mm512_store_si512(out.column, interleave(screen_column(c.even), screen_column(c.odd)));

  const __m512i dh = _mm512_sub_epi32(_mm512_slli_epi32(height, 6),
                                      _mm512_set1_epi32(static_cast<int32_t>(at.height)));
  const Products h = products(dh, down);
  _mm512_store_si512(out.row, interleave(screen_row<Hi>(at, h.even), screen_row<Hi>(at, h.odd)));
  return on;
}

// n * 256 / a, as the division table holds it, for the 16 lanes of `on`; a float division is
// exact for n of 0..255 and a of 1..319, and a 16-lane gather costs several divisions.
// Plain AVX-512 so that the 640x480 strips, which ask no more of the processor, take it too.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i table_steps(__m512i n, __m512i a,
                                                                                   __mmask16 on) {
  const __m512 quotient = _mm512_maskz_div_ps(on, _mm512_cvtepi32_ps(_mm512_slli_epi32(n, 8)), _mm512_cvtepi32_ps(a));
  return _mm512_maskz_cvttps_epi32(on, quotient);
}

// span_step for 16 spans of widths n (lanes of `on` hold 1 .. 255) and differences delta.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i span_steps(__m512i n, __m512i delta,
                                                                                  __mmask16 on) {
  const __m512i magnitude = _mm512_min_epi32(_mm512_abs_epi32(delta), _mm512_set1_epi32(255));
  const __m512i entry = _mm512_srai_epi32(_mm512_slli_epi32(table_steps(magnitude, n, on), 16), 16);
  return _mm512_mask_sub_epi32(entry, _mm512_cmplt_epi32_mask(delta, _mm512_setzero_si512()), _mm512_setzero_si512(),
                               entry);
}

// The steps of a walk from `current` while its samples, `current` among them, lie on the
// screen's columns: no such span is clipped or stops the row, so their steps are worked out 16
// at a time. Returns how many of the first `usable` steps it took (none when `current` lies off
// the columns), `current` being the last sample taken.
template <bool Right>
[[gnu::target(TERRAIN_WIDE_TARGET)]] inline int32_t spans_inside(Sample& current, const Ahead& a, int32_t usable) {
  if (static_cast<uint32_t>(current.column) > LAST_COLUMN) return 0;
  const __m512i column = _mm512_load_si512(a.column);
  const uint32_t outside = _mm512_cmpgt_epu32_mask(column, _mm512_set1_epi32(LAST_COLUMN));
  const int32_t inside = std::min(std::countr_zero(outside), usable);
  if (inside == 0) return 0;
  alignas(64) int32_t colours[16];
  for (int32_t i = 0; i < 16; ++i) colours[i] = shade_tables[a.fog[i]][a.shade[i]];
  const __m512i row = _mm512_load_si512(a.row), colour = _mm512_load_si512(colours);
  // Each lane's span starts from the lane before it; the first from `current`.
  const __m512i column_before = _mm512_alignr_epi32(column, _mm512_set1_epi32(current.column), 15);
  const __m512i row_before = _mm512_alignr_epi32(row, _mm512_set1_epi32(current.row), 15);
  const __m512i colour_before = _mm512_alignr_epi32(colour, _mm512_set1_epi32(current.colour), 15);
  const __m512i n = Right ? _mm512_sub_epi32(column, column_before) : _mm512_sub_epi32(column_before, column);
  const __m512i x = Right ? column_before : column;
  const __m512i row_from = Right ? row_before : row, colour_from = Right ? colour_before : colour;
  const __m512i row_delta = Right ? _mm512_sub_epi32(row, row_before) : _mm512_sub_epi32(row_before, row);
  const __m512i colour_delta =
      Right ? _mm512_sub_epi32(colour, colour_before) : _mm512_sub_epi32(colour_before, colour);
  const __mmask16 wide = _mm512_cmpgt_epi32_mask(n, _mm512_setzero_si512());
  const __m512i row_step = span_steps(n, row_delta, wide), colour_step = span_steps(n, colour_delta, wide);
  const __m512i low = _mm512_set1_epi32(0xFFFF);
  alignas(64) int32_t xs[16], ns[16], froms[16], steps[16];
  _mm512_store_si512(xs, x);
  _mm512_store_si512(ns, n);
  // Packed as pack_row_colour packs them.
  _mm512_store_si512(froms, _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(row_from, 8), low),
                                            _mm512_slli_epi32(colour_from, 24)));
  _mm512_store_si512(steps, _mm512_or_si512(_mm512_and_si512(row_step, low), _mm512_slli_epi32(colour_step, 16)));
  for (int32_t i = 0; i < inside; ++i) write_span<true>(xs[i], ns[i], froms[i], steps[i]);
  current = {a.column[inside - 1], a.row[inside - 1], colours[inside - 1]};
  return inside;
}
WIDE_WARNINGS_ON
#endif

#if defined(__x86_64__)
// The next 8 cells of a walk for the 32-byte path, lane i being step i + 1, projected as
// `project` does: their columns, rows, fog-table distances and colour-map entries.
struct Ahead8 {
  alignas(32) int32_t column[8];
  alignas(32) int32_t row[8];
  alignas(32) int32_t distance[8];
  alignas(32) int32_t shade[8];
};

int32_t colour_of(const Ahead8& a, int32_t i) {
  return shade_tables[terrain_fog_table[a.distance[i]] & (NUM_SHADE_TABLES - 1)][a.shade[i]];
}

// from + by * (lane + 1) in each lane, wrapping as the walk's sums do.
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline __m256i along_8(int32_t from, int32_t by) {
  const __m256i step = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
  return _mm256_add_epi32(_mm256_set1_epi32(from), _mm256_mullo_epi32(step, _mm256_set1_epi32(by)));
}

// map_bytes for 8 lanes.
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline __m256i map_bytes_8(const uint8_t* map, __m256i index) {
  const __m256i word = _mm256_andnot_si256(_mm256_set1_epi32(3), index);
  const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(map), word, 1);
  return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFF));
}

// `project`'s columns and rows of 4 cells of reciprocal indices r (1 .. 8191), in doubles: AVX2
// has no 64-bit shifts, minima or maxima, but every product and sum here is an integer below
// 2^53, so exact, and a shift right is the floor of a division by its power of two. The
// reciprocal tables' entries are quotients of exact divisions too (see reciprocals).
template <bool Hi>
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline void screen_4(const Projection& at, __m128i r,
                                                                           __m128i lateral, __m128i height,
                                                                           int32_t* column, int32_t* row) {
  constexpr int ROUND_DOWN = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  const __m256d rd = _mm256_cvtepi32_pd(r);
  const __m256d down = _mm256_round_pd(_mm256_div_pd(_mm256_set1_pd(double((Hi ? 240 : 200) << 16)), rd), ROUND_DOWN);
  // In 640x480 the 120 table's entry is half the 240 table's, rounded down.
  const __m256d across =
      Hi ? _mm256_round_pd(_mm256_mul_pd(down, _mm256_set1_pd(0.5)), ROUND_DOWN)
         : _mm256_round_pd(_mm256_div_pd(_mm256_set1_pd(double(120 << 16)), rd), ROUND_DOWN);
  const __m256d c = _mm256_round_pd(
      _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(lateral), across), _mm256_set1_pd(1.0 / (1 << 20))), ROUND_DOWN);
  const __m256d c_clamped = _mm256_min_pd(
      _mm256_max_pd(_mm256_add_pd(c, _mm256_set1_pd(80)), _mm256_set1_pd(-(1 << 24))), _mm256_set1_pd(1 << 24));
  _mm_store_si128(reinterpret_cast<__m128i*>(column), _mm256_cvttpd_epi32(c_clamped));
  const __m256d dh = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(height), _mm256_set1_pd(64)),
                                   _mm256_set1_pd(double(at.height)));
  const __m256d scaled = _mm256_round_pd(_mm256_mul_pd(_mm256_mul_pd(dh, down), _mm256_set1_pd(1.0 / 1024)), ROUND_DOWN);
  const __m256d t = _mm256_round_pd(
      _mm256_mul_pd(_mm256_add_pd(scaled, _mm256_set1_pd(double(at.horizon))), _mm256_set1_pd(1.0 / 1024)), ROUND_DOWN);
  const __m256d y = _mm256_sub_pd(_mm256_set1_pd(Hi ? 102 : 85), t);
  const __m256d y_clamped =
      _mm256_min_pd(_mm256_max_pd(y, _mm256_set1_pd(at.lowest)), _mm256_set1_pd(at.highest));
  _mm_store_si128(reinterpret_cast<__m128i*>(row), _mm256_cvttpd_epi32(y_clamped));
}

// project_ahead for the 32-byte path: the 8 cells after (u, v). Returns a bit for each cell whose
// depth lies in the terrain's range. The doubles hold any camera height exactly.
template <bool Hi>
[[gnu::target(TERRAIN_32_TARGET)]] inline uint32_t project_ahead(const Projection& at, const Walker& w, int32_t u,
                                                                 int32_t v, int32_t lateral, int32_t depth,
                                                                 Ahead8& out) {
  const __m256i mask = _mm256_set1_epi32(TERRAIN_MASK);
  const __m256i index = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(along_8(v, w.dv), mask), 9),
                                        _mm256_and_si256(along_8(u, w.du), mask));
  const __m256i lat = along_8(lateral, w.lateral);
  const __m256i dep = along_8(depth, w.depth);
  const __m256i in_range = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(NEAREST_DEPTH), dep),
                                               _mm256_cmpgt_epi32(_mm256_set1_epi32(FARTHEST_DEPTH + 1), dep));
  const uint32_t on = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(in_range)));
  // Out of range a lane divides by 1, not 0; its values are not used.
  const __m256i r = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(dep, 4), _mm256_set1_epi32(1)),
                                     _mm256_set1_epi32(RECIP_LAST));
  const __m256i d = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(dep, 10), _mm256_setzero_si256()),
                                     _mm256_set1_epi32(FOG_TABLE_SIZE - 1));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.distance), d);
  // Along a map row the 8 cells lie side by side (unless the row wraps among them).
  __m256i shade, height;
  const int32_t next = (u + w.du) & TERRAIN_MASK, last = (u + 8 * w.du) & TERRAIN_MASK;
  if (w.dv == 0 && w.du != 0 && std::abs(last - next) == 7) {
    const int32_t from = (v & TERRAIN_MASK) * TERRAIN_SIZE + std::min(next, last);
    __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(terrain_shade + from));
    __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(terrain_heights + from));
    if (w.du < 0) {
      const __m128i reverse = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15);
      s = _mm_shuffle_epi8(s, reverse);
      h = _mm_shuffle_epi8(h, reverse);
    }
    shade = _mm256_cvtepu8_epi32(s);
    height = _mm256_cvtepu8_epi32(h);
  } else {
    shade = map_bytes_8(terrain_shade, index);
    height = map_bytes_8(terrain_heights, index);
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(out.shade), shade);
  screen_4<Hi>(at, _mm256_castsi256_si128(r), _mm256_castsi256_si128(lat), _mm256_castsi256_si128(height), out.column,
               out.row);
  screen_4<Hi>(at, _mm256_extracti128_si256(r, 1), _mm256_extracti128_si256(lat, 1),
               _mm256_extracti128_si256(height, 1), out.column + 4, out.row + 4);
  return on;
}

// table_steps for 8 lanes: n * 256 / a in the lanes of `on` (whose a is 1..319), 0 in the others.
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline __m256i table_steps_8(__m256i n, __m256i a, __m256i on) {
  // The other lanes divide by one: no division by zero, and their quotient is dropped.
  const __m256 divisor = _mm256_cvtepi32_ps(_mm256_blendv_epi8(_mm256_set1_epi32(1), a, on));
  const __m256 quotient = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_slli_epi32(n, 8)), divisor);
  return _mm256_and_si256(_mm256_cvttps_epi32(quotient), on);
}

// span_steps for 8 spans.
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline __m256i span_steps_8(__m256i n, __m256i delta,
                                                                                  __m256i on) {
  const __m256i magnitude = _mm256_min_epi32(_mm256_abs_epi32(delta), _mm256_set1_epi32(255));
  const __m256i entry = _mm256_srai_epi32(_mm256_slli_epi32(table_steps_8(magnitude, n, on), 16), 16);
  return _mm256_sign_epi32(entry, delta);  // a difference of 0 has an entry of 0
}

// spans_inside for the 32-byte path, 8 steps at a time.
template <bool Right>
[[gnu::target(TERRAIN_32_TARGET)]] inline int32_t spans_inside(Sample& current, const Ahead8& a, int32_t usable) {
  if (static_cast<uint32_t>(current.column) > LAST_COLUMN) return 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i column = _mm256_load_si256(reinterpret_cast<const __m256i*>(a.column));
  const __m256i off = _mm256_or_si256(_mm256_cmpgt_epi32(column, _mm256_set1_epi32(LAST_COLUMN)),
                                      _mm256_cmpgt_epi32(zero, column));
  const uint32_t outside = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(off)));
  const int32_t inside = std::min(std::countr_zero(outside), usable);
  if (inside == 0) return 0;
  alignas(32) int32_t colours[8] = {};
  for (int32_t i = 0; i < inside; ++i) colours[i] = colour_of(a, i);
  const __m256i row = _mm256_load_si256(reinterpret_cast<const __m256i*>(a.row));
  const __m256i colour = _mm256_load_si256(reinterpret_cast<const __m256i*>(colours));
  // Each lane's span starts from the lane before it; the first from `current`.
  const __m256i up = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
  const __m256i column_before =
      _mm256_blend_epi32(_mm256_permutevar8x32_epi32(column, up), _mm256_set1_epi32(current.column), 1);
  const __m256i row_before = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(row, up), _mm256_set1_epi32(current.row), 1);
  const __m256i colour_before =
      _mm256_blend_epi32(_mm256_permutevar8x32_epi32(colour, up), _mm256_set1_epi32(current.colour), 1);
  const __m256i n = Right ? _mm256_sub_epi32(column, column_before) : _mm256_sub_epi32(column_before, column);
  const __m256i x = Right ? column_before : column;
  const __m256i row_from = Right ? row_before : row, colour_from = Right ? colour_before : colour;
  const __m256i row_delta = Right ? _mm256_sub_epi32(row, row_before) : _mm256_sub_epi32(row_before, row);
  const __m256i colour_delta =
      Right ? _mm256_sub_epi32(colour, colour_before) : _mm256_sub_epi32(colour_before, colour);
  const __m256i wide = _mm256_cmpgt_epi32(n, zero);
  const __m256i row_step = span_steps_8(n, row_delta, wide), colour_step = span_steps_8(n, colour_delta, wide);
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  alignas(32) int32_t xs[8], ns[8], froms[8], steps[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(xs), x);
  _mm256_store_si256(reinterpret_cast<__m256i*>(ns), n);
  // Packed as pack_row_colour packs them.
  _mm256_store_si256(reinterpret_cast<__m256i*>(froms),
                     _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(row_from, 8), low),
                                     _mm256_slli_epi32(colour_from, 24)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(steps),
                     _mm256_or_si256(_mm256_and_si256(row_step, low), _mm256_slli_epi32(colour_step, 16)));
  // Spans that each start where the one before ended, none wider than 16 columns, are written
  // 16 columns a store with no read: a read of columns that the last store just wrote waits for
  // it, once a span. The 16 columns past the last span are put back as they were.
  const __m256i joined = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, n), _mm256_cmpgt_epi32(_mm256_set1_epi32(17), n));
  const uint32_t taken = (1u << inside) - 1;
  const int32_t end = a.column[inside - 1];
  if ((static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(joined))) & taken) == taken &&
      (Right ? end <= TERRAIN_COLUMNS - 16 : end >= 16)) {
    const int32_t past = Right ? end : end - 16;
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column_top + past));
    const __m128i colour_past = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column_colour + past));
    for (int32_t i = 0; i < inside; ++i) write_columns_on<Right>(xs[i], ns[i], froms[i], steps[i]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(column_top + past), top);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(column_colour + past), colour_past);
  } else {
    for (int32_t i = 0; i < inside; ++i) write_span<32>(xs[i], ns[i], froms[i], steps[i]);
  }
  current = {a.column[inside - 1], a.row[inside - 1], colours[inside - 1]};
  return inside;
}
#endif

// The camera height for which the 16-cell projection's 32-bit height differences cannot
// overflow.
constexpr int64_t WIDE_HEIGHT_LIMIT = int64_t(1) << 30;

#if defined(__x86_64__)
// A walk's steps from (u, v) on, by the cells of an Ahead projected at a time (16 on the 64-byte
// path, 8 on the 32-byte one): the spans that need no edge step are written at once, then the
// steps up to the first that ends the row; the walk moves on by the steps it took of them.
template <bool Right, bool Hi, int Width, typename Cells>
[[gnu::always_inline]] inline void walk_ahead(const Projection& at, const Walker& w, int32_t& u, int32_t& v,
                                              int32_t& lateral, int32_t& depth, Sample& current, int32_t& cells,
                                              bool& stop) {
  constexpr int32_t kLanes = sizeof(Cells::column) / sizeof(Cells::column[0]);
  for (int32_t steps = 0; !stop && steps < MAX_ROW_STEPS;) {
    Cells ahead;
    const uint32_t on = project_ahead<Hi>(at, w, u, v, lateral, depth, ahead);
    const int32_t in_range = std::countr_one(on);
    const int32_t usable = std::min(in_range, MAX_ROW_STEPS - steps);
    int32_t taken = usable;
    const int32_t inside = spans_inside<Right>(current, ahead, usable);
    cells += inside;
    for (int32_t i = inside; i < usable; ++i) {
      const Sample fresh = {ahead.column[i], ahead.row[i], colour_of(ahead, i)};
      stop = edge_step<Right, Width>(current, fresh, cells);
      current = fresh;
      if (stop) {
        taken = i + 1;
        break;
      }
    }
    if (!stop && in_range < kLanes && in_range < MAX_ROW_STEPS - steps) {
      taken = in_range + 1;  // the step out of range ends the row
      stop = true;
    }
    steps += taken;
    u += taken * w.du;
    v += taken * w.dv;
    lateral = wadd(lateral, static_cast<int32_t>(static_cast<uint32_t>(taken) * static_cast<uint32_t>(w.lateral)));
    depth = wadd(depth, static_cast<int32_t>(static_cast<uint32_t>(taken) * static_cast<uint32_t>(w.depth)));
  }
}
#endif

// One walk of a row from its first cell, whose sample is `first`, toward the right or the
// left, in 240 or 200 lines. The walk runs in locals and leaves its state in the globals at
// the end.
template <bool Right, bool Hi, int Width>
[[gnu::always_inline]] inline void walk_row_of(const Projection& at, const Walker& w, int32_t u, int32_t v,
                                               int32_t depth, const Sample& first) {
  int32_t lateral = row_lateral;
  Sample current = first;
  if (Right) row_depth_step = w.depth;
  int32_t cells = 0;
  bool stop = false;
  bool wide = false;
#if defined(__x86_64__)
  if constexpr (Width == 64) {
    wide = std::abs(at.height) <= WIDE_HEIGHT_LIMIT;
    if (wide) walk_ahead<Right, Hi, Width, Ahead>(at, w, u, v, lateral, depth, current, cells, stop);
  } else if constexpr (Width == 32) {
    wide = true;  // the doubles of the 8-cell projection take any height
    walk_ahead<Right, Hi, Width, Ahead8>(at, w, u, v, lateral, depth, current, cells, stop);
  }
#endif
  if (!wide) {
    for (int32_t steps = 0; !stop && steps < MAX_ROW_STEPS; ++steps) {
      u += w.du;
      v += w.dv;
      lateral = wadd(lateral, w.lateral);
      depth = wadd(depth, w.depth);
      if (depth < NEAREST_DEPTH || depth > FARTHEST_DEPTH) {
        stop = true;
        break;
      }
      const Sample fresh = project<Hi>(at, u, v, lateral, depth, false);
      stop = edge_step<Right, Width>(current, fresh, cells);
      current = fresh;
    }
  }
  row_lateral = lateral;
  row_depth = depth;
  sample_column = current.column;
  sample_row = current.row;
  sample_colour = current.colour;
  row_cells = cells;
  row_stop = stop;
}

// Both walks of a row from cell (u, v) at row_lateral, row_depth: right, then left from the
// same start. The first cell is projected once for both.
template <bool Hi, int Width>
void walk_rows_of(const Walker& right, const Walker& left, int32_t u, int32_t v) {
  const Projection at = projection(Hi);
  const int32_t lateral = row_lateral, start_depth = row_depth;
  const int32_t depth = std::max(start_depth, NEAREST_DEPTH);  // the first sample lies at least a cell away
  const Sample first = project<Hi>(at, u, v, lateral, depth, true);
  walk_row_of<true, Hi, Width>(at, right, u, v, depth, first);
  row_lateral = lateral;
  row_depth = start_depth;
  walk_row_of<false, Hi, Width>(at, left, u, v, depth, first);
}

template <int Width>
void walk_rows_in(const Walker& right, const Walker& left, int32_t u, int32_t v) {
  if (svga_mode == 1)
    walk_rows_of<true, Width>(right, left, u, v);
  else
    walk_rows_of<false, Width>(right, left, u, v);
}

#if defined(__x86_64__)
// Flattened: the walks and their column writes take the wide instructions.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::flatten]] void walk_rows_wide(const Walker& right, const Walker& left,
                                                                      int32_t u, int32_t v) {
  walk_rows_in<64>(right, left, u, v);
}

[[gnu::target(TERRAIN_32_TARGET), gnu::flatten]] void walk_rows_32(const Walker& right, const Walker& left, int32_t u,
                                                                   int32_t v) {
  walk_rows_in<32>(right, left, u, v);
}
#endif

void walk_rows(const Walker& right, const Walker& left, int32_t u, int32_t v) {
#if defined(__x86_64__)
  if (wide_spans_enabled()) return walk_rows_wide(right, left, u, v);
  if (terrain_32_on) return walk_rows_32(right, left, u, v);
#endif
  walk_rows_in<16>(right, left, u, v);
}

// Pixel rows past the image's bottom are dropped (the strips may run below it).
int32_t image_rows() { return svga_mode ? HIGH_HEIGHT : LOW_HEIGHT; }

void keep_columns(const uint8_t* now_top, const uint8_t* now_colour) {
  std::memcpy(column_top_prev, now_top, TERRAIN_COLUMNS);
  std::memcpy(column_colour_prev, now_colour, TERRAIN_COLUMNS);
}

void put2(uint8_t* at, uint8_t c) { at[0] = at[1] = c; }
void put4(uint8_t* at, uint8_t c) { at[0] = at[1] = at[2] = at[3] = c; }

#if defined(__x86_64__)
WIDE_WARNINGS_OFF
// The least of the 16-bit lanes of `v` in `on` (which has at least one lane), all of them
// between 0 and 0x7FFF.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline int32_t least_16(__m512i v, __mmask32 on) {
  v = _mm512_mask_blend_epi16(on, _mm512_set1_epi16(0x7FFF), v);
  const __m256i m = _mm256_min_epi16(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
  const __m128i eight = _mm_min_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(eight)) & 0xFFFF;
}

// The greatest of the 16-bit lanes of `v` in `on` (which has at least one lane), all of them
// between 0 and 0x7FFF.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline int32_t greatest_16(__m512i v, __mmask32 on) {
  return 0x7FFF - least_16(_mm512_sub_epi16(_mm512_set1_epi16(0x7FFF), v), on);
}

// 32 columns' bytes from `at` on, one to a 16-bit lane.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i bytes(const uint8_t* at) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// draw_terrain_columns, 32 columns at a time: one pixel row of the 32 (64 bytes) a store,
// masked to the columns whose strips hold that row. Only bits 8..15 of a colour value are
// drawn, so the values are worked out in 16-bit lanes. A strip of one or two rows takes the
// farther row's colour in its first row and the nearer row's in its second: a step of the
// whole difference.
[[gnu::target(TERRAIN_WIDE_TARGET)]] void columns_low_wide(int32_t rows, const uint8_t* now_top, const uint8_t* now_colour) {
  const __m512i zero = _mm512_setzero_si512();
  for (int32_t g = 0; g < TERRAIN_COLUMNS; g += 32) {
    const __m512i top = bytes(column_top_prev + g);
    const __m512i a = _mm512_sub_epi16(bytes(now_top + g), top);
    const __mmask32 used = _mm512_cmpgt_epi16_mask(a, zero);
    if (!used) continue;
    const __mmask32 two = _mm512_mask_cmple_epi16_mask(used, a, _mm512_set1_epi16(2));
    const __m512i quads = _mm512_add_epi16(_mm512_slli_epi16(_mm512_srai_epi16(a, 2), 2), _mm512_set1_epi16(4));
    const __m512i length = _mm512_mask_blend_epi16(two, quads, _mm512_set1_epi16(2));
    const __m512i end = _mm512_maskz_min_epi16(used, _mm512_add_epi16(top, length),
                                               _mm512_set1_epi16(static_cast<int16_t>(rows)));
    const __mmask32 drawn = _mm512_cmplt_epi16_mask(top, end);
    if (!drawn) continue;
    const __m512i from = bytes(column_colour_prev + g);
    const __m512i delta = _mm512_sub_epi16(bytes(now_colour + g), from);
    const __m512i n = _mm512_min_epi16(_mm512_abs_epi16(delta), _mm512_set1_epi16(255));
    const __m512i a32 = _mm512_cvtepi16_epi32(_mm512_castsi512_si256(a));
    const __m512i a32_high = _mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(a, 1));
    const __m512i q_low =
        table_steps(_mm512_cvtepi16_epi32(_mm512_castsi512_si256(n)), a32, static_cast<__mmask16>(used));
    const __m512i q_high = table_steps(_mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(n, 1)), a32_high,
                                       static_cast<__mmask16>(used >> 16));
    const __m512i q =
        _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(q_low)), _mm512_cvtepi32_epi16(q_high), 1);
    __m512i step = _mm512_mask_sub_epi16(q, _mm512_cmplt_epi16_mask(delta, zero), zero, q);
    step = _mm512_mask_blend_epi16(two, step, _mm512_slli_epi16(delta, 8));
    const int32_t first = least_16(top, drawn), last = greatest_16(end, drawn);
    __m512i row = _mm512_set1_epi16(static_cast<int16_t>(first));
    __m512i value =
        _mm512_sub_epi16(_mm512_slli_epi16(from, 8), _mm512_mullo_epi16(_mm512_sub_epi16(top, row), step));
    uint8_t* out = frame_buffer + int64_t(first) * LOW_WIDTH + 2 * g;
    const __m512i one = _mm512_set1_epi16(1), high_byte = _mm512_set1_epi16(static_cast<int16_t>(0xFF00));
    for (int32_t y = first; y < last; ++y, out += LOW_WIDTH) {
      const __mmask32 on = _mm512_mask_cmpge_epi16_mask(_mm512_cmplt_epi16_mask(row, end), row, top);
      const __m512i pair = _mm512_or_si512(_mm512_srli_epi16(value, 8), _mm512_and_si512(value, high_byte));
      _mm512_mask_storeu_epi16(out, on, pair);
      value = _mm512_add_epi16(value, step);
      row = _mm512_add_epi16(row, one);
    }
  }
}
WIDE_WARNINGS_ON
#endif

void draw_terrain_columns(const uint8_t* now_top, const uint8_t* now_colour) {
  const int32_t rows = image_rows();
#if defined(__x86_64__)
  if (wide_spans_enabled()) {
    columns_low_wide(rows, now_top, now_colour);
    keep_columns(now_top, now_colour);
    return;
  }
#endif
  for (int32_t k = 0; k < TERRAIN_COLUMNS; ++k) {
    const int32_t top = column_top_prev[k];
    const int32_t a = now_top[k] - top;
    if (a <= 0) continue;
    uint8_t* column = frame_buffer + 2 * k;
    if (top >= rows) continue;
    if (a <= 2) {
      put2(column + top * LOW_WIDTH, column_colour_prev[k]);
      if (top + 1 < rows) put2(column + (top + 1) * LOW_WIDTH, now_colour[k]);
      continue;
    }
    const int32_t s = span_step(a, now_colour[k] - column_colour_prev[k]);
    int32_t value = column_colour_prev[k] * 256;
    const int32_t end = std::min(top + ((a >> 2) + 1) * 4, rows);
    for (int32_t y = top; y < end; ++y, value += s) put2(column + y * LOW_WIDTH, static_cast<uint8_t>(value >> 8));
  }
  keep_columns(now_top, now_colour);
}

#if defined(__x86_64__)
WIDE_WARNINGS_OFF
// The bytes of the 16 even columns from `at` on, one to a 32-bit lane.
[[gnu::target(TERRAIN_WIDE_TARGET), gnu::always_inline]] inline __m512i even_columns(const uint8_t* at) {
  const __m512i pairs = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
  return _mm512_and_si512(pairs, _mm512_set1_epi32(0xFF));
}

// draw_terrain_columns_wide, 16 even columns (64 bytes of a pixel row) at a time: one store a
// pixel row, masked to the columns whose strips hold that row. A strip's colour moves on every
// fourth row, by four steps.
[[gnu::target(TERRAIN_WIDE_TARGET)]] void column_pairs_wide(int32_t rows, const uint8_t* now_top, const uint8_t* now_colour) {
  // Bits 8..15 of each 32-bit lane into all four of its bytes.
  const __m512i spread = _mm512_set4_epi32(0x0D0D0D0D, 0x09090909, 0x05050505, 0x01010101);
  const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1), quad = _mm512_set1_epi32(-4);
  for (int32_t g = 0; g < TERRAIN_COLUMNS; g += 32) {
    const __m512i top = even_columns(column_top_prev + g);
    const __m512i a = _mm512_sub_epi32(even_columns(now_top + g), top);
    const __mmask16 used = _mm512_cmpgt_epi32_mask(a, zero);
    if (!used) continue;
    const __m512i length = _mm512_add_epi32(_mm512_slli_epi32(_mm512_srai_epi32(a, 2), 2), _mm512_set1_epi32(4));
    const __m512i end = _mm512_maskz_min_epi32(used, _mm512_add_epi32(top, length), _mm512_set1_epi32(rows));
    const __mmask16 drawn = _mm512_cmplt_epi32_mask(top, end);
    if (!drawn) continue;
    const __m512i from = _mm512_slli_epi32(even_columns(column_colour_prev + g), 8);
    const __m512i delta = _mm512_sub_epi32(even_columns(now_colour + g), _mm512_srli_epi32(from, 8));
    // The division table's entry as the 16-bit value it holds, with the difference's sign.
    const __m512i n = _mm512_min_epi32(_mm512_abs_epi32(delta), _mm512_set1_epi32(255));
    const __m512i entry = _mm512_srai_epi32(_mm512_slli_epi32(table_steps(n, a, used), 16), 16);
    const __m512i step = _mm512_mask_sub_epi32(entry, _mm512_cmplt_epi32_mask(delta, zero), zero, entry);
    const int32_t first = _mm512_mask_reduce_min_epi32(drawn, top);
    const int32_t last = _mm512_mask_reduce_max_epi32(drawn, end);
    __m512i row = _mm512_set1_epi32(first);
    uint8_t* out = frame_buffer + int64_t(first) * LOW_WIDTH + 2 * g;
    for (int32_t y = first; y < last; ++y, out += LOW_WIDTH) {
      const __mmask16 on = _mm512_mask_cmpge_epi32_mask(_mm512_cmplt_epi32_mask(row, end), row, top);
      const __m512i quads = _mm512_and_si512(_mm512_sub_epi32(row, top), quad);
      const __m512i value = _mm512_add_epi32(from, _mm512_mullo_epi32(quads, step));
      _mm512_mask_storeu_epi32(out, on, _mm512_shuffle_epi8(value, spread));
      row = _mm512_add_epi32(row, one);
    }
  }
}
WIDE_WARNINGS_ON
#endif

void draw_terrain_columns_wide(const uint8_t* now_top, const uint8_t* now_colour) {
  const int32_t rows = image_rows();
#if defined(__x86_64__)
  if (wide_spans_enabled()) {
    column_pairs_wide(rows, now_top, now_colour);
    keep_columns(now_top, now_colour);
    return;
  }
#endif
  for (int32_t k = 0; k < TERRAIN_COLUMNS; k += 2) {
    const int32_t top = column_top_prev[k];
    const int32_t a = now_top[k] - top;
    if (a <= 0) continue;
    uint8_t* column = frame_buffer + 2 * k;
    const int32_t s = span_step(a, now_colour[k] - column_colour_prev[k]);
    int32_t value = column_colour_prev[k] * 256;
    const int32_t end = std::min(top + ((a >> 2) + 1) * 4, rows);
    for (int32_t y = top; y < end; y += 4, value += 4 * s) {
      const uint8_t c = static_cast<uint8_t>(value >> 8);
      for (int32_t i = y; i < std::min(y + 4, end); ++i) put4(column + i * LOW_WIDTH, c);
    }
  }
  keep_columns(now_top, now_colour);
}

// The 640x480 strips of the 160 columns: pixel rows start..end - 1 (none when end <= start),
// each in bits 8..15 of its colour value, which starts at `value` and moves by `step` a row.
struct Strips {
  int32_t start[TERRAIN_COLUMNS], end[TERRAIN_COLUMNS], value[TERRAIN_COLUMNS], step[TERRAIN_COLUMNS];
};

void strips_hi(Strips& s, int32_t rows, const uint8_t* now_top, const uint8_t* now_colour) {
  for (int32_t k = 0; k < TERRAIN_COLUMNS; ++k) {
    const int32_t top = column_top_prev[k];
    const int32_t a = now_top[k] - top;
    const int32_t delta = now_colour[k] - column_colour_prev[k];
    const int32_t half = a > 0 ? div_table[a][std::min(std::abs(delta), 255)] / 2 : 0;
    s.start[k] = 2 * top;
    s.end[k] = a > 0 ? std::min(2 * top + 2 * (a + 1), rows) : 0;
    s.value[k] = column_colour_prev[k] * 256;
    s.step[k] = delta < 0 ? -half : half;
  }
}

#if defined(__x86_64__)
// 16 columns' bytes from `at` on, one to a 32-bit lane.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i column_values(const uint8_t* at) {
  return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// strips_hi and the strips' rows, 16 columns at a time: one row of the 16 (64 bytes) a store,
// masked to the columns whose strips hold that row, each column's colour taken from its value
// as it would be after the rows above it in its strip.
[[gnu::target("avx512f,avx512bw")]] void strips_hi_wide(int32_t rows, const uint8_t* now_top, const uint8_t* now_colour) {
  constexpr int32_t GROUPS = TERRAIN_COLUMNS / 16;
  // Bits 8..15 of each 32-bit lane into all four of its bytes.
  const __m512i spread = _mm512_set4_epi32(0x0D0D0D0D, 0x09090909, 0x05050505, 0x01010101);
  const __m512i one = _mm512_set1_epi32(1), zero = _mm512_setzero_si512();
  // Every group is set up before any is drawn, so that the groups' divisions overlap instead of
  // each waiting for the rows of the group before it, whose end is hard to predict.
  __m512i starts[GROUPS], ends[GROUPS], steps[GROUPS], values[GROUPS];
  int32_t firsts[GROUPS], lasts[GROUPS];
  for (int32_t i = 0; i < GROUPS; ++i) {
    const int32_t g = 16 * i;
    const __m512i top = column_values(column_top_prev + g);
    const __m512i a = _mm512_sub_epi32(column_values(now_top + g), top);
    const __mmask16 used = _mm512_cmpgt_epi32_mask(a, zero);
    const __m512i start = _mm512_add_epi32(top, top);
    const __m512i end = _mm512_mask_min_epi32(zero, used, _mm512_add_epi32(start, _mm512_add_epi32(_mm512_add_epi32(a, a), _mm512_set1_epi32(2))),
                                              _mm512_set1_epi32(rows));
    const __m512i from = column_values(column_colour_prev + g);
    const __m512i delta = _mm512_sub_epi32(column_values(now_colour + g), from);
    // The division table's entry, as the 16-bit value it holds, halved toward zero.
    const __m512i n = _mm512_min_epi32(_mm512_abs_epi32(delta), _mm512_set1_epi32(255));
    const __m512i entry = _mm512_srai_epi32(_mm512_slli_epi32(table_steps(n, a, used), 16), 16);
    const __m512i half = _mm512_srai_epi32(_mm512_add_epi32(entry, _mm512_srli_epi32(entry, 31)), 1);
    const __m512i step = _mm512_mask_sub_epi32(half, _mm512_cmplt_epi32_mask(delta, zero), zero, half);
    const __mmask16 drawn = _mm512_cmplt_epi32_mask(start, end);
    // Reduced in the registers: a branch a lane mispredicts often on rows of uneven strips. A
    // group with nothing to draw gets no rows.
    const int32_t first = drawn ? _mm512_mask_reduce_min_epi32(drawn, start) : 0;
    firsts[i] = first;
    lasts[i] = drawn ? _mm512_mask_reduce_max_epi32(drawn, end) : 0;
    starts[i] = start;
    ends[i] = end;
    steps[i] = step;
    values[i] = _mm512_sub_epi32(_mm512_slli_epi32(from, 8),
                                 _mm512_mullo_epi32(_mm512_sub_epi32(start, _mm512_set1_epi32(first)), step));
  }
  for (int32_t i = 0; i < GROUPS; ++i) {
    const __m512i start = starts[i], end = ends[i], step = steps[i];
    __m512i row = _mm512_set1_epi32(firsts[i]);
    __m512i value = values[i];
    uint8_t* out = frame_buffer + int64_t(firsts[i]) * HIGH_WIDTH + 64 * i;
    for (int32_t y = firsts[i]; y < lasts[i]; ++y, out += HIGH_WIDTH) {
      const __mmask16 on = _mm512_mask_cmpge_epi32_mask(_mm512_cmplt_epi32_mask(row, end), row, start);
      _mm512_mask_storeu_epi32(out, on, _mm512_shuffle_epi8(value, spread));
      value = _mm512_add_epi32(value, step);
      row = _mm512_add_epi32(row, one);
    }
  }
}
WIDE_WARNINGS_ON
#endif

#if defined(__x86_64__)
// 8 columns' bytes from `at` on, one to a 32-bit lane.
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline __m256i column_values_8(const uint8_t* at) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
}

// The least and the greatest of the lanes of `v` in `on`, which has at least one lane.
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline int32_t least_8(__m256i v, __m256i on) {
  v = _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MAX), v, on);
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}
[[gnu::target(TERRAIN_32_TARGET), gnu::always_inline]] inline int32_t greatest_8(__m256i v, __m256i on) {
  v = _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MIN), v, on);
  __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}

// strips_hi_wide with 32-byte stores: one row of 8 columns a store, masked by the columns' 32-bit
// lanes. The masked store costs less than reading the row back and blending it.
[[gnu::target(TERRAIN_32_TARGET)]] void strips_hi_32(int32_t rows, const uint8_t* now_top, const uint8_t* now_colour) {
  constexpr int32_t GROUPS = TERRAIN_COLUMNS / 8;
  // Bits 8..15 of each 32-bit lane into all four of its bytes.
  const __m256i spread = _mm256_setr_epi32(0x01010101, 0x05050505, 0x09090909, 0x0D0D0D0D, 0x01010101, 0x05050505,
                                           0x09090909, 0x0D0D0D0D);
  const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
  // As in the 64-byte form, every group is set up before any is drawn. A group's values are
  // those its strips would have at row 0: only their bits 8..15 are drawn, which wrap alike.
  __m256i starts[GROUPS], ends[GROUPS], steps[GROUPS], values[GROUPS];
  int32_t firsts[GROUPS], lasts[GROUPS];
  for (int32_t i = 0; i < GROUPS; ++i) {
    const int32_t g = 8 * i;
    const __m256i top = column_values_8(column_top_prev + g);
    const __m256i a = _mm256_sub_epi32(column_values_8(now_top + g), top);
    const __m256i used = _mm256_cmpgt_epi32(a, zero);
    const __m256i start = _mm256_add_epi32(top, top);
    const __m256i end = _mm256_and_si256(
        used, _mm256_min_epi32(_mm256_add_epi32(start, _mm256_add_epi32(_mm256_add_epi32(a, a), _mm256_set1_epi32(2))),
                               _mm256_set1_epi32(rows)));
    const __m256i from = column_values_8(column_colour_prev + g);
    const __m256i delta = _mm256_sub_epi32(column_values_8(now_colour + g), from);
    // The division table's entry, as the 16-bit value it holds, halved toward zero, with the
    // difference's sign (a difference of 0 has an entry of 0).
    const __m256i n = _mm256_min_epi32(_mm256_abs_epi32(delta), _mm256_set1_epi32(255));
    const __m256i entry = _mm256_srai_epi32(_mm256_slli_epi32(table_steps_8(n, a, used), 16), 16);
    const __m256i half = _mm256_srai_epi32(_mm256_add_epi32(entry, _mm256_srli_epi32(entry, 31)), 1);
    const __m256i step = _mm256_sign_epi32(half, delta);
    const __m256i drawn = _mm256_cmpgt_epi32(end, start);
    const bool any = !_mm256_testz_si256(drawn, drawn);
    firsts[i] = any ? least_8(start, drawn) : INT32_MAX;
    lasts[i] = any ? greatest_8(end, drawn) : 0;
    starts[i] = start;
    ends[i] = end;
    steps[i] = step;
    values[i] = _mm256_sub_epi32(_mm256_slli_epi32(from, 8), _mm256_mullo_epi32(start, step));
  }
  // Two groups (64 bytes of a row) a pass down the rows, as the 64-byte form's 16 columns.
  for (int32_t i = 0; i < GROUPS; i += 2) {
    const int32_t first = std::min(firsts[i], firsts[i + 1]), last = std::max(lasts[i], lasts[i + 1]);
    if (first >= last) continue;
    const __m256i row = _mm256_set1_epi32(first);
    const __m256i step0 = steps[i], step1 = steps[i + 1];
    __m256i value0 = _mm256_add_epi32(values[i], _mm256_mullo_epi32(row, step0));
    __m256i value1 = _mm256_add_epi32(values[i + 1], _mm256_mullo_epi32(row, step1));
    // A row lies in a strip when its distance below the strip's start, taken unsigned, is less
    // than the strip's length: one signed compare of both moved by 2^31.
    const __m256i bias = _mm256_set1_epi32(INT32_MIN);
    const __m256i length0 = _mm256_xor_si256(_mm256_max_epi32(_mm256_sub_epi32(ends[i], starts[i]), zero), bias);
    const __m256i length1 =
        _mm256_xor_si256(_mm256_max_epi32(_mm256_sub_epi32(ends[i + 1], starts[i + 1]), zero), bias);
    __m256i below0 = _mm256_xor_si256(_mm256_sub_epi32(row, starts[i]), bias);
    __m256i below1 = _mm256_xor_si256(_mm256_sub_epi32(row, starts[i + 1]), bias);
    uint8_t* out = frame_buffer + int64_t(first) * HIGH_WIDTH + 32 * i;
    for (int32_t y = first; y < last; ++y, out += HIGH_WIDTH) {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out), _mm256_cmpgt_epi32(length0, below0),
                             _mm256_shuffle_epi8(value0, spread));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out + 32), _mm256_cmpgt_epi32(length1, below1),
                             _mm256_shuffle_epi8(value1, spread));
      value0 = _mm256_add_epi32(value0, step0);
      value1 = _mm256_add_epi32(value1, step1);
      below0 = _mm256_add_epi32(below0, one);
      below1 = _mm256_add_epi32(below1, one);
    }
  }
}
#endif

void draw_terrain_columns_hi(const uint8_t* now_top, const uint8_t* now_colour) {
#if defined(__x86_64__)
  if (wide_spans_enabled()) {
    strips_hi_wide(image_rows(), now_top, now_colour);
    keep_columns(now_top, now_colour);
    return;
  }
  if (terrain_32_on) {
    strips_hi_32(image_rows(), now_top, now_colour);
    keep_columns(now_top, now_colour);
    return;
  }
#endif
  Strips s;
  strips_hi(s, image_rows(), now_top, now_colour);
  for (int32_t k = 0; k < TERRAIN_COLUMNS; ++k) {
    uint8_t* column = frame_buffer + 4 * k;
    int32_t value = s.value[k];
    for (int32_t y = s.start[k]; y < s.end[k]; ++y, value += s.step[k])
      put4(column + y * HIGH_WIDTH, static_cast<uint8_t>(value >> 8));
  }
  keep_columns(now_top, now_colour);
}

enum class Detail { High, Low };

// Paints the strips from the kept column state down to `now_top` (`now_colour`), and keeps it.
void fill_columns(Detail detail, const uint8_t* now_top, const uint8_t* now_colour) {
  if (svga_mode == 1)
    draw_terrain_columns_hi(now_top, now_colour);
  else if (detail == Detail::High)
    draw_terrain_columns(now_top, now_colour);
  else
    draw_terrain_columns_wide(now_top, now_colour);
}

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

// The horizontal viewing direction. Looking straight up or down leaves no horizontal part of
// the forward axis; the screen's up axis (turned round when looking up) stands in for it, so
// the pass never divides by a zero component.
FixVector horizontal_forward(const FixMatrix& basis) {
  const FixVector f = {basis.axis1.x, basis.axis1.y, 0};
  if (vec_length(f) != 0) return vec_normalize(f);
  FixVector up = {basis.axis2.x, basis.axis2.y, 0};
  if (basis.axis1.z > 0) up = vec_negate(up);
  if (vec_length(up) != 0) return vec_normalize(up);
  return {0, FIX_ONE, 0};
}

// The rows of a pass walked before any is painted: each row's column state as its walk left it
// and the depth its objects are drawn to, and the least top row of each column over the pass.
struct WalkedRow {
  uint8_t top[TERRAIN_COLUMNS], colour[TERRAIN_COLUMNS];
  int32_t depth;
};
struct Walked {
  Detail detail = Detail::High;
  std::vector<WalkedRow> rows;  // the first `count` are this pass's: the rest are kept for reuse
  size_t count = 0;
  uint8_t highest[TERRAIN_COLUMNS];
  uint16_t cover[HIGH_WIDTH];
};
Walked walked;

// The row walks of a pass, from the far end toward the camera, kept for paint_walked.
void walk_terrain(Detail detail) {
  walked.detail = detail;
  walked.count = 0;
  std::memset(walked.highest, BOTTOM_ROW, TERRAIN_COLUMNS);
  const FixVector forward = horizontal_forward(camera.basis);
  terrain_forward = forward;
  terrain_up = {0, 0, FIX_ONE};
  terrain_right = vec_cross(forward, terrain_up);
  const FixVector right = terrain_right;
  terrain_frame = mat_from_rows(right.x, right.y, right.z, forward.x, forward.y, forward.z, terrain_up.x,
                                terrain_up.y, terrain_up.z);

  const int32_t far = clamp_to(int64_t(REAR_CLIPPING_PLANE) * 1024, 0, 1 << 20);
  const FixVector p = vec_add(camera.position, vec_scale(forward, far));
  const FixVector corner = {(p.x >> 10) * 1024, (p.y >> 10) * 1024, 0};
  const FixVector o = vec_sub(p, corner);
  int32_t lateral0 = -fix_mul(o.x, right.x) - fix_mul(o.y, right.y);
  int32_t depth0 = far - fix_mul(o.x, forward.x) - fix_mul(o.y, forward.y);

  horizon_200 = clamp_to(-int64_t(camera.basis.axis1.z) * 200, -(1 << 24), 1 << 24);
  horizon_240 = horizon_200 * 6 / 5;
  camera_height = camera.position.z;

  const int32_t sx = -sign(forward.x), sy = -sign(forward.y);
  // Columns that the farther rows do not reach must compare against the bottom, not against
  // whatever a previous pass (or nothing, at start-up) left in them: otherwise the first row
  // that reaches them paints a strip down from the top of the screen.
  std::memset(column_top_prev, BOTTOM_ROW, TERRAIN_COLUMNS);
  std::memset(column_top, BOTTOM_ROW, TERRAIN_COLUMNS);

  const int32_t ax = std::abs(forward.x), ay = std::abs(forward.y);
  int32_t cx = p.x >> 10, cy = p.y >> 10;
  const bool x_major = ax > ay;
  const int32_t major = x_major ? ax : ay, minor = x_major ? ay : ax;
  const int64_t start = x_major ? cx : cy;
  int32_t n = std::abs((x_major ? cx - (camera.position.x >> 10) : cy - (camera.position.y >> 10)));
  int32_t err = static_cast<int32_t>(start * minor % major);
  if ((x_major ? sx : sy) < 0) err = major - err;
  const bool diagonal = double(minor) / double(major) >= 0.5;

  const int32_t dx = right.x > 0 ? 1 : -1, dy = right.y > 0 ? 1 : -1;
  Walker to_right, to_left;
  if (diagonal) {
    to_right = {dx, dy, dx * right.x + dy * right.y, dx * forward.x + dy * forward.y};
  } else if (x_major) {
    to_right = {0, dy, dy * right.y, dy * forward.y};
  } else {
    to_right = {dx, 0, dx * right.x, dx * forward.x};
  }
  to_left = {-to_right.du, -to_right.dv, -to_right.lateral, -to_right.depth};

  // Steps toward the camera along each axis.
  const int32_t step_x_lateral = sx * right.x, step_x_depth = sx * forward.x;
  const int32_t step_y_lateral = sy * right.y, step_y_depth = sy * forward.y;

  auto walk_row = [&] {
    row_lateral = lateral0;
    row_depth = depth0;
    walk_rows(to_right, to_left, cx, cy);
    // A row is cleared only when first made: its every byte is written here.
    if (walked.count == walked.rows.size()) walked.rows.emplace_back();
    WalkedRow& row = walked.rows[walked.count++];
    std::memcpy(row.top, column_top, TERRAIN_COLUMNS);
    std::memcpy(row.colour, column_colour, TERRAIN_COLUMNS);
    row.depth = depth0;
    for (int32_t k = 0; k < TERRAIN_COLUMNS; ++k) walked.highest[k] = std::min(walked.highest[k], column_top[k]);
  };

  while (n > 1) {
    if (x_major) {
      cx += sx;
      lateral0 = wadd(lateral0, step_x_lateral);
      depth0 = wadd(depth0, step_x_depth);
    } else {
      cy += sy;
      lateral0 = wadd(lateral0, step_y_lateral);
      depth0 = wadd(depth0, step_y_depth);
    }
    err += minor;
    --n;
    walk_row();
    if (err > major) {
      if (x_major) {
        cy += sy;
        lateral0 = wadd(lateral0, step_y_lateral);
        depth0 = wadd(depth0, step_y_depth);
      } else {
        cx += sx;
        lateral0 = wadd(lateral0, step_x_lateral);
        depth0 = wadd(depth0, step_x_depth);
      }
      err -= major;
      if (diagonal) walk_row();
    }
  }
}

// Paints the walked rows, far to near, each followed by the objects behind it.
void paint_walked() {
  const Detail detail = walked.detail;
  for (size_t i = 0; i < walked.count; ++i) {
    const WalkedRow& row = walked.rows[i];
    fill_columns(detail, row.top, row.colour);
    scene_list_draw_until(row.depth);
  }

  // The last strip: the camera's own cell, unfogged, from the nearest row to the bottom. In
  // 640x480 it runs one terrain row further, to the image's last pixel row, which row 238
  // would leave unpainted; the carried column state stays at row 238 all the same.
  const int32_t own = ((camera.position.y >> 10) & TERRAIN_MASK) * TERRAIN_SIZE + ((camera.position.x >> 10) & TERRAIN_MASK);
  std::memset(column_top, svga_mode == 1 ? BOTTOM_ROW + 1 : BOTTOM_ROW, TERRAIN_COLUMNS);
  std::memset(column_colour, terrain_shade[own], TERRAIN_COLUMNS);
  fill_columns(detail, column_top, column_colour);
  std::memset(column_top, BOTTOM_ROW, TERRAIN_COLUMNS);
}

void render_terrain(Detail detail) {
  walk_terrain(detail);
  paint_walked();
}

}  // namespace

void render_terrain_high() { render_terrain(Detail::High); }
void render_terrain_low() { render_terrain(Detail::Low); }

void walk_terrain_high() { walk_terrain(Detail::High); }
void walk_terrain_low() { walk_terrain(Detail::Low); }

const uint16_t* terrain_cover() {
  // A column's strips run down from its least top row to the image's foot without a gap: each
  // strip reaches from the top before it down to its own, and the last strip's lies at the
  // foot. In 320x200 the low detail fills column pairs from the even column's state.
  uint16_t* const cover = walked.cover;
  const uint8_t* const highest = walked.highest;
  if (svga_mode == 1) {
    for (int32_t x = 0; x < HIGH_WIDTH; ++x) cover[x] = static_cast<uint16_t>(2 * highest[x >> 2]);
  } else if (walked.detail == Detail::High) {
    for (int32_t x = 0; x < LOW_WIDTH; ++x) cover[x] = highest[x >> 1];
  } else {
    for (int32_t x = 0; x < LOW_WIDTH; ++x) cover[x] = highest[(x >> 2) * 2];
  }
  return cover;
}

void paint_walked_terrain() { paint_walked(); }

void terrain_reset() {
  std::memset(terrain_heights, 0, sizeof terrain_heights);
  std::memset(terrain_shade, 0, sizeof terrain_shade);
  std::memset(terrain_shade_base, 0, sizeof terrain_shade_base);
  std::memset(terrain_fog_table, 0, sizeof terrain_fog_table);
  std::memset(row_width_table, 0, sizeof row_width_table);
  REAR_CLIPPING_PLANE = 63;
  terrain_right = terrain_forward = terrain_up = zero_vector;
  terrain_frame = FixMatrix{};
  row_lateral = row_depth = camera_height = 0;
  horizon_200 = horizon_240 = 0;
  sample_column = sample_row = sample_colour = 0;
  row_stop = row_cells = 0;
  std::memset(column_top_prev, 0, sizeof column_top_prev);
  std::memset(column_top, 0, sizeof column_top);
  std::memset(column_colour_prev, 0, sizeof column_colour_prev);
  std::memset(column_colour, 0, sizeof column_colour);
}
