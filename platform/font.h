// The two bitmap fonts and text drawing: an 8x8 font for 320x200 and a 16x16 font for 640x480.
// Callers give 320x200 coordinates (or 640x480 ones to draw_text_hi); in 640x480 the text is
// drawn in the large font at the scaled position.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int FONT_FIRST_CHAR = 32;
constexpr int FONT_CELLS = 224;  // characters 32 to 255
constexpr int TEXT_LINE_HEIGHT = 7;
constexpr int TEXT_LINE_HEIGHT_HI = 14;

// The font pictures: cells of 8x8 (64 bytes) or 16x16 (256 bytes), one per character from 32
// on; non-zero pixels are ink. Null until loaded.
extern uint8_t* font_glyphs;
extern uint8_t* font_glyphs_hi;
extern int32_t font_cells;  // cells in the loaded picture
extern int32_t font_cells_hi;
// Advance widths in pixels by character code; 0 for codes below 32.
extern uint8_t font_widths[256];
extern uint8_t font_widths_hi[256];

// Load a font picture and compute its widths. A picture not 8 (large font: 16) pixels wide, or
// with fewer than 224 cells, is refused naming the file. Never return on failure.
void load_font(const char* path);
void load_font_hi(const char* path);

// Draws the text (null draws nothing) at (x, y) in 320x200 coordinates: line feeds break
// lines, words wrap at the clip window's right edge, and drawing stops at its bottom. Returns
// the pen x after the last character, in the coordinates of the current mode.
int32_t draw_text(const char* text, int32_t x, int32_t y, uint8_t colour);
// draw_text whose wrapped and further lines start at wrap_x instead of x.
int32_t draw_text_wrapping_at(const char* text, int32_t x, int32_t y, int32_t wrap_x, uint8_t colour);
// draw_text at a 640x480 position.
int32_t draw_text_hi(const char* text, int32_t x, int32_t y, uint8_t colour);
// Draws `count` characters from `first` at the pen (device coordinates); returns the new pen x.
int32_t draw_text_run(const char* text, int32_t first, int32_t count, int32_t pen_x, int32_t y, uint8_t colour);

// Reads a text file for the briefing screens: the buffer gets a blank, the file's text up to
// the first '~' (or its end) and a terminating zero, stopping at `buffer_size` bytes in all.
// Returns 0 when the file cannot be opened, else 1.
int load_text_file(const char* path, char* buffer, size_t buffer_size);

// Back to the start state (tests and benchmarks): both fonts freed, no widths.
void font_reset();
