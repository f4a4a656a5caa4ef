// The recording of a drawing (RowRecording): what a face list and a textured polygon would
// paint, kept instead of drawn, and its replay; the marks and tests of the rows kept.
#include <cstdint>

#include "platform/face_rows.h"
#include "platform/raster.h"
#include "platform/raster_rows.h"
#include "platform/texture_walk.h"

RowRecording* row_recording = nullptr;

namespace raster_detail {

#if defined(__x86_64__)
FaceRowList face_row_list;

// The listed rows up to `end` kept in the recording instead of drawn.
void record_face_rows(const uint32_t* end) {
  RowRecording& r = *row_recording;
  const size_t n = static_cast<size_t>(end - face_row_list.place);
  r.place.insert(r.place.end(), static_cast<const uint32_t*>(face_row_list.place), end);
  r.pixels.insert(r.pixels.end(), face_row_list.pixels, face_row_list.pixels + n);
}
#endif

// The spans a textured polygon paints, kept for the cover instead of drawn.
struct CoverTexels {
  const uint8_t* frame;
  RowRecording* r;
  void operator()(uint8_t* out, int64_t count, uint16_t, uint16_t, uint16_t, uint16_t) const {
    r->cover_place.push_back(static_cast<uint32_t>(out - frame));
    r->cover_count.push_back(static_cast<uint32_t>(count));
  }
};

// A textured polygon kept in the recording, with its spans (as fill_textured<false> would
// paint them) for the cover.
void record_textured(const TexturedPolygon& given) {
  RowRecording& r = *row_recording;
  RecordedStep step;
  step.polygon = static_cast<int32_t>(r.polygons.size());
  r.polygons.push_back(given);
  r.steps.push_back(step);
  TexturedPolygon poly = given;
  TextureFrame frame;
  if (!place_textured(poly, frame)) return;
  // Its spans count for the cover only when it paints them all: with a page and a table.
  if (!poly.texture || !shade_table(poly.light)) return;
  CoverTexels texels{frame_buffer, &r};
  walk_textured<false>(poly, frame, texels);
}

}  // namespace raster_detail

using namespace raster_detail;

void mark_rows(uint8_t* out, size_t size, const uint32_t* place, const uint32_t* counts, size_t n, uint8_t value) {
  row_walks.mark_rows(out, size, place, counts, n, value);
}

bool rows_hold(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value) {
  return row_walks.rows_hold(at, pitch, rows, n, value);
}

void replay_recorded(const RowRecording& r, size_t first, size_t n) {
  for (size_t k = first; k < first + n; ++k) {
    const RecordedStep& step = r.steps[k];
    if (step.polygon >= 0) {
      TexturedPolygon poly = r.polygons[size_t(step.polygon)];
      fill_poly_textured(poly);
      continue;
    }
    row_walks.draw_listed(r.place.data() + step.first, r.pixels.data() + step.first, step.count);
    if (step.ends_set) span_x0 = step.x0, span_x1 = step.x1;
    if (step.colour_set) span_colour0 = step.colour;
  }
}
