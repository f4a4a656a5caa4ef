// Polygon and sprite rasterisers of the 3D view.
//
// Callers project to 320x200 screen coordinates (any int32; the fillers clip), fill a record
// and call a filler. Each filler clips the record to `clip_window` in place, scales it to
// 640x480 in place when `svga_mode` is set, walks the left and right edges in 24.8 fixed point
// and hands every row to a span routine (platform/spans.h). A record must therefore be filled
// again before each call. Polygons are convex and clockwise on the screen (y down); one given
// the other way round draws nothing. No filler writes outside the clip window, whatever the
// record holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int MAX_POLY_POINTS = 20;

struct FlatPolygon {
  int32_t count;
  int32_t colour;  // palette index (flat) or shade-table number mod 63 (translucent)
  int32_t x[MAX_POLY_POINTS];
  int32_t y[MAX_POLY_POINTS];
};

struct GouraudPolygon {
  int32_t count;
  int32_t x[MAX_POLY_POINTS];
  int32_t y[MAX_POLY_POINTS];
  int32_t value[MAX_POLY_POINTS];  // palette index (gouraud) or shade level 0..127 (shaded)
};

struct TexturedPolygon {
  int32_t count;
  int32_t light;            // shade table the texels go through
  const uint8_t* texture;   // 64x64 page, rows of 64 texels
  int32_t x[MAX_POLY_POINTS];
  int32_t y[MAX_POLY_POINTS];
  int32_t u[MAX_POLY_POINTS];  // texel column and row; both wrap modulo 64
  int32_t v[MAX_POLY_POINTS];
};

struct SpriteQuad {
  int32_t light;          // shade table
  const uint8_t* bitmap;  // square, 64 or 128 texels wide
  int32_t left, top, right, bottom;
  int32_t u_left, v_top, u_right, v_bottom;  // u_right < u_left or v_bottom < v_top mirrors
};

// Clip a record to the window (inclusive bounds, limited to the screen) in place. A record
// already inside is left alone; one wholly outside, or one with a count outside
// 0..MAX_POLY_POINTS, or one whose clipped outline would not fit the record, ends with count 0.
void clip_polygon(FlatPolygon& poly);
void clip_polygon_gouraud(GouraudPolygon& poly);
void clip_polygon_textured(TexturedPolygon& poly);

// Rows are drawn from the top point down while neither edge has passed its end point, so the
// bottom row is drawn when an edge leads down to it; where the edges before it end one row
// higher, only the two textured fillers go on to draw it. A span cut at the window's edge keeps
// the texture, colour or shade its remaining columns would have had uncut.
void fill_poly_flat(FlatPolygon& poly);
// fill_poly_flat for a polygon known to lie wholly inside screen_clip_window() (so clipping
// would leave it alone), given as `count` (3..MAX_POLY_POINTS) corner numbers into point
// arrays already in device coordinates (scale_x, scale_y in 640x480): the model drawers scale
// each vertex once instead of each face's corners, and skip the clipping. The same pixels and
// span registers; no record is changed.
void fill_poly_flat_inside(const int32_t* x, const int32_t* y, const uint8_t* corner, int count, int32_t colour);
// A face for fill_polys_flat_inside: fill_poly_flat_inside's corner numbers, count and colour.
struct FlatFace {
  const uint8_t* corner;
  int32_t count;
  int32_t colour;
};
// fill_poly_flat_inside for each of the n faces in turn, into the same point arrays: the same
// pixels and span registers.
void fill_polys_flat_inside(const int32_t* x, const int32_t* y, const FlatFace* faces, int n);
void fill_poly_translucent(FlatPolygon& poly);
// While a drawing is recorded (row_recording set), fill_polys_flat_inside keeps each row it
// would draw (its offset in the frame, and its pixel count with the colour in bits 16..23)
// instead, with what it would leave in the span registers, and fill_poly_textured keeps its
// polygon, with the rows it would paint (offset and count, for what they cover alone). Anything
// else drawn marks the recording failed and draws nothing. The steps replayed in order
// (replay_recorded) give the same pixels and registers as the drawing would have.
struct RecordedStep {
  uint32_t first = 0, count = 0;  // listed rows
  int32_t polygon = -1;           // or a kept textured polygon
  bool ends_set = false, colour_set = false;  // whether span_x0/x1 and span_colour0 were written
  int32_t x0 = 0, x1 = 0, colour = 0;
};
struct RowRecording {
  std::vector<uint32_t> place, pixels;
  std::vector<uint32_t> cover_place, cover_count;
  std::vector<TexturedPolygon> polygons;
  std::vector<RecordedStep> steps;
  bool failed = false;
  void clear() {
    place.clear(), pixels.clear(), cover_place.clear(), cover_count.clear(), polygons.clear(), steps.clear();
  }
};
extern RowRecording* row_recording;
// Bytes out[place[i] .. place[i] + (counts[i] & 0xFFFF)) set to `value`, for i < n; `out` holds
// `size` bytes, which the rows lie within (the 32-byte path reads and writes back bytes past a
// row within them).
void mark_rows(uint8_t* out, size_t size, const uint32_t* place, const uint32_t* counts, size_t n, uint8_t value);
// Whether every byte of `rows` rows of n bytes, a pitch apart from `at`, is `value`.
bool rows_hold(const uint8_t* at, size_t pitch, int rows, size_t n, uint8_t value);
// Steps [first, first + n) of a recording, in order.
void replay_recorded(const RowRecording& r, size_t first, size_t n);
void fill_poly_gouraud(GouraudPolygon& poly);
void fill_poly_gouraud_shaded(GouraudPolygon& poly);
void fill_poly_textured(TexturedPolygon& poly);
void fill_poly_textured_masked(TexturedPolygon& poly);

// The fillers write their rows with the widest stores the processor has (AVX-512 or AVX2 where
// it has them); every width gives the same bytes. Tests pick one here: 16 (the plain build,
// always there), 32, 64, or 0 for the widest; 1 draws each row through the span routines
// (fill_span, gouraud_span), the rule the others keep. False, and no change, where the
// processor lacks the width or the row path's cap (VD_ROWS, platform/row_path.h) is narrower.
bool raster_store_width(int bytes);

// Rows top..bottom inclusive, columns left..right - 1, after clipping and scaling.
void draw_scaled_sprite64_shaded(const SpriteQuad& quad);
void draw_scaled_sprite64(const SpriteQuad& quad);
void draw_scaled_sprite128_shaded(const SpriteQuad& quad);
void draw_scaled_sprite128(const SpriteQuad& quad);

// A four-pointed star of eight shaded triangles around (x, y), arms 4 * s long.
void draw_flare(int32_t x, int32_t y, int32_t s);
