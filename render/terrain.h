// The terrain: the mission's three 512 x 512 maps, the bilinear ground height, and the
// row-by-row painter that draws the ground from far to near with the listed objects drawn
// between its rows.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

constexpr int32_t TERRAIN_SIZE = 512;
constexpr int32_t TERRAIN_CELLS = TERRAIN_SIZE * TERRAIN_SIZE;
constexpr int32_t TERRAIN_MASK = TERRAIN_SIZE - 1;
// Cells of the live colour map hold palette indices of the terrain ramp.
constexpr int32_t TERRAIN_RAMP_FIRST = 8;
constexpr int32_t TERRAIN_RAMP_LAST = 71;
constexpr int32_t TERRAIN_COLUMNS = 160;  // screen columns of the terrain painter
constexpr int32_t FOG_TABLE_SIZE = 64;
constexpr int32_t ROW_WIDTH_TABLE_SIZE = 128;

// Index row * 512 + column. Heights are in units of 64 world units.
extern uint8_t terrain_heights[TERRAIN_CELLS];
extern uint8_t terrain_shade[TERRAIN_CELLS];       // live colour map: marks are painted here
extern uint8_t terrain_shade_base[TERRAIN_CELLS];  // clean colour map: only craters change it
// {heights, live shade, base shade}.
extern uint8_t* terrain_maps[3];

// Shade-table number per distance in cells; filled by the mission loader.
extern uint8_t terrain_fog_table[FOG_TABLE_SIZE];
// Cells a row at distance i can walk from its start and still lie inside the 160 columns.
extern int32_t row_width_table[ROW_WIDTH_TABLE_SIZE];

// Far limit of the terrain (and the fog distance), units of 1024 (63).
extern int32_t REAR_CLIPPING_PLANE;

// The painter's state; one pass uses it at a time.
extern FixVector terrain_right, terrain_forward, terrain_up;
extern FixMatrix terrain_frame;
extern int32_t row_lateral, row_depth;  // of the current cell relative to the camera
extern int32_t camera_height;
extern int32_t horizon_200, horizon_240;
extern int32_t sample_column, sample_row, sample_colour;
extern int32_t row_stop;
extern int32_t row_cells;
extern uint8_t column_top_prev[TERRAIN_COLUMNS], column_top[TERRAIN_COLUMNS];
extern uint8_t column_colour_prev[TERRAIN_COLUMNS], column_colour[TERRAIN_COLUMNS];

// Ground height at a world point in world units, bilinear between the four cells around it.
// Coordinates wrap with the map; the last row and column take their own height as the
// neighbour beyond them.
int32_t terrain_height(int32_t x, int32_t y);

// Draw the ground of the view `camera` describes, after the sky, into `frame_buffer`; objects
// on the scene list are drawn between the rows they lie behind. The low form fills every
// second column pair at once in 320x200.
void render_terrain_high();
void render_terrain_low();

// The same in two steps, for a caller that draws the sky between them: the rows' walks, after
// which terrain_cover() gives, for each pixel column of the frame, the first pixel row from
// which the painting will cover it to the foot; then the painting with the objects.
void walk_terrain_high();
void walk_terrain_low();
const uint16_t* terrain_cover();
void paint_walked_terrain();

// Whether the 32-byte (AVX2) forms of the row walks and the 640x480 strips run where the 64-byte
// forms are off. They are on from the start where the processor has them and the row path allows
// 32 bytes; elsewhere they stay off whatever is asked. The switch (tests compare the forms with
// the plain loops) returns the previous setting.
bool terrain_32_enabled();
bool set_terrain_32(bool on);

// Back to the start state (tests and benchmarks): empty maps and tables, the rear clipping
// plane at 63.
void terrain_reset();
