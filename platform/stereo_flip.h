// The built-in stereo driver: the VGA's unchained 320x200 mode with four display pages (or a
// VESA 320x200 mode on VBE 2.0 cards), the sync line that tells shutter glasses which eye is
// showing, and the page flip at every monitor refresh from the real-time clock's interrupt.
//
// Pages 0 and 2 hold left-eye images, 1 and 3 right-eye images. While the interrupt alternates
// the display between the two pages of the pair that is shown, the game blits the next pair
// into the other two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/video.h"

constexpr uint16_t STEREO_MODE_UNCHAINED = 0x14;  // the driver's number for its four-page mode
constexpr uint16_t STEREO_VESA_MODE = 0x153;
constexpr int STEREO_PAGES = 4;

// The parameter block that callers read, change and write back: eleven int32.
struct StereoParams {
  int32_t unused_0;
  int32_t blit_option;   // non-zero: a blit variant the game never asks for
  int32_t source_pitch;  // row-by-row blits: source bytes per row, 0 for the rectangle's width
  int32_t unused_12;
  int32_t keep_palette;  // the BIOS loads no default palette at the mode switch
  int32_t interleave;    // a layout flag, kept and reported
  int32_t fast_clock;    // while flipping, the VGA runs on its second dot clock
  int32_t wait_retrace;  // the eye change waits for the retrace
  int32_t phase;         // extra ticks between eye changes
  int32_t rate_adjust;   // subtracted from the clock's rate field
  int32_t unused_40;
};
static_assert(sizeof(StereoParams) == 44, "StereoParams is eleven int32");

// The flip state block that the driver and the interrupt handler share: 256 bytes at offset
// F00h of a 4 KB DOS block, fields packed in this order (byte offsets).
namespace flip_field {
constexpr size_t FAST_CLOCK = 0, PHASE = 1, WAIT_RETRACE = 2, STATE = 3, TICK = 4, EYE_TICK = 5, FRAMES = 6;
constexpr size_t LATCH_CLEAR = 7, LATCH_ARM = 9;  // u16 CRTC index/data words
constexpr size_t TOGGLED = 11, TICKS_PER_FRAME = 12, FLIP_TICK = 13, EYE_INTERVAL = 14, EXPECT_TICK = 15;
constexpr size_t TIMEOUT_TICK = 16, TICK_SUM = 17 /* u16 */, EYE = 19;
constexpr size_t SAVED_MISC = 20, SAVED_CRTC11 = 21, SAVED_CRTC_INDEX = 22, VESA = 23;
constexpr size_t LEFT_START = 24, RIGHT_START = 28;  // VGA: low, high byte; VESA: x, y as u16
constexpr size_t DISPLAY_START_SERVICE = 32;          // u32
}  // namespace flip_field
constexpr uint32_t FLIP_STATE_OFFSET = 0xF00;
constexpr uint32_t FLIP_STATE_BYTES = 256;
constexpr uint32_t FLIP_DOS_BLOCK_BYTES = 4096;

enum FlipPhase : uint8_t { FLIP_IDLE = 0, FLIP_SETTLE = 1, FLIP_CALIBRATE = 2, FLIP_RUN = 3, FLIP_RESYNC = 4 };

// The flip state block read field by field; all zero while the interrupt is not installed.
struct FlipState {
  uint8_t fast_clock, phase, wait_retrace, state, tick, eye_tick, frames;
  uint16_t latch_clear, latch_arm;
  uint8_t toggled, ticks_per_frame, flip_tick, eye_interval, expect_tick, timeout_tick;
  uint16_t tick_sum;
  uint8_t eye, saved_misc, saved_crtc11, saved_crtc_index, vesa;
  uint16_t left_start[2], right_start[2];  // VGA: [0] = start address; VESA: x, y
  uint32_t display_start_service;
};
FlipState read_flip_state();

// The driver's globals.
struct StereoDriverState {
  int32_t initialised = 0;
  int32_t startup_bios_mode = 0;  // restored at shut-down
  int32_t switch_bios_mode = 0;   // current at the last mode switch
  int32_t width = 0, height = 0, mode = 0;
  int32_t vesa_active = 0;
  int32_t vbe_level = 0;  // 0 no VESA BIOS, 1 below 2.0, 2 for 2.0 and later
  int32_t usable_width = 0, usable_height = 0;
  uint32_t page_start[STEREO_PAGES] = {};  // VGA: start addresses in bytes per plane; VESA: scan lines
  int32_t shown_pair = 0, next_page = 0;
  int32_t flipping = 0;
  uint8_t black_index = 0, white_index = 0;
  int32_t flip_rate_adjust = -2;
  int32_t interleave = 0;
  uint8_t saved_rtc_a = 0, saved_rtc_b = 0, saved_slave_mask = 0;
  uint16_t saved_vector_selector = 0;  // the int 70h vector before ours
  uint32_t saved_vector_offset = 0;
  DosBlock dos_block;  // the flip state's 4 KB
  uint32_t dos_linear = 0;
  uint16_t alias_selector = 0;
  // VESA
  DosBlock vesa_buffer;  // 1 KB for the VBE calls
  uint32_t vesa_buffer_linear = 0;
  uint8_t controller_info[512] = {};
  uint8_t mode_info[256] = {};
  int32_t linear_frame_buffer = 0;
  int32_t vesa_mode_set = 0;
  int32_t current_bank = -1;
  StereoParams params = {};
};
extern StereoDriverState stereo_vga;

// Operations behind the stereo layer: 1 on success, 0 when refused. Before vga_stereo_init
// the operations that need the flip state (mode, enable, show, parameters) refuse.
int32_t vga_stereo_init();
int32_t vga_stereo_shutdown();
int32_t vga_stereo_set_mode(uint16_t mode);
// Copies a rectangle of `source` (rows `width` bytes apart, or the source pitch of the
// parameters for rectangles narrower than a page) into the page of that eye (0 left, 1 right)
// that is being prepared, clipped to the usable area.
int32_t vga_stereo_blit(int32_t eye, uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint8_t* source);
int32_t vga_stereo_show_page();
int32_t vga_stereo_enable(int32_t flag);
int32_t vga_stereo_set_black(uint8_t index);
int32_t vga_stereo_set_white(uint8_t index);
int32_t vga_stereo_get_params(StereoParams* params);
int32_t vga_stereo_set_params(const StereoParams* params);

// The real-time-clock interrupt (int 70h), one call per interrupt.
void flip_irq_handler();
