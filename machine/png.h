// Screen captures as PNG files: 8-bit RGB, compressed by libpng.
#pragma once

#include <cstdint>
#include <string>

// Writes `width` x `height` pixels of packed RGB (3 bytes each, rows top to bottom) to `path`;
// false, with no file left behind, when the size is not positive or too large, or writing fails.
bool png_write_rgb(const std::string& path, int width, int height, const uint8_t* rgb);
