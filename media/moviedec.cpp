// Film frame decoders: block-coded frames (8-bit, half-height, true colour) and word-map
// frames. Every map, stream and copy source is checked: data short of what a frame needs makes
// the frame invalid, and a copy whose source leaves its buffer leaves the block as it was.
#include <cstring>

#include "media/movie.h"

// Every decoder writes here. Codes 2, 3 and true-colour 6, and word-map words below 0x8000, also
// copy from it.
MovieBuffer movie_current_frame;
// Only read from: codes 0, 4 and 5 and word-map words of 0x8000 and up copy from it.
MovieBuffer movie_previous_frame;
uint16_t movie_width_blocks = 0, movie_height_blocks = 0;
// Interleaved fields of word-map frames: each block row spans 8 * F lines, and a field's lines sit
// F lines apart.
uint8_t movie_field_count = 1;
// When non-zero, the word-map entry points hand off to their true-colour forms.
uint16_t movie_true_colour = 0;
// Bytes per line of both frame buffers; together with movie_frame_lines it bounds every copy_block
// source and destination.
uint32_t movie_pitch = 0;
uint32_t movie_frame_lines = 0;
// Signed row offsets: entry b is int8(b) lines of movie_pitch, so 0xFF gives -movie_pitch.
// InitMovieRowOffsets fills it.
int32_t movie_row_offsets[256];
// Each decoder sets this to the area it covers, measured in bytes across and in lines down.
MovieRect movie_rect;

namespace {

// Codes below 56 reach 8 to 14 pixels right on rows 0 to 7; the rest cover dx -14 to 14 on rows 8
// and below. b 55 gives (14, 7), b 56 gives (-14, 8) and b 255 gives (11, 14). No source block
// overlaps the 8x8 block it is copied to.
constexpr MovieVector forward_vector(int b) {
  return b < 56 ? MovieVector{int8_t(8 + b % 7), int8_t(b / 7)}
                : MovieVector{int8_t(-14 + (b - 56) % 29), int8_t(8 + (b - 56) / 29)};
}

// Builds a 256-entry table at compile time by calling f for every byte value.
template <typename F>
constexpr auto make_vectors(F f) {
  struct Table {
    MovieVector v[256];
  } t{};
  for (int b = 0; b < 256; ++b) t.v[b] = f(b);
  return t;
}

constexpr auto forward_table = make_vectors(forward_vector);
// dx is the low nibble minus 8 and dy the high nibble minus 8, both from -8 to 7: 0x9A gives (2,
// 1).
constexpr auto local_table =
    make_vectors([](int b) { return MovieVector{int8_t((b & 15) - 8), int8_t((b >> 4) - 8)}; });

// A bounded stream of bytes; a read past its end marks it broken and yields zeros.
struct Stream {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  // A short read fails the stream for good, since left becomes 0, and hands out the zero block.
  // Every take in this file asks for at most its 128 bytes.
  const uint8_t* take(size_t n) {
    static const uint8_t zeros[128] = {};
    if (n > left) {
      ok = false;
      left = 0;
      return zeros;
    }
    const uint8_t* r = p;
    p += n;
    left -= n;
    return r;
  }
  uint8_t byte() { return *take(1); }
};

inline uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Copies one block line by line in 4-byte units, each read just before it is written, so an
// overlapping source repeats what this copy has already written. `src_buf` may be the
// destination's own buffer. A source outside its buffer leaves the block unchanged.
void copy_block(uint8_t* dst_buf, int64_t dst, const MovieBuffer& src_buf, int64_t src, uint32_t lines,
                uint32_t line_step, uint32_t line_bytes) {
  // frame_bytes is the size of one frame buffer and span is the bytes one block touches: 8 lines
  // at step 640 of 8 bytes each span 7 * 640 + 8 = 4488.
  const int64_t frame_bytes = int64_t(movie_pitch) * movie_frame_lines;
  int64_t span = int64_t(lines - 1) * line_step + line_bytes;
  // src and dst are byte offsets, and each must keep the whole span inside the frame.
  if (src < 0 || src + span > frame_bytes || !src_buf.ptr) return;
  if (dst < 0 || dst + span > frame_bytes) return;
  uint8_t* d = dst_buf + dst;
  const uint8_t* s = src_buf.ptr + src;
  for (uint32_t y = 0; y < lines; ++y) {
    for (uint32_t u = 0; u < line_bytes; u += 4) std::memmove(d + u, s + u, 4);
    d += line_step;
    s += line_step;
  }
}

// ---- pattern expansion into an 8x8 block of pixel values -------------------------------------

using Block = uint16_t[64];

// Fills an area of `cols` x `rows` cells of cw x ch pixels at (ax, ay) from 1-bit patterns.
void pattern1(Block px, int ax, int ay, int cols, int rows, int cw, int ch, uint64_t bits, uint16_t c0,
              uint16_t c1) {
  for (int k = 0; k < cols * rows; ++k) {
    uint16_t c = (bits >> k) & 1 ? c1 : c0;
    int cx = ax + (k % cols) * cw, cy = ay + (k / cols) * ch;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) px[(cy + y) * 8 + cx + x] = c;
  }
}

// As pattern1 with 2-bit indices into four colours; the pattern bytes come in order.
void pattern2(Block px, int ax, int ay, int cols, int rows, int cw, int ch, const uint8_t* pat,
              const uint16_t c[4]) {
  for (int k = 0; k < cols * rows; ++k) {
    // Cell k takes bits 2 * (k % 4) of byte k / 4, four cells to a byte: cell 6 reads bits 4 and 5
    // of byte 1.
    uint16_t colour = c[(pat[k / 4] >> (2 * (k % 4))) & 3];
    int cx = ax + (k % cols) * cw, cy = ay + (k / cols) * ch;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) px[(cy + y) * 8 + cx + x] = colour;
  }
}

// Puts the first byte lowest, so bit k of the result is cell k for pattern1.
uint64_t le_bits(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// Quadrant origins of codes 8 and 10: down the left column first.
constexpr int QUAD_X[4] = {0, 0, 4, 4}, QUAD_Y[4] = {0, 4, 0, 4};

// The drawing codes 7 to 15 of the 8-bit families. Returns false when the code draws nothing
// (the stream ran short is seen on the stream).
void draw8(int code, Stream& s, Block px) {
  switch (code) {
    // When c0 <= c1, 8 bytes give 64 single-pixel bits; otherwise 2 bytes give 16 cells of 2x2.
    case 7: {
      const uint8_t* c = s.take(2);
      if (c[0] <= c[1]) {
        pattern1(px, 0, 0, 8, 8, 1, 1, le_bits(s.take(8), 8), c[0], c[1]);
      } else {
        pattern1(px, 0, 0, 4, 4, 2, 2, le_bits(s.take(2), 2), c[0], c[1]);
      }
      break;
    }
    // With an ordered header there are four quadrants of 4 bytes each (two colours, two pattern
    // bytes), and the header is the first quadrant's colours. Otherwise there are two halves of 6
    // bytes each: side by side when the second half's colours are in order, stacked when they are
    // not.
    case 8: {
      const uint8_t* h = s.take(2);
      if (h[0] <= h[1]) {
        const uint8_t* q = s.take(14);
        // Header and rest go into one array so each record has a fixed stride, whatever take
        // returned.
        uint8_t all[16];
        std::memcpy(all, h, 2);
        std::memcpy(all + 2, q, 14);
        for (int i = 0; i < 4; ++i) {
          const uint8_t* a = all + 4 * i;
          pattern1(px, QUAD_X[i], QUAD_Y[i], 4, 4, 1, 1, le_bits(a + 2, 2), a[0], a[1]);
        }
      } else {
        const uint8_t* r = s.take(10);
        uint8_t all[12];
        std::memcpy(all, h, 2);
        std::memcpy(all + 2, r, 10);
        bool left_right = all[6] <= all[7];
        for (int i = 0; i < 2; ++i) {
          const uint8_t* a = all + 6 * i;
          if (left_right) {
            pattern1(px, 4 * i, 0, 4, 8, 1, 1, le_bits(a + 2, 4), a[0], a[1]);
          } else {
            pattern1(px, 0, 4 * i, 8, 4, 1, 1, le_bits(a + 2, 4), a[0], a[1]);
          }
        }
      }
      break;
    }
    // The order of each colour pair picks the cell shape. Both ordered gives 64 cells of 1x1, only
    // the first ordered 16 cells of 2x2, only the second ordered 32 cells of 2x1, and neither
    // ordered 32 cells of 1x2. There are four colours, at two bits a cell.
    case 9: {
      const uint8_t* c8 = s.take(4);
      uint16_t c[4] = {c8[0], c8[1], c8[2], c8[3]};
      bool a = c8[0] <= c8[1], b = c8[2] <= c8[3];
      if (a && b) {
        pattern2(px, 0, 0, 8, 8, 1, 1, s.take(16), c);
      } else if (a) {
        pattern2(px, 0, 0, 4, 4, 2, 2, s.take(4), c);
      } else if (b) {
        pattern2(px, 0, 0, 4, 8, 2, 1, s.take(8), c);
      } else {
        pattern2(px, 0, 0, 8, 4, 1, 2, s.take(8), c);
      }
      break;
    }
    // With an ordered header there are four quadrants of 8 bytes each (four colours, four pattern
    // bytes). Otherwise there are two halves of 12 bytes each, side by side when the second half's
    // first colour pair is in order.
    case 10: {
      const uint8_t* h = s.take(2);
      uint8_t all[32];
      std::memcpy(all, h, 2);
      if (h[0] <= h[1]) {
        std::memcpy(all + 2, s.take(30), 30);
        for (int i = 0; i < 4; ++i) {
          const uint8_t* a = all + 8 * i;
          uint16_t c[4] = {a[0], a[1], a[2], a[3]};
          pattern2(px, QUAD_X[i], QUAD_Y[i], 4, 4, 1, 1, a + 4, c);
        }
      } else {
        std::memcpy(all + 2, s.take(22), 22);
        bool left_right = all[12] <= all[13];
        for (int i = 0; i < 2; ++i) {
          const uint8_t* a = all + 12 * i;
          uint16_t c[4] = {a[0], a[1], a[2], a[3]};
          if (left_right) {
            pattern2(px, 4 * i, 0, 4, 8, 1, 1, a + 4, c);
          } else {
            pattern2(px, 0, 4 * i, 8, 4, 1, 1, a + 4, c);
          }
        }
      }
      break;
    }
    case 11: {
      const uint8_t* r = s.take(64);
      for (int i = 0; i < 64; ++i) px[i] = r[i];
      break;
    }
    // Sixteen 2x2 cells with one colour byte each, across and then down.
    case 12: {
      const uint8_t* r = s.take(16);
      for (int k = 0; k < 16; ++k) pattern1(px, (k % 4) * 2, (k / 4) * 2, 1, 1, 2, 2, 0, r[k], r[k]);
      break;
    }
    case 13: {
      const uint8_t* r = s.take(4);
      // Quadrants go in reading order here, unlike QUAD_X and QUAD_Y.
      for (int k = 0; k < 4; ++k) pattern1(px, (k % 2) * 4, (k / 2) * 4, 1, 1, 4, 4, 0, r[k], r[k]);
      break;
    }
    case 14: {
      uint8_t c = s.byte();
      for (int i = 0; i < 64; ++i) px[i] = c;
      break;
    }
    case 15: {
      const uint8_t* c = s.take(2);
      // Checkerboard: c[0] where x + y is even, c[1] elsewhere.
      for (int i = 0; i < 64; ++i) px[i] = ((i % 8) + (i / 8)) % 2 ? c[1] : c[0];
      break;
    }
    default:
      break;
  }
}

constexpr uint16_t LOW15 = 0x7FFF;

// The drawing codes of the true-colour family; colours are words, variants by bit 15.
bool draw16(int code, Stream& s, Block px) {
  // Variants are flagged by bit 15 of a colour word instead of by pair order. Where that bit
  // served as a flag, it is masked off before the word is used as a colour.
  auto w = [](const uint8_t* p, int i) { return word_at(p + 2 * i); };
  switch (code) {
    case 7: {
      const uint8_t* c = s.take(4);
      uint16_t c0 = w(c, 0), c1 = w(c, 1);
      if (!(c0 & 0x8000)) {
        pattern1(px, 0, 0, 8, 8, 1, 1, le_bits(s.take(8), 8), c0, c1);
      } else {
        pattern1(px, 0, 0, 4, 4, 2, 2, le_bits(s.take(2), 2), c0 & LOW15, c1 & LOW15);
      }
      return true;
    }
    case 8: {
      const uint8_t* h = s.take(2);
      uint8_t all[24];
      std::memcpy(all, h, 2);
      if (!(word_at(h) & 0x8000)) {
        std::memcpy(all + 2, s.take(22), 22);
        for (int i = 0; i < 4; ++i) {
          const uint8_t* a = all + 6 * i;
          pattern1(px, QUAD_X[i], QUAD_Y[i], 4, 4, 1, 1, le_bits(a + 4, 2), w(a, 0), w(a, 1));
        }
      } else {
        std::memcpy(all + 2, s.take(14), 14);
        // The split flag sits on the second half's first colour. Side by side, that colour has bit
        // 15 clear, so only the first half, whose first colour carries the header flag, is masked.
        // Stacked, both halves carry a flag and both are masked.
        bool left_right = !(word_at(all + 8) & 0x8000);
        for (int i = 0; i < 2; ++i) {
          const uint8_t* a = all + 8 * i;
          uint16_t c0 = w(a, 0), c1 = w(a, 1);
          if (left_right) {
            if (i == 0) c0 &= LOW15, c1 &= LOW15;
            pattern1(px, 4 * i, 0, 4, 8, 1, 1, le_bits(a + 4, 4), c0, c1);
          } else {
            pattern1(px, 0, 4 * i, 8, 4, 1, 1, le_bits(a + 4, 4), c0 & LOW15, c1 & LOW15);
          }
        }
      }
      return true;
    }
    case 9: {
      const uint8_t* cw = s.take(8);
      uint16_t c[4] = {w(cw, 0), w(cw, 1), w(cw, 2), w(cw, 3)};
      // Bit 15 of the first and third colours takes the place of the 8-bit pair order, and each
      // flagged colour is masked before use.
      bool a = c[0] & 0x8000, b = c[2] & 0x8000;
      if (!a && !b) {
        pattern2(px, 0, 0, 8, 8, 1, 1, s.take(16), c);
      } else if (!a) {
        c[2] &= LOW15;
        pattern2(px, 0, 0, 4, 4, 2, 2, s.take(4), c);
      } else if (!b) {
        c[0] &= LOW15;
        pattern2(px, 0, 0, 4, 8, 2, 1, s.take(8), c);
      } else {
        c[0] &= LOW15;
        c[2] &= LOW15;
        pattern2(px, 0, 0, 8, 4, 1, 2, s.take(8), c);
      }
      return true;
    }
    case 10: {
      const uint8_t* h = s.take(2);
      uint8_t all[48];
      std::memcpy(all, h, 2);
      if (!(word_at(h) & 0x8000)) {
        std::memcpy(all + 2, s.take(46), 46);
        for (int i = 0; i < 4; ++i) {
          const uint8_t* a = all + 12 * i;
          uint16_t c[4] = {w(a, 0), w(a, 1), w(a, 2), w(a, 3)};
          pattern2(px, QUAD_X[i], QUAD_Y[i], 4, 4, 1, 1, a + 8, c);
        }
      } else {
        std::memcpy(all + 2, s.take(30), 30);
        // As in code 8, the second half's first colour holds the split flag, and only colours with
        // bit 15 set are masked.
        bool left_right = !(word_at(all + 16) & 0x8000);
        for (int i = 0; i < 2; ++i) {
          const uint8_t* a = all + 16 * i;
          uint16_t c[4] = {w(a, 0), w(a, 1), w(a, 2), w(a, 3)};
          if (left_right) {
            if (i == 0) c[0] &= LOW15;
            pattern2(px, 4 * i, 0, 4, 8, 1, 1, a + 8, c);
          } else {
            c[0] &= LOW15;
            pattern2(px, 0, 4 * i, 8, 4, 1, 1, a + 8, c);
          }
        }
      }
      return true;
    }
    case 11: {
      // 64 raw little-endian colour words.
      const uint8_t* r = s.take(128);
      for (int i = 0; i < 64; ++i) px[i] = w(r, i);
      return true;
    }
    case 12: {
      const uint8_t* r = s.take(32);
      for (int k = 0; k < 16; ++k) pattern1(px, (k % 4) * 2, (k / 4) * 2, 1, 1, 2, 2, 0, w(r, k), w(r, k));
      return true;
    }
    case 13: {
      const uint8_t* r = s.take(8);
      for (int k = 0; k < 4; ++k) pattern1(px, (k % 2) * 4, (k / 2) * 4, 1, 1, 4, 4, 0, w(r, k), w(r, k));
      return true;
    }
    case 14: {
      uint16_t c = word_at(s.take(2));
      for (int i = 0; i < 64; ++i) px[i] = c;
      return true;
    }
    default:
      return false;  // 15 is not defined for true colour: the block stays as it was
  }
}

enum class Family { Full8, Half8, True16 };

// The walk shared by the block-coded families.
int decode_blocks(Family family, const uint8_t* map, size_t map_len, const uint8_t* data, size_t data_len,
                  uint32_t X, uint32_t Y, uint32_t w, uint32_t h) {
  // B is bytes per pixel. A half-height block fills 4 frame lines from its 8 drawn lines.
  const uint32_t B = family == Family::True16 ? 2 : 1;
  const uint32_t P = movie_pitch;
  const bool half = family == Family::Half8;
  const uint32_t block_lines = half ? 4 : 8;
  uint8_t* cur = movie_current_frame.ptr;
  if (!cur) return 0;

  Stream m{map, map_len};
  Stream main{data, data_len};
  Stream vec{data, data_len};
  // True-colour data opens with a word giving where its vector bytes start: offset 40 puts the
  // vectors at byte 40 and the main stream at byte 2. Data under 2 bytes, or an offset below 2 or
  // past the data, is rejected.
  if (family == Family::True16) {
    if (data_len < 2) return 0;
    uint32_t offset = word_at(data);
    if (offset < 2 || offset > data_len) return 0;
    main = Stream{data + 2, data_len - 2};
    vec = Stream{data + offset, data_len - offset};
  }
  // The 8-bit families read their vector bytes from the one stream.
  Stream& vs = family == Family::True16 ? vec : main;

  movie_rect.left = 8 * X * B;
  movie_rect.width = 8 * w * B;
  movie_rect.top = block_lines * Y;
  movie_rect.height = block_lines * h;

  // The map holds one byte per pair of adjacent blocks, low nibble for the left block and high
  // nibble for the right: w 40 and h 25 give 20 pairs a row, 500 in all.
  uint32_t pairs_per_row = w / 2;
  uint64_t total_pairs = uint64_t(pairs_per_row) * h;
  uint32_t skip = 0;  // pairs of a skip run still to pass over
  Block px;
  for (uint64_t pair = 0; pair < total_pairs; ++pair) {
    if (skip > 0) {
      --skip;
      continue;
    }
    uint8_t codes = m.byte();
    if (!m.ok) return 0;
    // The quotient is the block row, and the remainder doubled is the left block's column.
    uint32_t row = uint32_t(pair / pairs_per_row), col = uint32_t(pair % pairs_per_row) * 2;
    if (family != Family::True16 && (codes & 15) == 6) {
      // Byte 0x36 sets skip to 4, so this pair and the next four stay unchanged.
      skip = (codes >> 4) + 1;  // this pair and n + 1 more; a run ends at the last pair
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      int code = side == 0 ? codes & 15 : codes >> 4;
      // Byte offset of the block's top-left pixel: X 0, Y 0, row 2, col 4, right side, pitch 640
      // and 8-bit full height give 16 * 640 + 40 = 10280.
      int64_t dst = int64_t(block_lines * (Y + row)) * P + int64_t(8 * (X + col + side)) * B;
      auto copy_from = [&](const MovieBuffer& src, int dx, int dy) {
        if (half) dy /= 2;  // rounds toward zero
        // dy goes through int8 to a byte to index movie_row_offsets by its two's-complement value;
        // half height halves dy first, so -3 becomes -1.
        int64_t offset = int64_t(movie_row_offsets[uint8_t(int8_t(dy))]) + int64_t(dx) * B;
        copy_block(cur, dst, src, dst + offset, block_lines, P, 8 * B);
      };
      switch (code) {
        case 0:
          // Code 0 takes the block unchanged from the previous frame; code 1 keeps what the
          // current frame already holds.
          copy_from(movie_previous_frame, 0, 0);
          break;
        case 1:
          break;
        case 2:
        case 3: {
          // Codes 2 and 3 copy from the frame being built, along a forward vector or its negation,
          // with the vector byte taken from the vector stream.
          MovieVector v = forward_table.v[vs.byte()];
          int sign = code == 2 ? 1 : -1;
          copy_from(movie_current_frame, sign * v.dx, sign * v.dy);
          break;
        }
        case 4: {
          // Code 4 copies from the previous frame with a local vector of -8 to 7.
          MovieVector v = local_table.v[vs.byte()];
          copy_from(movie_previous_frame, v.dx, v.dy);
          break;
        }
        case 5:
        case 6: {
          if (code == 6 && family != Family::True16) break;  // high-nibble 6: unchanged
          // A signed dx, dy byte pair from the main stream: code 5 copies from the previous frame,
          // true-colour code 6 from the current one.
          const uint8_t* d = main.take(2);
          copy_from(code == 5 ? movie_previous_frame : movie_current_frame, int8_t(d[0]), int8_t(d[1]));
          break;
        }
        default: {
          bool drawn = true;
          if (family == Family::True16) {
            drawn = draw16(code, main, px);
          } else {
            draw8(code, main, px);
          }
          // A short stream, or a code draw16 leaves undefined, keeps the block as it was.
          if (!main.ok || !drawn) break;
          uint8_t* d = cur + dst;
          for (uint32_t y = 0; y < block_lines; ++y) {
            // Half height shows lines 0, 2, 4, 6; the checker alternates on its own lines.
            const uint16_t* line = px + 8 * (half ? 2 * y : y);
            uint16_t checker[8];
            if (half && code == 15) {
              for (int x = 0; x < 8; ++x) checker[x] = px[(x + y) % 2];
              line = checker;
            }
            // 8-bit values are stored as bytes, true-colour values as little-endian words.
            if (B == 1) {
              for (int x = 0; x < 8; ++x) d[x] = uint8_t(line[x]);
            } else {
              for (int x = 0; x < 8; ++x) {
                d[2 * x] = uint8_t(line[x]);
                d[2 * x + 1] = uint8_t(line[x] >> 8);
              }
            }
            d += P;
          }
          break;
        }
      }
      // Any stream running short ends the frame with 0; blocks already written stay written.
      if (!main.ok || !vec.ok) return 0;
    }
  }
  return 1;
}

// Skip-map flags: from bit 15 down; the lowest set bit of a word ends it.
struct SkipFlags {
  Stream s;
  uint16_t word = 0;
  int left = 0;
  // Zero words carry no flags and are skipped. Otherwise left becomes the number of flags before
  // the ending bit: 0xA000 has its lowest set bit at 13, which gives two flags, 1 then 0. A word
  // of 0x8000 gives no flags, so the loop reads on.
  bool next(bool& flag) {
    while (left == 0) {
      const uint8_t* p = s.take(2);
      if (!s.ok) return false;
      word = word_at(p);
      if (word == 0) continue;
      left = 15 - __builtin_ctz(word);
    }
    flag = word & 0x8000;
    word = uint16_t(word << 1);
    --left;
    return true;
  }
};

// Blocks are 8x8, numbered field by field and then row by row. The first pass writes the raw
// blocks (word 0) and the second does the copies, so a copy can read any raw block of this frame
// wherever it lies.
int decode_words(bool use_skip, const uint8_t* skip, size_t skip_len, const uint8_t* words, size_t words_len,
                 const uint8_t* raw, size_t raw_len, uint32_t X, uint32_t Y, uint32_t w, uint32_t h,
                 uint32_t B) {
  uint8_t* cur = movie_current_frame.ptr;
  if (!cur) return 0;
  const uint32_t F = movie_field_count, P = movie_pitch;
  movie_rect.left = 8 * X * B;
  movie_rect.width = 8 * w * B;
  movie_rect.top = 8 * Y * F;
  movie_rect.height = 8 * h * F;
  const uint64_t blocks = uint64_t(F) * w * h;
  const int64_t origin = int64_t(8 * Y * F) * P + int64_t(8 * X) * B;
  // Block i lies in field i / (w * h). Field f starts f lines down, and block rows step 8 * F
  // lines: F 2, w 40 and h 25 put block 1000 in field 1, row 0, column 0, one line below the
  // origin.
  auto block_at = [&](uint64_t i) {
    uint64_t f = i / (uint64_t(w) * h), rest = i % (uint64_t(w) * h);
    uint64_t r = rest / w, j = rest % w;
    return origin + int64_t(f + 8 * F * r) * P + int64_t(8 * j * B);
  };
  for (int pass = 0; pass < 2; ++pass) {
    // Every stream restarts with each pass, so both passes see the same flags and words.
    SkipFlags flags{Stream{skip, skip_len}};
    Stream wm{words, words_len};
    Stream rs{raw, raw_len};
    for (uint64_t i = 0; i < blocks; ++i) {
      if (use_skip) {
        bool coded = false;
        if (!flags.next(coded)) return 0;
        // An uncoded block keeps its content and uses no word.
        if (!coded) continue;
      }
      const uint8_t* wp = wm.take(2);
      if (!wm.ok) return 0;
      uint16_t word = word_at(wp);
      int64_t dst = block_at(i);
      if (pass == 0) {
        if (word != 0) continue;
        // A raw block is 64 pixels, 8 * B bytes a line, written to lines F * P bytes apart.
        const uint8_t* r = rs.take(64 * B);
        if (!rs.ok) return 0;
        for (int y = 0; y < 8; ++y) std::memcpy(cur + dst + int64_t(y) * F * P, r + 8 * B * y, 8 * B);
      } else if (word != 0) {
        // Words below 0x8000 copy from the current frame at word - 0x4000 pixels, other words from
        // the previous frame at word - 0xC000: 0x4010 is 16 pixels on, and 0xBFF0 is 16 pixels
        // back in the previous frame.
        bool current = word < 0x8000;
        int64_t k = current ? int64_t(word) - 0x4000 : int64_t(word) - 0xC000;
        copy_block(cur, dst, current ? movie_current_frame : movie_previous_frame, dst + k * B, 8, F * P,
                   8 * B);
      }
    }
  }
  return 1;
}

}  // namespace

// Exported copies of the compile-time tables, written out through macros that expand to entries 0
// to 255.
const MovieVector movie_forward_vectors[256] = {
#define V(i) forward_table.v[i]
#define V8(i) V(i), V(i + 1), V(i + 2), V(i + 3), V(i + 4), V(i + 5), V(i + 6), V(i + 7)
#define V64(i) V8(i), V8(i + 8), V8(i + 16), V8(i + 24), V8(i + 32), V8(i + 40), V8(i + 48), V8(i + 56)
    V64(0), V64(64), V64(128), V64(192)};
#undef V
#define V(i) local_table.v[i]
const MovieVector movie_local_vectors[256] = {V64(0), V64(64), V64(128), V64(192)};
#undef V
#undef V8
#undef V64

// Must run again whenever movie_pitch changes, because block copies take their row offsets from
// here: pitch 640 makes entry 0xFE -1280.
void InitMovieRowOffsets() {
  for (int b = 0; b < 256; ++b) movie_row_offsets[b] = int32_t(int8_t(b)) * int32_t(movie_pitch);
}

// Each block-coded entry point picks a family for decode_blocks, which returns 1 for a decoded
// frame and 0 for an invalid one.
int DecodeMovieFrame8(const uint8_t* map, size_t map_len, const uint8_t* data, size_t data_len, uint32_t x,
                      uint32_t y, uint32_t w, uint32_t h) {
  return decode_blocks(Family::Full8, map, map_len, data, data_len, x, y, w, h);
}

int DecodeMovieFrame8Half(const uint8_t* map, size_t map_len, const uint8_t* data, size_t data_len,
                          uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return decode_blocks(Family::Half8, map, map_len, data, data_len, x, y, w, h);
}

int DecodeMovieFrame16(const uint8_t* map, size_t map_len, const uint8_t* data, size_t data_len,
                       uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return decode_blocks(Family::True16, map, map_len, data, data_len, x, y, w, h);
}

int DecodeMovieWordFrame(const uint8_t* data, size_t data_len, uint32_t x, uint32_t y, uint32_t w,
                         uint32_t h) {
  if (movie_true_colour) return DecodeMovieWordFrame16(data, data_len, x, y, w, h);
  // One word per block and field comes before the raw data: F 1, w 40 and h 25 give 2000 bytes of
  // words, and the rest is raw.
  uint64_t words = uint64_t(movie_field_count) * w * h * 2;
  if (words > data_len) return 0;
  return decode_words(false, nullptr, 0, data, words, data + words, data_len - words, x, y, w, h, 1);
}

int DecodeMovieWordFrame16(const uint8_t* data, size_t data_len, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h) {
  uint64_t words = uint64_t(movie_field_count) * w * h * 2;
  if (words > data_len) return 0;
  return decode_words(false, nullptr, 0, data, words, data + words, data_len - words, x, y, w, h, 2);
}

// The skip map, the words and the raw data come as three separate buffers.
int DecodeMovieWordFrameSkip(const uint8_t* skip, size_t skip_len, const uint8_t* words, size_t words_len,
                             const uint8_t* data, size_t data_len, uint32_t x, uint32_t y, uint32_t w,
                             uint32_t h) {
  if (movie_true_colour)
    return DecodeMovieWordFrameSkip16(skip, skip_len, words, words_len, data, data_len, x, y, w, h);
  return decode_words(true, skip, skip_len, words, words_len, data, data_len, x, y, w, h, 1);
}

int DecodeMovieWordFrameSkip16(const uint8_t* skip, size_t skip_len, const uint8_t* words, size_t words_len,
                               const uint8_t* data, size_t data_len, uint32_t x, uint32_t y, uint32_t w,
                               uint32_t h) {
  return decode_words(true, skip, skip_len, words, words_len, data, data_len, x, y, w, h, 2);
}
