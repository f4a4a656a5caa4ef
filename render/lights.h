// Point lights for one frame in a coarse grid over the map, and the light an object is drawn
// in: its level, the direction of its main light and whether the sun shines as a second light.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

constexpr int32_t LIGHT_GRID_SIZE = 16;  // cells of 32 map cells (32768 world units) square
constexpr int32_t MAX_CELL_LIGHTS = 9;   // lights a cell shows; its tenth slot is never read
constexpr int32_t LIGHT_SLOTS = MAX_CELL_LIGHTS + 1;
constexpr int32_t LIGHT_REACH = 262144;  // a point light farther than this is not seen

struct LightCell {
  int32_t count;
  FixVector positions[LIGHT_SLOTS];
  int32_t intensities[LIGHT_SLOTS];
};

struct LightGrid {
  LightCell cells[LIGHT_GRID_SIZE][LIGHT_GRID_SIZE];  // [gy][gx]
};

extern LightGrid light_grid;

// Written by light_level_at, read by the polyhedron and sprite drawers.
extern int32_t light_level;          // 0..128 (32; start-up sets 64)
extern FixVector light_direction;    // unit vector toward the object's main light
extern int32_t second_light;         // 1: the main light is a point light and the sun adds to it
extern FixVector sun_direction;      // unit vector toward the sun point
extern int32_t sun_term;             // the object's light from the terrain and the sun

extern int32_t sun_level;            // 16; also the strength of the second light
extern int32_t shadows_and_lights;   // 1; 0 turns off point lights and terrain shadows
// The player's shadows-and-lights setting (1): a dark fog mode turns them on only when it is set.
extern int32_t shadows_setting;

// Object fog term per distance in cells (32 is neutral); filled by the mission loader.
extern uint8_t object_fog_table[64];

// The sun point every object's sun direction aims at.
inline constexpr FixVector SUN_POINT = {256, 256, 64};

// Empties the grid; once per frame before the objects update.
void clear_lights();
// A point light for this frame at a world position, entered into its grid cell and the four
// cells beside it.
void light_add(int32_t x, int32_t y, int32_t z, int32_t intensity);
// Sets the lighting globals for an object at a world position and returns its light level.
int32_t light_level_at(int32_t x, int32_t y, int32_t z);

// Back to the start state (tests and benchmarks): no lights, the light values and switches as
// at program start, the object fog table empty.
void lights_reset();
