// The polygon fillers of the 3D view, and the choice of the row walks they take: the widest
// path the processor has within VD_ROWS (platform/row_path.h). Clipping, the row walks of each
// path and the recording lie in files of their own (raster_clip.cpp, raster_rows*.cpp,
// raster_record.cpp).
#include "platform/raster.h"

#include <cstdint>

#include "platform/raster_rows.h"
#include "platform/row_path.h"
#include "platform/span_wide.h"
#include "platform/texture_walk.h"

namespace raster_detail {

template <bool Masked>
struct PlainTexels {
  const uint8_t* page;
  const uint8_t* shade;
  void operator()(uint8_t* out, int64_t count, uint16_t u, uint16_t v, uint16_t du, uint16_t dv) const {
    if (page && shade) texture_texels<Masked>(out, count, u, v, du, dv, page, shade);
  }
};

#if defined(__x86_64__)
// The AVX2 texel loop under the plain walk: a call a row, as its instructions cannot be
// inlined into the plain build's walk.
template <bool Masked>
struct Avx2Texels {
  const uint8_t* page;
  const uint8_t* shade;
  void operator()(uint8_t* out, int64_t count, uint16_t u, uint16_t v, uint16_t du, uint16_t dv) const {
    texture_avx2(out, count, u, v, du, dv, page, shade, Masked);
  }
};
#endif

// Clips and scales a textured polygon in place as prepare() does, and gives the frame its walk
// paints; false when nothing of it is left. The walk reads the record itself, so no copy of
// its points is made. Most polygons lie inside the window, which the clipper would only find
// out and leave them be: they are told apart here, without the call.
bool place_textured(TexturedPolygon& poly, TextureFrame& frame) {
  const ClipWindow w = screen_clip_window();
  if (!clippable(poly, w) || !points_inside(poly, w)) clip(poly);
  if (poly.count < 3) return false;
  scale_points(poly);
  frame = {frame_buffer,
           static_cast<int64_t>(frame_room(frame_buffer)),
           frame_pitch(),
           svga_mode ? HIGH_HEIGHT - 1 : LOW_HEIGHT - 1,
           svga_mode ? scale_x(w.x0) : w.x0,
           svga_mode ? scale_x(w.x1) : w.x1,
           svga_mode != 0};
  return true;
}

// The textured fillers walk their own rows (platform/texture_walk.h) and draw each span
// straight away: the wide form walks in the wide build, so the texel loop is inlined there.
template <bool Masked>
void fill_textured(TexturedPolygon& poly) {
  // The shade table is often out of the cache by the time a polygon needs it; asked for now,
  // it arrives while the polygon is clipped and set up.
  uint8_t* const shade = shade_table(poly.light);
  if (shade)
    for (int line = 0; line < 256; line += 64) __builtin_prefetch(shade + line);
  TextureFrame frame;
  if (!place_textured(poly, frame)) return;
  current_shade_table = shade;
  span_source = poly.texture;
  TextureRegisters last;
#if defined(__x86_64__)
  if (span_source && current_shade_table && wide_spans_enabled()) {
    last = texture_polygon_wide(poly, frame, span_source, current_shade_table, Masked);
  } else if (span_source && current_shade_table && span_form() == SpanForm::avx2) {
    Avx2Texels<Masked> texels{span_source, current_shade_table};
    last = walk_textured<Masked>(poly, frame, texels);
  } else
#endif
  {
    PlainTexels<Masked> texels{span_source, current_shade_table};
    last = walk_textured<Masked>(poly, frame, texels);
  }
  if (last.row) to_registers(last.x0, last.x1);
  if (last.coords) span_u0 = last.u0, span_u1 = last.u1, span_v0 = last.v0, span_v1 = last.v1;
}

// The row walk chosen for the processor and store width.
struct ChosenWalk {
  static void walk(const LoadedPoints& p, int count, const Survey& s, uint8_t colour, int64_t& first,
                   int64_t& end) {
    row_walks.flat(p.p, count, s, colour, first, end);
  }
};

// fill_poly_flat for a record that needs clipping.
[[gnu::noinline]] void fill_flat_clipped(FlatPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  const int count = prepare(poly, points);
  if (!count) return;
  fill_flat_unclipped<ChosenWalk>(LoadedPoints{points}, count, poly.colour);
}

}  // namespace raster_detail

using namespace raster_detail;

namespace {

// The row walks by store width; the flat one null where the processor lacks the width or the
// row path's cap (platform/row_path.h) leaves it out.
RowWalks row_walks_of(int width) {
  if (!row_path_allowed(width)) return RowWalks{};
#if defined(__x86_64__)
  if (width == 64) return row_walks_64();
  if (width == 32) return row_walks_32();
#endif
  if (width == ROWS_SPANS) return row_walks_spans();
  return width == 16 ? row_walks_16() : RowWalks{};
}

RowWalks widest_row_walks() { return row_walks_of(row_path_limit()); }

const bool row_walks_chosen = (row_walks = widest_row_walks(), true);

}  // namespace

bool raster_store_width(int bytes) {
  const RowWalks walks = bytes == 0 ? widest_row_walks() : row_walks_of(bytes);
  if (!walks.flat) return false;
  row_walks = walks;
  return true;
}

void fill_poly_flat(FlatPolygon& poly) { row_walks.flat_record[svga_mode != 0](poly); }

void fill_poly_flat_inside(const int32_t* x, const int32_t* y, const uint8_t* corner, int count, int32_t colour) {
  row_walks.flat_inside(x, y, corner, count, colour);
}

void fill_polys_flat_inside(const int32_t* x, const int32_t* y, const FlatFace* faces, int n) {
  if (row_recording) [[unlikely]] {
    row_walks.flat_list_recorded(x, y, faces, n);
    return;
  }
  row_walks.flat_list(x, y, faces, n);
}

void fill_poly_translucent(FlatPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  const int count = prepare(poly, points);
  if (!count) return;
  current_shade_table = shade_tables[(poly.colour % 63 + 63) % 63];
  walk_edges<0>(points, count, {true}, [](int64_t, int64_t first, int64_t end, const SpanEnds&) {
    to_registers(first, end);
    recolor_span();
    return true;
  });
}

void fill_poly_gouraud(GouraudPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  Survey survey_of_points;
  int count = poly.count;
  switch (survey_record(poly, points, survey_of_points)) {
    case Surveyed::Draw: break;
    case Surveyed::Nothing: return;
    case Surveyed::Clip:
      count = prepare(poly, points);
      if (!count || !survey(points, count, survey_of_points)) return;
  }
  if (!survey_of_points.clamped) return row_walks.gouraud(points, count, survey_of_points);
  gouraud_by_spans(points, count);
}

void fill_poly_gouraud_shaded(GouraudPolygon& poly) {
  Vertex points[MAX_POLY_POINTS];
  const int count = prepare(poly, points);
  if (!count) return;
  ShadedLast last;
  shade_polygon(points, count, shade_frame(), last, false);
  leave_registers(last);
}

void fill_poly_textured(TexturedPolygon& poly) {
  if (row_recording) [[unlikely]] {
    record_textured(poly);
    return;
  }
  fill_textured<false>(poly);
}
void fill_poly_textured_masked(TexturedPolygon& poly) {
  if (row_recording) [[unlikely]] {
    row_recording->failed = true;
    return;
  }
  fill_textured<true>(poly);
}
