// The sky backdrop: a picture as wide as the screen that wraps round as the viewer turns and
// slides with the view's pitch; below its horizon the view is cleared for the terrain.
#pragma once

#include <cstdint>

constexpr int32_t SKY_WIDTH = 320, SKY_HEIGHT = 200;         // 320x200 picture
constexpr int32_t SKY_WIDTH_HI = 640, SKY_HEIGHT_HI = 480;   // 640x480 picture

// Loads the sky picture of the current mode (320x200, or 640x480 when `svga_mode` is set); free
// it with std::free. A picture of another size is refused naming the file: it would be drawn
// scrambled. Never returns on failure.
uint8_t* load_sky(const char* path);

// `image` is the picture of the current mode, rows one after the other. `offset` is the wrap
// position in 320-wide columns (any value; reduced modulo 320), `horizon` the screen row
// (200-line scale, held to 1..198) down to which the sky is drawn. In 320x200 it stays inside
// `clip_window`; in 640x480 it covers the whole frame.
void draw_sky(const uint8_t* image, int32_t offset, int32_t horizon);

// draw_sky for a view whose ground is drawn next: the pixels the ground will paint over (column
// x from frame row cover[x] down, as terrain_cover() gives them) are left as they are.
void draw_sky_over(const uint8_t* image, int32_t offset, int32_t horizon, const uint16_t* cover);
