// Reads a PNG back as packed 8-bit RGB, for tests of captures and reviewed pictures.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// False when the file cannot be read as a PNG.
inline bool read_png_rgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

// True when the PNG at `path` holds exactly these pixels.
inline bool png_matches(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  int w = 0, h = 0;
  std::vector<uint8_t> stored;
  return read_png_rgb(path, w, h, stored) && w == width && h == height && stored == rgb;
}
