// Packed pictures drawn over the 3D view every frame: the cockpit, with its transparent runs
// skipped, and small icons stored as one opaque run per row.
#pragma once

#include <cstdint>
#include <vector>

// Pixels that a picture paints whatever lies under them: runs of count[i] pixels from pixel
// place[i] of the frame, in order, none of them longer than 65535.
struct OpaqueRuns {
  std::vector<uint32_t> place, count;
};

// A full-screen picture (320x200 or 640x480 by `svga_mode` when packed) packed in its own
// buffer. The rows above the cockpit's bottom strip are runs: [n][n bytes] for 1..255 opaque
// pixels, [0][n] for 1..255 transparent ones (colour 0); the bottom strip follows unpacked.
struct PackedImage {
  uint8_t* data = nullptr;  // the picture's own buffer
  int32_t hi_res = 0;       // `svga_mode` when it was packed
  // False when the packed form would not have fit in the buffer: the picture is left as it
  // was and is drawn with colour 0 transparent instead.
  bool packed = false;
  // The pixels the packed picture paints, in order, as it was packed.
  OpaqueRuns opaque;
};

constexpr int COCKPIT_TOP_ROWS = 160;     // packed rows in 320x200
constexpr int COCKPIT_TOP_ROWS_HI = 384;  // packed rows in 640x480

// Packs a picture of the current screen size in place.
PackedImage pack_cockpit(uint8_t* picture);
// Draws it over the whole frame: transparent pixels leave the frame as it is, the bottom
// strip replaces the frame's bottom rows. Nothing is drawn in a mode other than its own.
void draw_packed_cockpit(const PackedImage& image);
// The pixels draw_packed_cockpit would paint over the current frame; null when it would draw
// nothing there, or draw an unpacked picture (its pixels are not listed).
const OpaqueRuns* packed_cockpit_cover(const PackedImage& image);

// Row-run sprites: one slot per row, as wide as the row: [first][count][count pixels], the
// pixels from the row's first non-zero one up to, not including, its last (count = last -
// first). A row without opaque pixels, or whose first is in the last column, stores first 0
// and count 0. A slot holds at most width - 2 pixels.
void pack_sprite64(uint8_t* picture);   // 64x64, 4,096 bytes
void pack_sprite128(uint8_t* picture);  // 128x128, 16,384 bytes
// Draws a sprite with its first slot at the top, at (x, y) in 320x200 coordinates: a 64x64
// one in 320x200, a 128x128 one at the scaled position in 640x480. No clipping.
void draw_row_runs(const uint8_t* sprite, int32_t x, int32_t y);
// The same, upside down: the last slot at the top.
void draw_row_runs_alt(const uint8_t* sprite, int32_t x, int32_t y);
