// 2D drawing primitives into the frame buffer.
#pragma once

#include <cstdint>

void fill_screen(uint8_t colour);
