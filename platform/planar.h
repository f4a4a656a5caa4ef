// Rows into the planes of unchained VGA memory.
#pragma once

#include <cstdint>

constexpr int PLANAR_ROW_PIXELS = 320;

// Writes a 320-pixel row at `destination` (a linear address in the video memory window):
// plane p (map mask 1 << p) receives the 80 pixels p, p + 4, p + 8, ... of the row.
void write_planar_row(const uint8_t* source, uint32_t destination);
