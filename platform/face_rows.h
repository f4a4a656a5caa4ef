// The rows of many model faces listed before any is drawn: the 64- and 32-byte paths draw their
// face lists from the list, and a recording (RowRecording) keeps the list on every path. The
// listing takes no wide instruction of its own, so every path lists the same rows.
#pragma once

#if defined(__x86_64__)

#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/raster_rows.h"

namespace raster_detail {

// The vector lanes of the listed walks: 16 rows at a time, in 32-bit lanes, which wrap (the x of
// the rows drawn lie between 0 and 2^31; lanes past an edge's end are worked out and never drawn).
using FlatLanes = int32_t __attribute__((vector_size(64)));
using FlatBits = uint32_t __attribute__((vector_size(64)));
constexpr FlatBits kFlatLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The same in 8 lanes, for the model faces' runs, nearly all of a few rows: half the vector work
// and half the list's stores of 16 lanes.
using FaceLanes = int32_t __attribute__((vector_size(32)));
using FaceBits = uint32_t __attribute__((vector_size(32)));
template <typename Bits>
struct LaneCount;
template <>
struct LaneCount<FlatBits> {
  static constexpr int kLanes = 16;
  using Signed = FlatLanes;
  static constexpr FlatBits kLane = kFlatLane;
};
template <>
struct LaneCount<FaceBits> {
  static constexpr int kLanes = 8;
  using Signed = FaceLanes;
  static constexpr FaceBits kLane = {0, 1, 2, 3, 4, 5, 6, 7};
};
template <typename Bits>
struct LanesWalked {
  uint32_t* end;      // the list's end
  int64_t y;          // one past the last row
  Bits left, right;   // the edges' x (widened) at the last row in lane 0, as the lanes hold them
  int64_t left_x() const { return reinterpret_cast<typename LaneCount<Bits>::Signed>(left)[0] >> 8; }
  int64_t right_x() const { return reinterpret_cast<typename LaneCount<Bits>::Signed>(right)[0] >> 8; }
};
// A polygon inside the frame walked down its runs, listed from `at` on: each run goes to
// `run(at, end, y, l, r, lstep, rstep)`, with its first row y, its list from at to end, and each
// edge's x (widened) at its first rows, one a lane of Bits, l and r, and their steps over as
// many rows.
template <typename Bits = FlatBits, typename Points, typename Run>
[[gnu::always_inline]] inline LanesWalked<Bits> walk_lanes(const Points& p, int count, const Survey& s, uint32_t* at,
                                                     Run run) {
  using Lanes = LaneCount<Bits>;
  // An edge's x at the current row in lane 0 and at the rows after it in the others, and its
  // step in every lane.
#define FLAT_LANES(x, dx) (static_cast<uint32_t>(x) + Lanes::kLane * static_cast<uint32_t>(dx))
#define FLAT_STEPS(dx) (Bits{} + static_cast<uint32_t>(dx))
  FlatEdge left, right;
  first_edges(p, count, s, left, right);
  Bits l = FLAT_LANES(left.x - 128, left.dx), ldx = FLAT_STEPS(left.dx);
  Bits r = FLAT_LANES(right.x + 128, right.dx), rdx = FLAT_STEPS(right.dx);
  int64_t y = s.ymin;
  for (;;) {
    const int64_t rows = std::min<int64_t>(left.y_end, right.y_end) - y + 1;
    if (rows > 0) {
      uint32_t* const end = at + rows;
      const Bits lstep = ldx * uint32_t{Lanes::kLanes}, rstep = rdx * uint32_t{Lanes::kLanes};
      run(at, end, y, l, r, lstep, rstep);
      at = end;
      l += ldx * static_cast<uint32_t>(rows);
      r += rdx * static_cast<uint32_t>(rows);
      y += rows;
      if (y > s.ymax - 1) break;
    }
    if (y > left.y_end) {
      left.set_up(p, left.b, left.b == 0 ? count - 1 : left.b - 1, y, true);
      l = FLAT_LANES(left.x - 128, left.dx), ldx = FLAT_STEPS(left.dx);
    }
    if (y > right.y_end) {
      right.set_up(p, right.b, right.b + 1 == count ? 0 : right.b + 1, y, false);
      r = FLAT_LANES(right.x + 128, right.dx), rdx = FLAT_STEPS(right.dx);
    }
  }
#undef FLAT_LANES
#undef FLAT_STEPS
  return {at, y, l - ldx, r - rdx};
}

// The rows of many faces, listed face after face before any is drawn: each row's place in the
// frame, and its pixels (none where its edges cross) with its face's colour in bits 16..23. A
// face's runs are listed in blocks of 8, which can reach 7 past its last row.
struct FaceRowList {
  static constexpr int64_t kRoom = 2048;
  alignas(64) uint32_t place[kRoom + 16];
  alignas(64) uint32_t pixels[kRoom + 16];
};
// One list for every face list (raster_record.cpp).
extern FaceRowList face_row_list;

// The listed rows up to `end` kept in the recording (raster_record.cpp); each path that draws
// from the list draws them with its Rows::draw_face_rows.
void record_face_rows(const uint32_t* end);

// flat_rows_as for a face inside the frame, its rows listed from `at` on (as walk_listed lists
// a polygon's) instead of drawn; gives the list's new end. The spans are held to the window's
// columns, which changes none but a clamped face's, as flat_rows_as holds them.
template <int Pitch>
[[gnu::always_inline]] inline uint32_t* list_face_rows(
    const CornerPoints& p, int count, const Survey& s, uint8_t colour, uint32_t* at, FaceLanes& last,
    const FaceLanes& first_column, const FaceLanes& end_limit, const FaceLanes& last_low, const FaceLanes& last_high) {
  using Lanes = LaneCount<FaceBits>;
  const FaceBits colour_bits = FaceBits{} + (uint32_t{colour} << 16);
  const ptrdiff_t to_pixels = face_row_list.pixels - face_row_list.place;
  const auto walked = walk_lanes<FaceBits>(
      p, count, s, at,
      [&](uint32_t* at, uint32_t* end, int64_t y, const FaceBits& l, const FaceBits& r, const FaceBits& lstep,
          const FaceBits& rstep) __attribute__((always_inline)) {
            FaceBits lk = l, rk = r;
            FaceBits place = static_cast<uint32_t>(y * Pitch) + Lanes::kLane * uint32_t{Pitch};
            for (uint32_t* block = at; block < end;
                 block += Lanes::kLanes, lk += lstep, rk += rstep, place += uint32_t{Lanes::kLanes * Pitch}) {
              const FaceLanes first_x = reinterpret_cast<FaceLanes>(lk) >> 8, end_x = reinterpret_cast<FaceLanes>(rk) >> 8;
              const FaceLanes first = first_x > first_column ? first_x : first_column;
              const FaceLanes n = (end_x < end_limit ? end_x : end_limit) - first;
              const FaceBits row = place + reinterpret_cast<FaceBits>(first);
              const FaceBits pixels = reinterpret_cast<FaceBits>(n > 0 ? n : 0) | colour_bits;
              std::memcpy(block, &row, sizeof row);
              std::memcpy(block + to_pixels, &pixels, sizeof pixels);
            }
          });
  // The last row drawn, as the span registers are left: held to the window's columns, as its
  // listed span is, which changes a clamped face's only (an unclamped face's edges stay between
  // its corners, half a pixel wider, and so within the window).
  // Worked out in lanes 0 and 1 and kept there across the list, in 32 bits as the registers
  // take them: no general register or stack slot held across the faces.
  const FaceLanes ends = __builtin_shufflevector(reinterpret_cast<FaceLanes>(walked.left),
                                                 reinterpret_cast<FaceLanes>(walked.right), 0, 8, 0, 8, 0, 8, 0, 8) >> 8;
  const FaceLanes held = ends > last_low ? ends : last_low;
  last = (held < last_high ? held : last_high) + static_cast<int32_t>((walked.y - 1) * Pitch);
  return walked.end;
}

// flat_list_in with the faces' rows listed and drawn a list at a time. A face reaching past the
// frame's memory (only a frame smaller than the screen has such) is drawn by itself, after the
// rows listed before it.
// Rows: the path's rows, which draw the list (Rows::draw_face_rows) and such a face; void keeps
// the rows in the recording instead (a face past the frame's memory fails it). The listing takes no wide instruction of its own, so a
// recording lists the same rows in the build of every path.
template <bool Svga, typename Rows>
[[gnu::always_inline]] inline void flat_list_listed(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  constexpr bool Record = std::is_void_v<Rows>;
  [[maybe_unused]] bool walked = false;
  [[maybe_unused]] const size_t listed_from = Record ? row_recording->place.size() : 0;
  auto flush = [&](const uint32_t* end) __attribute__((always_inline)) {
    if constexpr (Record)
      record_face_rows(end);
    else
      Rows::draw_face_rows(end);
  };
  constexpr int Pitch = Svga ? HIGH_WIDTH : LOW_WIDTH;
  SurveyFrame frame(screen_clip_window());
  // The mode is known here: the last row as a constant, and the window's columns in lanes once
  // for the list.
  frame.last_row = Svga ? HIGH_HEIGHT - 1 : LOW_HEIGHT - 1;
  const FaceLanes first_column = FaceLanes{} + static_cast<int32_t>(frame.first_column);
  const FaceLanes end_limit = FaceLanes{} + static_cast<int32_t>(frame.end_limit);
  // The last span's first column in lane 0, its end in lane 1, and their limits.
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min(), kMost = std::numeric_limits<int32_t>::max();
  const FaceLanes last_low = {static_cast<int32_t>(frame.first_column), kLeast, kLeast, kLeast,
                              kLeast, kLeast, kLeast, kLeast};
  const FaceLanes last_high = {kMost, static_cast<int32_t>(frame.end_limit), kMost, kMost,
                               kMost, kMost, kMost, kMost};
  FaceLanes last = {span_x0, span_x1};
  uint32_t* const start = face_row_list.place;
  uint32_t* at = start;
  // The rows the frame's memory holds, and where the list has room left for any face inside it
  // (no more rows than those): each face then tests its rows against them by compares alone.
  const int64_t frame_rows = frame.room / Pitch;
  uint32_t* const full = start + (FaceRowList::kRoom - FRAME_BYTES / Pitch);
  for (const FlatFace* face = faces; face != faces + n; ++face) {
    const CornerPoints points{x, y, face->corner};
    const uint8_t colour = static_cast<uint8_t>(face->colour);
    auto walk = [&](int count, const Survey& s) __attribute__((always_inline)) {
      if (s.ymin > s.ymax - 1) return;
      if (s.ymin < 0 || s.ymax >= frame_rows) [[unlikely]] {
        if constexpr (Record) {
          row_recording->failed = true;
        } else {
          Rows::draw_face_rows(at);
          at = start;
          int64_t last_first, last_end;
          flat_rows_as<Rows, Pitch, true>(points, count, s, colour, last_first, last_end);
          last[0] = static_cast<int32_t>(last_first), last[1] = static_cast<int32_t>(last_end);
        }
        return;
      }
      if (at > full) [[unlikely]] {
        flush(at);
        at = start;
      }
      if constexpr (Record) walked = true;
      at = list_face_rows<Pitch>(points, count, s, colour, at, last, first_column, end_limit, last_low, last_high);
    };
    Survey s;
    // The same builds by corner count as flat_inside_in's.
    const int count = face->count;
    if (count == 4) {
      if (survey_small<4, false>(points, s, frame)) walk(4, s);
    } else if (count == 3) {
      if (survey_small<3, false>(points, s, frame)) walk(3, s);
    } else if (count == 6) {
      if (survey_of<false>(points, 6, s, frame)) walk(6, s);
    } else if (count == 8) {
      if (survey_of<false>(points, 8, s, frame)) walk(8, s);
    } else if (survey_of<false>(points, count, s, frame)) {
      walk(count, s);
    }
  }
  flush(at);
  if (n > 0) span_colour0 = faces[n - 1].colour;
  to_registers(last[0], last[1]);
  if constexpr (Record) {
    RowRecording& r = *row_recording;
    RecordedStep step;
    step.first = static_cast<uint32_t>(listed_from);
    step.count = static_cast<uint32_t>(r.place.size() - listed_from);
    if (walked) step.ends_set = true, step.x0 = last[0], step.x1 = last[1];
    if (n > 0) step.colour_set = true, step.colour = faces[n - 1].colour;
    r.steps.push_back(step);
  }
}

}  // namespace raster_detail

#endif
