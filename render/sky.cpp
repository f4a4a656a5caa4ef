// The sky backdrop.
#include "render/sky.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/pcx.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"

namespace {

// The pixels the ground painted after the sky will cover: column x from row rows[x] down. Rows
// above `least` are the sky's whole; from `most` on, none of them is. The same bounds are kept
// for each 64 columns.
struct Cover {
  const uint16_t* rows = nullptr;
  int32_t least = 0, most = 0;
  uint16_t block_least[HIGH_WIDTH / 64] = {}, block_most[HIGH_WIDTH / 64] = {};
};

Cover cover_of(const uint16_t* rows) {
  Cover c;
  if (!rows) return c;
  const int32_t width = svga_mode == 1 ? HIGH_WIDTH : LOW_WIDTH;
  c.rows = rows;
  c.least = UINT16_MAX;
  for (int32_t j = 0; j * 64 < width; ++j) {
    // Signed: the rows are the frame's, and the bounds are then taken 8 columns at a time.
    int16_t low = INT16_MAX, high = 0;
    for (int32_t x = 64 * j; x < 64 * j + 64; ++x) {
      const auto v = static_cast<int16_t>(rows[x]);
      low = std::min(low, v), high = std::max(high, v);
    }
    c.block_least[j] = static_cast<uint16_t>(low), c.block_most[j] = static_cast<uint16_t>(high);
    c.least = std::min<int32_t>(c.least, low), c.most = std::max<int32_t>(c.most, high);
  }
  return c;
}

// The form of band's rows: block_rows_plain, or block_rows_wide where the wide spans run.
using BlockRows = void (*)(uint8_t* out, int64_t pitch, const uint8_t* in, const uint16_t* cover, int32_t shift,
                           int32_t count, int32_t r0, int32_t whole, int32_t end);

// Rows r0..r1 - 1 of columns x0..x1 (inclusive), from in + (r - r0) * pitch onward (0 when in is
// null), where the cover leaves them to the sky: block by block of 64 columns, each stored whole
// down to its least cover row, then by its columns' covers down to its most.
void band(const Cover& c, uint8_t* frame, int64_t pitch, const uint8_t* in, int32_t x0, int32_t x1, int32_t r0,
          int32_t r1, BlockRows rows) {
  for (int32_t j = x0 >> 6; j <= x1 >> 6; ++j) {
    const int32_t base = 64 * j, lo = std::max(x0, base), hi = std::min(x1 + 1, base + 64);
    const int32_t end = std::min<int32_t>(r1, c.block_most[j]);
    if (end <= r0) continue;
    const int32_t whole = std::clamp<int32_t>(c.block_least[j], r0, end);
    rows(frame + int64_t(r0) * pitch + lo, pitch, in ? in + (lo - x0) : nullptr, c.rows + base, lo - base, hi - lo,
         r0, whole, end);
  }
}

// One block's rows for band: `count` columns from `out` (column `shift` of the block whose covers
// are `cover`), rows r0..whole - 1 whole, whole..end - 1 by the covers.
void block_rows_plain(uint8_t* out, int64_t pitch, const uint8_t* in, const uint16_t* cover, int32_t shift,
                      int32_t count, int32_t r0, int32_t whole, int32_t end) {
  for (int32_t r = r0; r < end; ++r) {
    uint8_t* const row = out + int64_t(r - r0) * pitch;
    const uint8_t* const from = in ? in + int64_t(r - r0) * pitch : nullptr;
    if (r < whole) {
      if (from)
        std::memcpy(row, from, size_t(count));
      else
        std::memset(row, 0, size_t(count));
      continue;
    }
    // Every pixel stored, the covered ones as they were: no branch a pixel.
    const uint16_t* const covers = cover + shift;
    int32_t i = 0;
#if defined(__x86_64__)
    // 16 pixels a step; the covers are frame rows, so a signed comparison holds.
    const __m128i at = _mm_set1_epi16(static_cast<int16_t>(r));
    for (; i + 16 <= count; i += 16) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(covers + i));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(covers + i + 8));
      const __m128i open = _mm_packs_epi16(_mm_cmpgt_epi16(low, at), _mm_cmpgt_epi16(high, at));
      __m128i* const to = reinterpret_cast<__m128i*>(row + i);
      const __m128i sky = from ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)) : _mm_setzero_si128();
      _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(open, sky), _mm_andnot_si128(open, _mm_loadu_si128(to))));
    }
#endif
    for (; i < count; ++i) row[i] = covers[i] > r ? (from ? from[i] : uint8_t(0)) : row[i];
  }
}

#if defined(__x86_64__)
// block_rows_plain, 64 columns a masked store.
[[gnu::target("avx512f,avx512bw")]] void block_rows_wide(uint8_t* out, int64_t pitch, const uint8_t* in,
                                                         const uint16_t* cover, int32_t shift, int32_t count, int32_t r,
                                                         int32_t whole, int32_t end) {
  const __mmask64 span = ~__mmask64(0) >> (64 - count);
  int64_t at = 0;  // the row's offset from the first
  for (; r < whole; ++r, at += pitch)
    _mm512_mask_storeu_epi8(out + at, span, in ? _mm512_maskz_loadu_epi8(span, in + at) : _mm512_setzero_si512());
  const __m512i low = _mm512_loadu_si512(cover), high = _mm512_loadu_si512(cover + 32);
  for (; r < end; ++r, at += pitch) {
    const __m512i row = _mm512_set1_epi16(static_cast<int16_t>(r));
    const __mmask64 open =
        __mmask64(_mm512_cmpgt_epu16_mask(low, row)) | (__mmask64(_mm512_cmpgt_epu16_mask(high, row)) << 32);
    const __mmask64 on = (open >> shift) & span;
    _mm512_mask_storeu_epi8(out + at, on, in ? _mm512_maskz_loadu_epi8(on, in + at) : _mm512_setzero_si512());
  }
}
#endif

// band for rows that lie whole inside the frame; false (nothing drawn) otherwise.
bool put_band(const Cover& c, const uint8_t* in, int32_t x0, int32_t x1, int32_t r0, int32_t r1) {
  const int32_t pitch = frame_pitch();
  if (r1 <= r0) return true;
  if (r0 < 0 || x0 < 0 || x1 >= pitch || x1 < x0 ||
      int64_t(r1) * pitch > static_cast<int64_t>(frame_room(frame_buffer)))
    return false;
  BlockRows rows = block_rows_plain;
#if defined(__x86_64__)
  if (wide_spans_enabled()) rows = block_rows_wide;
#endif
  band(c, frame_buffer, pitch, in, x0, x1, r0, r1, rows);
  return true;
}

// Screen columns x0..x1 (inclusive) of rows row0..rows-1 from image column u, screen row r
// showing image row first_row + r; nothing unless the last column lies beyond the first.
void copy_piece(const Cover& c, const uint8_t* image, int32_t x0, int32_t x1, int32_t u, int32_t row0, int32_t rows,
                int32_t first_row) {
  if (x1 <= x0) return;
  span_source = image;
  // Rows from the highest the ground reaches go to the band, which passes over what the ground
  // will cover.
  int32_t end = rows;
  if (c.rows && image) {
    const int32_t from = std::clamp(c.least, row0, std::max(row0, rows));
    if (put_band(c, image + (int64_t(first_row) + from) * frame_pitch() + u, x0, x1, from, std::min(rows, c.most)))
      end = from;
  }
  for (int32_t r = row0; r < end; ++r) {
    span_x0 = x0;
    span_x1 = x1;
    span_y0 = r;
    span_u0 = u;
    span_v0 = first_row + r;
    copy_span();
  }
}

// Clears whole rows from `row` to before `end`.
void clear_rows(const Cover& c, int32_t row, int32_t end) {
  const int32_t pitch = frame_pitch();
  if (c.rows) {
    const int32_t from = std::clamp(c.least, row, std::max(row, end));
    if (put_band(c, nullptr, 0, pitch - 1, from, std::min(end, c.most))) end = from;
  }
  clear_span(row * pitch, end * pitch);
}

void sky(const Cover& c, const uint8_t* image, int32_t a, int32_t b) {
  b = std::clamp(b, 1, 198);
  a %= SKY_WIDTH;
  if (a < 0) a += SKY_WIDTH;
  if (svga_mode == 1) {
    const int32_t ah = (2 * a) % SKY_WIDTH_HI;
    const int32_t bh = ((b * 2457) >> 10) % SKY_HEIGHT_HI;
    const int32_t first_row = SKY_HEIGHT_HI - 1 - bh;
    if (ah > 0) copy_piece(c, image, 0, ah, SKY_WIDTH_HI - 1 - ah, 0, bh, first_row);
    copy_piece(c, image, ah, SKY_WIDTH_HI - 1, 0, 0, bh, first_row);
    clear_rows(c, bh, HIGH_HEIGHT);
    return;
  }
  const ClipWindow& w = clip_window;
  const int32_t rows = std::min(b, w.y1);
  const int32_t first_row = SKY_HEIGHT - 1 - b;
  // Left of the seam the picture's last columns, from the seam on its first; at the seam's own
  // column the right piece is copied last and wins.
  copy_piece(c, image, w.x0, std::min(a, w.x1), SKY_WIDTH - 1 - a + w.x0, w.y0, rows, first_row);
  copy_piece(c, image, std::max(a, w.x0), w.x1, a < w.x0 ? w.x0 - a : 0, w.y0, rows, first_row);
  if (b < w.y1) clear_rows(c, b, w.y1);
}

}  // namespace

void draw_sky(const uint8_t* image, int32_t a, int32_t b) { sky({}, image, a, b); }

void draw_sky_over(const uint8_t* image, int32_t a, int32_t b, const uint16_t* cover) {
  sky(cover_of(cover), image, a, b);
}

uint8_t* load_sky(const char* path) {
  if (svga_mode == 1) return load_pcx_of_size(path, SKY_WIDTH_HI, SKY_HEIGHT_HI);
  return load_pcx_of_size(path, SKY_WIDTH, SKY_HEIGHT);
}
