// A small PNG writer for screen captures: 8-bit RGB, stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes `width` x `height` pixels of packed RGB (3 bytes each, rows top to bottom) as a
// PNG file image. Returns an empty vector when the size is not positive or too large.
std::vector<uint8_t> png_encode_rgb(int width, int height, const uint8_t* rgb);

// Writes the encoded picture to `path`; false when encoding or writing fails.
bool png_write_rgb(const std::string& path, int width, int height, const uint8_t* rgb);
