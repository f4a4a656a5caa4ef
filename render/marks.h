// Marks on the terrain: shadows and ground marks painted into the live colour map for one
// frame, craters that lower the ground for the rest of the mission, and the segment test
// against the height map.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"
#include "platform/raster.h"

// The map rectangle around the view (cells, inclusive) that marks are painted in and wiped
// from; set for each view by terrain_view_window.
struct PaintWindow {
  int32_t min_x, max_x, min_y, max_y;
};
extern PaintWindow paint_window;  // starts at 0..255 both ways

// Shade tables of the two hexagons of a shadow and of a crater's colour. Shadows are painted
// only under the fogs that fade to dark, which use tables 0..32 for the ground; the palettes
// of those missions make tables 33..63 darken the terrain's colours, so a shadow goes through
// 48 and, in its core, 38 on top of that.
constexpr int32_t SHADOW_OUTER_TABLE = 48;
constexpr int32_t SHADOW_INNER_TABLE = 38;
constexpr int32_t CRATER_TABLE = 4;

// The one map-space polygon every mark is built in: corners in cells, the shade-table number
// in `colour`.
extern FlatPolygon mark_polygon;

// Sets the paint window from `camera`: the cells the view can show, held inside the map.
void terrain_view_window();
// Wipes the marks: copies the clean colour map over the live one in the current paint window
// and in the one the marks were painted in (the window in force at the previous wipe).
void restore_map_rect();

// A unit's shadow at a cell, radius in cells: two nested hexagons. Nothing while
// shadows_and_lights is 0.
void terrain_paint_shadow(int32_t x, int32_t y, int32_t r);
// An arrow mark from cell (x0, y0) to (x1, y1), its width set by `shift`, through the given
// shade table. Nothing while shadows_and_lights is 0.
void terrain_paint_arrow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t shift, int32_t table);
// Remaps the live colour map under a map-space polygon (clipped to the paint window) through
// shade table `colour` & 127. The polygon's corners must run to increasing x after its top
// corner. The polygon is clipped in place.
void paint_map_polygon(FlatPolygon* polygon);

// 1 when the segment (x0, y0, z0) -> (x1, y1, z1) (world units) passes below the height of a
// cell it crosses, with the first such point stored in *out; else 0.
int32_t terrain_line_hit(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, FixVector* out);
// Whether terrain_line_hit would report a hit from p to q: the same samples, tried from both
// ends at once, for a caller that wants only the answer. A blocked line of sight is mostly
// blocked near one of its ends: a unit in a hollow sees every line end in the ground beside it.
// So a segment with either end below ground (terrain_point_below) is blocked unless it takes no
// whole step, which needs p and q under TERRAIN_LINE_STEP apart in x and in y.
bool terrain_line_blocked(FixVector p, FixVector q);
constexpr int32_t TERRAIN_LINE_STEP = 1024;  // a segment's step along its longer axis: one cell
// Whether a point lies below the height of its cell: the test each sample of a segment takes.
bool terrain_point_below(FixVector q);
// The segment test steps through its samples one at a time, or, on x86-64, four at a time (the
// default there); both give the same results. Setting it is for tests.
bool terrain_line_wide_available();
void terrain_line_set_wide(bool on);

// Lowers the ground round world point (x, y) in a bowl of `radius` cells and darkens its clean
// colour; never raises a cell. In a network game a crater wider than 2 cells is made only when
// the network layer accepts it.
void terrain_make_crater(int32_t x, int32_t y, int32_t z, int16_t radius);
void terrain_crater_small(int32_t x, int32_t y, int32_t z);  // radius 0
void terrain_crater_large(int32_t x, int32_t y, int32_t z);  // radius 2

// Back to the start state (tests and benchmarks): the paint windows over the whole map.
void marks_reset();
