#include "platform/stereo_flip.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/vga.h"
#include "platform/bytes.h"
#include "platform/dpmi.h"
#include "platform/interrupts_off.h"
#include "platform/planar.h"

StereoDriverState stereo_vga;

namespace {

namespace f = flip_field;

constexpr uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5;
constexpr uint16_t CRTC_INDEX = 0x3D4, CRTC_DATA = 0x3D5;
constexpr uint16_t MISC_WRITE = 0x3C2, MISC_READ = 0x3CC;
constexpr uint16_t INPUT_STATUS_0 = 0x3C2, INPUT_STATUS_1 = 0x3DA;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8, DAC_DATA = 0x3C9;
constexpr uint16_t RTC_INDEX = 0x70, RTC_DATA = 0x71;
constexpr uint16_t PIC1_COMMAND = 0x20, PIC2_COMMAND = 0xA0, PIC2_MASK = 0xA1;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint8_t RTC_A = 0x0A, RTC_B = 0x0B, RTC_C = 0x0C;
constexpr uint8_t RTC_PERIODIC = 0x40;
constexpr uint8_t IRQ8_MASK = 0x01;
constexpr uint8_t FLIP_VECTOR = 0x70;

constexpr uint8_t SEQ_MAP_MASK = 0x02, SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09, CRTC_START_HIGH = 0x0C, CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_VRETRACE_END = 0x11, CRTC_UNDERLINE = 0x14, CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t CRTC_PROTECT = 0x80;
constexpr uint8_t RETRACE_LATCHED = 0x80;  // input status 0
constexpr uint8_t IN_RETRACE = 0x08;       // input status 1
constexpr uint8_t CLOCK_SELECT = 0x0C, SECOND_CLOCK = 0x04;  // miscellaneous output

constexpr uint32_t VIDEO_WINDOW = 0xA0000;
constexpr uint32_t PLANE_LINE_BYTES = 80;  // one scan line of the 320-wide unchained screen
constexpr int PLANES = 4;
constexpr uint32_t PAGE_BYTES_VGA = 0x4000;
constexpr uint32_t CLEARED_PLANE_BYTES = 65535;
constexpr uint32_t HANDLER_CODE_BYTES = 4096;
constexpr uint32_t VESA_BUFFER_BYTES = 1024;
constexpr uint32_t BANK_BYTES = 65536;
constexpr int VESA_BANKS_CLEARED = 16;
constexpr uint16_t VBE_OK = 0x004F;
constexpr uint16_t VESA_LINEAR_BIT = 0x4000;
constexpr uint8_t SETTLE_FRAMES = 2;
constexpr uint8_t CALIBRATION_FRAMES = 60;
constexpr int SYNC_WIDTH = 320;

StereoDriverState& d = stereo_vga;

// The handler reaches the flip state through the code segment (its writable alias), never
// through the interrupted program's data.
uint32_t handler_state_linear = 0;

uint8_t* state_block(uint32_t linear) {
  return linear ? conv_ptr(linear + FLIP_STATE_OFFSET, FLIP_STATE_BYTES) : nullptr;
}
uint8_t* flip_state() { return state_block(d.dos_linear); }

uint32_t code_address(const void* code) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code)); }
const void* handler_code() { return reinterpret_cast<const void*>(&flip_irq_handler); }

CpuRegs dpmi(uint16_t function) {
  CpuRegs r;
  r.eax = function;
  return r;
}

bool call_dpmi(CpuRegs& r) {
  int386x(0x31, r);
  return r.cflag == 0;
}

RealModeRegs video_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  CpuRegs r;
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  int386x(0x10, r);
  RealModeRegs out{};
  out.eax = r.eax;
  out.ebx = r.ebx;
  out.ecx = r.ecx;
  out.edx = r.edx;
  return out;
}

// A VBE call that passes the VESA buffer in ES:DI (DPMI 0300h).
bool vbe_buffer_call(uint16_t ax, uint16_t cx) {
  RealModeRegs regs{};
  regs.eax = ax;
  regs.ecx = cx;
  regs.es = regs.ds = d.vesa_buffer.segment;
  regs.edi = 0;
  dpmi_real_int(0x10, &regs);
  return lo16(regs.eax) == VBE_OK;
}

uint8_t current_bios_mode() { return lo8(video_call(0x0F00).eax); }

uint8_t read_rtc(uint8_t reg) {
  outp(RTC_INDEX, reg);
  return inp(RTC_DATA);
}

void write_rtc(uint8_t reg, uint8_t value) {
  outp(RTC_INDEX, reg);
  outp(RTC_DATA, value);
}

void set_crtc(uint8_t index, uint8_t value) {
  outp(CRTC_INDEX, index);
  outp(CRTC_DATA, value);
}

uint8_t get_crtc(uint8_t index) {
  outp(CRTC_INDEX, index);
  return inp(CRTC_DATA);
}

void set_seq(uint8_t index, uint8_t value) {
  outp(SEQ_INDEX, index);
  outp(SEQ_DATA, value);
}

// The CRTC start address, with the CRTC index kept for whoever was using it.
void set_crtc_start(uint16_t start) {
  InterruptsOff off;
  uint8_t index = inp(CRTC_INDEX);
  set_crtc(CRTC_START_HIGH, static_cast<uint8_t>(start >> 8));
  set_crtc(CRTC_START_LOW, static_cast<uint8_t>(start));
  outp(CRTC_INDEX, index);
}

bool retrace_latched() { return (inp(INPUT_STATUS_0) & RETRACE_LATCHED) != 0; }

void set_display_start(uint16_t x, uint16_t y) { video_call(0x4F07, 0, x, y); }

void show_vesa_page(int page) { set_display_start(0, static_cast<uint16_t>(page * d.height)); }

void set_bank(int bank) {
  if (bank == d.current_bank) return;
  video_call(0x4F05, 0, 0, static_cast<uint16_t>(bank));
  d.current_bank = bank;
}

// A page's start as the flip state keeps it: the CRTC start address as low and high byte, or
// the (x, y) of a VESA display start.
void put_start(uint8_t* s, size_t field, int page) {
  if (d.vesa_active) {
    le::store_u16(s + field, 0);
    le::store_u16(s + field + 2, static_cast<uint16_t>(d.page_start[page]));
  } else {
    s[field] = static_cast<uint8_t>(d.page_start[page]);
    s[field + 1] = static_cast<uint8_t>(d.page_start[page] >> 8);
  }
}

// Shows the start kept in `field` at once (in the handler and when flipping stops).
void show_start(uint8_t* s, size_t field) {
  if (s[f::VESA]) {
    // The flip state has room for a protected-mode display-start service; this machine runs
    // no BIOS machine code, so there is none and int 10h sets the start.
    set_display_start(le::get_u16(s + field), le::get_u16(s + field + 2));
    return;
  }
  s[f::SAVED_CRTC_INDEX] = inp(CRTC_INDEX);
  set_crtc(CRTC_START_HIGH, s[field + 1]);
  set_crtc(CRTC_START_LOW, s[field]);
  outp(CRTC_INDEX, s[f::SAVED_CRTC_INDEX]);
}

// Clears the retrace latch and arms it for the next retrace, keeping the CRTC index.
void rearm_latch(uint8_t* s) {
  s[f::SAVED_CRTC_INDEX] = inp(CRTC_INDEX);
  outpw(CRTC_INDEX, le::get_u16(s + f::LATCH_CLEAR));
  outpw(CRTC_INDEX, le::get_u16(s + f::LATCH_ARM));
  outp(CRTC_INDEX, s[f::SAVED_CRTC_INDEX]);
}

// A frame boundary seen by the running flip: when the eye changed in the frame that ended,
// the count towards the next change starts again.
void frame_seen(uint8_t* s) {
  if (s[f::TOGGLED]) {
    s[f::TOGGLED] = 0;
    s[f::EYE_TICK] = 0;
  }
  rearm_latch(s);
}

void settle(uint8_t* s) {
  if (!retrace_latched()) return;
  ++s[f::FRAMES];
  rearm_latch(s);
  if (s[f::FRAMES] <= SETTLE_FRAMES) return;
  s[f::STATE] = FLIP_CALIBRATE;
  le::store_u16(s + f::TICK_SUM, 0);
  s[f::TICK] = 0;
  s[f::FRAMES] = 0;
  if (s[f::FAST_CLOCK]) outp(MISC_WRITE, static_cast<uint8_t>((s[f::SAVED_MISC] & ~CLOCK_SELECT) | SECOND_CLOCK));
}

void calibrate(uint8_t* s) {
  ++s[f::TICK];
  if (!retrace_latched()) return;
  ++s[f::FRAMES];
  le::store_u16(s + f::TICK_SUM, static_cast<uint16_t>(le::get_u16(s + f::TICK_SUM) + s[f::TICK]));
  s[f::TICK] = 0;
  rearm_latch(s);
  if (s[f::FRAMES] < CALIBRATION_FRAMES) return;
  int ticks = le::get_u16(s + f::TICK_SUM) / s[f::FRAMES];
  s[f::TICKS_PER_FRAME] = static_cast<uint8_t>(ticks);
  s[f::EXPECT_TICK] = static_cast<uint8_t>(ticks - 1);
  s[f::TIMEOUT_TICK] = static_cast<uint8_t>(ticks + 3);
  s[f::EYE_INTERVAL] = static_cast<uint8_t>(ticks + s[f::PHASE]);
  // A VESA display start takes a BIOS call: it is written one tick earlier.
  s[f::FLIP_TICK] = static_cast<uint8_t>(ticks - ticks / 8 - 1 - (s[f::VESA] ? 1 : 0));
  s[f::STATE] = FLIP_RUN;
  s[f::TICK] = 0;
  s[f::EYE_TICK] = 0;
  s[f::TOGGLED] = 0;
}

void run(uint8_t* s) {
  ++s[f::TICK];
  ++s[f::EYE_TICK];
  if (s[f::TICK] == s[f::FLIP_TICK]) show_start(s, s[f::EYE] == 0 ? f::RIGHT_START : f::LEFT_START);
  if (s[f::EYE_TICK] >= s[f::EYE_INTERVAL] && !s[f::TOGGLED]) {
    if (s[f::EYE_TICK] == s[f::TICK]) {
      if (s[f::WAIT_RETRACE]) {
        while (!retrace_latched()) {
        }
      }
      s[f::TOGGLED] = 1;
    } else {
      s[f::EYE_TICK] = s[f::TICK];
    }
    s[f::EYE] ^= 1;
  }
  bool retrace = retrace_latched();
  if (retrace && s[f::TICK] == s[f::EXPECT_TICK]) {
    s[f::EXPECT_TICK] = std::max<uint8_t>(static_cast<uint8_t>(s[f::EXPECT_TICK] - 1), 1);
    s[f::TICK] = 1;
    frame_seen(s);
  } else if (retrace && s[f::TICK] > s[f::EXPECT_TICK]) {
    s[f::TICK] = 0;
    frame_seen(s);
  } else if (!retrace && s[f::TICK] >= s[f::TIMEOUT_TICK]) {
    s[f::TICK] = static_cast<uint8_t>(s[f::TICK] - s[f::TICKS_PER_FRAME]);
    if (s[f::TOGGLED]) {
      s[f::TOGGLED] = 0;
      s[f::EYE_TICK] = s[f::TICK];
    }
    rearm_latch(s);
  }
}

void resync(uint8_t* s) {
  if (!retrace_latched()) return;
  rearm_latch(s);
  s[f::TICK] = 0;
  s[f::EYE_TICK] = 0;
  s[f::TOGGLED] = 0;
  s[f::STATE] = FLIP_RUN;
}

// ---------------------------------------------------------------------------------------------
// The clock and the interrupt.

void start_flip_clock() {
  InterruptsOff off;
  d.saved_rtc_a = read_rtc(RTC_A);
  if (d.flip_rate_adjust != 0) {
    int rate = std::clamp((d.saved_rtc_a & 0x0F) - d.flip_rate_adjust, 0, 15);
    write_rtc(RTC_A, static_cast<uint8_t>((d.saved_rtc_a & 0xF0) | rate));
  }
  d.saved_rtc_b = read_rtc(RTC_B);
  write_rtc(RTC_B, d.saved_rtc_b | RTC_PERIODIC);
  read_rtc(RTC_C);
  d.saved_slave_mask = inp(PIC2_MASK);
  outp(PIC2_MASK, d.saved_slave_mask & static_cast<uint8_t>(~IRQ8_MASK));
}

void stop_flip_clock() {
  InterruptsOff off;
  write_rtc(RTC_A, d.saved_rtc_a);
  write_rtc(RTC_B, d.saved_rtc_b);
  outp(PIC2_MASK, d.saved_slave_mask);
}

void flip_start() {
  uint8_t* s = flip_state();
  if (!s || s[f::STATE] != FLIP_IDLE) return;
  InterruptsOff off;
  uint8_t index = inp(CRTC_INDEX);
  s[f::EYE] = 0;
  s[f::FRAMES] = 0;
  s[f::STATE] = FLIP_SETTLE;
  s[f::SAVED_MISC] = inp(MISC_READ);
  uint8_t r11 = get_crtc(CRTC_VRETRACE_END);
  s[f::SAVED_CRTC11] = r11;
  uint8_t clear = static_cast<uint8_t>((r11 & 0xCF) | 0x20);
  uint8_t arm = static_cast<uint8_t>((r11 & 0xCF) | 0x10);
  le::store_u16(s + f::LATCH_CLEAR, static_cast<uint16_t>(clear << 8 | CRTC_VRETRACE_END));
  le::store_u16(s + f::LATCH_ARM, static_cast<uint16_t>(arm << 8 | CRTC_VRETRACE_END));
  outpw(CRTC_INDEX, le::get_u16(s + f::LATCH_CLEAR));
  outpw(CRTC_INDEX, le::get_u16(s + f::LATCH_ARM));
  outp(CRTC_INDEX, index);
  read_rtc(RTC_C);
}

void flip_stop() {
  uint8_t* s = flip_state();
  if (!s || s[f::STATE] == FLIP_IDLE) return;
  InterruptsOff off;
  uint8_t index = inp(CRTC_INDEX);
  s[f::STATE] = FLIP_IDLE;
  s[f::TICK] = 0;
  s[f::EYE_TICK] = 0;
  if (s[f::FAST_CLOCK]) outp(MISC_WRITE, s[f::SAVED_MISC]);
  set_crtc(CRTC_VRETRACE_END, s[f::SAVED_CRTC11]);
  outp(CRTC_INDEX, index);
  show_start(s, f::LEFT_START);
  read_rtc(RTC_C);
}

// Installs the handler on int 70h with its state block in DOS memory and starts the clock.
// The machine delivers every interrupt to the protected-mode handler, so the DOS block holds
// no real-mode copy of it and the real-mode vector stays as it is.
bool open_flip_irq() {
  CpuRegs get = dpmi(0x0204);
  get.ebx = FLIP_VECTOR;
  call_dpmi(get);
  d.saved_vector_selector = lo16(get.ecx);
  d.saved_vector_offset = get.edx;

  d.dos_linear = dos_block_alloc(&d.dos_block, FLIP_DOS_BLOCK_BYTES);
  uint8_t* block = d.dos_linear ? conv_ptr(d.dos_linear, FLIP_DOS_BLOCK_BYTES) : nullptr;
  if (!block) {
    d.dos_linear = 0;
    return false;
  }
  std::memset(block, 0, FLIP_DOS_BLOCK_BYTES);
  dpmi_lock_region(handler_code(), HANDLER_CODE_BYTES);
  dpmi_lock_region(block, FLIP_DOS_BLOCK_BYTES);

  static const IrqHandler code = flip_irq_handler;
  CpuRegs set = dpmi(0x0205);
  set.ebx = FLIP_VECTOR;
  set.ecx = PROGRAM_CODE_SELECTOR;
  set.edx = code_address(handler_code());
  set.es_edi = const_cast<IrqHandler*>(&code);
  call_dpmi(set);

  CpuRegs alias = dpmi(0x000A);
  alias.ebx = PROGRAM_CODE_SELECTOR;
  d.alias_selector = call_dpmi(alias) ? lo16(alias.eax) : 0;
  // Written through the alias: where the handler finds its state.
  handler_state_linear = d.dos_linear;

  start_flip_clock();
  return true;
}

void close_flip_irq() {
  stop_flip_clock();
  if (d.alias_selector) {
    CpuRegs r = dpmi(0x0001);
    r.ebx = d.alias_selector;
    call_dpmi(r);
    d.alias_selector = 0;
  }
  CpuRegs set = dpmi(0x0205);
  set.ebx = FLIP_VECTOR;
  set.ecx = d.saved_vector_selector;
  set.edx = d.saved_vector_offset;
  call_dpmi(set);
  handler_state_linear = 0;
  dpmi_unlock_region(conv_ptr(d.dos_linear, FLIP_DOS_BLOCK_BYTES), FLIP_DOS_BLOCK_BYTES);
  dpmi_unlock_region(handler_code(), HANDLER_CODE_BYTES);
  dos_block_free(&d.dos_block);
  d.dos_block = DosBlock{};
  d.dos_linear = 0;
}

// ---------------------------------------------------------------------------------------------
// VESA.

void vesa_stereo_open() {
  d.vbe_level = 0;
  d.vesa_buffer_linear = dos_block_alloc(&d.vesa_buffer, VESA_BUFFER_BYTES);
  const uint8_t* info = d.vesa_buffer_linear ? conv_ptr(d.vesa_buffer_linear, VESA_BUFFER_BYTES) : nullptr;
  if (!info) return;
  if (!vbe_buffer_call(0x4F00, 0) || std::memcmp(info, "VESA", 4) != 0) return;
  std::memcpy(d.controller_info, info, sizeof d.controller_info);
  d.vbe_level = le::get_u16(info + 4) < 0x0200 ? 1 : 2;
}

void vesa_stereo_close() {
  if (d.vesa_buffer_linear) dos_block_free(&d.vesa_buffer);
  d.vesa_buffer = DosBlock{};
  d.vesa_buffer_linear = 0;
  d.vbe_level = 0;
  d.vesa_mode_set = 0;
}

// The VBE 2.0 protected-mode interface is BIOS machine code, which this machine does not run:
// display starts and banks go through int 10h in every VESA mode.
bool vesa_stereo_set_mode(uint16_t mode) {
  const uint8_t* info = d.vesa_buffer_linear ? conv_ptr(d.vesa_buffer_linear, sizeof d.mode_info) : nullptr;
  if (!info || !vbe_buffer_call(0x4F01, mode)) return false;
  std::memcpy(d.mode_info, info, sizeof d.mode_info);
  d.linear_frame_buffer = (le::get_u16(info) & 0x80) != 0;
  uint16_t set = d.linear_frame_buffer ? static_cast<uint16_t>(mode | VESA_LINEAR_BIT) : mode;
  if (lo16(video_call(0x4F02, set).eax) != VBE_OK) return false;
  d.width = 320;
  d.height = 200;
  d.vesa_mode_set = 1;
  d.current_bank = -1;
  if (!d.linear_frame_buffer) {
    for (int bank = 0; bank < VESA_BANKS_CLEARED; ++bank) {
      set_bank(bank);
      vga_mem_fill(VIDEO_WINDOW, 0, BANK_BYTES);
    }
  }
  return true;
}

// Writes `count` bytes at a byte offset of banked video memory, switching banks where the run
// crosses one.
void vesa_write(uint32_t offset, const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    set_bank(static_cast<int>(offset / BANK_BYTES));
    uint32_t in_bank = std::min(count, BANK_BYTES - offset % BANK_BYTES);
    vga_mem_write(VIDEO_WINDOW + offset % BANK_BYTES, bytes, in_bank);
    offset += in_bank;
    bytes += in_bank;
    count -= in_bank;
  }
}

// ---------------------------------------------------------------------------------------------
// The tweaked VGA mode.

void set_tweaked_mode() {
  if (d.params.keep_palette) video_call(0x1201, 0x31);
  // Switch at the start of a retrace, so the monitor sees no torn frame.
  while (inp(INPUT_STATUS_1) & IN_RETRACE) {
  }
  while (!(inp(INPUT_STATUS_1) & IN_RETRACE)) {
  }
  {
    InterruptsOff off;
    video_call(0x0013);
    set_seq(SEQ_MEMORY_MODE, 0x06);  // chain 4 off, odd/even off
    set_crtc(CRTC_VRETRACE_END, static_cast<uint8_t>(get_crtc(CRTC_VRETRACE_END) & ~CRTC_PROTECT));
    set_crtc(CRTC_MAX_SCAN_LINE, 0x41);  // each line twice: 200 lines
    set_crtc(CRTC_UNDERLINE, 0x00);      // double-word mode off
    set_crtc(CRTC_MODE_CONTROL, 0xE3);   // byte mode
    set_crtc(CRTC_VRETRACE_END, static_cast<uint8_t>(get_crtc(CRTC_VRETRACE_END) | CRTC_PROTECT));
  }
  set_seq(SEQ_MAP_MASK, 0x0F);
  vga_mem_fill(VIDEO_WINDOW, 0, CLEARED_PLANE_BYTES);
  set_seq(SEQ_MAP_MASK, 0x01);
  if (d.params.keep_palette) video_call(0x1200, 0x31);
}

// One plane's bytes of a rectangle in a VGA page: pixel column c lies in plane c & 3 at byte
// c / 4 of its scan line.
void blit_vga(int page, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* source, uint32_t pitch) {
  uint8_t row[PLANE_LINE_BYTES];
  uint32_t base = VIDEO_WINDOW + d.page_start[page];
  for (int p = 0; p < PLANES; ++p) {
    uint32_t first = (static_cast<uint32_t>(p) - x) & 3;  // the rectangle's first column in this plane
    if (first >= w) continue;
    uint32_t count = (w - first + 3) / 4;
    uint32_t column = (x + first) / 4;
    set_seq(SEQ_MAP_MASK, static_cast<uint8_t>(1 << p));
    for (uint32_t r = 0; r < h; ++r) {
      const uint8_t* src = source + size_t(r) * pitch + first;
      for (uint32_t i = 0; i < count; ++i) row[i] = src[size_t(i) * 4];
      vga_mem_write(base + (y + r) * PLANE_LINE_BYTES + column, row, count);
    }
  }
}

void blit_vesa(int page, uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* source, uint32_t pitch) {
  uint32_t line_bytes = static_cast<uint32_t>(d.width);
  for (uint32_t r = 0; r < h; ++r) {
    uint32_t offset = (d.page_start[page] + y + r) * line_bytes + x;
    vesa_write(offset, source + size_t(r) * pitch, w);
  }
}

void paint_sync_lines() {
  uint8_t row[SYNC_WIDTH];
  for (int page = 0; page < STEREO_PAGES; ++page) {
    // The left eye's pages are marked white over one quarter of the line, the right eye's
    // over three quarters.
    int white = page % 2 == 0 ? SYNC_WIDTH / 4 : SYNC_WIDTH * 3 / 4;
    std::memset(row, d.white_index, white);
    std::memset(row + white, d.black_index, SYNC_WIDTH - white);
    if (d.vesa_active) {
      vesa_write((d.page_start[page] + d.height - 1) * static_cast<uint32_t>(d.width), row, SYNC_WIDTH);
    } else {
      write_planar_row(row, VIDEO_WINDOW + d.page_start[page] + (d.height - 1) * PLANE_LINE_BYTES);
    }
  }
}

void set_dac_entry(uint8_t index, uint8_t level) {
  outp(DAC_WRITE_INDEX, index);
  for (int i = 0; i < 3; ++i) outp(DAC_DATA, level);
}

}  // namespace

FlipState read_flip_state() {
  FlipState st{};
  const uint8_t* s = flip_state();
  if (!s) return st;
  st.fast_clock = s[f::FAST_CLOCK];
  st.phase = s[f::PHASE];
  st.wait_retrace = s[f::WAIT_RETRACE];
  st.state = s[f::STATE];
  st.tick = s[f::TICK];
  st.eye_tick = s[f::EYE_TICK];
  st.frames = s[f::FRAMES];
  st.latch_clear = le::get_u16(s + f::LATCH_CLEAR);
  st.latch_arm = le::get_u16(s + f::LATCH_ARM);
  st.toggled = s[f::TOGGLED];
  st.ticks_per_frame = s[f::TICKS_PER_FRAME];
  st.flip_tick = s[f::FLIP_TICK];
  st.eye_interval = s[f::EYE_INTERVAL];
  st.expect_tick = s[f::EXPECT_TICK];
  st.timeout_tick = s[f::TIMEOUT_TICK];
  st.tick_sum = le::get_u16(s + f::TICK_SUM);
  st.eye = s[f::EYE];
  st.saved_misc = s[f::SAVED_MISC];
  st.saved_crtc11 = s[f::SAVED_CRTC11];
  st.saved_crtc_index = s[f::SAVED_CRTC_INDEX];
  st.vesa = s[f::VESA];
  st.left_start[0] = le::get_u16(s + f::LEFT_START);
  st.left_start[1] = le::get_u16(s + f::LEFT_START + 2);
  st.right_start[0] = le::get_u16(s + f::RIGHT_START);
  st.right_start[1] = le::get_u16(s + f::RIGHT_START + 2);
  st.display_start_service = le::get_u32(s + f::DISPLAY_START_SERVICE);
  return st;
}

void flip_irq_handler() {
  uint8_t* s = state_block(handler_state_linear);
  if (s) {
    switch (s[f::STATE]) {
      case FLIP_SETTLE: settle(s); break;
      case FLIP_CALIBRATE: calibrate(s); break;
      case FLIP_RUN: run(s); break;
      case FLIP_RESYNC: resync(s); break;
      default: break;
    }
  }
  read_rtc(RTC_C);
  outp(PIC2_COMMAND, END_OF_INTERRUPT);
  outp(PIC1_COMMAND, END_OF_INTERRUPT);
}

int32_t vga_stereo_init() {
  if (d.initialised) return 0;
  d.startup_bios_mode = current_bios_mode();
  d.params = StereoParams{};
  vesa_stereo_open();
  for (int i = 0; i < STEREO_PAGES; ++i) d.page_start[i] = i * PAGE_BYTES_VGA;
  d.flip_rate_adjust = -2;
  if (!open_flip_irq()) {
    vesa_stereo_close();
    return 0;
  }
  uint8_t* s = flip_state();
  s[f::FAST_CLOCK] = 1;
  s[f::WAIT_RETRACE] = 0;
  s[f::PHASE] = 0;
  put_start(s, f::LEFT_START, 0);
  put_start(s, f::RIGHT_START, 1);
  d.initialised = 1;
  return 1;
}

int32_t vga_stereo_shutdown() {
  if (!d.initialised) return 0;
  flip_stop();
  d.flipping = 0;
  close_flip_irq();
  // The VESA buffer is given back whether or not a VESA BIOS answered.
  vesa_stereo_close();
  video_call(static_cast<uint8_t>(d.startup_bios_mode));
  d.vesa_active = 0;
  d.initialised = 0;
  return 1;
}

int32_t vga_stereo_set_mode(uint16_t mode) {
  if (!d.initialised || mode != STEREO_MODE_UNCHAINED) return 0;
  if (d.flipping) {
    flip_stop();
    d.flipping = 0;
  }
  d.vesa_active = 0;
  d.switch_bios_mode = current_bios_mode();
  if (d.vbe_level == 2 && vesa_stereo_set_mode(STEREO_VESA_MODE)) {
    d.vesa_active = 1;
  } else {
    set_tweaked_mode();
    d.width = LOW_WIDTH;
    d.height = LOW_HEIGHT;
  }
  d.mode = mode;
  d.shown_pair = 0;
  // The bottom row of every page holds its sync line.
  d.usable_width = d.width;
  d.usable_height = d.height - 1;
  uint8_t* s = flip_state();
  {
    InterruptsOff off;
    for (int i = 0; i < STEREO_PAGES; ++i) {
      d.page_start[i] = d.vesa_active ? static_cast<uint32_t>(i * d.height) : i * PAGE_BYTES_VGA;
    }
    s[f::VESA] = d.vesa_active ? static_cast<uint8_t>(d.vbe_level) : 0;
    put_start(s, f::LEFT_START, 0);
    put_start(s, f::RIGHT_START, 1);
    le::store_u16(s + f::DISPLAY_START_SERVICE, 0);
    le::store_u16(s + f::DISPLAY_START_SERVICE + 2, 0);
  }
  if (d.vesa_active) {
    show_vesa_page(0);
  } else {
    set_crtc_start(static_cast<uint16_t>(d.page_start[0]));
  }
  return 1;
}

int32_t vga_stereo_blit(int32_t eye, uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint8_t* source) {
  if (width == 0 || height == 0 || !source) return 0;
  bool early = d.shown_pair <= 1;
  int page = eye ? (early ? 3 : 1) : (early ? 2 : 0);
  d.next_page = page;
  // A rectangle that starts beyond the usable area draws nothing.
  if (x >= d.usable_width || y >= d.usable_height) return 0;
  uint32_t w = std::min<uint32_t>(width, static_cast<uint32_t>(d.usable_width - x));
  uint32_t h = std::min<uint32_t>(height, static_cast<uint32_t>(d.usable_height - y));
  // Source rows lie as the caller laid them out, also when the rectangle was clipped.
  uint32_t pitch = width;
  if (w < static_cast<uint32_t>(d.usable_width) && d.params.source_pitch > 0) {
    pitch = static_cast<uint32_t>(d.params.source_pitch);
  }
  if (d.vesa_active) {
    blit_vesa(page, x, y, w, h, source, pitch);
  } else {
    blit_vga(page, x, y, w, h, source, pitch);
  }
  return 1;
}

int32_t vga_stereo_show_page() {
  uint8_t* s = flip_state();
  if (!d.initialised || !s) return 0;
  bool early = d.shown_pair <= 1;
  int left = early ? 2 : 0;
  {
    InterruptsOff off;
    put_start(s, f::LEFT_START, left);
    put_start(s, f::RIGHT_START, left + 1);
  }
  if (!d.flipping) {
    if (d.vesa_active) {
      show_vesa_page(d.next_page);
    } else {
      set_crtc_start(static_cast<uint16_t>(d.page_start[left]));
    }
  }
  static const int FOLLOWING[STEREO_PAGES] = {2, 3, 0, 1};
  d.shown_pair = std::clamp(d.next_page, 0, STEREO_PAGES - 1);
  d.next_page = FOLLOWING[d.shown_pair];
  // The frame is handed over: the machine paces to the refresh, as at every present.
  vga_refresh();
  return 1;
}

int32_t vga_stereo_enable(int32_t flag) {
  if (!d.initialised) return 0;
  if (flag) {
    if (d.flipping) return 0;
    paint_sync_lines();
    flip_start();
    d.flipping = 1;
  } else if (d.flipping) {
    flip_stop();
    d.flipping = 0;
  }
  return 1;
}

int32_t vga_stereo_set_black(uint8_t index) {
  d.black_index = index;
  set_dac_entry(index, 0);
  return 1;
}

int32_t vga_stereo_set_white(uint8_t index) {
  d.white_index = index;
  set_dac_entry(index, 63);
  return 1;
}

int32_t vga_stereo_get_params(StereoParams* params) {
  const uint8_t* s = flip_state();
  if (!params || !s) return 0;
  *params = StereoParams{};
  d.params.interleave = d.interleave;
  d.params.fast_clock = s[f::FAST_CLOCK];
  d.params.wait_retrace = s[f::WAIT_RETRACE];
  d.params.phase = s[f::PHASE];
  d.params.rate_adjust = d.flip_rate_adjust;
  *params = d.params;
  return 1;
}

int32_t vga_stereo_set_params(const StereoParams* params) {
  uint8_t* s = flip_state();
  if (!params || !s) return 0;
  d.params = *params;
  {
    InterruptsOff off;
    d.interleave = params->interleave;
    s[f::FAST_CLOCK] = static_cast<uint8_t>(params->fast_clock);
    s[f::WAIT_RETRACE] = static_cast<uint8_t>(params->wait_retrace);
    s[f::PHASE] = static_cast<uint8_t>(params->phase);
  }
  if (params->rate_adjust != d.flip_rate_adjust) {
    flip_stop();
    stop_flip_clock();
    d.flip_rate_adjust = params->rate_adjust;
    start_flip_clock();
    // A new rate needs a new calibration: a running flip starts over rather than stopping.
    if (d.flipping) flip_start();
  }
  return 1;
}
