// A fixture for the drawing tests: every module at its start state (tests/support/reset.h), a
// frame filled with a sentinel byte, the renderer tables built and recognisable shade tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/span_wide.h"
#include "platform/spans.h"
#include "platform/video.h"
#include "tests/support/reset.h"

namespace drawtest {

constexpr uint8_t SENTINEL = 0xEE;

// A random outline for the both-ways drawing tests: mostly convex polygons of every size around
// and across the 320x200 window, some of scattered points; `pick(lo, hi)` draws a number.
template <typename Poly, typename Pick>
void random_outline(Poly& p, Pick& pick) {
  if (pick(0, 5)) {
    p.count = pick(3, 8);
    const double r = pick(0, 4) ? pick(1, 80) : pick(100, 400);
    const double cx = pick(-40, 360), cy = pick(-40, 240), start = pick(0, 359) * std::numbers::pi / 180;
    for (int i = 0; i < p.count; ++i) {
      const double a = start + 2 * std::numbers::pi * i / p.count;
      p.x[i] = int32_t(cx + r * std::cos(a));
      p.y[i] = int32_t(cy + r * std::sin(a));
    }
  } else {
    p.count = pick(3, 10);
    for (int i = 0; i < p.count; ++i) p.x[i] = pick(-30, 350), p.y[i] = pick(-30, 230);
  }
}

// Table t maps pixel p to p + t + 1 (mod 256), so a remapped pixel names the table used and
// table 0 is not the identity.
inline uint8_t shaded(int table, int pixel) { return static_cast<uint8_t>(pixel + table + 1); }

class FrameTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    for (int d = 0; d < 320; ++d)
      for (int n = 0; n < 256; ++n)
        div_table[d][n] = static_cast<int16_t>(static_cast<uint16_t>(d == 0 ? n : n * 256 / d));
    for (int t = 0; t < NUM_SHADE_TABLES; ++t) {
      for (int p = 0; p < 256; ++p) tables_[t][p] = shade_block[t * 256 + p] = shaded(t, p);
      shade_tables[t] = tables_[t];
    }
    current_shade_table = shade_tables[0];
    std::memset(frame_memory, SENTINEL, FRAME_BYTES);
  }

  void TearDown() override { reset_modules(); }

  static void clear() { std::memset(frame_memory, SENTINEL, FRAME_BYTES); }

 private:
  uint8_t tables_[NUM_SHADE_TABLES][256] = {};
};

inline int pitch() { return svga_mode ? HIGH_WIDTH : LOW_WIDTH; }
inline uint8_t at(int x, int y) { return frame_memory[y * pitch() + x]; }

// Every frame_memory offset that no longer holds the sentinel.
inline std::vector<int> changed() {
  std::vector<int> out;
  for (int i = 0; i < FRAME_BYTES; ++i)
    if (frame_memory[i] != SENTINEL) out.push_back(i);
  return out;
}
// The same as (x, y) pairs at the current pitch, in memory order.
inline std::vector<std::pair<int, int>> changed_pixels() {
  std::vector<std::pair<int, int>> out;
  for (int i : changed()) out.push_back({i % pitch(), i / pitch()});
  return out;
}

// The offsets of a rectangle of columns [x0, x1) and rows [y0, y1) at a pitch, in memory order.
inline std::vector<int> rect(int x0, int y0, int x1, int y1, int pitch) {
  std::vector<int> out;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.push_back(y * pitch + x);
  return out;
}

// Calls each(name) once with each span form (platform/span_wide.h) that the processor and the
// row path have, plain included, that form in use; the form in use before is put back after.
template <typename Each>
void for_each_span_form(Each each) {
  for (const SpanForm form : {SpanForm::plain, SpanForm::avx2, SpanForm::avx512}) {
    const SpanForm was = set_span_form(form);
    if (span_form() == form) each(form == SpanForm::avx512 ? "avx512" : form == SpanForm::avx2 ? "avx2" : "plain");
    set_span_form(was);
  }
}

}  // namespace drawtest
