// The stereo display layer: the entry points through which the game drives the page-flipping
// stereo display, forwarding either to an external driver file or to the built-in driver.
//
// At every start the layer looks for the driver file "SVRDOS32.DRV" in the current directory
// and checks it: the 16-character signature, which of the two jump-table forms it has, and that
// its code segment fits the 16-bit size the loader keeps. The driver's code is DOS machine
// code, which this machine cannot run, so a file that passes is released again and reported
// unavailable: the built-in driver always serves.
#pragma once

#include <cstdint>

#include "platform/stereo_flip.h"

constexpr const char* STEREO_DRIVER_FILE = "SVRDOS32.DRV";
constexpr char STEREO_DRIVER_SIGNATURE[] = "****SVRDOS32****";
constexpr uint32_t STEREO_SIGNATURE_BYTES = 16;
constexpr int STEREO_DRIVER_SLOTS = 32;
constexpr uint32_t STEREO_TABLE_NEAR = 0x1000;  // 5-byte near jumps
constexpr uint32_t STEREO_TABLE_WIDE = 0x1100;  // 8-byte cells, marked by E9h at 1100h, 1108h, 1110h
constexpr uint32_t STEREO_SEGMENT_GRAIN = 4096;

// One slot of the driver's jump table as a far pointer (an 8-byte cell).
struct StereoDriverSlot {
  uint32_t offset = 0;
  uint16_t selector = 0;
};

// What the loader keeps of the driver file. After a load attempt the sizes, the table form and
// the code descriptor describe the file last checked.
struct StereoDriverLoad {
  int32_t loaded = 0;
  int32_t no_driver_file = 0;  // the file could not be opened: not looked for again
  uint32_t file_length = 0;
  uint32_t bytes_read = 0;
  uint16_t block_length = 0;  // the code segment's size
  uint32_t block_linear = 0;  // the DPMI memory block while held
  uint32_t block_handle = 0;
  uint16_t code_selector = 0;
  uint8_t code_descriptor[8] = {};  // as set for the driver's code segment
  uint32_t table_base = 0;          // 1000h or 1100h
  StereoDriverSlot slots[STEREO_DRIVER_SLOTS] = {};
};
extern StereoDriverLoad stereo_driver;
extern int32_t stereo_driver_active;

// 1 when a driver was loaded, -1 otherwise (always, on this machine).
int32_t load_stereo_driver();
void unload_stereo_driver();
int32_t stereo_driver_loaded();

// The entry points. Each returns the result of the routine it reached, which the game ignores.
int32_t stereo_init();
int32_t stereo_shutdown();
int32_t stereo_set_mode(int32_t mode);
// Page 0 is the left eye, 1 the right; the rectangle's rows lie `width` bytes apart in `source`.
int32_t stereo_blit(int32_t page, uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint8_t* source);
int32_t stereo_enable(int32_t flag);
int32_t stereo_set_black(int32_t index);
int32_t stereo_set_white(int32_t index);
int32_t stereo_set_params(const StereoParams* params);
int32_t stereo_get_params(StereoParams* params);
int32_t stereo_show_page();
