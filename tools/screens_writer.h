// The front end's full-screen pictures: 640x480 PCX pictures with a ".pal" palette of their own
// each, in the data folder's "SCREENS". Colour 255 stays white, the colour of every caption.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/palette_writer.h"

namespace datagen {

constexpr int SCREEN_PICTURE_WIDTH = 640;
constexpr int SCREEN_PICTURE_HEIGHT = 480;

// The colours of the transition pictures: 1..95 the sky from space to air, 96..159 the planet,
// 160..207 hulls, 208..239 engine and heat glow, 255 white.
Palette transition_palette();
// The mission drop: a dropship falling through the glowing air toward the planet.
std::vector<uint8_t> make_drop_picture();
// The way home: a ship climbing from the planet to the ring station.
std::vector<uint8_t> make_return_picture();

// Writes "trandrop.pcx"/".pal" and "transwin.pcx"/".pal" into the folder.
bool write_transition_pictures(const std::string& folder);

}  // namespace datagen
