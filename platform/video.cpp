// Not built yet: no video card; presenting a frame only lets machine time pass.
#include "platform/video.h"

#include "machine/machine.h"

int32_t svga_mode = 0;

void graphics_init() {}
void set_graphics_mode(int32_t) {}
void graphics_close() {}
void present_frame() { machine_frame_presented(); }
void fill_screen(uint8_t) {}
