// The film player's screen: the palette, the screen modes and the frames' output, to a
// window-banked or linear screen or to memory.
#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/vga.h"
#include "media/movie.h"
#include "media/movie_state.h"
#include "platform/dpmi.h"

using namespace movie_detail;

namespace {

// Runs a VESA BIOS call through real-mode int 10h. It succeeds only when AX comes back as 004Fh,
// the VBE status for a supported function that succeeded. The DOS block is allocated on the first
// call and kept: it serves as the real-mode stack, and it also takes the mode information that
// function 4F01h writes.
bool vesa_call(RealModeRegs& r) {
  Player& p = player();
  if (!p.vesa_linear) {
    // If the block cannot be allocated, no call is made and false is returned, so every mode
    // change through here reports failure.
    p.vesa_linear = dpmi_alloc_dos_seg(2048, &p.vesa_segment, &p.vesa_selector);
    if (!p.vesa_linear) return false;
  }
  // The stack starts at offset 800h of the block and grows down from there.
  r.ss = p.vesa_segment;
  r.sp = 0x800;
  dpmi_real_int(0x10, &r);
  return lo16(r.eax) == 0x004F;
}

// Selects the window bank with function 4F05h, where DX is counted in granularity units. The
// current bank is cached, and a repeat request makes no BIOS call. SetMovieScreenMode resets the
// cache to FFFFh so that the next write always programs the window.
void set_bank(uint16_t bank) {
  Player& p = player();
  if (p.bank == bank) return;
  RealModeRegs r{};
  r.eax = 0x4F05;
  r.ebx = movie_screen.window_number;
  r.edx = bank;
  vesa_call(r);
  p.bank = bank;
}

// Writes n bytes at a screen offset, across window banks. Bytes past the screen are dropped.
void screen_write(uint64_t offset, const uint8_t* src, uint32_t n) {
  Player& p = player();
  // A memory target takes the offset as it is, with no window arithmetic.
  if (p.screen_memory) {
    std::memcpy(p.screen_memory + offset, src, n);
    return;
  }
  const MovieScreen& s = movie_screen;
  // An unbanked screen takes a write whole or not at all: a row reaching past the window size is
  // dropped entirely.
  if (!s.banked) {
    if (offset + n <= s.window_size) vga_mem_write(uint32_t(s.window + offset), src, n);
    return;
  }
  // A write is split where it crosses a bank. For example, with 64 KiB granularity and window,
  // offset 1FFF0h and n 32 give bank 1 at FFF0h for 16 bytes, then bank 2 at 0 for 16 bytes.
  while (n > 0) {
    uint64_t bank = offset / s.granularity;
    uint32_t in_window = uint32_t(offset % s.granularity);
    uint32_t room = s.window_size - in_window;
    uint32_t part = std::min(room, n);
    set_bank(uint16_t(bank));
    vga_mem_write(s.window + in_window, src, part);
    src += part;
    offset += part;
    n -= part;
  }
}
}  // namespace

namespace movie_detail {

void load_palette(uint32_t first, uint32_t count) {
  // Hi-colour screens map pixels through the colour table instead, so the DAC is left alone. A
  // count of zero is a no-op.
  if (movie_screen.hi_colour || count == 0) return;
  player().palette(movie_palette, first, count);
}

void blank_palette(uint32_t first, uint32_t count) {
  if (movie_screen.hi_colour || count == 0) return;
  // The table holds 256 entries of 3 bytes, so any first/count within the palette reads inside it.
  static const uint8_t black[768] = {};
  player().palette(black, first, count);
}

}  // namespace movie_detail

// ---- palette ----------------------------------------------------------------------------------

void LoadMovieDac(const uint8_t* palette, uint32_t first, uint32_t count) {
  if (first >= 256) return;
  // Clamps the count so that entries stop at 255. For example, first 250 with count 10 loads only
  // 6 entries.
  count = std::min(count, 256 - first);
  outp(0x3C8, uint8_t(first));
  // The palette is indexed from entry `first` of the full 768-byte table. The DAC advances its
  // index after each red, green, blue triple.
  for (uint32_t i = 0; i < 3 * count; ++i) outp(0x3C9, palette[3 * first + i]);
}

void BuildMovieColourTable() {
  if (!movie_screen.hi_colour) return;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = movie_palette + 3 * i;
    // Halves each 6-bit component to 5 bits and packs them with red at bit 10. For example, (63,
    // 32, 0) gives 7C00h | 200h = 7E00h.
    movie_colour_table[i] = uint16_t(((c[0] >> 1) << 10) | ((c[1] >> 1) << 5) | (c[2] >> 1));
  }
}

int MoviePaletteSegment(const uint8_t* data, size_t len) {
  if (len < 4) return 0;
  uint32_t first = u16(data), count = u16(data + 2);
  // The 64-bit sum keeps a large count from wrapping. Entries past 255 are skipped but still
  // counted here. For example, first 254 with count 4 needs 16 bytes and copies only entries 254
  // and 255.
  if (4 + uint64_t(count) * 3 > len) return 0;
  for (uint32_t i = 0; i < count && first + i < 256; ++i)
    std::memcpy(movie_palette + 3 * (first + i), data + 4 + 3 * i, 3);
  BuildMovieColourTable();
  return 1;
}

int UnpackMoviePalette(const uint8_t* data, size_t len) {
  size_t at = 0;
  // Reads 32 groups of 8 entries, each group led by a mask byte. Bit k of the mask brings 3 bytes
  // for entry 8g+k, and clear bits keep the old colour. All 32 masks must be present, so data that
  // ends early fails even when the remaining masks would be zero.
  for (int g = 0; g < 32; ++g) {
    if (at >= len) return 0;
    uint8_t mask = data[at++];
    for (int k = 0; k < 8; ++k) {
      if (!(mask & (1 << k))) continue;
      if (at + 3 > len) return 0;
      std::memcpy(movie_palette + 3 * (8 * g + k), data + at, 3);
      at += 3;
    }
  }
  BuildMovieColourTable();
  return 1;
}

void MovieGradient(const uint8_t b[6]) {
  // A one-step ramp has no second step to reach 63: its component is 0.
  auto step = [](uint32_t i, uint32_t n) { return n > 1 ? i * 63 / (n - 1) : 0; };
  // Builds two ramps, each given as base, rows and columns, at entries base + i*cols + j. The row
  // sets red in the first ramp and green in the second. The column sets blue, scaled to at most
  // 63*5/8 = 39. For example, 4 rows give levels 0, 21, 42 and 63. Where the ramps overlap, the
  // second overwrites the first, and entries past 255 are skipped.
  for (int ramp = 0; ramp < 2; ++ramp) {
    uint32_t base = b[3 * ramp], rows = b[3 * ramp + 1], cols = b[3 * ramp + 2];
    for (uint32_t i = 0; i < rows; ++i) {
      for (uint32_t j = 0; j < cols; ++j) {
        uint32_t entry = base + i * cols + j;
        if (entry > 255) continue;
        uint8_t* c = movie_palette + 3 * entry;
        uint8_t level = uint8_t(step(i, rows));
        c[0] = ramp == 0 ? level : 0;
        c[1] = ramp == 0 ? 0 : level;
        c[2] = uint8_t(step(j, cols) * 5 / 8);
      }
    }
  }
  BuildMovieColourTable();
}

// ---- screen modes -----------------------------------------------------------------------------

void SetCrtcVerticalTiming(uint32_t total, uint32_t displayed, uint32_t retrace, uint8_t polarity) {
  // From the start of a vertical retrace.
  for (int i = 0; i < 100000 && (inp(0x3DA) & 8); ++i) {
  }
  // Waits for the next retrace to begin. Both waits are bounded, so a card that never reports
  // retrace cannot hang the player.
  for (int i = 0; i < 100000 && !(inp(0x3DA) & 8); ++i) {
  }
  machine_disable_interrupts();
  auto crtc = [](uint8_t index, uint8_t value) {
    outp(0x3D4, index);
    outp(0x3D5, value);
  };
  auto crtc_read = [](uint8_t index) {
    outp(0x3D4, index);
    return inp(0x3D5);
  };
  // Vertical total and blank end are total - 2, and display end and blank start are displayed - 1.
  // For example, (420, 350, 370) gives 418, 349, 349, 370 and 418.
  uint32_t vt = total - 2, de = displayed - 1, bs = displayed - 1, rs = retrace, be = total - 2;
  // Misc output under a synchronous sequencer reset.
  uint8_t misc = inp(0x3CC);
  // Sequencer register 0 is set to 1 (synchronous reset) around the write to the miscellaneous
  // output register, then to 3 to resume. Only bits 7..6 take the new polarity.
  outp(0x3C4, 0);
  outp(0x3C5, 1);
  outp(0x3C2, uint8_t((misc & 0x3F) | (polarity & 0xC0)));
  outp(0x3C4, 0);
  outp(0x3C5, 3);
  crtc(0x11, crtc_read(0x11) & 0x7F);  // unlock registers 0 to 7
  // Keeps bit 4 (line compare bit 8) and places bit 8, and bit 9 where the register has room, of
  // each value. For example, 418, 349, 370 and 349 all have bit 8 set and bit 9 clear, giving 1Fh.
  uint8_t overflow = crtc_read(0x07) & 0x10;
  overflow |= uint8_t(((vt >> 8) & 1) | (((de >> 8) & 1) << 1) | (((rs >> 8) & 1) << 2) |
                      (((bs >> 8) & 1) << 3) | (((vt >> 9) & 1) << 5) | (((de >> 9) & 1) << 6) |
                      (((rs >> 9) & 1) << 7));
  // Keeps bit 6 (line compare bit 9) and sets bit 5 from blank start bit 9. This clears scan
  // doubling and the maximum scan line.
  uint8_t max_scan = uint8_t((crtc_read(0x09) & 0x40) | (((bs >> 9) & 1) << 5));
  crtc(0x06, uint8_t(vt));
  crtc(0x07, overflow);
  crtc(0x09, max_scan);
  crtc(0x10, uint8_t(rs));
  crtc(0x12, uint8_t(de));
  crtc(0x15, uint8_t(bs));
  crtc(0x16, uint8_t(be));
  // Retrace end takes the low 4 bits of rs + 2, and bit 7 protects registers 0 to 7 again. For
  // example, 370 gives 84h.
  crtc(0x11, uint8_t(((rs + 2) & 15) | 0x80));
  machine_enable_interrupts();
}

// Mode -1 leaves the choice to the film. 13h and -2 give 320x200. 10Dh falls back to 110h.
// F00h/F01h set 101h with 350 or 160 lines. 0 keeps the current VESA mode. Any other value is set
// directly. Bit 15 asks for line doubling. After a VESA mode is set, function 4F01h fills in
// movie_screen, and the function returns 1 or 0.
int SetMovieScreenMode(int32_t mode_in) {
  Player& p = player();
  // Taken as 16 bits: FFFFh is -1, and FFFEh masks to 7FFEh, so it does not reach the 13h branch.
  int16_t mode = int16_t(mode_in);
  if (mode == -1) {
    movie_mode_from_film = 1;
    movie_screen_mode = mode;
    return 1;
  }
  bool line_double = mode & 0x8000;
  uint16_t m = uint16_t(mode) & 0x7FFF;
  int32_t height = 0;
  RealModeRegs r{};
  if (m == 0x13) {
    r.eax = 0x0013;
    dpmi_real_int(0x10, &r);
    movie_screen = MovieScreen{};
    movie_screen.usable_width = movie_screen.full_width = 320;
    movie_screen.usable_height = movie_screen.full_height = 200;
    movie_screen.bytes_per_line = 320;
    p.line_bytes = 320;
    p.screen_memory = nullptr;
    movie_mode_from_film = 0;
    movie_screen_mode = mode;
    p.bank = 0xFFFF;
    return 1;
  }
  if (mode == -2) {  // mode 13h already set by the caller
    movie_screen = MovieScreen{};
    movie_screen.usable_width = movie_screen.full_width = 320;
    movie_screen.usable_height = movie_screen.full_height = 200;
    movie_screen.bytes_per_line = 320;
    p.line_bytes = 320;
    p.screen_memory = nullptr;
    movie_mode_from_film = 0;
    movie_screen_mode = mode;
    return 1;
  }
  if (m == 0x10D) {  // a 15-bit mode: 10Dh, else 110h
    r.eax = 0x4F02;
    r.ebx = 0x10D;
    if (!vesa_call(r)) {
      r = RealModeRegs{};
      r.eax = 0x4F02;
      r.ebx = 0x110;
      if (!vesa_call(r)) return 0;
      m = 0x110;
    }
  } else if (m == 0xF00 || m == 0xF01) {
    r.eax = 0x4F02;
    r.ebx = 0x101;
    if (!vesa_call(r)) return 0;
    if (m == 0xF00) {
      SetCrtcVerticalTiming(420, 350, 370, 0x80);
      height = 350;
    } else {
      outp(0x3D4, 9);
      outp(0x3D5, 2);
      height = 160;
    }
    m = 0x101;
  } else if (m == 0) {
    r.eax = 0x4F03;
    if (!vesa_call(r)) return 0;
    // Function 4F03h returns the current mode in BX. The mask drops flag bits 15 and 14.
    m = uint16_t(r.ebx & 0x3FFF);
  } else {
    r.eax = 0x4F02;
    r.ebx = m;
    if (!vesa_call(r)) {
      // Only 100h falls back, to 101h trimmed to 400 of 432 lines.
      if (m != 0x100) return 0;
      r = RealModeRegs{};
      r.eax = 0x4F02;
      r.ebx = 0x101;
      if (!vesa_call(r)) return 0;
      SetCrtcVerticalTiming(432, 400, 408, 0x40);
      height = 400;
      m = 0x101;
    }
  }
  r = RealModeRegs{};
  r.eax = 0x4F01;
  r.ecx = m;
  r.es = p.vesa_segment;
  r.edi = 0;
  if (!vesa_call(r)) return 0;
  const uint8_t* info = conv_ptr(p.vesa_linear, 256);
  if (!info) return 0;
  uint16_t attributes = u16(info);
  MovieScreen s;
  // Window attribute bits 0 (exists) and 2 (writable) are both needed. The window segment times 16
  // gives its address.
  auto usable = [](uint8_t a) { return (a & 5) == 5; };
  if (usable(info[2])) {
    s.window_number = 0;
    s.window = uint32_t(u16(info + 8)) << 4;
  } else if (usable(info[3])) {
    s.window_number = 1;
    s.window = uint32_t(u16(info + 10)) << 4;
  } else {
    s.window_number = 0;
    s.window = 0xA0000;
  }
  int32_t width = 0, lines = 0;
  // Attribute bit 1 means the resolution fields are filled. Without it, only the standard modes
  // listed below are known, and any other mode returns 0.
  if (attributes & 2) {
    width = u16(info + 18);
    lines = u16(info + 20);
  } else {
    switch (m) {
      case 0x100: width = 640, lines = 400; break;
      case 0x101: width = 640, lines = 480; break;
      case 0x102: case 0x103: width = 800, lines = 600; break;
      case 0x104: case 0x105: width = 1024, lines = 768; break;
      case 0x106: case 0x107: width = 1280, lines = 1024; break;
      default: return 0;
    }
  }
  if (height) lines = height;
  // Line doubling sets CRTC 9 bit 7 and halves the lines, for example 480 to 240. The lines are
  // halved only when the bit was not already set.
  if (line_double) {
    outp(0x3D4, 9);
    uint8_t v = inp(0x3D5);
    if (!(v & 0x80)) {
      outp(0x3D5, uint8_t(v | 0x80));
      lines /= 2;
    }
  }
  uint8_t bpp = info[25];
  // Hi colour needs the extended information and 15 or 16 bits per pixel.
  s.hi_colour = (attributes & 2) && (bpp == 15 || bpp == 16);
  s.usable_width = s.full_width = width;
  s.usable_height = s.full_height = lines;
  s.bytes_per_line = u16(info + 16);
  s.window_size = uint32_t(u16(info + 6)) * 1024;
  s.granularity = uint32_t(u16(info + 4)) * 1024;
  // A zero size or granularity falls back to 64 KiB for both, so screen_write never divides by
  // zero.
  if (s.window_size == 0 || s.granularity == 0) s.window_size = s.granularity = 0x10000;
  // VESA modes always write through banks. The 320x200 paths keep the default of 0.
  s.banked = 1;
  p.line_bytes = u16(info + 16);
  movie_screen = s;
  movie_screen_mode = mode;
  movie_mode_from_film = 0;
  p.bank = 0xFFFF;
  p.screen_memory = nullptr;
  return 1;
}

// ---- screen output ----------------------------------------------------------------------------

namespace {

// Copies one frame row to the screen: `n` source bytes, stretched 3:4 when asked, through the
// colour table on hi-colour screens; clipped to the screen's line.
void put_row(int64_t line, int64_t x, const uint8_t* src, uint32_t n, bool stretch, uint32_t pitch,
             uint32_t extra = 0) {
  const MovieScreen& s = movie_screen;
  const uint32_t line_bytes = player().line_bytes;
  if (line < 0 || x < 0 || line_bytes == 0) return;
  // Display flags and mode flags double the pitch: the screen line is counted in its own bytes.
  if ((uint64_t(line) * pitch + extra) / line_bytes >= uint64_t(s.full_height)) return;
  static uint8_t row[8192];
  uint32_t out = 0;
  if (stretch) {
    // Each 4 screen bytes take 4 source bytes from 3 on: every third source pixel shows twice.
    for (uint32_t u = 0; 3 * u + 4 <= n + 1 && out + 4 <= sizeof(row); ++u) {
      std::memcpy(row + out, src + 3 * u, 4);
      out += 4;
    }
  } else {
    out = std::min<uint32_t>(n, sizeof(row));
    std::memcpy(row, src, out);
  }
  const uint8_t* data = row;
  static uint8_t wide[16384];
  // 8-bit frames on hi-colour screens become 2 little-endian bytes a pixel, capped at 8192 pixels.
  if (s.hi_colour && !movie_true_colour) {
    uint32_t pixels = std::min<uint32_t>(out, sizeof(wide) / 2);
    for (uint32_t i = 0; i < pixels; ++i) {
      wide[2 * i] = uint8_t(movie_colour_table[row[i]]);
      wide[2 * i + 1] = uint8_t(movie_colour_table[row[i]] >> 8);
    }
    data = wide;
    out = pixels * 2;
  }
  int64_t shown_bytes = int64_t(s.full_width) * (s.hi_colour ? 2 : 1);
  if (x >= shown_bytes) return;
  // Clips to the screen width in bytes, x itself being a byte offset.
  out = uint32_t(std::min<int64_t>(out, shown_bytes - x));
  screen_write(uint64_t(line) * pitch + extra + uint64_t(x), data, out);
}

}  // namespace

void ShowMovieFrame(int32_t x, int32_t y, uint32_t display_flags) {
  if (!movie_current_frame.ptr) return;
  const MovieScreen& s = movie_screen;
  const uint32_t B = movie_true_colour ? 2 : 1;
  const uint32_t frame_bytes = uint32_t(movie_width_blocks) * 8 * B;
  // The screen width the frame takes, rounded down to 12 plus a multiple of 16. For example, 40
  // blocks at 8 bits give 320 bytes. At scale 3 that is 426, which rounds to 412. At scale 4 it is
  // 320, which rounds to 316.
  int64_t shown = int64_t(frame_bytes) * 4 / movie_width_scale;
  shown = ((shown - 12) & ~int64_t(15)) + 12;
  if (shown <= 0) return;
  int64_t sx = x, sy = y;
  // Centres in pixels, then returns to bytes. For example, (640 - 412) / 2 = 114, and the
  // alignment below makes it 112.
  if (x < 0) sx = (s.usable_width - (movie_true_colour ? shown / 2 : shown)) / 2 * (movie_true_colour ? 2 : 1);
  if (y < 0) {
    // Under mode flag bit 2, each frame line counts as two screen lines for centring. sy is then
    // halved because the pitch doubles.
    int64_t lines = int64_t(movie_frame_lines) * ((movie_mode_flags & 4) ? 2 : 1);
    sy = (s.usable_height - lines) / 2;
  }
  sx &= ~int64_t(3);
  if (movie_mode_flags & 4) sy /= 2;
  // Mode flags bit 2 doubles the pitch, whenever the flags were set.
  uint32_t pitch = uint32_t(s.bytes_per_line) * ((movie_mode_flags & 4) ? 2 : 1);
  const MovieRect& r = movie_rect;
  uint32_t left = r.left;
  uint32_t extra = 0;  // bytes: the odd field's line lower
  // Any display flag doubles the pitch, and bit 0 starts one screen line lower. A left edge in the
  // frame's right half maps back by half the frame width.
  if (display_flags) {
    if (display_flags & 1) extra = pitch;
    pitch *= 2;
    if (left >= frame_bytes / 2) left -= frame_bytes / 2;
  }
  for (uint32_t row = r.top; row < r.top + r.height && row < movie_frame_lines; ++row) {
    int64_t line = sy + row;
    const uint8_t* src = movie_current_frame.ptr + uint64_t(row) * movie_pitch;
    if (movie_width_scale == 3) {
      // shown / 4 units, the last reading source bytes up to 3 x (units - 1) + 3.
      uint32_t n = uint32_t(3 * (shown / 4 - 1) + 3);
      put_row(line, sx, src, std::min(n, frame_bytes - 1), true, pitch, extra);
    } else {
      put_row(line, sx + left, src + r.left, std::min(r.width, frame_bytes - r.left), false, pitch, extra);
    }
  }
}

void ShowMovieFrameSkip(int32_t x, int32_t y, const uint8_t* skip, size_t skip_len) {
  if (!movie_current_frame.ptr) return;
  const MovieScreen& s = movie_screen;
  const uint32_t B = movie_true_colour ? 2 : 1;
  const uint32_t frame_bytes = uint32_t(movie_width_blocks) * 8 * B;
  int64_t sx = x, sy = y;
  if (x < 0) sx = (int64_t(s.usable_width) * B - frame_bytes) / 2;
  if (y < 0) sy = (s.usable_height - int64_t(movie_frame_lines) * ((movie_mode_flags & 4) ? 2 : 1)) / 2;
  sx &= ~int64_t(3);
  if (movie_mode_flags & 4) sy /= 2;
  uint32_t pitch = uint32_t(s.bytes_per_line) * ((movie_mode_flags & 4) ? 2 : 1);
  const MovieRect& r = movie_rect;
  // The rectangle in blocks, each 8 pixels (8 * B bytes) wide and 8 lines high.
  uint32_t bw = r.width / (8 * B), bh = r.height / 8;
  size_t at = 0;
  uint16_t word = 0;
  int left = 0;
  // Reads flags from 16-bit words, most significant bit first. The lowest set bit of each word
  // only marks the end and is not a flag, and zero words are skipped. For example, A000h yields 1
  // then 0. Returns false when the words run out.
  auto next = [&](bool& flag) {
    while (left == 0) {
      if (at + 2 > skip_len) return false;
      word = u16(skip + at);
      at += 2;
      if (word) left = 15 - __builtin_ctz(word);
    }
    flag = word & 0x8000;
    word = uint16_t(word << 1);
    --left;
    return true;
  };
  // In each block row, consecutive flagged blocks are copied together with one put_row a line. A
  // run is flushed at a clear flag or at the end of the row. When the flags run out, the run is
  // flushed and the whole frame stops.
  for (uint32_t by = 0; by < bh; ++by) {
    uint32_t run_start = 0, run = 0;
    auto flush = [&]() {
      if (!run) return;
      for (uint32_t l = 0; l < 8; ++l) {
        uint32_t row = r.top + 8 * by + l;
        if (row >= movie_frame_lines) break;
        const uint8_t* src = movie_current_frame.ptr + uint64_t(row) * movie_pitch + r.left + run_start * 8 * B;
        int64_t line = sy + row;
        put_row(line, sx + r.left + run_start * 8 * B, src, run * 8 * B, false, pitch);
      }
      run = 0;
    };
    for (uint32_t bx = 0; bx < bw; ++bx) {
      bool flag = false;
      if (!next(flag)) {
        flush();
        return;
      }
      if (flag) {
        if (!run) run_start = bx;
        ++run;
      } else {
        flush();
      }
    }
    flush();
  }
}
