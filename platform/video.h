// The off-screen frame, the video modes that show it, the palette hardware and the shared
// renderer tables.
#pragma once

#include <cstdint>

constexpr int FRAME_BYTES = 307200;
constexpr int LOW_WIDTH = 320, LOW_HEIGHT = 200;
constexpr int HIGH_WIDTH = 640, HIGH_HEIGHT = 480;
constexpr int NUM_SHADE_TABLES = 128;

using ShadeTable = uint8_t[256];

struct ClipWindow {
  int32_t x0, x1, y0, y1;
};

extern uint8_t frame_memory[FRAME_BYTES];
extern uint8_t* frame_buffer;       // where every drawing routine writes
extern uint8_t* second_eye_buffer;  // the second eye's image for the interleaved present
extern uint32_t video_memory;       // linear address of the VGA memory window (A0000h)
extern int32_t svga_mode;           // 1: 640x480, pitch 640; 0: 320x200, pitch 320
extern ClipWindow clip_window;      // always in 320x200 coordinates
extern int16_t div_table[320][256];
extern uint8_t* shade_tables[NUM_SHADE_TABLES];
extern uint8_t shade_block[NUM_SHADE_TABLES * 256];
extern uint8_t* current_shade_table;
extern uint8_t palette[768];
extern int32_t brightness;
// Stops the sound engine before a missing VESA driver ends the program. Set by the program,
// since the sound layer sits above this one; until then it does nothing.
extern void (*stop_sound_hook)();

void graphics_init();
void graphics_close();
void set_graphics_mode(int32_t hi_res);
void set_bios_mode(int mode);
void set_svga_mode();
void present_frame();
void present_svga_frame();
void put_pixel(int32_t x, int32_t y, uint8_t colour);
void present_line_interleaved();
void set_unchained_400();
void set_dac_color(int index, uint8_t red, uint8_t green, uint8_t blue);
void set_palette(const uint8_t* rgb);
bool vesa_open();
void vesa_close();
bool vesa_set_mode(int mode);
bool vesa_get_mode_info(int mode);
void vesa_set_window(int window);
void vesa_blit640(const uint8_t* source, int width, int height, int bytes_per_pixel);

struct DosBlock {
  uint16_t segment = 0;
  uint16_t selector = 0;
};
uint32_t dos_block_alloc(DosBlock* block, uint32_t size);
void dos_block_free(DosBlock* block);

constexpr int VESA_MODE_640X480 = 0x101;
constexpr uint32_t VESA_INFO_BYTES = 256;

// What the VESA functions keep: the DOS blocks of the controller and mode information, the
// window granularity (always taken as 64 KB), the current window and the mode last set.
struct VesaState {
  DosBlock info_block;
  uint32_t info_linear = 0;
  DosBlock mode_block;
  uint32_t mode_linear = 0;
  int32_t granularity_kb = 64;
  int32_t window = 0;
  int32_t width = 0, height = 0, bits_per_pixel = 0;
};
extern VesaState vesa_state;

// Scales a 320x200 point to the current mode: x * 2, y * 2457 / 1024 in 640x480.
inline int32_t scale_x(int32_t x) { return x * 2; }
inline int32_t scale_y(int32_t y) { return static_cast<int32_t>((int64_t(y) * 2457) >> 10); }
// scale_y for |y| <= SCALE_HELD in 32-bit products, which vectorise where the 64-bit ones do
// not; scale_x stays within 32 bits there too.
constexpr int32_t SCALE_HELD = 1 << 19;
static_assert(int64_t{SCALE_HELD} * 2457 <= INT32_MAX);
inline int32_t scale_y_held(int32_t y) { return (y * 2457) >> 10; }
inline int frame_pitch() { return svga_mode ? HIGH_WIDTH : LOW_WIDTH; }

// Back to the start state (tests and benchmarks): the shade tables graphics_init made freed
// (a table put in a slot by its caller stays the caller's), a blank frame in 320x200, every
// table and setting as at program start. The display hardware is the machine's and is left.
void video_reset();
