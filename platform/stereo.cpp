#include "platform/stereo.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "machine/readfile.h"
#include "platform/dpmi.h"

StereoDriverLoad stereo_driver;
int32_t stereo_driver_active = 0;

namespace {

constexpr uint8_t NEAR_JUMP = 0xE9;
constexpr uint32_t NEAR_SLOT_BYTES = 5, WIDE_SLOT_BYTES = 8;
constexpr uint32_t WIDE_MARKS[] = {0x1100, 0x1108, 0x1110};
constexpr uint32_t MAX_BLOCK_LENGTH = 0xFFFF;  // the loader keeps the size in 16 bits
constexpr uint8_t ACCESS_TYPE_BITS = 0x0E, EXECUTE_READ = 0x0A;
constexpr uint8_t DEFAULT_SIZE_32 = 0x40;

// Driver slots of the entry points.
constexpr int SLOT_INIT = 0, SLOT_SHUTDOWN = 1, SLOT_SET_MODE = 2, SLOT_BLIT = 5, SLOT_ENABLE = 8;
constexpr int SLOT_SET_BLACK = 9, SLOT_SET_WHITE = 10, SLOT_SET_PARAMS = 17, SLOT_GET_PARAMS = 18;
constexpr int SLOT_SHOW_PAGE = 19;

StereoDriverLoad& drv = stereo_driver;

bool dpmi_call(CpuRegs& r) {
  int386x(0x31, r);
  return r.cflag == 0;
}

uint32_t flat_offset(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The host pointer of the driver's block while it is held.
uint8_t* held_block = nullptr;
bool block_locked = false;

// Gives back whatever the load holds: the lock, the memory block and the descriptor.
void release_driver() {
  if (block_locked) dpmi_unlock_region(held_block, drv.block_length);
  block_locked = false;
  if (drv.block_handle) {
    CpuRegs r;
    r.eax = 0x0502;
    r.esi = drv.block_handle >> 16;
    r.edi = drv.block_handle & 0xFFFF;
    dpmi_call(r);
  }
  if (drv.code_selector) {
    CpuRegs r;
    r.eax = 0x0001;
    r.ebx = drv.code_selector;
    dpmi_call(r);
  }
  held_block = nullptr;
  drv.block_linear = 0;
  drv.block_handle = 0;
  drv.code_selector = 0;
  drv.loaded = 0;
}

// The file into a buffer: false when it cannot be opened (remembered), is empty or unread.
bool read_driver_file(std::vector<uint8_t>& image) {
  FILE* file = dos_fopen(STEREO_DRIVER_FILE, "rb");
  if (!file) {
    drv.no_driver_file = 1;
    return false;
  }
  // No driver fits in more than the 16-bit block it is copied to; a larger file (or one that
  // never ends) is refused unread.
  const bool whole = read_bounded(file, MAX_BLOCK_LENGTH, image);
  std::fclose(file);
  if (!whole) {
    con_printf("%s is too large for a driver; not loaded\n", STEREO_DRIVER_FILE);
    return false;
  }
  drv.file_length = drv.bytes_read = static_cast<uint32_t>(image.size());
  return drv.bytes_read > 0;
}

// Takes a locked memory block for the image and a 32-bit execute/read code segment over it.
bool place_driver(const std::vector<uint8_t>& image) {
  CpuRegs alloc;
  alloc.eax = 0x0501;
  alloc.ebx = drv.block_length >> 16;
  alloc.ecx = drv.block_length;
  if (!dpmi_call(alloc) || !alloc.es_edi) return false;
  drv.block_linear = uint32_t(lo16(alloc.ebx)) << 16 | lo16(alloc.ecx);
  drv.block_handle = uint32_t(lo16(alloc.esi)) << 16 | lo16(alloc.edi);
  held_block = static_cast<uint8_t*>(alloc.es_edi);
  block_locked = dpmi_lock_region(held_block, drv.block_length) != 0;
  if (!block_locked) return false;

  CpuRegs desc;
  desc.eax = 0x0000;
  desc.ecx = 1;
  if (!dpmi_call(desc)) return false;
  drv.code_selector = lo16(desc.eax);
  CpuRegs base;
  base.eax = 0x0007;
  base.ebx = drv.code_selector;
  base.ecx = drv.block_linear >> 16;
  base.edx = drv.block_linear & 0xFFFF;
  if (!dpmi_call(base)) return false;
  // The limit is the segment's last offset: one below its length, so the segment ends with
  // its block.
  CpuRegs limit;
  limit.eax = 0x0008;
  limit.ebx = drv.code_selector;
  limit.ecx = 0;
  limit.edx = drv.block_length - 1u;
  if (!dpmi_call(limit)) return false;

  std::memcpy(held_block, image.data(), image.size());

  CpuRegs get;
  get.eax = 0x000B;
  get.ebx = drv.code_selector;
  get.es_edi = drv.code_descriptor;
  if (!dpmi_call(get)) return false;
  drv.code_descriptor[5] = static_cast<uint8_t>((drv.code_descriptor[5] & ~ACCESS_TYPE_BITS) | EXECUTE_READ);
  drv.code_descriptor[6] |= DEFAULT_SIZE_32;
  CpuRegs set;
  set.eax = 0x000C;
  set.ebx = drv.code_selector;
  set.es_edi = drv.code_descriptor;
  return dpmi_call(set);
}

// The jump table: 5-byte near jumps at 1000h, or 8-byte cells at 1100h when the first three
// of them begin with a near jump. Bytes beyond the file are not part of the image.
void build_slot_table(const std::vector<uint8_t>& image) {
  bool wide = true;
  for (uint32_t at : WIDE_MARKS) wide = wide && at < image.size() && image[at] == NEAR_JUMP;
  drv.table_base = wide ? STEREO_TABLE_WIDE : STEREO_TABLE_NEAR;
  uint32_t step = wide ? WIDE_SLOT_BYTES : NEAR_SLOT_BYTES;
  for (int i = 0; i < STEREO_DRIVER_SLOTS; ++i) {
    drv.slots[i].selector = drv.code_selector;
    drv.slots[i].offset = drv.table_base + step * static_cast<uint32_t>(i);
  }
}

// A 32-bit far call through a driver slot with the registers set; the driver's EAX comes back.
// Never reached here: no driver loads on a machine that cannot run its code.
int32_t call_slot(int /*slot*/, const CpuRegs& /*regs*/) { return 0; }

CpuRegs slot_regs(uint32_t eax = 0) {
  CpuRegs r;
  r.eax = eax;
  return r;
}

}  // namespace

int32_t load_stereo_driver() {
  if (drv.no_driver_file) return -1;
  drv.file_length = drv.bytes_read = 0;
  drv.block_length = 0;
  drv.table_base = 0;
  std::vector<uint8_t> image;
  if (!read_driver_file(image)) return -1;
  if (image.size() < STEREO_SIGNATURE_BYTES ||
      std::memcmp(image.data(), STEREO_DRIVER_SIGNATURE, STEREO_SIGNATURE_BYTES) != 0) {
    return -1;
  }
  // The code segment: the image rounded down to whole 4 KB and one more. A file that would
  // need 64 KB or more does not fit the size kept, and is refused rather than copied past its
  // block.
  uint32_t length = (drv.bytes_read / STEREO_SEGMENT_GRAIN) * STEREO_SEGMENT_GRAIN + STEREO_SEGMENT_GRAIN;
  if (length > MAX_BLOCK_LENGTH) return -1;
  drv.block_length = static_cast<uint16_t>(length);
  std::memset(drv.code_descriptor, 0, sizeof drv.code_descriptor);
  if (!place_driver(image)) {
    release_driver();
    return -1;
  }
  build_slot_table(image);
  // The image checks out, but its code is DOS machine code: let it go and report no driver,
  // so that the built-in driver serves.
  release_driver();
  return -1;
}

void unload_stereo_driver() {
  if (!drv.loaded) return;
  release_driver();
}

int32_t stereo_driver_loaded() { return drv.loaded; }

int32_t stereo_init() {
  load_stereo_driver();
  stereo_driver_active = stereo_driver_loaded();
  if (stereo_driver_active) return call_slot(SLOT_INIT, slot_regs());
  return vga_stereo_init();
}

int32_t stereo_shutdown() {
  int32_t result = stereo_driver_active ? call_slot(SLOT_SHUTDOWN, slot_regs()) : vga_stereo_shutdown();
  if (stereo_driver_active) unload_stereo_driver();
  stereo_driver_active = 0;
  return result;
}

int32_t stereo_set_mode(int32_t mode) {
  if (stereo_driver_active) return call_slot(SLOT_SET_MODE, slot_regs(static_cast<uint32_t>(mode)));
  return vga_stereo_set_mode(static_cast<uint16_t>(mode));
}

int32_t stereo_blit(int32_t page, uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint8_t* source) {
  if (stereo_driver_active) {
    CpuRegs r = slot_regs(static_cast<uint32_t>(page));
    r.ebx = uint32_t(y) << 16 | x;
    r.ecx = uint32_t(height) << 16 | width;
    r.esi = flat_offset(source);
    r.edx = PROGRAM_DATA_SELECTOR;
    r.edi = 0;
    return call_slot(SLOT_BLIT, r);
  }
  return vga_stereo_blit(page, x, y, width, height, source);
}

int32_t stereo_enable(int32_t flag) {
  if (stereo_driver_active) return call_slot(SLOT_ENABLE, slot_regs(static_cast<uint32_t>(flag)));
  return vga_stereo_enable(flag);
}

int32_t stereo_set_black(int32_t index) {
  if (stereo_driver_active) return call_slot(SLOT_SET_BLACK, slot_regs(static_cast<uint32_t>(index)));
  return vga_stereo_set_black(static_cast<uint8_t>(index));
}

int32_t stereo_set_white(int32_t index) {
  if (stereo_driver_active) return call_slot(SLOT_SET_WHITE, slot_regs(static_cast<uint32_t>(index)));
  return vga_stereo_set_white(static_cast<uint8_t>(index));
}

int32_t stereo_set_params(const StereoParams* params) {
  if (stereo_driver_active) {
    CpuRegs r = slot_regs();
    r.ebx = flat_offset(params);
    r.ecx = PROGRAM_DATA_SELECTOR;
    return call_slot(SLOT_SET_PARAMS, r);
  }
  return vga_stereo_set_params(params);
}

int32_t stereo_get_params(StereoParams* params) {
  if (stereo_driver_active) {
    CpuRegs r = slot_regs();
    r.ebx = flat_offset(params);
    r.ecx = PROGRAM_DATA_SELECTOR;
    return call_slot(SLOT_GET_PARAMS, r);
  }
  return vga_stereo_get_params(params);
}

int32_t stereo_show_page() {
  if (stereo_driver_active) return call_slot(SLOT_SHOW_PAGE, slot_regs());
  return vga_stereo_show_page();
}
