// The stand-in video card: video BIOS (int 10h with the VESA functions), the VGA registers,
// 512 KB of video memory behind the A0000h window, and the scan-out that turns video memory
// into the displayed picture.
#include "machine/vga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/devices.h"
#include "machine/machine.h"

namespace {

constexpr int64_t US_PER_SECOND = 1000000;
// Vertical retrace: two of the 449 scan lines of a 70 Hz frame.
constexpr int64_t RETRACE_US = 64;
constexpr uint32_t BANKS = VGA_VRAM_BYTES / VGA_WINDOW_SIZE;

constexpr int TEXT_WIDTH = 640, TEXT_HEIGHT = 400;
constexpr int VGA_WIDTH = 320, VGA_SCAN_LINES = 400;
constexpr int VESA_WIDTH = 640, VESA_HEIGHT = 480;
constexpr int VESA_LOW_WIDTH = 320, VESA_LOW_HEIGHT = 200;
constexpr uint16_t VESA_MODE_640 = 0x101;
constexpr uint16_t VESA_MODE_320 = 0x153;
// AH=0Fh has no BIOS number for a VESA mode; this one sets nothing when handed back.
constexpr uint8_t NO_BIOS_MODE = 0xFF;

enum class Mode { Text, Vga256, Vesa640, Vesa320 };

bool vesa_mode(Mode m) { return m == Mode::Vesa640 || m == Mode::Vesa320; }
int vesa_width(Mode m) { return m == Mode::Vesa320 ? VESA_LOW_WIDTH : VESA_WIDTH; }

// The standard registers a mode set loads.
struct ModeRegs {
  uint8_t misc;
  uint8_t seq[5];
  uint8_t crtc[25];
  uint8_t gc[9];
};

const ModeRegs TEXT_03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}};

const ModeRegs VGA_13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}};

// The 640x480 timing of the VGA's 16-colour mode with the 256-colour settings of mode 13h.
const ModeRegs VESA_101 = {
    0xE3,
    {0x01, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x50, 0x40, 0xE7, 0x04, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}};

struct Card {
  Mode mode = Mode::Text;
  uint8_t bios_mode = 0x03;
  VesaBios vesa_bios = VesaBios::Present;
  std::vector<uint8_t> vram = std::vector<uint8_t>(VGA_VRAM_BYTES, 0);

  uint8_t misc = 0;
  uint8_t seq_index = 0, seq[8] = {};
  uint8_t gc_index = 0, gc[16] = {};
  uint8_t crtc_index = 0, crtc[256] = {};  // extended indices read back what was written

  // The DAC: 6-bit components; a written entry takes effect with its third component.
  uint8_t dac[768] = {};
  uint8_t pel_mask = 0xFF;
  uint8_t write_index = 0, read_index = 0;
  int write_component = 0, read_component = 0;
  uint8_t write_latch[3] = {};
  bool dac_reading = false;

  uint16_t window[2] = {};    // VESA windows A and B, in 64 KB units; A is the one mapped
  uint32_t vesa_start = 0;    // display start in the VESA modes, a byte offset
  VideoBiosExtension extension;

  // Input status 0 bit 7: set by the first retrace that starts after CRTC 11h bit 4 arms it.
  bool latch_armed = false, latch_pending = false;
  int64_t latch_armed_at = 0;

  // The last status reads, to tell a polling loop from a single look.
  int64_t status1_at = -1, status0_at = -1;
  uint8_t status1_value = 0, status0_value = 0;

  std::vector<uint8_t> picture = std::vector<uint8_t>(size_t(VESA_WIDTH) * VESA_HEIGHT, 0);
  int pic_width = 0, pic_height = 0;
  // Mode 101h: video memory or the DAC changed since the last picture. The monitor shows them
  // at the next refresh, as it would on the PC (films write straight to the screen).
  bool shown_dirty = false;
  uint8_t pic_rgb[768] = {};
  Mode pic_mode = Mode::Text;  // the mode and display start the picture was built with
  uint32_t pic_start = 0;
  uint32_t latched_start = 0;  // the display start taken at the last retrace (or mode set)
  int64_t scanned_frame = 0;   // the last refresh the monitor has looked at
};

Card& card() {
  static Card c;
  return c;
}

// ---------------------------------------------------------------------------------------------
// The 70 Hz refresh in machine time: frame k starts at k * 1e6 / 70 us with its retrace.

int64_t frame_start(int64_t k) { return k * US_PER_SECOND / REFRESH_HZ; }
int64_t frame_of(int64_t t) { return ((t + 1) * REFRESH_HZ - 1) / US_PER_SECOND; }
bool in_retrace(int64_t t) { return t < frame_start(frame_of(t)) + RETRACE_US; }
int64_t next_retrace_edge(int64_t t) {
  int64_t start = frame_start(frame_of(t));
  return t < start + RETRACE_US ? start + RETRACE_US : frame_start(frame_of(t) + 1);
}

bool virtual_clock() { return machine_settings().clock == ClockKind::Virtual; }

// A retrace that begins at the very moment the latch is armed began before it: only a later
// one sets it.
void update_latch(int64_t now) {
  Card& c = card();
  if (c.latch_armed && !c.latch_pending && frame_start(frame_of(now)) > c.latch_armed_at) c.latch_pending = true;
}

// Under the virtual clock nothing moves machine time while a program polls, so a second read
// at the same instant that finds nothing changed lets time run to the next edge.
uint8_t read_status1() {
  Card& c = card();
  int64_t now = machine_time_us();
  auto value = [](int64_t t) -> uint8_t { return in_retrace(t) ? 0x09 : 0x00; };
  uint8_t v = value(now);
  if (virtual_clock() && now == c.status1_at && v == c.status1_value) {
    machine_advance_us(next_retrace_edge(now) - now);
    now = machine_time_us();
    v = value(now);
  }
  c.status1_at = now;
  c.status1_value = v;
  return v;
}

uint8_t read_status0() {
  Card& c = card();
  int64_t now = machine_time_us();
  update_latch(now);
  uint8_t v = c.latch_pending ? 0x80 : 0x00;
  if (virtual_clock() && c.latch_armed && !c.latch_pending && now == c.status0_at && v == c.status0_value) {
    machine_advance_us(frame_start(frame_of(now) + 1) - now);
    now = machine_time_us();
    update_latch(now);
    v = c.latch_pending ? 0x80 : 0x00;
  }
  c.status0_at = now;
  c.status0_value = v;
  return v;
}

void write_crtc(uint8_t value) {
  Card& c = card();
  // Register 11h bit 7 protects registers 0 to 7, all but the line compare's bit 8 (7, bit 4).
  if ((c.crtc[0x11] & 0x80) && c.crtc_index <= 7) {
    if (c.crtc_index == 7) c.crtc[7] = static_cast<uint8_t>((c.crtc[7] & ~0x10) | (value & 0x10));
    return;
  }
  c.crtc[c.crtc_index] = value;
  if (c.crtc_index != 0x11) return;
  // Bit 4 clear holds the retrace latch cleared; setting it arms the latch for the next retrace.
  if (!(value & 0x10)) {
    c.latch_armed = false;
    c.latch_pending = false;
  } else if (!c.latch_armed) {
    c.latch_armed = true;
    c.latch_pending = false;
    c.latch_armed_at = machine_time_us();
  }
}

// ---------------------------------------------------------------------------------------------
// Scan-out.

void copy_wrapped(uint8_t* dst, size_t n, const uint8_t* memory, size_t size, size_t from) {
  from %= size;
  while (n > 0) {
    size_t chunk = std::min(n, size - from);
    std::memcpy(dst, memory + from, chunk);
    dst += chunk;
    n -= chunk;
    from = 0;
  }
}

// The display start as the CRTC or the VESA BIOS holds it.
uint32_t display_start() {
  const Card& c = card();
  if (vesa_mode(c.mode)) return c.vesa_start;
  return (uint32_t(c.crtc[0x0C]) << 8) | c.crtc[0x0D];
}

// Memory rows mode 101h shows: the display end (with its bits 8 and 9 in the overflow
// register) over the scan lines per row, halved by double scanning. Each row is pictured once.
int vesa_shown_rows() {
  const Card& c = card();
  int display_end = c.crtc[0x12] | ((c.crtc[0x07] >> 1) & 1) << 8 | ((c.crtc[0x07] >> 6) & 1) << 9;
  int rows = (display_end + 1) / ((c.crtc[0x09] & 0x1F) + 1);
  if (c.crtc[0x09] & 0x80) rows /= 2;
  return std::clamp(rows, 1, VESA_HEIGHT);
}

void build_picture() {
  Card& c = card();
  uint8_t* out = c.picture.data();
  c.pic_mode = c.mode;
  c.pic_start = c.latched_start;
  c.shown_dirty = false;
  switch (c.mode) {
    case Mode::Text:
      // Text is not drawn: the console goes to the terminal.
      c.pic_width = TEXT_WIDTH;
      c.pic_height = TEXT_HEIGHT;
      std::memset(out, 0, size_t(TEXT_WIDTH) * TEXT_HEIGHT);
      break;
    case Mode::Vesa640:
    case Mode::Vesa320: {
      int width = vesa_width(c.mode);
      c.pic_width = width;
      c.pic_height = c.mode == Mode::Vesa320 ? VESA_LOW_HEIGHT : vesa_shown_rows();
      for (int y = 0; y < c.pic_height; ++y) {
        copy_wrapped(out + size_t(y) * width, width, c.vram.data(), VGA_VRAM_BYTES, c.latched_start + size_t(y) * width);
      }
      break;
    }
    case Mode::Vga256: {
      // Each memory row is shown on (max scan line + 1) scan lines, twice that with double
      // scanning; the start address and the offset count four pixels per unit, as the
      // planes hold four neighbouring pixels at each address.
      int cell = (c.crtc[0x09] & 0x1F) + 1;
      if (c.crtc[0x09] & 0x80) cell *= 2;
      int rows = VGA_SCAN_LINES / cell;
      size_t pitch = size_t(c.crtc[0x13]) * 8;
      size_t start = size_t(c.latched_start) * 4;
      c.pic_width = VGA_WIDTH;
      c.pic_height = rows;
      for (int y = 0; y < rows; ++y) {
        copy_wrapped(out + size_t(y) * VGA_WIDTH, VGA_WIDTH, c.vram.data(), VGA_PLANAR_BYTES, start + y * pitch);
      }
      break;
    }
  }
  size_t count = size_t(c.pic_width) * c.pic_height;
  if (c.pel_mask != 0xFF) {
    for (size_t i = 0; i < count; ++i) out[i] &= c.pel_mask;
  }
  for (int i = 0; i < 768; ++i) {
    uint8_t v = c.dac[i] & 0x3F;
    c.pic_rgb[i] = static_cast<uint8_t>(v << 2 | v >> 4);
  }
}

void show_picture() {
  Card& c = card();
  build_picture();
  HostPicture p;
  p.width = c.pic_width;
  p.height = c.pic_height;
  p.pixels = c.picture.data();
  p.rgb = c.pic_rgb;
  machine_show_picture(p);
}

// The monitor at the start of each refresh: the CRTC latches the display start as the
// retrace begins, so a start written during a frame shows from the next refresh on. A
// picture built between refreshes (at a present) shows the start of the refresh under way.
int64_t next_refresh() { return frame_start(card().scanned_frame + 1); }

void scan_out() {
  Card& c = card();
  c.scanned_frame = frame_of(machine_time_us());
  c.latched_start = display_start();
  // Before the first picture the monitor has nothing to show.
  bool rows_changed = c.mode == Mode::Vesa640 && c.pic_height != vesa_shown_rows();
  if (c.pic_width > 0 && (c.mode != c.pic_mode || c.latched_start != c.pic_start || rows_changed || c.shown_dirty))
    show_picture();
}

// ---------------------------------------------------------------------------------------------
// Modes.

void load_mode(Mode mode, uint8_t bios_mode, const ModeRegs& regs, bool clear) {
  Card& c = card();
  c.mode = mode;
  c.bios_mode = bios_mode;
  c.misc = regs.misc;
  std::memset(c.seq, 0, sizeof c.seq);
  std::memset(c.gc, 0, sizeof c.gc);
  std::memset(c.crtc, 0, sizeof c.crtc);
  std::memcpy(c.seq, regs.seq, sizeof regs.seq);
  std::memcpy(c.gc, regs.gc, sizeof regs.gc);
  std::memcpy(c.crtc, regs.crtc, sizeof regs.crtc);
  c.seq_index = c.gc_index = c.crtc_index = 0;
  c.pel_mask = 0xFF;
  c.window[0] = c.window[1] = 0;
  c.vesa_start = 0;
  c.latch_armed = (regs.crtc[0x11] & 0x10) != 0;
  c.latch_pending = false;
  c.latch_armed_at = machine_time_us();
  c.latched_start = 0;
  if (clear) std::fill(c.vram.begin(), c.vram.end(), 0);
}

// The BIOS modes the card knows; others are ignored, as a BIOS does.
bool set_bios_mode(uint8_t mode, bool clear) {
  if (mode == 0x03) {
    load_mode(Mode::Text, mode, TEXT_03, clear);
  } else if (mode == 0x13) {
    load_mode(Mode::Vga256, mode, VGA_13, clear);
  } else {
    return false;
  }
  show_picture();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Video BIOS.

// The real-mode register block is packed, so its fields are changed by value.
uint32_t with_lo16(uint32_t reg, uint16_t v) {
  set_lo16(reg, v);
  return reg;
}
uint32_t with_lo8(uint32_t reg, uint8_t v) {
  set_lo8(reg, v);
  return reg;
}
uint32_t with_hi8(uint32_t reg, uint8_t v) {
  set_hi8(reg, v);
  return reg;
}

void put16(uint8_t* p, size_t at, uint16_t v) {
  p[at] = static_cast<uint8_t>(v);
  p[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, size_t at, uint32_t v) {
  put16(p, at, static_cast<uint16_t>(v));
  put16(p, at + 2, static_cast<uint16_t>(v >> 16));
}

// VBE 1.2 controller information; the mode list and the OEM name live in its reserved area.
void fill_controller_info(uint8_t* p, uint16_t segment, uint16_t offset) {
  constexpr uint16_t MODE_LIST = 0x20, OEM_NAME = 0x40;
  std::memset(p, 0, 256);
  std::memcpy(p, "VESA", 4);
  put16(p, 0x04, card().vesa_bios == VesaBios::Vbe2 ? 0x0200 : 0x0102);
  put32(p, 0x06, uint32_t(segment) << 16 | uint16_t(offset + OEM_NAME));
  put32(p, 0x0E, uint32_t(segment) << 16 | uint16_t(offset + MODE_LIST));
  put16(p, 0x12, static_cast<uint16_t>(BANKS));  // memory in 64 KB blocks
  size_t at = MODE_LIST;
  if (card().vesa_bios == VesaBios::Present || card().vesa_bios == VesaBios::Vbe2) {
    put16(p, at, VESA_MODE_640);
    at += 2;
  }
  if (card().vesa_bios == VesaBios::Vbe2) {
    put16(p, at, VESA_MODE_320);
    at += 2;
  }
  put16(p, at, 0xFFFF);
  std::memcpy(p + OEM_NAME, "VGA 512K", 9);
}

void fill_mode_info(uint8_t* p, uint16_t mode) {
  int width = mode == VESA_MODE_320 ? VESA_LOW_WIDTH : VESA_WIDTH;
  int height = mode == VESA_MODE_320 ? VESA_LOW_HEIGHT : VESA_HEIGHT;
  // Image pages beyond the first, as far as video memory holds them.
  int pages = static_cast<int>(VGA_VRAM_BYTES / (uint32_t(width) * height)) - 1;
  std::memset(p, 0, 256);
  put16(p, 0x00, 0x001B);  // supported, extended information, colour, graphics; no linear buffer
  p[0x02] = 0x07;          // window A exists, readable, writable
  p[0x03] = 0x00;          // window B is not mapped
  put16(p, 0x04, 64);      // granularity in KB
  put16(p, 0x06, 64);      // window size in KB
  put16(p, 0x08, 0xA000);
  put16(p, 0x10, static_cast<uint16_t>(width));
  put16(p, 0x12, static_cast<uint16_t>(width));
  put16(p, 0x14, static_cast<uint16_t>(height));
  p[0x16] = 8;   // character cell
  p[0x17] = 16;
  p[0x18] = 1;   // planes
  p[0x19] = 8;   // bits per pixel
  p[0x1A] = 1;   // banks
  p[0x1B] = 4;   // packed pixel
  p[0x1D] = static_cast<uint8_t>(pages);
  p[0x1E] = 1;
}

void vesa_bios(RealModeRegs& r) {
  Card& c = card();
  if (c.vesa_bios == VesaBios::Absent) return;  // no VBE: AX comes back as it went in
  auto status = [&](uint8_t code) { r.eax = with_lo16(r.eax, static_cast<uint16_t>(code << 8 | 0x4F)); };
  bool has_640 = c.vesa_bios == VesaBios::Present || c.vesa_bios == VesaBios::Vbe2;
  bool has_320 = c.vesa_bios == VesaBios::Vbe2;
  auto offered = [&](uint16_t mode) { return (mode == VESA_MODE_640 && has_640) || (mode == VESA_MODE_320 && has_320); };
  uint8_t* buffer = conv_ptr(uint32_t(r.es) * 16 + lo16(r.edi), 256);
  switch (lo8(r.eax)) {
    case 0x00:  // controller information
      if (!buffer) return status(1);
      fill_controller_info(buffer, r.es, lo16(r.edi));
      return status(0);
    case 0x01:  // mode information
      if (!offered(lo16(r.ecx) & 0x3FFF) || !buffer) return status(1);
      fill_mode_info(buffer, lo16(r.ecx) & 0x3FFF);
      return status(0);
    case 0x02: {  // set mode: bit 15 keeps memory, bit 14 asks for a linear buffer (none here)
      uint16_t bx = lo16(r.ebx);
      uint16_t mode = bx & 0x3FFF;
      bool clear = !(bx & 0x8000);
      if (bx & 0x4000) return status(1);
      if (mode < 0x100) return status(set_bios_mode(static_cast<uint8_t>(mode), clear) ? 0 : 1);
      if (!offered(mode)) return status(1);
      if (mode == VESA_MODE_320) {
        load_mode(Mode::Vesa320, NO_BIOS_MODE, VGA_13, clear);  // mode 13h's timing, banked memory
      } else {
        load_mode(Mode::Vesa640, NO_BIOS_MODE, VESA_101, clear);
      }
      show_picture();
      return status(0);
    }
    case 0x03:  // current mode: the VESA mode, or the BIOS mode in a standard one
      r.ebx = with_lo16(r.ebx, c.mode == Mode::Vesa640   ? VESA_MODE_640
                               : c.mode == Mode::Vesa320 ? VESA_MODE_320
                                                         : c.bios_mode);
      return status(0);
    case 0x05: {  // window position: BH 0 sets, 1 reads; BL window A or B; DX in 64 KB units
      uint8_t which = lo8(r.ebx);
      if (which > 1) return status(1);
      if (hi8(r.ebx) == 0) {
        if (lo16(r.edx) >= BANKS) return status(1);
        c.window[which] = lo16(r.edx);
        return status(0);
      }
      if (hi8(r.ebx) == 1) {
        r.edx = with_lo16(r.edx, c.window[which]);
        return status(0);
      }
      return status(1);
    }
    case 0x07: {  // display start: BL 00h/80h set from CX (pixel) and DX (line), 01h reads
      if (!vesa_mode(c.mode)) return status(3);
      uint32_t width = static_cast<uint32_t>(vesa_width(c.mode));
      uint8_t sub = lo8(r.ebx);
      if (sub == 0x00 || sub == 0x80) {
        uint32_t start = uint32_t(lo16(r.edx)) * width + lo16(r.ecx);
        if (start >= VGA_VRAM_BYTES) return status(1);
        c.vesa_start = start;
        return status(0);
      }
      if (sub == 0x01) {
        r.ebx = with_hi8(r.ebx, 0);
        r.ecx = with_lo16(r.ecx, static_cast<uint16_t>(c.vesa_start % width));
        r.edx = with_lo16(r.edx, static_cast<uint16_t>(c.vesa_start / width));
        return status(0);
      }
      return status(1);
    }
    default:
      return;  // not a function of this BIOS: AL does not come back as 4Fh
  }
}

void video_bios(RealModeRegs& r) {
  Card& c = card();
  if (c.extension) {
    VideoBiosExtension extension = c.extension;  // it may replace itself
    if (extension(r)) return;
  }
  switch (hi8(r.eax)) {
    case 0x00:  // set mode; AL bit 7 keeps video memory
      set_bios_mode(lo8(r.eax) & 0x7F, !(lo8(r.eax) & 0x80));
      break;
    case 0x0F:  // current mode, columns, page
      r.eax = with_lo8(r.eax, c.bios_mode);
      r.eax = with_hi8(r.eax, c.mode == Mode::Vga256 ? 40 : 80);
      r.ebx = with_hi8(r.ebx, 0);
      break;
    case 0x12:
      // BL=31h: default palette loading on or off. This card never loads a default palette
      // at a mode set, so there is nothing to switch; the call is answered as supported.
      if (lo8(r.ebx) == 0x31) r.eax = with_lo8(r.eax, 0x12);
      break;
    case 0x4F:
      vesa_bios(r);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Ports.

uint8_t read_port(uint16_t port) {
  Card& c = card();
  switch (port) {
    case 0x3C2: return read_status0();
    case 0x3C4: return c.seq_index;
    case 0x3C5: return c.seq[c.seq_index];
    case 0x3C6: return c.pel_mask;
    case 0x3C7: return c.dac_reading ? 0x03 : 0x00;
    case 0x3C8: return c.write_index;
    case 0x3C9: {
      uint8_t v = c.dac[c.read_index * 3 + c.read_component];
      if (++c.read_component == 3) {
        c.read_component = 0;
        ++c.read_index;
      }
      return v;
    }
    case 0x3CA: return 0x00;  // feature control
    case 0x3CC: return c.misc;
    case 0x3CE: return c.gc_index;
    case 0x3CF: return c.gc[c.gc_index];
    case 0x3D4: return c.crtc_index;
    case 0x3D5: return c.crtc[c.crtc_index];
    case 0x3DA: return read_status1();
    default: return 0xFF;
  }
}

void write_port(uint16_t port, uint8_t value) {
  Card& c = card();
  switch (port) {
    case 0x3C2: c.misc = value; break;
    case 0x3C4: c.seq_index = value & 0x07; break;
    case 0x3C5: c.seq[c.seq_index] = value; break;
    case 0x3C6: c.pel_mask = value; break;
    case 0x3C7:
      c.read_index = value;
      c.read_component = 0;
      c.dac_reading = true;
      break;
    case 0x3C8:
      c.write_index = value;
      c.write_component = 0;
      c.dac_reading = false;
      break;
    case 0x3C9:
      c.write_latch[c.write_component] = value & 0x3F;
      if (++c.write_component == 3) {
        std::memcpy(&c.dac[c.write_index * 3], c.write_latch, 3);
        c.write_component = 0;
        ++c.write_index;
        if (c.mode == Mode::Vesa640) c.shown_dirty = true;
      }
      break;
    case 0x3CE: c.gc_index = value & 0x0F; break;
    case 0x3CF: c.gc[c.gc_index] = value; break;
    case 0x3D4: c.crtc_index = value; break;
    case 0x3D5: write_crtc(value); break;
    default: break;  // 3DAh: feature control, nothing behind it
  }
}

// ---------------------------------------------------------------------------------------------
// Video memory through the window.

// The part of [linear, linear + n) that falls in a mapped window: its window offset, length,
// and how far into the request it begins.
bool clip_to_window(uint32_t linear, size_t n, uint32_t& offset, size_t& count, size_t& skip) {
  // Graphics controller 6, bits 2-3: 0 and 1 map A0000h, 2 and 3 the text areas.
  if (((card().gc[0x06] >> 2) & 3) > 1) return false;
  uint64_t begin = std::max<uint64_t>(linear, VGA_WINDOW);
  uint64_t end = std::min<uint64_t>(uint64_t(linear) + n, uint64_t(VGA_WINDOW) + VGA_WINDOW_SIZE);
  if (begin >= end) return false;
  offset = static_cast<uint32_t>(begin - VGA_WINDOW);
  count = static_cast<size_t>(end - begin);
  skip = static_cast<size_t>(begin - linear);
  return true;
}

bool chained() { return (card().seq[0x04] & 0x08) != 0; }

// Writes `count` bytes at window offset `offset`; `at(i)` gives byte i.
template <typename Source>
void store(uint32_t offset, size_t count, Source at, const uint8_t* block) {
  Card& c = card();
  uint8_t* vram = c.vram.data();
  uint8_t mask = c.seq[0x02] & 0x0F;
  if (vesa_mode(c.mode)) {
    uint8_t* dst = vram + size_t(c.window[0]) * VGA_WINDOW_SIZE + offset;
    if (block) {
      std::memcpy(dst, block, count);
    } else {
      for (size_t i = 0; i < count; ++i) dst[i] = at(i);
    }
    return;
  }
  if (chained()) {
    if (mask == 0x0F && block) {
      std::memcpy(vram + offset, block, count);
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      uint32_t a = offset + static_cast<uint32_t>(i);
      if (mask >> (a & 3) & 1) vram[a] = at(i);
    }
    return;
  }
  uint8_t* cell = vram + size_t(offset) * 4;
  for (size_t i = 0; i < count; ++i, cell += 4) {
    uint8_t v = at(i);
    if (mask & 1) cell[0] = v;
    if (mask & 2) cell[1] = v;
    if (mask & 4) cell[2] = v;
    if (mask & 8) cell[3] = v;
  }
}

}  // namespace

void vga_mem_write(uint32_t linear, const uint8_t* src, size_t n) {
  uint32_t offset;
  size_t count, skip;
  if (!src || !clip_to_window(linear, n, offset, count, skip)) return;
  const uint8_t* from = src + skip;
  store(offset, count, [from](size_t i) { return from[i]; }, from);
  if (card().mode == Mode::Vesa640) card().shown_dirty = true;
}

void vga_mem_fill(uint32_t linear, uint8_t value, size_t n) {
  uint32_t offset;
  size_t count, skip;
  if (!clip_to_window(linear, n, offset, count, skip)) return;
  Card& c = card();
  if (c.mode == Mode::Vesa640) c.shown_dirty = true;
  if (vesa_mode(c.mode)) {
    std::memset(c.vram.data() + size_t(c.window[0]) * VGA_WINDOW_SIZE + offset, value, count);
  } else if (chained() && (c.seq[0x02] & 0x0F) == 0x0F) {
    std::memset(c.vram.data() + offset, value, count);
  } else {
    store(offset, count, [value](size_t) { return value; }, nullptr);
  }
}

void vga_mem_read(uint32_t linear, uint8_t* dst, size_t n) {
  if (!dst) return;
  std::memset(dst, 0xFF, n);
  uint32_t offset;
  size_t count, skip;
  if (!clip_to_window(linear, n, offset, count, skip)) return;
  Card& c = card();
  const uint8_t* vram = c.vram.data();
  uint8_t* to = dst + skip;
  if (vesa_mode(c.mode)) {
    std::memcpy(to, vram + size_t(c.window[0]) * VGA_WINDOW_SIZE + offset, count);
  } else if (chained()) {
    std::memcpy(to, vram + offset, count);
  } else {
    // Read map select (graphics controller 4) names the plane.
    const uint8_t* cell = vram + size_t(offset) * 4 + (c.gc[0x04] & 3);
    for (size_t i = 0; i < count; ++i) to[i] = cell[i * 4];
  }
}

void vga_refresh() {
  show_picture();
  int64_t next = frame_start(frame_of(machine_time_us()) + 1);
  machine_frame_presented();
  // A present lasts until the next refresh has begun, whatever phase earlier waits left
  // machine time in (the virtual clock steps 1/70 s, which can end a microsecond short).
  if (virtual_clock() && machine_time_us() < next) machine_advance_us(next - machine_time_us());
}

VgaPicture vga_picture() {
  Card& c = card();
  VgaPicture p;
  p.width = c.pic_width;
  p.height = c.pic_height;
  p.pixels = c.picture.data();
  p.rgb = c.pic_rgb;
  return p;
}

void vga_set_vesa_bios(VesaBios bios) { card().vesa_bios = bios; }

void vga_set_bios_extension(VideoBiosExtension extension) { card().extension = std::move(extension); }

const uint8_t* vga_vram() { return card().vram.data(); }

void vga_attach() {
  Card& c = card();
  c = Card{};
  // Power-on: the BIOS leaves the card in text mode 3 with the DAC dark.
  load_mode(Mode::Text, 0x03, TEXT_03, true);
  c.pic_width = c.pic_height = 0;
  machine_claim_ports(0x3C2, 0x3CF, read_port, write_port);
  machine_claim_ports(0x3D4, 0x3DA, read_port, write_port);
  machine_set_real_int(0x10, video_bios);
  c.scanned_frame = frame_of(machine_time_us());
  machine_add_timer(next_refresh, scan_out);
}
