#include "platform/video.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "machine/machine.h"
#include "machine/vga.h"
#include "media/sound.h"
#include "platform/planar.h"
#include "platform/startup.h"

// The fillers' wide loads and stores run fastest on whole cache lines: the frame and the
// tables they read start on one wherever the linker places them.
alignas(64) uint8_t frame_memory[FRAME_BYTES];
uint8_t* frame_buffer = frame_memory;
uint8_t* second_eye_buffer = nullptr;
uint32_t video_memory = 0xA0000;
int32_t svga_mode = 0;
ClipWindow clip_window = {0, 319, 0, 198};
alignas(64) int16_t div_table[320][256];
uint8_t* shade_tables[NUM_SHADE_TABLES];
alignas(64) uint8_t shade_block[NUM_SHADE_TABLES * 256];
uint8_t* current_shade_table = nullptr;
uint8_t palette[768];
int32_t brightness = 0;
void (*stop_sound_hook)() = [] {};
VesaState vesa_state;

namespace {

constexpr uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5;
constexpr uint16_t GC_INDEX = 0x3CE, GC_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4, CRTC_DATA = 0x3D5;
constexpr uint16_t DAC_MASK = 0x3C6, DAC_WRITE_INDEX = 0x3C8, DAC_DATA = 0x3C9;

constexpr uint16_t VBE_OK = 0x004F;
constexpr uint32_t WINDOW_BYTES = 65536;
constexpr uint32_t LOW_FRAME_BYTES = LOW_WIDTH * LOW_HEIGHT;
constexpr uint32_t HIGH_FRAME_BYTES = HIGH_WIDTH * HIGH_HEIGHT;
// Bytes per plane of one scan line of the unchained 320-wide screen.
constexpr uint32_t PLANAR_LINE_BYTES = 80;

void modify_register(uint16_t index_port, uint16_t data_port, uint8_t index, uint8_t clear, uint8_t set) {
  outp(index_port, index);
  uint8_t value = inp(data_port);
  outp(data_port, static_cast<uint8_t>((value & ~clear) | set));
}

// Simulated real-mode int 10h (DPMI 0300h); true when the DPMI host carried it out.
bool real_int10(RealModeRegs& regs) {
  CpuRegs r;
  r.eax = 0x0300;
  r.ebx = 0x10;
  r.ecx = 0;
  r.es = PROGRAM_DATA_SELECTOR;
  r.es_edi = &regs;
  int386x(0x31, r);
  return r.cflag == 0;
}

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The shade tables graphics_init allocated: a slot may also point at a table that is not its
// own (a test's or a benchmark's), which is never freed here.
uint8_t* own_shade_tables[NUM_SHADE_TABLES];

}  // namespace

uint32_t dos_block_alloc(DosBlock* block, uint32_t size) {
  CpuRegs r;
  r.eax = 0x0100;
  r.ebx = (size + 15) / 16;
  int386x(0x31, r);
  if (r.cflag) return 0;
  block->segment = lo16(r.eax);
  block->selector = lo16(r.edx);
  return uint32_t(block->segment) << 4;
}

void dos_block_free(DosBlock* block) {
  CpuRegs r;
  r.eax = 0x0101;
  r.edx = block->selector;
  int386x(0x31, r);
}

void graphics_init() {
  for (int d = 0; d < 320; ++d) {
    for (int n = 0; n < 256; ++n) {
      int32_t v = d == 0 ? n : n * 256 / d;
      // Row 1 exceeds 16 bits from n = 128 on and wraps, as the table has always stored it.
      div_table[d][n] = static_cast<int16_t>(static_cast<uint16_t>(v));
    }
  }
  // The tables live until the program ends, so a second call keeps the first ones.
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) {
    if (shade_tables[t]) continue;
    if (!own_shade_tables[t]) own_shade_tables[t] = new (std::nothrow) uint8_t[256]();
    if (!own_shade_tables[t]) fatal_error("unable to allocate memory");
    shade_tables[t] = own_shade_tables[t];
  }
  set_bios_mode(0x13);
}

void graphics_close() { set_bios_mode(0x03); }

void set_graphics_mode(int32_t hi_res) {
  if (hi_res) {
    set_svga_mode();
  } else {
    set_bios_mode(0x13);
  }
}

void set_bios_mode(int mode) {
  CpuRegs r;
  r.eax = static_cast<uint8_t>(mode);  // AH = 0
  int386x(0x10, r);
}

void set_svga_mode() {
  if (!vesa_open()) {
    graphics_close();
    con_printf("ERROR : VESA driver not present.\n");
    con_printf("Please see the README.TXT\n");
    stop_sound_hook();
    rtl_exit(1);
  }
  if (!vesa_set_mode(VESA_MODE_640X480)) {
    con_printf("ERROR : VESA mode 0x%03x not supported by your card.\n", VESA_MODE_640X480);
    // Drawing 640x480 frames into whatever mode is left would show garbage: run at 320x200
    // with 640x480 locked out instead.
    svga_mode = 0;
    hi_res_locked = 1;
    set_bios_mode(0x13);
  }
  vesa_close();
}

bool vesa_open() {
  vesa_state.info_linear = dos_block_alloc(&vesa_state.info_block, VESA_INFO_BYTES);
  if (!vesa_state.info_linear) return false;
  RealModeRegs regs{};
  regs.eax = 0x4F00;
  regs.es = regs.ds = vesa_state.info_block.segment;
  regs.edi = 0;
  real_int10(regs);
  return lo16(regs.eax) == VBE_OK;
}

void vesa_close() {
  if (!vesa_state.info_linear) return;
  dos_block_free(&vesa_state.info_block);
  vesa_state.info_block = DosBlock{};
  vesa_state.info_linear = 0;
}

bool vesa_get_mode_info(int mode) {
  vesa_state.mode_linear = dos_block_alloc(&vesa_state.mode_block, VESA_INFO_BYTES);
  if (!vesa_state.mode_linear) return false;
  RealModeRegs regs{};
  regs.eax = 0x4F01;
  regs.ecx = static_cast<uint16_t>(mode);
  regs.es = regs.ds = vesa_state.mode_block.segment;
  regs.edi = 0;
  // A block the BIOS refused to fill holds nothing to take.
  bool ok = real_int10(regs) && lo16(regs.eax) == VBE_OK;
  const uint8_t* info = conv_ptr(vesa_state.mode_linear, VESA_INFO_BYTES);
  if (ok && info) {
    vesa_state.granularity_kb = 64;
    vesa_state.width = read16(info + 0x12);
    vesa_state.height = read16(info + 0x14);
    vesa_state.bits_per_pixel = info[0x19];
  }
  dos_block_free(&vesa_state.mode_block);
  vesa_state.mode_block = DosBlock{};
  vesa_state.mode_linear = 0;
  return ok && info;
}

bool vesa_set_mode(int mode) {
  CpuRegs r;
  r.eax = 0x4F02;
  r.ebx = static_cast<uint16_t>(mode);
  int386x(0x10, r);
  if (lo16(r.eax) != VBE_OK) return false;
  vesa_get_mode_info(mode);
  vesa_set_window(0);
  return true;
}

void vesa_set_window(int window) {
  vesa_state.window = window;
  int32_t position = window == 0 ? 0 : window * 64 / vesa_state.granularity_kb;
  for (uint16_t which = 0; which < 2; ++which) {
    CpuRegs r;
    r.eax = 0x4F05;
    r.ebx = which;  // BH = 0: set; BL: window A, then B
    r.edx = static_cast<uint16_t>(position);
    int386x(0x10, r);
  }
}

void vesa_blit640(const uint8_t* source, int width, int height, int bytes_per_pixel) {
  // Always the 640x480x8 frame, whatever the mode information said.
  (void)width;
  (void)height;
  (void)bytes_per_pixel;
  uint32_t remaining = HIGH_FRAME_BYTES;
  for (int window = 0; remaining > 0; ++window) {
    vesa_set_window(window);
    uint32_t count = std::min(remaining, WINDOW_BYTES);
    vga_mem_write(video_memory, source, count);
    source += WINDOW_BYTES;
    remaining -= count;
  }
}

void present_svga_frame() {
  vesa_blit640(frame_memory, vesa_state.width, vesa_state.height, vesa_state.bits_per_pixel / 8);
}

void present_frame() {
  if (svga_mode) {
    present_svga_frame();
  } else {
    vga_mem_write(video_memory, frame_buffer, LOW_FRAME_BYTES);
  }
  vga_refresh();
}

void put_pixel(int32_t x, int32_t y, uint8_t colour) {
  if (!(clip_window.x0 < x && x < clip_window.x1 && clip_window.y0 < y && y < clip_window.y1)) return;
  // A window set wider than the screen still never lets a pixel leave it.
  if (x < 0 || x >= LOW_WIDTH || y < 0 || y >= LOW_HEIGHT) return;
  if (svga_mode) {
    x = scale_x(x);
    y = scale_y(y);
  }
  frame_buffer[y * frame_pitch() + x] = colour;
}

void set_unchained_400() {
  modify_register(SEQ_INDEX, SEQ_DATA, 0x04, 0x08, 0x04);  // chain 4 off, odd/even off
  modify_register(GC_INDEX, GC_DATA, 0x05, 0x10, 0x00);    // odd/even off
  modify_register(GC_INDEX, GC_DATA, 0x06, 0x02, 0x00);    // chain odd/even off
  vga_mem_fill(video_memory, 0, 65536);                    // all four planes: the map mask is 0Fh
  modify_register(CRTC_INDEX, CRTC_DATA, 0x09, 0x1F, 0x00);  // each line once: 400 lines
  modify_register(CRTC_INDEX, CRTC_DATA, 0x14, 0x40, 0x00);  // double-word addressing off
  modify_register(CRTC_INDEX, CRTC_DATA, 0x17, 0x00, 0x40);  // byte addressing
}

void present_line_interleaved() {
  for (uint32_t i = 0; i < LOW_HEIGHT; ++i) {
    write_planar_row(frame_buffer + i * LOW_WIDTH, video_memory + i * 2 * PLANAR_LINE_BYTES);
  }
  // Without a second eye image the odd lines keep what they hold.
  if (second_eye_buffer) {
    for (uint32_t j = 0; j < LOW_HEIGHT; ++j) {
      write_planar_row(second_eye_buffer + j * LOW_WIDTH, video_memory + j * 2 * PLANAR_LINE_BYTES + PLANAR_LINE_BYTES);
    }
  }
  vga_refresh();
}

void set_dac_color(int index, uint8_t red, uint8_t green, uint8_t blue) {
  outp(DAC_MASK, 0xFF);
  outp(DAC_WRITE_INDEX, static_cast<uint8_t>(index));
  outp(DAC_DATA, red);
  outp(DAC_DATA, green);
  outp(DAC_DATA, blue);
}

void set_palette(const uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) set_dac_color(i, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
}

void video_reset() {
  for (int t = 0; t < NUM_SHADE_TABLES; ++t) {
    delete[] own_shade_tables[t];
    own_shade_tables[t] = nullptr;
    shade_tables[t] = nullptr;
  }
  std::memset(frame_memory, 0, sizeof frame_memory);
  frame_buffer = frame_memory;
  second_eye_buffer = nullptr;
  video_memory = 0xA0000;
  svga_mode = 0;
  clip_window = {0, 319, 0, 198};
  std::memset(div_table, 0, sizeof div_table);
  std::memset(shade_block, 0, sizeof shade_block);
  current_shade_table = nullptr;
  std::memset(palette, 0, sizeof palette);
  brightness = 0;
  vesa_state = VesaState{};
}
