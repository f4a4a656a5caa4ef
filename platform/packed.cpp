#include "platform/packed.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"
#include "platform/wide_lanes.h"

namespace {

constexpr int MAX_RUN = 255;

struct CockpitLayout {
  size_t picture;  // bytes of the whole picture
  size_t top;      // pixels of the packed rows
};

CockpitLayout cockpit_layout(int32_t hi_res) {
  if (hi_res) return {size_t(HIGH_WIDTH) * HIGH_HEIGHT, size_t(HIGH_WIDTH) * COCKPIT_TOP_ROWS_HI};
  return {size_t(LOW_WIDTH) * LOW_HEIGHT, size_t(LOW_WIDTH) * COCKPIT_TOP_ROWS};
}

void pack_rows(uint8_t* picture, int size) {
  for (int row = 0; row < size; ++row) {
    uint8_t* slot = picture + row * size;
    int first = 0;
    while (first < size && slot[first] == 0) ++first;
    int count = 0;
    if (first < size - 1) {
      int last = size - 1;
      while (slot[last] == 0) --last;
      // The stored run stops before the last opaque pixel. A row opaque from end to end would
      // need one byte more than its slot holds after the two counts: it loses one more pixel.
      count = std::min(last - first, size - 2);
    } else {
      first = 0;  // no opaque pixel, or only one in the last column
    }
    std::memmove(slot + 2, slot + first, count);
    slot[0] = static_cast<uint8_t>(first);
    slot[1] = static_cast<uint8_t>(count);
  }
}

#if defined(__x86_64__)
WIDE_WARNINGS_OFF
// A row's run of at most 128 bytes by masked loads and stores: a copy of unknown length through
// the library costs more in its start than these rows' bytes.
[[gnu::target("avx512f,avx512bw")]] void copy_row_wide(uint8_t* to, const uint8_t* from, int count) {
  const int rest = count > 64 ? count - 64 : count;
  if (count > 64) _mm512_storeu_si512(to, _mm512_loadu_si512(from));
  const int at = count - rest;
  const __mmask64 lanes = ~__mmask64(0) >> (64 - rest);
  _mm512_mask_storeu_epi8(to + at, lanes, _mm512_maskz_loadu_epi8(lanes, from + at));
}
WIDE_WARNINGS_ON
#endif

void draw_rows(const uint8_t* sprite, int32_t x, int32_t y, bool upside_down) {
  const bool hi = svga_mode != 0;
  const int size = hi ? 128 : 64;
  const int64_t pitch = hi ? HIGH_WIDTH : LOW_WIDTH;
  const int64_t left = hi ? int64_t(x) * 2 : x;
  const int64_t top = hi ? ((int64_t(y) * 1229) >> 9) & 4095 : y;
  const int64_t room = static_cast<int64_t>(frame_room(frame_buffer));
  const bool wide = wide_spans_enabled();
  for (int row = 0; row < size; ++row) {
    const uint8_t* slot = sprite + (upside_down ? size - 1 - row : row) * size;
    int first = slot[0];
    int count = std::min<int>(slot[1], size - 2);
    count = std::min(count, std::max(0, size - first));
    const int64_t offset = (top + row) * pitch + left + first;
    if (count == 0 || offset < 0 || offset + count > room) continue;
#if defined(__x86_64__)
    if (wide) {
      copy_row_wide(frame_buffer + offset, slot + 2, count);
      continue;
    }
#endif
    std::memcpy(frame_buffer + offset, slot + 2, count);
  }
}

// The packed rows' opaque runs, each handed to run(at, in, n): n pixels from pixel `at` of the
// frame, their bytes from data[in]. Every run is checked against the picture's buffer and the
// packed rows, so a damaged image stops early instead of reading or writing out of bounds. True
// when the bottom strip follows, from data[strip] on. The walk keeps its values in locals: the
// runs' stores could otherwise alias them and have them read again each run.
template <typename Run>
[[gnu::always_inline]] inline bool walk_runs(const uint8_t* data, const CockpitLayout& layout, size_t& strip, Run run) {
  const size_t top = layout.top, picture = layout.picture;
  size_t in = 0, at = 0;
  while (at < top && in < picture) {
    size_t n = data[in++];
    if (n == 0) {
      if (in >= picture) return false;
      at += data[in++];
      continue;
    }
    n = std::min({n, top - at, picture - in});
    run(at, in, n);
    in += n;
    at += n;
  }
  strip = in;
  return in + (picture - top) <= picture;
}

#if defined(__x86_64__)
// The packed rows' runs as walk_runs walks them, each opaque run (at most 255 bytes) copied by
// copy(to, from, n), in the build of the form that calls it: the cockpit's frame is long runs,
// which 16-byte pieces took a dozen stores each.
template <typename Copy>
[[gnu::always_inline]] inline void draw_runs_by(uint8_t* frame, const uint8_t* data, size_t& in, size_t& at,
                                                size_t top, size_t picture, Copy copy) {
  while (at < top && in < picture) {
    size_t n = data[in++];
    if (n == 0) {
      if (in >= picture) return;
      at += data[in++];
      continue;
    }
    n = std::min({n, top - at, picture - in});
    copy(frame + at, data + in, n);
    in += n;
    at += n;
  }
}

WIDE_WARNINGS_OFF
// 64 bytes a store, the last part by a masked load and store.
struct CopyWide {
  [[gnu::target("avx512f,avx512bw")]] void operator()(uint8_t* to, const uint8_t* from, size_t n) const {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) _mm512_storeu_si512(to + i, _mm512_loadu_si512(from + i));
    if (i < n) {
      const __mmask64 lanes = ~__mmask64(0) >> (64 - (n - i));
      _mm512_mask_storeu_epi8(to + i, lanes, _mm512_maskz_loadu_epi8(lanes, from + i));
    }
  }
};
[[gnu::target("avx512f,avx512bw")]] void draw_runs_wide(uint8_t* frame, const uint8_t* data, size_t& in, size_t& at,
                                                        size_t top, size_t picture) {
  draw_runs_by(frame, data, in, at, top, picture, CopyWide{});
}
WIDE_WARNINGS_ON

// 32 bytes a store: a run of 32 or more ends with a store of its last 32 bytes, overlapping the
// one before it; a shorter one takes copy_run's pieces.
struct CopyAvx2 {
  [[gnu::target("avx2")]] void operator()(uint8_t* to, const uint8_t* from, size_t n) const {
    if (n < 32) {
      copy_run(to, from, n);
      return;
    }
    for (size_t i = 0;; i += 32) {
      i = std::min(i, n - 32);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
      if (i == n - 32) break;
    }
  }
};
[[gnu::target("avx2")]] void draw_runs_avx2(uint8_t* frame, const uint8_t* data, size_t& in, size_t& at, size_t top,
                                            size_t picture) {
  draw_runs_by(frame, data, in, at, top, picture, CopyAvx2{});
}
#endif

// The pixels draw_packed_cockpit paints: its opaque runs and the bottom strip, adjacent ones
// joined, walked as the draw walks them.
OpaqueRuns opaque_runs(const uint8_t* data, const CockpitLayout& layout) {
  OpaqueRuns runs;
  auto add = [&runs](size_t at, size_t n) {
    constexpr size_t LONGEST = 65535;
    if (!runs.place.empty() && runs.place.back() + runs.count.back() == at) {
      const size_t more = std::min(n, LONGEST - runs.count.back());
      runs.count.back() += uint32_t(more);
      at += more, n -= more;
    }
    for (; n > 0; at += std::min(n, LONGEST), n -= std::min(n, LONGEST)) {
      runs.place.push_back(uint32_t(at));
      runs.count.push_back(uint32_t(std::min(n, LONGEST)));
    }
  };
  size_t strip = 0;
  if (walk_runs(data, layout, strip, [&](size_t at, size_t, size_t n) { add(at, n); }))
    add(layout.top, layout.picture - layout.top);
  return runs;
}

}  // namespace

PackedImage pack_cockpit(uint8_t* picture) {
  PackedImage image;
  image.data = picture;
  image.hi_res = svga_mode;
  const CockpitLayout layout = cockpit_layout(svga_mode);
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[layout.picture]);
  if (!work) return image;

  // The runs and the bottom strip after them must fit the picture's own buffer: the runs may
  // take no more bytes than the pixels they stand for.
  const size_t limit = layout.top;
  size_t out = 0;
  for (size_t at = 0; at < layout.top;) {
    const bool opaque = picture[at] != 0;
    size_t n = 1;
    while (n < MAX_RUN && at + n < layout.top && (picture[at + n] != 0) == opaque) ++n;
    const size_t bytes = opaque ? 1 + n : 2;
    if (out + bytes > limit) return image;
    if (opaque) {
      work[out++] = static_cast<uint8_t>(n);
      std::memcpy(&work[out], picture + at, n);
      out += n;
    } else {
      work[out++] = 0;
      work[out++] = static_cast<uint8_t>(n);
    }
    at += n;
  }
  const size_t strip = layout.picture - layout.top;
  std::memcpy(&work[out], picture + layout.top, strip);
  out += strip;
  std::memcpy(picture, work.get(), out);
  image.packed = true;
  image.opaque = opaque_runs(picture, layout);
  return image;
}

void draw_packed_cockpit(const PackedImage& image) {
  if (!image.data || image.hi_res != svga_mode) return;
  const CockpitLayout layout = cockpit_layout(image.hi_res);
  if (frame_room(frame_buffer) < layout.picture) return;
  const uint8_t* data = image.data;
  uint8_t* frame = frame_buffer;
  const size_t strip = layout.picture - layout.top;

  if (!image.packed) {
    for (size_t i = 0; i < layout.top; ++i)
      if (data[i]) frame[i] = data[i];
    std::memcpy(frame + layout.top, data + layout.top, strip);
    return;
  }

  size_t in = 0;
#if defined(__x86_64__)
  if (wide_spans_enabled()) {
    size_t at = 0;
    draw_runs_wide(frame, data, in, at, layout.top, layout.picture);
    if (in + strip <= layout.picture) std::memcpy(frame + layout.top, data + in, strip);
    return;
  }
  if (span_form() == SpanForm::avx2) {
    size_t at = 0;
    draw_runs_avx2(frame, data, in, at, layout.top, layout.picture);
    if (in + strip <= layout.picture) std::memcpy(frame + layout.top, data + in, strip);
    return;
  }
#endif
  auto copy = [&](size_t at, size_t from, size_t n) { copy_run(frame + at, data + from, n); };
  if (walk_runs(data, layout, in, copy)) std::memcpy(frame + layout.top, data + in, strip);
}

const OpaqueRuns* packed_cockpit_cover(const PackedImage& image) {
  if (!image.data || !image.packed || image.hi_res != svga_mode ||
      frame_room(frame_buffer) < cockpit_layout(image.hi_res).picture)
    return nullptr;
  return &image.opaque;
}

void pack_sprite64(uint8_t* picture) { pack_rows(picture, 64); }
void pack_sprite128(uint8_t* picture) { pack_rows(picture, 128); }

void draw_row_runs(const uint8_t* sprite, int32_t x, int32_t y) { draw_rows(sprite, x, y, false); }
void draw_row_runs_alt(const uint8_t* sprite, int32_t x, int32_t y) { draw_rows(sprite, x, y, true); }
