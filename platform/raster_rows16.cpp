// The 16-byte path, the plain build every processor runs, and the span routines' path, which
// draws each row through fill_span and gouraud_span: the rule the other paths keep.
#include <cstdint>

#include "platform/face_rows.h"
#include "platform/raster_rows.h"

namespace raster_detail {

void flat_rows_16(const Vertex* p, int count, const Survey& s, uint8_t colour, int64_t& first, int64_t& end) {
  flat_rows_in<BlockRows<16>>(LoadedPoints{p}, count, s, colour, first, end);
}
void gouraud_rows_16(const Vertex* p, int count, const Survey& s) { gouraud_rows_of<BlockRamp<16>>(p, count, s); }

// The shared walk with a colour-ramp span routine a row (gouraud_span: what the row walks above
// write out).
void ramps_by_spans(const Vertex* p, int count, WalkRules rules, void (*span)()) {
  walk_edges<1>(p, count, rules, [span](int64_t, int64_t first, int64_t end, const SpanEnds& ends) {
    to_registers(first, end);
    span_colour0 = ends.start[0];
    span_colour1 = ends.end[0];
    span();
    return true;
  });
}
void gouraud_by_spans(const Vertex* p, int count) { ramps_by_spans(p, count, {true}, gouraud_span); }
void flat_by_spans(const Vertex* p, int count, const Survey&, uint8_t, int64_t& last_first, int64_t& last_end) {
  walk_edges<0>(p, count, {true}, [&](int64_t, int64_t first, int64_t end, const SpanEnds&) {
    to_registers(first, end);
    fill_span();
    last_first = first, last_end = end;
    return true;
  });
}

void draw_listed_16(const uint32_t* place, const uint32_t* pixels, size_t n) { draw_listed_in<16>(place, pixels, n); }
void mark_rows_16(uint8_t* out, size_t, const uint32_t* place, const uint32_t* counts, size_t n, uint8_t value) {
  mark_rows_in<16>(out, place, counts, n, value);
}
bool rows_hold_16(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  return rows_hold_in<16>(at, pitch, rows, n, value);
}

void flat_record_16(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<16>>, false>(poly); }
void flat_record_16_high(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<16>>, true>(poly); }
void flat_record_by_spans(FlatPolygon& poly) { flat_record<SpanWalk, false>(poly); }
void flat_record_by_spans_high(FlatPolygon& poly) { flat_record<SpanWalk, true>(poly); }
void flat_inside_16(FLAT_INSIDE_ARGS) { flat_inside<RowsWalk<BlockRows<16>>>(x, y, corner, count, colour); }
void flat_inside_by_spans(FLAT_INSIDE_ARGS) { flat_inside<SpanWalk>(x, y, corner, count, colour); }
void flat_list_16(FLAT_LIST_ARGS) { flat_list<RowsWalk<BlockRows<16>>>(x, y, faces, n); }
// The span routines read the colour and the span from the registers: a face at a time.
void flat_list_by_spans(FLAT_LIST_ARGS) {
  for (int i = 0; i < n; ++i) flat_inside_by_spans(x, y, faces[i].corner, faces[i].count, faces[i].colour);
}
// The recording's listing, for both this path and the span routines'.
void flat_list_recorded_16(FLAT_LIST_ARGS) {
#if defined(__x86_64__)
  svga_mode ? flat_list_listed<true, void>(x, y, faces, n) : flat_list_listed<false, void>(x, y, faces, n);
#else
  // The listing is built for x86-64 alone: elsewhere nothing is recorded.
  (void)x, (void)y, (void)faces, (void)n;
  row_recording->failed = true;
#endif
}
void gouraud_walk_by_spans(const Vertex* p, int count, const Survey&) { gouraud_by_spans(p, count); }

// The span routines' path draws a recording's rows through fill_span.
void draw_listed_by_spans(const uint32_t* place, const uint32_t* pixels, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!(pixels[i] & 0xFFFF)) continue;
    to_registers(place[i], int64_t(place[i]) + (pixels[i] & 0xFFFF));
    span_colour0 = static_cast<int32_t>(pixels[i] >> 16 & 0xFF);
    fill_span();
  }
}

constexpr RowWalks plain_walks{flat_rows_16,   gouraud_rows_16,
                               {flat_record_16, flat_record_16_high},
                               flat_inside_16, flat_list_16,
                               flat_list_recorded_16, draw_listed_16,
                               mark_rows_16,   rows_hold_16};
constexpr RowWalks span_walks{flat_by_spans,        gouraud_walk_by_spans,
                              {flat_record_by_spans, flat_record_by_spans_high},
                              flat_inside_by_spans, flat_list_by_spans,
                              flat_list_recorded_16, draw_listed_by_spans,
                              mark_rows_16,         rows_hold_16};

RowWalks row_walks_16() { return plain_walks; }
RowWalks row_walks_spans() { return span_walks; }
RowWalks row_walks = plain_walks;

}  // namespace raster_detail
