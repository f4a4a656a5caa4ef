#include "platform/pcx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "platform/bytes.h"
#include "platform/startup.h"
#include "platform/video.h"

int32_t screenshot_number = 0;
bool screenshot_failure_told = false;

namespace {

constexpr int RUN_MARK = 192;   // bytes above it start a run of (byte - 192) pixels
constexpr int MAX_RUN = 63;
constexpr uint8_t PALETTE_MARKER = 12;
constexpr uint8_t PAST_END = 255;  // what a read past the end of a picture's data gives
constexpr size_t PCX_BITS_AT = 3, PCX_PLANES_AT = 65;
constexpr size_t SCREENSHOT_PATH_MAX = 512;  // the whole DOS name of a screenshot, with its end
constexpr int32_t SCREENSHOTS_GIVEN_UP = SCREENSHOT_NUMBERS + 1;  // no name left, and said so

struct PcxFile {
  std::vector<uint8_t> bytes;
  int32_t width = 0;
  int32_t height = 0;
  size_t pixels() const { return size_t(width) * size_t(height); }
};

// The whole file with its size read from the header; never returns when the file cannot be
// opened, its header is incomplete, its picture is not what the game reads (8 bits, one
// plane) or has no sensible size, or its size is not the one wanted (0: any).
PcxFile open_pcx(const char* path, int32_t want_width = 0, int32_t want_height = 0) {
  FILE* file = dos_fopen(path, "rb");
  if (!file) fatal_error("Can't open %s for reading.\n", path);
  PcxFile pcx;
  const bool whole = read_bounded(file, PCX_MAX_FILE_BYTES, pcx.bytes);
  std::fclose(file);
  if (!whole) fatal_error("%s is too large for a picture.\n", path);
  if (pcx.bytes.size() < PCX_HEADER_BYTES) fatal_error("%s ends before its header is complete.\n", path);
  if (pcx.bytes[PCX_BITS_AT] != 8 || pcx.bytes[PCX_PLANES_AT] != 1)
    fatal_error("%s has %d bits in %d planes; pictures are 8 bits in one plane.\n", path, pcx.bytes[PCX_BITS_AT],
                pcx.bytes[PCX_PLANES_AT]);
  pcx.width = int32_t(le::get_u16(&pcx.bytes[8])) - le::get_u16(&pcx.bytes[4]) + 1;
  pcx.height = int32_t(le::get_u16(&pcx.bytes[10])) - le::get_u16(&pcx.bytes[6]) + 1;
  if (pcx.width <= 0 || pcx.height <= 0) fatal_error("%s has no picture size.\n", path);
  if (want_width && want_height && (pcx.width != want_width || pcx.height != want_height))
    fatal_error("%s is %dx%d, not %dx%d.\n", path, pcx.width, pcx.height, want_width, want_height);
  if (want_width && pcx.width != want_width)
    fatal_error("%s is %d pixels wide, not %d.\n", path, pcx.width, want_width);
  // Two bytes make at most one run of 63 pixels; a header that claims more than the data can
  // make is refused before the picture takes its memory. A picture whose data merely ends
  // early is shown, its missing pixels colour 255.
  const size_t data = pcx.bytes.size() - PCX_HEADER_BYTES;
  if (pcx.pixels() > size_t(MAX_RUN) * ((data + 1) / 2))
    fatal_error("%s claims %dx%d pixels, more than its data can hold.\n", path, pcx.width, pcx.height);
  return pcx;
}

// Decodes the run-length data into `out` until it holds `count` pixels; a run that would pass
// the end is cut there. Data that ends first leaves the rest of the picture colour 255 (every
// byte past the end reads as 255), with one warning: a damaged picture still shows.
void decode(const PcxFile& pcx, uint8_t* out, size_t count, const char* path) {
  const std::vector<uint8_t>& bytes = pcx.bytes;
  size_t at = PCX_HEADER_BYTES;
  size_t done = 0;
  while (done < count && at < bytes.size()) {
    uint8_t c = bytes[at++];
    if (c > RUN_MARK) {
      const uint8_t value = at < bytes.size() ? bytes[at++] : PAST_END;
      size_t run = std::min<size_t>(c - RUN_MARK, count - done);
      std::memset(out + done, value, run);
      done += run;
    } else {
      out[done++] = c;
    }
  }
  if (done < count) {
    std::memset(out + done, PAST_END, count - done);
    con_printf("%s ends early: the rest of the picture is colour 255.\n", path);
  }
}

// Appends the run-length form of one row; runs never cross the row's end.
void encode_row(const uint8_t* row, int width, std::vector<uint8_t>& out) {
  for (int i = 0; i < width;) {
    uint8_t value = row[i];
    if (i + 1 < width && row[i + 1] == value) {
      int count = 1;
      while (i + count < width && row[i + count] == value && count < MAX_RUN) ++count;
      out.push_back(static_cast<uint8_t>(RUN_MARK + count));
      out.push_back(value);
      i += count;
    } else {
      if (value >= RUN_MARK) out.push_back(RUN_MARK + 1);
      out.push_back(value);
      ++i;
    }
  }
}

bool file_exists(const char* dos_name) {
  std::string host = dos_host_path(dos_name);
  std::error_code error;
  return !host.empty() && std::filesystem::exists(host, error);
}

uint8_t* decode_new(const PcxFile& pcx, const char* path) {
  auto* picture = static_cast<uint8_t*>(std::malloc(pcx.pixels()));
  if (!picture) fatal_error("\nfailed to malloc enough memory for image");
  decode(pcx, picture, pcx.pixels(), path);
  return picture;
}

}  // namespace

uint8_t* load_pcx(const char* path, int32_t* width, int32_t* height) {
  PcxFile pcx = open_pcx(path);
  uint8_t* picture = decode_new(pcx, path);
  if (width) *width = pcx.width;
  if (height) *height = pcx.height;
  return picture;
}

uint8_t* load_pcx_of_size(const char* path, int32_t width, int32_t height, int32_t* height_read) {
  PcxFile pcx = open_pcx(path, width, height);
  uint8_t* picture = decode_new(pcx, path);
  if (height_read) *height_read = pcx.height;
  return picture;
}

void load_pcx_into(uint8_t* buffer, uint32_t buffer_size, const char* path) {
  PcxFile pcx = open_pcx(path);
  if (pcx.pixels() > buffer_size)
    fatal_error("%s is %dx%d, larger than its %u-byte buffer.\n", path, pcx.width, pcx.height, buffer_size);
  decode(pcx, buffer, pcx.pixels(), path);
}

void load_palette(const char* path) {
  FILE* file = dos_fopen(path, "rb");
  if (!file) fatal_error("Can't open %s, for reading.\n", path);
  std::vector<uint8_t> data;
  const bool whole = read_bounded(file, PALETTE_FILE_BYTES, data);
  std::fclose(file);
  if (!whole) fatal_error("%s is too large for a palette.\n", path);
  if (data.size() < PALETTE_FILE_BYTES) fatal_error("%s ends before its palette is complete.\n", path);

  for (int i = 0; i < 768; ++i) {
    int64_t component = (data[i] >> 2) + int64_t(brightness);
    palette[i] = static_cast<uint8_t>(std::clamp<int64_t>(component, 0, 63));
  }
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) {
    // The tables are normally allocated by graphics_init; a palette read before it uses the
    // shade block's rows, which nothing has to free.
    if (!shade_tables[t]) shade_tables[t] = shade_block + t * 256;
    const uint8_t* table = data.data() + 768 + t * 256;
    std::memcpy(shade_tables[t], table, 256);
    std::memcpy(shade_block + t * 256, table, 256);
    // Colour 0 (transparent or black) stays 0 under every shade.
    shade_tables[t][0] = 0;
    shade_block[t * 256] = 0;
  }
}

bool save_screenshot() {
  // A DOS name holds eight characters before its dot, so "screen00" to "screen99" are all the
  // names there are. Once none is left the search is not made again, so it is reported once.
  if (screenshot_number > SCREENSHOT_NUMBERS) return false;
  char name[SCREENSHOT_PATH_MAX];
  for (;; ++screenshot_number) {
    if (screenshot_number >= SCREENSHOT_NUMBERS) {
      screenshot_number = SCREENSHOTS_GIVEN_UP;
      con_printf("No screenshot: screen00.pcx to screen%.2d.pcx are all taken.\n", SCREENSHOT_NUMBERS - 1);
      return false;
    }
    const int length =
        std::snprintf(name, sizeof name, "%s\\screen%.2d.pcx", data_dirs[0].c_str(), screenshot_number);
    if (length < 0 || size_t(length) >= sizeof name) {
      // A cut name would be the same for every number, or name some other file.
      screenshot_number = SCREENSHOTS_GIVEN_UP;
      con_printf("No screenshot: the start directory's name leaves no room for screenNN.pcx.\n");
      return false;
    }
    if (!file_exists(name)) break;
  }

  const int width = svga_mode ? HIGH_WIDTH : LOW_WIDTH;
  const int height = svga_mode ? HIGH_HEIGHT : LOW_HEIGHT;
  const uint16_t resolution = svga_mode ? 150 : 75;
  std::vector<uint8_t> out(PCX_HEADER_BYTES, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version
  out[2] = 1;   // run-length encoded
  out[3] = 8;   // bits per pixel
  le::store_u16(&out[8], static_cast<uint16_t>(width - 1));
  le::store_u16(&out[10], static_cast<uint16_t>(height - 1));
  le::store_u16(&out[12], resolution);
  le::store_u16(&out[14], resolution);
  out[65] = 1;  // planes
  le::store_u16(&out[66], static_cast<uint16_t>(width));
  le::store_u16(&out[68], 1);  // colour palette
  out.reserve(PCX_HEADER_BYTES + size_t(width) * height * 2 + 769);
  for (int y = 0; y < height; ++y) encode_row(frame_memory + size_t(y) * width, width, out);
  out.push_back(PALETTE_MARKER);
  for (uint8_t component : palette) out.push_back(static_cast<uint8_t>(component << 2));

  FILE* file = dos_fopen(name, "wb");
  bool ok = file != nullptr;
  if (file) {
    ++screenshot_number;
    ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0) ok = false;
    // A half-written picture would only mislead; a full disk leaves no file behind.
    if (!ok) dos_remove(name);
  }
  // Said once, not at every press of a key held down or pressed again.
  if (!ok && !screenshot_failure_told)
    con_printf("No screenshot: %s could not be written.\n", name);
  screenshot_failure_told = !ok;
  return ok;
}
