// PCX pictures as the game reads them: 8 bits per pixel, one plane, lines of exactly `width`
// bytes, run-length encoded with every value of C0h and above escaped, and the 256-colour
// palette at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/palette_writer.h"

namespace datagen {

// `pixels` holds width * height palette indices, row after row.
std::string encode_pcx(int width, int height, const std::vector<uint8_t>& pixels, const Palette& palette);
bool write_pcx(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
               const Palette& palette);

}  // namespace datagen
