// A picture for checking a screen mode by eye: a white border, a circle that is round only
// when the picture is shown at 4:3, the whole palette as a 16 x 16 grid, the grey ramp and
// the named text colours, and the picture's size written in the font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// width x height palette indices for the general palette (320x200 or 640x480).
std::vector<uint8_t> check_picture(int width, int height);
bool write_check_picture(const std::string& path, int width, int height);

}  // namespace datagen
