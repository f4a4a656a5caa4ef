// Not built yet: no video card; presenting a frame only lets machine time pass.
#include "platform/video.h"

#include "machine/machine.h"

uint8_t frame_memory[FRAME_BYTES];
uint8_t* frame_buffer = frame_memory;
uint8_t* second_eye_buffer = nullptr;
uint32_t video_memory = 0xA0000;
int32_t svga_mode = 0;
ClipWindow clip_window = {0, 319, 0, 198};
int16_t div_table[320][256];
uint8_t* shade_tables[NUM_SHADE_TABLES];
uint8_t shade_block[NUM_SHADE_TABLES * 256];
uint8_t* current_shade_table = nullptr;
uint8_t palette[768];
int32_t brightness = 0;

void graphics_init() {}
void set_graphics_mode(int32_t) {}
void graphics_close() {}
void present_frame() { machine_frame_presented(); }
