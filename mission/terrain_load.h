// A mission's terrain pictures into the terrain maps, and the fog tables.
#pragma once

#include <cstdint>

// Fog modes of "miss.mis": 0..2 fade to dark (cubic, quadratic, linear), 3..5 to light.
constexpr int32_t FOG_CUBIC_DARK = 0, FOG_QUADRATIC_DARK = 1, FOG_LINEAR_DARK = 2;
constexpr int32_t FOG_CUBIC_LIGHT = 3, FOG_QUADRATIC_LIGHT = 4, FOG_LINEAR_LIGHT = 5;

// Reads "topo.pcx" (heights) and "topc.pcx" (colours) of the current directory, both exactly
// 512 x 512, into the terrain maps and bakes the slope shading into both colour maps; also
// fills the painter's row width table. A missing, damaged or wrongly sized picture stops the
// program through fatal_error naming the file.
void Load_Terrain_Maps();
// Reads a height picture of the map's size into the height map alone (the colours stay), as
// Load_Terrain_Maps does; the same failures stop the program.
void Load_Terrain_Heights(const char* path);

// Sets the fog distance (REAR_CLIPPING_PLANE, in cells; below 1 counts as 1) and builds the
// terrain and object fog tables of the mode; the light modes turn shadows and point lights off.
void Set_Fog_Tables(int32_t distance, int32_t mode);
