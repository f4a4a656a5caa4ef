// The row walks of the flat and gouraud fillers, written once as templates over the row writer:
// each path (platform/row_path.h) builds them with its own stores in a file of its own
// (raster_rows64.cpp, raster_rows32.cpp, raster_rows16.cpp, which also holds the span
// routines' path), and hands the fillers its walks as a RowWalks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/raster_walk.h"
#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/texture_walk.h"

#if defined(__x86_64__)
// The gouraud walk's build: its ramps pick their bytes with a two-register byte permute.
#define GOURAUD_WIDE_TARGET "avx512bw,avx512vl,avx512vbmi,avx2,bmi2"
#define FLAT_WIDE_TARGET "avx512bw,avx512vl,avx2,bmi2"
#endif

// The arguments of fill_poly_flat_inside and fill_polys_flat_inside.
#define FLAT_INSIDE_ARGS const int32_t *x, const int32_t *y, const uint8_t *corner, int count, int32_t colour
#define FLAT_LIST_ARGS const int32_t *x, const int32_t *y, const FlatFace *faces, int n

namespace raster_detail {

// `colour` into out[0 .. n - 1] for n >= 1, as memset does, in stores of at most W bytes: a run
// of W or more in whole blocks from its start and one more block laid over its last W bytes
// (two overlapping stores for a run of W to 2W); a shorter run goes to the next size down. The
// polygon rows are short, so a call per row, or a byte loop, costs more than the stores
// themselves.
template <size_t W>
[[gnu::always_inline]] inline void put_row(uint8_t* out, int64_t n, uint8_t colour) {
  if constexpr (W >= 4) {
    struct Block {
      uint8_t bytes[W];
    };
    Block block;
    std::memset(block.bytes, colour, W);
    if (n >= int64_t(W)) {
      uint8_t* const last = out + n - W;
      for (uint8_t* at = out; at < last; at += W) std::memcpy(at, &block, W);
      std::memcpy(last, &block, W);
      return;
    }
    if constexpr (W > 4) {
      put_row<W / 2>(out, n, colour);
    } else {
      out[0] = colour;
      out[n / 2] = colour;
      out[n - 1] = colour;
    }
  }
}

// The rows of one run of a polygon that needs no cut, from `row` on, the edges' x (widened)
// stepped past them. Short: every row is of Rows::kShort pixels or fewer.
template <typename Rows, bool Short>
[[gnu::always_inline]] inline void flat_run(uint8_t* row, int64_t rows, int64_t pitch, int64_t& lx, int64_t ldx,
                                            int64_t& rx, int64_t rdx, uint8_t colour) {
  for (uint8_t* const end_row = row + rows * pitch; row != end_row; row += pitch, lx += ldx, rx += rdx) {
    const int64_t first = lx >> 8, end = rx >> 8;
    if (first >= end) continue;
    if constexpr (Short)
      Rows::put_short(row + first, end - first, colour);
    else
      Rows::put(row + first, end - first, colour);
  }
}

// walk_edges for the flat filler, written out so that the row writer sits inside the row loop:
// the same edges, rows and spans, with the window cut and the frame's room taken only by
// polygons that could need them. The walk stops at the run that reaches the last row, before
// moving its edges on, and the last row's span is worked out from those edges once: every
// value kept live across the runs, or stored, costs the row loop (stores wait their turn with
// the row stores). Pitch: the frame's pitch when the caller knows it, else 0. Clamped:
// s.clamped, each in a build of its own for the same reason.
template <typename Rows, int Pitch, bool Clamped, typename Points>
[[gnu::always_inline]] inline void flat_rows_as(const Points& p, int count, const Survey& s, uint8_t colour,
                                                int64_t& last_first, int64_t& last_end) {
  const int64_t pitch = Pitch ? Pitch : frame_pitch();
  uint8_t* const frame = frame_buffer;
  const int64_t room = static_cast<int64_t>(frame_room(frame));
  FlatEdge left, right;
  first_edges(p, count, s, left, right);
  // x of both edges biased by the half-pixel widening, stepped by the rows of each run.
  int64_t y = s.ymin;
  for (;;) {
    const int64_t rows = std::min<int64_t>(left.y_end, right.y_end) - y + 1;
    if (rows > 0) {
      const int64_t offset = y * pitch;
      int64_t lx = left.x - 128, rx = right.x + 128;
      const int64_t ldx = left.dx, rdx = right.dx;
      if constexpr (!Clamped) {
        // A polygon whose rows all fit one store takes a loop that never asks for more.
        if constexpr (requires { Rows::kShort; }) {
          if (s.widest <= Rows::kShort)
            flat_run<Rows, true>(frame + offset, rows, pitch, lx, ldx, rx, rdx, colour);
          else
            flat_run<Rows, false>(frame + offset, rows, pitch, lx, ldx, rx, rdx, colour);
        } else {
          flat_run<Rows, false>(frame + offset, rows, pitch, lx, ldx, rx, rdx, colour);
        }
      } else {
        int64_t at = offset;
        for (int64_t k = 0; k < rows; ++k, at += pitch, lx += ldx, rx += rdx) {
          const int64_t first = std::max<int64_t>(at + std::max(lx >> 8, s.first_column), 0);
          const int64_t end = std::min<int64_t>(at + std::min(rx >> 8, s.end_limit), room);
          if (first < end) Rows::put(frame + first, end - first, colour);
        }
      }
      y += rows;
      left.x = lx + 128;
      right.x = rx - 128;
      if (y > s.ymax - 1) break;
    }
    next_edges(p, count, y, left, right);
  }
  // The last row drawn, as the span registers are left.
  const int64_t last_row = (y - 1) * pitch;
  last_first = last_row + std::max((left.x - 128 - left.dx) >> 8, Clamped ? s.first_column : INT64_MIN);
  last_end = last_row + std::min((right.x + 128 - right.dx) >> 8, Clamped ? s.end_limit : INT64_MAX);
}
template <typename Rows, int Pitch = 0, typename Points>
[[gnu::always_inline]] inline void flat_rows_in(const Points& p, int count, const Survey& s, uint8_t colour,
                                                int64_t& last_first, int64_t& last_end) {
  if (s.ymin > s.ymax - 1) return;
  // In 640x480 the rows are long enough for their stores to hide the walk between them: no gain
  // was measured there from the listing; nor for model faces (CornerPoints), nearly all of a few
  // rows.
  if constexpr (Pitch == LOW_WIDTH && !std::is_same_v<Points, CornerPoints> && requires { Rows::kListFrom; }) {
    if (!s.clamped && s.ymax - s.ymin >= Rows::kListFrom) {
      Rows::template walk_listed<Pitch>(p, count, s, colour, last_first, last_end);
      return;
    }
  }
  if (s.clamped)
    flat_rows_as<Rows, Pitch, true>(p, count, s, colour, last_first, last_end);
  else
    flat_rows_as<Rows, Pitch, false>(p, count, s, colour, last_first, last_end);
}

// One run of rows of a Tame polygon (see gouraud_rows_in): both edges' x and colour in 24.8 at
// the run's first row, the colours less the polygon's base, and their steps a row.
struct TameRun {
  int64_t lx, ldx, rx, rdx, la, lda, ra, rda;
};

// The rows of a Tame polygon, listed run by run before any is drawn, so that all are drawn in
// one loop: for each, its first pixel from the start of the polygon's first row, its pixels,
// its entry of the division table and the sign of its step, and the colour it starts from. A
// Tame polygon has fewer rows than the screen; a run is listed in blocks of 16, which can
// reach 15 past its end.
struct TameRows {
  static constexpr int kRoom = HIGH_HEIGHT + 16;
  alignas(64) int32_t place[kRoom], count[kRoom], at[kRoom], sign[kRoom], colour[kRoom];
};

// walk_edges with gouraud_span for a polygon that needs no cut (Survey::clamped false), written
// out so that the ramp of each row is written inside the row loop. The span registers are left
// as the last row set them. A Tame polygon's rows read their step from the division table
// without a check: its spans are narrower than the table has rows, and its colours differ by
// less than it has columns (an edge's colour stays between its end points', as its x does).
// `base` is a multiple of 2^16 no more than 256 times the polygon's least colour.
template <typename Ramp, bool Svga, bool Tame>
[[gnu::always_inline]] inline void gouraud_rows_in(const Vertex* p, int count, const Survey& s, int64_t base) {
  const int64_t pitch = frame_pitch();
  uint8_t* const frame = frame_buffer;
  const int16_t* const steps = &div_table[0][0];
  Edge<1> left, right;
  first_edges(p, count, s, left, right);
  constexpr bool kListed = Tame && requires { Ramp::template list_rows<Svga>; };
  [[maybe_unused]] std::conditional_t<kListed, TameRows, char> listed;
  int64_t y = s.ymin;
  int64_t offset = s.ymin * pitch;
  while (y <= s.ymax - 1) {
    const int64_t rows = std::min<int64_t>(left.y_end, right.y_end) - y + 1;
    if (rows > 0) {
      int64_t lx = left.x - 128, rx = right.x + 128, la = left.a[0], ra = right.a[0];
      const int64_t ldx = left.dx, rdx = right.dx, lda = left.da[0], rda = right.da[0];
      uint8_t* row = frame + offset;
      if constexpr (Tame) {
        if constexpr (kListed) {
          Ramp::template list_rows<Svga>(listed, y - s.ymin, rows, pitch,
                                         TameRun{lx, ldx, rx, rdx, la - base, lda, ra - base, rda});
        } else {
          // Both edges' x in one register, the right one in the high 32 bits: the left x
          // stays between 0 and 2^32 on the rows drawn (the polygon lies right of the frame's
          // first column), so the sum of the two is exact and each comes out by a shift; the
          // colours likewise, less `base`, a multiple of 2^16 that leaves the bits of the
          // ramp's start as they were.
          int64_t xs = rx * (int64_t(1) << 32) + lx, as = (ra - base) * (int64_t(1) << 32) + (la - base);
          const int64_t dxs = rdx * (int64_t(1) << 32) + ldx, das = rda * (int64_t(1) << 32) + lda;
          for (uint8_t* const end_row = row + rows * pitch; row != end_row; row += pitch, xs += dxs, as += das) {
            const int64_t first = static_cast<uint32_t>(xs) >> 8, n = (xs >> 40) - first;
            if (n <= 0) [[unlikely]]
              continue;
            const uint32_t from = static_cast<uint32_t>(as);
            const int64_t d = (as >> 40) - (from >> 8), sign = d >> 63;
            int64_t step = steps[(Svga ? n >> 1 : n) * 256 + ((d ^ sign) - sign)];
            if constexpr (Svga) step >>= 1;
            step = (step ^ sign) - sign;
            Ramp::put(row + first, n, static_cast<uint16_t>(from & 0xFF00u), static_cast<uint16_t>(step));
          }
        }
        lx += rows * ldx, rx += rows * rdx, la += rows * lda, ra += rows * rda;
      } else {
        for (int64_t k = 0; k < rows; ++k, row += pitch, lx += ldx, rx += rdx, la += lda, ra += rda) {
          const int64_t first = lx >> 8, n = (rx >> 8) - first;
          if (n <= 0) continue;
          const int64_t from = la >> 8, d = (ra >> 8) - from;
          const int64_t step = span_step(n, d, false, Svga);
          Ramp::put(row + first, n, static_cast<uint16_t>(from * 256), static_cast<uint16_t>(step));
        }
      }
      y += rows;
      offset += rows * pitch;
      left.x = lx + 128;
      right.x = rx - 128;
      left.a[0] = la;
      right.a[0] = ra;
      const int64_t last_row = offset - pitch;
      span_x0 = static_cast<int32_t>(last_row + ((lx - ldx) >> 8));
      span_x1 = static_cast<int32_t>(last_row + ((rx - rdx) >> 8));
      span_colour0 = static_cast<int32_t>((la - lda) >> 8);
      span_colour1 = static_cast<int32_t>((ra - rda) >> 8);
    }
    next_edges(p, count, y, left, right);
  }
  if constexpr (kListed) Ramp::template draw_rows<Svga>(frame + s.ymin * pitch, listed, y - s.ymin, steps);
}

// The walk of a polygon that needs no cut, for its mode and colours.
template <typename Ramp>
[[gnu::always_inline]] inline void gouraud_rows_of(const Vertex* p, int count, const Survey& s) {
  int64_t low = p[0].a[0], high = p[0].a[0];
  for (int i = 1; i < count; ++i) low = std::min<int64_t>(low, p[i].a[0]), high = std::max<int64_t>(high, p[i].a[0]);
  const bool svga = svga_mode != 0;
  const bool tame = high - low < 256 && s.widest < (svga ? 640 : 320) && s.ymax - s.ymin < HIGH_HEIGHT;
  const int64_t base = (low >> 8) * 65536;
  if (svga)
    tame ? gouraud_rows_in<Ramp, true, true>(p, count, s, base) : gouraud_rows_in<Ramp, true, false>(p, count, s, base);
  else
    tame ? gouraud_rows_in<Ramp, false, true>(p, count, s, base) : gouraud_rows_in<Ramp, false, false>(p, count, s, base);
}

template <int W>
struct BlockRamp {
  [[gnu::always_inline]] static void put(uint8_t* out, int64_t n, uint16_t colour, uint16_t step) {
    ramp_row<W>(out, n, colour, step);
  }
};

template <size_t W>
struct BlockRows {
  [[gnu::always_inline]] static void put(uint8_t* out, int64_t n, uint8_t colour) { put_row<W>(out, n, colour); }
};

// The row walks of one path (platform/row_path.h), all giving the span routines' bytes; the
// widest the processor has within VD_ROWS is chosen once. The polygon rows are short, and the
// number of stores, not their width, is what bounds their speed:
// - 64-byte (AVX-512): a flat row of up to 64 bytes is one masked store, a longer one whole
//   64-byte stores and one more laid over its last 64 bytes (a masked store costs more than a
//   plain one, so only the short rows take it); a gouraud row's bytes are picked by a
//   two-register byte permute (a processor without it takes the 32-byte ramps); model faces
//   are drawn from their list.
// - 32-byte (AVX2) and 16-byte (the plain build): put_row and ramp_row of that width, whole
//   stores and one more laid over the row's end, a shorter row at the next width down; on the
//   32-byte path a listed model face's short row is one 16-byte blend, AVX2 having no
//   byte-masked store.
// - spans: each row through fill_span or gouraud_span.
struct RowWalks {
  void (*flat)(const Vertex*, int, const Survey&, uint8_t, int64_t&, int64_t&);
  void (*gouraud)(const Vertex*, int, const Survey&);
  // fill_poly_flat by mode (320x200, 640x480): a record that needs no clipping is drawn by the
  // walk's own build (see flat_record_in), any other by fill_flat_clipped.
  void (*flat_record[2])(FlatPolygon&);
  // fill_poly_flat_inside (see flat_inside).
  void (*flat_inside)(const int32_t*, const int32_t*, const uint8_t*, int, int32_t);
  // fill_polys_flat_inside (see flat_list).
  void (*flat_list)(const int32_t*, const int32_t*, const FlatFace*, int);
  // fill_polys_flat_inside while a drawing is recorded: the same listing on every path (see
  // flat_list_listed), in the path's build.
  void (*flat_list_recorded)(const int32_t*, const int32_t*, const FlatFace*, int);
  // The rows a recording listed, drawn (replay_recorded); mark_rows and rows_hold.
  void (*draw_listed)(const uint32_t*, const uint32_t*, size_t);
  void (*mark_rows)(uint8_t*, size_t, const uint32_t*, const uint32_t*, size_t, uint8_t);
  bool (*rows_hold)(const uint8_t*, size_t, int, size_t, uint8_t);
};

// The walks of each path (raster_rows64.cpp and raster_rows32.cpp on x86-64 only;
// raster_rows16.cpp), and those in use: the plain ones until the program's start chooses
// (raster.cpp), so that no filler ever meets a null.
RowWalks row_walks_64();
RowWalks row_walks_32();
RowWalks row_walks_16();
RowWalks row_walks_spans();
extern RowWalks row_walks;

// The span routines' walks (raster_rows16.cpp), which the others fall back on.
void flat_by_spans(const Vertex* p, int count, const Survey&, uint8_t, int64_t& last_first, int64_t& last_end);
void gouraud_by_spans(const Vertex* p, int count);

// Listed rows (see RowRecording) drawn with put_row's stores of W bytes.
template <size_t W>
[[gnu::always_inline]] inline void draw_listed_in(const uint32_t* place, const uint32_t* pixels, size_t n) {
  uint8_t* const frame = frame_buffer;
  for (size_t i = 0; i < n; ++i)
    if (const int64_t count = pixels[i] & 0xFFFF) put_row<W>(frame + place[i], count, static_cast<uint8_t>(pixels[i] >> 16));
}
template <size_t W>
[[gnu::always_inline]] inline void mark_rows_in(uint8_t* out, const uint32_t* place, const uint32_t* counts, size_t n,
                                                uint8_t value) {
  for (size_t i = 0; i < n; ++i)
    if (const int64_t count = counts[i] & 0xFFFF) put_row<W>(out + place[i], count, value);
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));
// Whether the n bytes (n >= 1) from `at` all hold `value`: compared W bytes at a time, the last
// block laid over the run's end; a shorter run at the next width down.
template <size_t W>
[[gnu::always_inline]] inline bool row_holds(const uint8_t* at, size_t n, uint8_t value) {
  if constexpr (W > 8) {
    if (n < W) return row_holds<W / 2>(at, n, value);
    using Block = std::conditional_t<W == 32, Bytes32, Bytes16>;
    static_assert(sizeof(Block) == W);
    const Block want = Block{} + value;
    Block differ{}, block;
    const uint8_t* const last = at + n - W;
    for (const uint8_t* b = at; b < last; b += W) std::memcpy(&block, b, W), differ |= block ^ want;
    std::memcpy(&block, last, W);
    differ |= block ^ want;
    uint64_t words[W / 8];
    std::memcpy(words, &differ, W);
    uint64_t any = 0;
    for (uint64_t w : words) any |= w;
    return any == 0;
  } else {
    if (n < 8) {
      for (size_t i = 0; i < n; ++i)
        if (at[i] != value) return false;
      return true;
    }
    const uint64_t want = 0x0101010101010101ull * value;
    uint64_t differ = 0, word;
    const uint8_t* const last = at + n - 8;
    for (const uint8_t* b = at; b < last; b += 8) std::memcpy(&word, b, 8), differ |= word ^ want;
    std::memcpy(&word, last, 8);
    return (differ | (word ^ want)) == 0;
  }
}
template <size_t W>
[[gnu::always_inline]] inline bool rows_hold_in(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  for (int y = 0; y < rows; ++y, at += pitch)
    if (!row_holds<W>(at, n, value)) return false;
  return true;
}

// fill_poly_flat from its survey on, with Walk::walk the row walk.
template <typename Walk, typename Points>
[[gnu::always_inline]] inline void fill_flat_surveyed(const Points& points, int count, const Survey& s, int32_t colour) {
  span_colour0 = colour;
  // The span registers are left as the last row set them, as fill_span's callers see them.
  int64_t last_first = span_x0, last_end = span_x1;
  Walk::walk(points, count, s, static_cast<uint8_t>(colour), last_first, last_end);
  to_registers(last_first, last_end);
}

// fill_poly_flat for a record wholly inside the window, surveyed and walked in one function of
// the walk's own build: a call between the two cost a polygon its register saves and the
// survey's stores, which wait their turn with the row stores. False, with the record
// untouched, for a record that needs clipping.
// Each mode in a build of its own, so that the walk's pitch is a constant rather than one more
// value held across the rows.
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline bool flat_record_in(FlatPolygon& poly) {
  // Filled in 640x480 only; the walk reads the record (see survey_record_in).
  Vertex points[Svga ? MAX_POLY_POINTS : 1];
  Survey s;
  switch (survey_record<Svga>(poly, points, s)) {
    case Surveyed::Clip: return false;
    case Surveyed::Nothing: span_colour0 = poly.colour; return true;
    case Surveyed::Draw: break;
  }
  fill_flat_surveyed<typename Walk::template InMode<Svga>>(RecordPoints{&poly}, poly.count, s, poly.colour);
  return true;
}
void fill_flat_clipped(FlatPolygon& poly);
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_record(FlatPolygon& poly) {
  if (!flat_record_in<Walk, Svga>(poly)) fill_flat_clipped(poly);
}
// fill_poly_flat_inside likewise in one function of the walk's own build, from the corners'
// points as they lie: copying them cost more than the survey's own work.
// fill_poly_flat from points that need no clipping: surveyed, then walked by Walk::walk.
template <typename Walk, typename Points>
[[gnu::always_inline]] inline void fill_flat_unclipped(const Points& points, int count, int32_t colour) {
  span_colour0 = colour;
  Survey s;
  const SurveyFrame frame(screen_clip_window());
  if (!(count == 4   ? survey_small<4>(points, s, frame)
        : count == 3 ? survey_small<3>(points, s, frame)
                     : survey_of(points, count, s, frame)))
    return;
  fill_flat_surveyed<Walk>(points, count, s, colour);
}
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_inside_of(const CornerPoints& points, int count, int32_t colour) {
  fill_flat_unclipped<typename Walk::template InMode<Svga>>(points, count, colour);
}
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_inside_in(const CornerPoints& points, int count, int32_t colour) {
  // Most model faces are quadrangles, and most of the rest triangles, hexagons and octagons:
  // each of these counts has a build of its own, with the survey's loop unrolled and the
  // neighbours of a corner found without compares.
  if (count == 4)
    flat_inside_of<Walk, Svga>(points, 4, colour);
  else if (count == 3)
    flat_inside_of<Walk, Svga>(points, 3, colour);
  else if (count == 6)
    flat_inside_of<Walk, Svga>(points, 6, colour);
  else if (count == 8)
    flat_inside_of<Walk, Svga>(points, 8, colour);
  else
    flat_inside_of<Walk, Svga>(points, count, colour);
}
template <typename Walk>
[[gnu::always_inline]] inline void flat_inside(const int32_t* x, const int32_t* y, const uint8_t* corner, int count,
                                               int32_t colour) {
  const CornerPoints points{x, y, corner};
  svga_mode ? flat_inside_in<Walk, true>(points, count, colour) : flat_inside_in<Walk, false>(points, count, colour);
}
// fill_polys_flat_inside in one mode: the window, the frame and the mode are read once for the
// list, and the span registers written once at its end (each store a face makes waits its turn
// behind the rows still queued from the face before).
template <typename Walk, bool Svga>
[[gnu::always_inline]] inline void flat_list_in(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  using Walked = typename Walk::template InMode<Svga>;
  const SurveyFrame frame(screen_clip_window());
  int64_t last_first = span_x0, last_end = span_x1;
  for (const FlatFace* face = faces; face != faces + n; ++face) {
    const CornerPoints points{x, y, face->corner};
    const uint8_t colour = static_cast<uint8_t>(face->colour);
    Survey s;
    // The same builds by corner count as flat_inside_in's.
    const int count = face->count;
    if (count == 4) {
      if (survey_small<4>(points, s, frame)) Walked::walk(points, 4, s, colour, last_first, last_end);
    } else if (count == 3) {
      if (survey_small<3>(points, s, frame)) Walked::walk(points, 3, s, colour, last_first, last_end);
    } else if (count == 6) {
      if (survey_of(points, 6, s, frame)) Walked::walk(points, 6, s, colour, last_first, last_end);
    } else if (count == 8) {
      if (survey_of(points, 8, s, frame)) Walked::walk(points, 8, s, colour, last_first, last_end);
    } else if (survey_of(points, count, s, frame)) {
      Walked::walk(points, count, s, colour, last_first, last_end);
    }
  }
  if (n > 0) span_colour0 = faces[n - 1].colour;
  to_registers(last_first, last_end);
}
template <typename Walk>
[[gnu::always_inline]] inline void flat_list(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  svga_mode ? flat_list_in<Walk, true>(x, y, faces, n) : flat_list_in<Walk, false>(x, y, faces, n);
}
// The flat walk of one store width, or of the span routines, over a surveyed record.
template <typename Rows>
struct RowsWalk {
  template <bool Svga>
  struct InMode {
    template <typename Points>
    [[gnu::always_inline]] static void walk(const Points& points, int count, const Survey& s, uint8_t colour,
                                            int64_t& first, int64_t& end) {
      flat_rows_in<Rows, Svga ? HIGH_WIDTH : LOW_WIDTH>(points, count, s, colour, first, end);
    }
  };
};
struct SpanWalk {
  template <bool>
  struct InMode {
    template <typename Points>
    static void walk(const Points& p, int count, const Survey& s, uint8_t colour, int64_t& first, int64_t& end) {
      Vertex points[MAX_POLY_POINTS];
      for (int i = 0; i < count; ++i) points[i] = {p.x(i), p.y(i), {0, 0}};
      flat_by_spans(points, count, s, colour, first, end);
    }
  };
};

}  // namespace raster_detail
