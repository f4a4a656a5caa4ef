/*
 * Writes packed 8-bit RGB pixels to a PNG file through libpng's simplified write API.
 */
#include "machine/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool png_write_rgb(const std::string& path, int width, int height, const uint8_t* rgb) {
  // Far beyond any picture the machine shows; keeps the row arithmetic in range.
  constexpr uint64_t MAX_RGB_BYTES = uint64_t(1) << 30;
  if (width <= 0 || height <= 0 || !rgb) return false;
  if (uint64_t(width) * uint64_t(height) * 3 > MAX_RGB_BYTES) return false;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The row stride is width * 3 with no padding. The size check above keeps it within int.
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr) != 0;
  png_image_free(&image);
  // Removes whatever partial file the failed write may have left.
  if (!ok) std::remove(path.c_str());
  return ok;
}
