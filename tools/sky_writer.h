// Mission skies: the backdrop pictures "sky%d.pcx" (320x200) and "ssky%d.pcx" (640x480) and
// the mission palette "sky%d.pal", whose colours 8..71 are the terrain ramp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/palette_writer.h"

namespace datagen {

constexpr int STARTER_SKY_COUNT = 4;  // skies 0..3

// 0 clear day, 1 dusk, 2 overcast, 3 night. The day and overcast skies end in a pale haze
// and suit the fog modes that fade to light (3..5); dusk and night end dark and suit the
// modes that fade to dark (0..2).
constexpr int SKY_DAY = 0, SKY_DUSK = 1, SKY_OVERCAST = 2, SKY_NIGHT = 3;

// The general palette with colours 8..71 replaced by the sky's terrain ramp: black at 8 in a
// straight line to the ramp's brightest colour at 71, so that shading a ramp colour gives
// another ramp colour (the terrain painter interpolates between palette indices).
Palette sky_palette(int sky);
// The fog a sky's missions use, and so the rule of its palette's shade tables.
ShadeRule sky_shade_rule(int sky);
std::vector<uint8_t> sky_shade_tables(int sky);

// The backdrop picture of a sky at 320x200 or 640x480 in that sky's palette. The picture
// wraps round horizontally; the game shows its rows down to 198 (or 478) above the horizon,
// and the rows near its bottom only when the ground does not reach that far.
std::vector<uint8_t> make_sky_picture(int sky, int width, int height);

// Writes "sky<n>.pcx", "ssky<n>.pcx" and "sky<n>.pal" for every starter sky into the folder.
bool write_skies(const std::string& folder);

}  // namespace datagen
