#include "platform/draw2d.h"

#include <cstring>

#include "platform/video.h"

void fill_screen(uint8_t colour) {
  std::memset(frame_buffer, colour, svga_mode ? HIGH_WIDTH * HIGH_HEIGHT : LOW_WIDTH * LOW_HEIGHT);
}
