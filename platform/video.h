// The frame buffer and the video modes.
#pragma once

#include <cstdint>

extern int32_t svga_mode;  // 1: 640x480, 0: 320x200

void graphics_init();
void set_graphics_mode(int32_t hi_res);
void graphics_close();
void present_frame();
void fill_screen(uint8_t colour);
