// Effect primitives of the 3D view: camera-facing sprites, billboards seen from 17 directions,
// and the procedural shapes that shots and visual effects draw (beams, bolts, lightning, thick
// lines, tracers, star flares).
//
// They draw straight onto the frame in the order they are called, projecting with `camera`
// (screen x = 160 + 240 x / depth, y = 85 - 200 height / depth, 320x200 coordinates) and
// dropping or cutting what lies nearer than NEAR_PLANE. The rasterisers clip to `clip_window`.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

// Square sprites at a camera-space point (x, depth, height) with a half-size in world units;
// nothing nearer than depth 1500 or for an empty slot. The shaded ones go through the shade
// table of `light_level`.
void draw_sprite_64_shaded(const uint8_t* bitmap, FixVector p, int32_t half_size);
void draw_sprite_64(const uint8_t* bitmap, FixVector p, int32_t half_size);
void draw_sprite_128_shaded(const uint8_t* bitmap, FixVector p, int32_t half_size);
void draw_sprite_128(const uint8_t* bitmap, FixVector p, int32_t half_size);

// A billboard (17 frames of 64 x 32) at camera-space p, the frame chosen by how its forward
// axis (M.axis1, camera space) meets the line of sight, drawn as a quad along the projected
// axis. The lit one takes its light from `light_direction`, the other a fixed 32.
void draw_billboard_lit(const uint8_t* billboard, FixVector p, const FixMatrix& M, int32_t size);
void draw_billboard(const uint8_t* billboard, FixVector p, const FixMatrix& M, int32_t size);

// Shapes between world points.
void draw_beam(FixVector a, FixVector b, int32_t width, uint8_t edge_colour, uint8_t core_colour);
void draw_bolt_segment(FixVector a, FixVector b, int32_t width, uint8_t colour);
void draw_thick_line(FixVector a, FixVector b, int32_t width, uint8_t colour);
void draw_lightning(FixVector a, FixVector b, int32_t jitter);
void draw_tracer(FixVector a, FixVector b, uint8_t colour);
// Star shapes at a world point, `size` in world units.
void draw_star_flare(FixVector p, int32_t size);
void draw_star_glow(FixVector p, int32_t size);

// Random displacement of each component by fix_mul((rand() & 2 range) - range, scale).
FixVector jitter_point(FixVector p, int32_t scale, int32_t range);
// Four spikes 4 s long of graded triangles around the screen point (x, y).
void draw_star(int32_t x, int32_t y, int32_t s);
