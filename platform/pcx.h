// PCX pictures, ".pal" palettes with their 128 shade tables, and screenshots.
//
// Pictures are 8-bit, one plane, lines of exactly `width` bytes; they decode into a plain array
// of palette indices, row after row. Palettes fill `palette`, `shade_tables` and `shade_block`
// (platform/video.h) without touching the display.
#pragma once

#include <cstdint>

// Decodes a picture into a newly allocated block of width * height bytes; free it with
// std::free. `width` and `height` (either may be null) receive the picture's size. Never
// returns when the file is missing, its header is incomplete or not of an 8-bit picture in one
// plane, its size is impossible, larger than any picture can be, or more pixels than its
// run-length data can make (refused before taking the memory). Data that ends early leaves the
// rest of the picture colour 255 and writes one warning naming the file to the console.
uint8_t* load_pcx(const char* path, int32_t* width = nullptr, int32_t* height = nullptr);

// As load_pcx, for a picture that must be `width` pixels wide and, unless `height` is 0,
// `height` rows high: any other size is refused naming the file before anything is decoded.
// `height_read` (may be null) receives the height.
uint8_t* load_pcx_of_size(const char* path, int32_t width, int32_t height, int32_t* height_read = nullptr);

// Decodes a picture into the caller's buffer of `buffer_size` bytes, as load_pcx does. A
// picture larger than the buffer is refused. Never returns on failure.
void load_pcx_into(uint8_t* buffer, uint32_t buffer_size, const char* path);

// Reads a ".pal" file: 256 colours (kept as 6-bit components, plus `brightness`, clamped to
// 0..63) and 128 shade tables (entry 0 of each forced to 0). Never returns on failure.
void load_palette(const char* path);

// Writes the current frame as "screen%.2d.pcx" in the start directory, numbered from 00 at
// every start. A number already taken by a file is skipped, so no screenshot is overwritten.
// Returns false when the file cannot be written, or when no name is left: all of screen00.pcx
// to screen99.pcx are taken, or the start directory's name is too long to hold one. That is
// said on the console once; later calls write nothing and say nothing. A file that cannot be
// written is said once too, until a screenshot is written again.
bool save_screenshot();
// The number the next screenshot tries first.
extern int32_t screenshot_number;
// A screenshot could not be written and the console was told; cleared by the next one written.
extern bool screenshot_failure_told;
constexpr int32_t SCREENSHOT_NUMBERS = 100;

constexpr int PCX_HEADER_BYTES = 128;
constexpr int PALETTE_FILE_BYTES = 768 + 128 * 256;
// No picture the game reads is larger than its 640x480 screen. Its file can hold no more than
// the header, two bytes a pixel (every pixel a one-pixel run) and the palette at the end; a
// larger file is refused unread.
constexpr int PCX_MAX_PIXELS = 640 * 480;
constexpr int PCX_MAX_FILE_BYTES = PCX_HEADER_BYTES + 2 * PCX_MAX_PIXELS + 1 + 768;
