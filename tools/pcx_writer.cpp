/*
 * Encodes an 8-bit indexed picture as a PCX file: a 128-byte header, each row run-length encoded,
 * then byte 12 and the palette widened from 6 to 8 bits. write_pcx checks the size and palette
 * before encoding and writing.
 */
#include "tools/pcx_writer.h"

#include <algorithm>
#include <cstdio>

#include "tools/datagen.h"

namespace datagen {

namespace {

// Stores value low byte first at `at` and `at + 1`, which must already exist in bytes.
void put_u16(std::string& bytes, size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

std::string encode_pcx(int width, int height, const std::vector<uint8_t>& pixels, const Palette& palette) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Short pixel data is padded with colour 0 and encoded again; the second call passes this check.
  if (pixels.size() < size_t(width) * height) {
    std::vector<uint8_t> padded(pixels);
    padded.resize(size_t(width) * height, 0);
    return encode_pcx(width, height, padded, palette);
  }
  std::string out(128, '\0');
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version
  out[2] = 1;   // run-length encoded
  out[3] = 8;   // bits per pixel
  // The header holds the last column and row, so 320 x 200 stores 319 and 199.
  put_u16(out, 8, width - 1);
  put_u16(out, 10, height - 1);
  put_u16(out, 12, 72);
  put_u16(out, 14, 72);
  out[65] = 1;  // planes
  put_u16(out, 66, width);
  put_u16(out, 68, 1);  // colour palette
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + size_t(y) * width;
    for (int x = 0; x < width;) {
      uint8_t value = row[x];
      int count = 1;
      while (x + count < width && count < 63 && row[x + count] == value) ++count;
      // A lone pixel of 0xC0 or above would read as a count, so 0xC5 alone becomes 0xC1 0xC5.
      if (count > 1 || value >= 0xC0) out.push_back(static_cast<char>(0xC0 | count));
      out.push_back(static_cast<char>(value));
      x += count;
    }
  }
  out.push_back(12);
  // 63 becomes 63 * 4 + 3 = 255, and 0 stays 0.
  for (uint8_t c : palette) out.push_back(static_cast<char>((c & 63) * 4 + (c & 63) / 16));
  return out;
}

bool write_pcx(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
               const Palette& palette) {
  if (width < 1 || height < 1 || width > 65536 || height > 65536 || pixels.size() < size_t(width) * height) {
    std::fprintf(stderr, "cannot write %s: %d x %d picture with %zu pixels\n", path.c_str(), width, height,
                 pixels.size());
    return false;
  }
  if (!palette_in_range(palette, path)) return false;
  return write_file(path, encode_pcx(width, height, pixels, palette));
}

}  // namespace datagen
