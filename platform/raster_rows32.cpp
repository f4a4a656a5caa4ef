// The 32-byte path (AVX2): every row in whole 32-byte stores and one more laid over its end
// (put_row), a shorter one in the next size down; a recording's rows listed as on every path.
#if defined(__x86_64__)

#include <cstdint>

#include "platform/face_rows.h"
#include "platform/raster_rows.h"

namespace raster_detail {

[[gnu::target("avx2")]] void flat_rows_32(const Vertex* p, int count, const Survey& s, uint8_t colour,
                                          int64_t& first, int64_t& end) {
  flat_rows_in<BlockRows<32>>(LoadedPoints{p}, count, s, colour, first, end);
}
[[gnu::target("avx2")]] void gouraud_rows_32(const Vertex* p, int count, const Survey& s) {
  gouraud_rows_of<BlockRamp<32>>(p, count, s);
}

[[gnu::target("avx2")]] void draw_listed_32(const uint32_t* place, const uint32_t* pixels, size_t n) {
  draw_listed_in<32>(place, pixels, n);
}
[[gnu::target("avx2")]] void mark_rows_32(uint8_t* out, const uint32_t* place, const uint32_t* counts, size_t n,
                                          uint8_t value) {
  mark_rows_in<32>(out, place, counts, n, value);
}
[[gnu::target("avx2")]] bool rows_hold_32(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  return rows_hold_in<32>(at, pitch, rows, n, value);
}

[[gnu::target("avx2")]] void flat_record_32(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<32>>, false>(poly); }
[[gnu::target("avx2")]] void flat_record_32_high(FlatPolygon& poly) { flat_record<RowsWalk<BlockRows<32>>, true>(poly); }
[[gnu::target("avx2")]] void flat_inside_32(FLAT_INSIDE_ARGS) {
  flat_inside<RowsWalk<BlockRows<32>>>(x, y, corner, count, colour);
}
[[gnu::target("avx2")]] void flat_list_32(FLAT_LIST_ARGS) { flat_list<RowsWalk<BlockRows<32>>>(x, y, faces, n); }
[[gnu::target("avx2")]] void flat_list_recorded_32(FLAT_LIST_ARGS) {
  svga_mode ? flat_list_listed<true, void>(x, y, faces, n) : flat_list_listed<false, void>(x, y, faces, n);
}

RowWalks row_walks_32() {
  return {flat_rows_32,          gouraud_rows_32,
          {flat_record_32, flat_record_32_high},
          flat_inside_32,        flat_list_32,
          flat_list_recorded_32, draw_listed_32,
          mark_rows_32,          rows_hold_32};
}

}  // namespace raster_detail

#endif
