// The film player: container and segment interpreter, palette, screen output, frame clock and
// streamed sound.
#include "media/movie.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/soundkit.h"
#include "machine/vga.h"
#include "platform/dpmi.h"


uint32_t movie_frames_shown = 0;
uint32_t movie_frames_dropped = 0;
uint8_t movie_palette[768];
uint16_t movie_colour_table[256];
MovieScreen movie_screen;
int16_t movie_screen_mode = 0;
uint8_t movie_mode_from_film = 1;
uint8_t movie_width_scale = 4;
uint8_t movie_mode_flags = 0;
int32_t movie_clock = 0;
uint32_t movie_period = 0;
uint8_t movie_drop_next = 0;

namespace {

// Largest frame buffer and sound ring a film may ask for: far beyond any film's needs, well
// inside what the machine can give.
constexpr uint64_t MAX_FRAME_BYTES = 8u << 20;
constexpr uint64_t MAX_RING_BYTES = 1u << 20;
constexpr uint32_t PIT_HZ = 1193182;
constexpr int QUEUE_SIZE = 60;
constexpr uint32_t CLOCK_EVENT_RATE = 119;
constexpr char FILE_MAGIC[] = "Quillorax MVE File\x1A";
constexpr uint32_t FILE_HEADER = 26;

void* default_alloc(uint32_t size) { return rtl_heap_alloc(size); }
void default_free(void* block) { rtl_heap_free(block); }
int no_read(intptr_t, void*, uint32_t) { return 0; }
int no_poll() { return 0; }

struct Player {
  MovieAllocFn alloc = default_alloc;
  MovieFreeFn release = default_free;
  MovieReadFn read = no_read;
  MoviePollFn poll = no_poll;
  MoviePaletteFn palette = LoadMovieDac;
  int32_t driver = -1;

  bool prepared = false;
  bool paused = false;
  intptr_t handle = 0;
  int32_t x = -1, y = -1;
  uint32_t track_mask = 1;
  MovieBuffer io;
  uint32_t chunk_len = 0;  // body bytes of the current chunk
  uint32_t pos = 0;        // next segment's offset in the body
  bool have_chunk = false;
  bool have_video = false;
  int32_t last_film_mode = -1;  // the mode opcode 10 set last

  // Screen memory stand-in (true-colour output).
  uint8_t* screen_memory = nullptr;
  int32_t screen_pitch = 0;
  uint32_t line_bytes = 0;  // the screen's own bytes per line
  uint16_t bank = 0xFFFF;
  uint16_t vesa_segment = 0, vesa_selector = 0;
  uint32_t vesa_linear = 0;

  // Clock.
  bool timer = false;
  uint16_t timer_event = 0;
  uint32_t timer_rate = 0, timer_period = 0;
  uint16_t last_count = 0xFFFF;

  // Sound.
  SampleRecord sample;
  MovieBuffer ring;
  uint32_t ring_offset = 0;
  bool stereo = false, bits16 = false, compressed = false;
  struct Entry {
    uint8_t* data;
    uint32_t length;
  } queue[QUEUE_SIZE] = {};
  int write_index = 0, due_index = 0, read_index = 0, waiting = 0;
  int playing_from = -1;  // first entry the playing sample has not finished, -1 none
  uint32_t due = 0, heard_before = 0, chain = 0, lead = 0;
  bool audio_paused = false;
  volatile bool audio_ended = true;
  int32_t sample_handle = -1;
  bool dropped_last = false;
};

Player& player() {
  static Player p;
  return p;
}

inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t u32(const uint8_t* p) { return u16(p) | (uint32_t(u16(p + 2)) << 16); }

// ---- clock ------------------------------------------------------------------------------------

// The latch goes out with interrupts on: on the machine's virtual clock a poll may move time on
// there, and the clock tick must run at its own moment. The two bytes come with them off.
uint16_t read_pit2() {
  outp(0x43, 0x80);
  machine_disable_interrupts();
  uint8_t lo = inp(0x42);
  uint8_t hi = inp(0x42);
  machine_enable_interrupts();
  return uint16_t(lo | (hi << 8));
}

void MovieClockTick() {
  Player& p = player();
  outp(0x43, 0x80);
  uint8_t lo = inp(0x42);
  uint8_t hi = inp(0x42);
  uint16_t count = uint16_t(lo | (hi << 8));
  movie_clock += uint16_t(p.last_count - count);
  p.last_count = count;
}

// ---- sound ------------------------------------------------------------------------------------

int MovieAudioChain(SampleRecord* record, int) {
  Player& p = player();
  if (!p.audio_paused && p.waiting > 0 && p.sample_handle >= 0) {
    Player::Entry& e = p.queue[p.read_index];
    record->data = e.data;
    record->length = e.length;
    p.chain += e.length;
    p.playing_from = p.read_index;
    p.read_index = (p.read_index + 1) % QUEUE_SIZE;
    --p.waiting;
    return 1;
  }
  p.sample_handle = -1;
  return 0;
}

void MovieAudioEnded(SampleRecord*, int) {
  Player& p = player();
  p.audio_ended = true;
  p.sample_handle = -1;
  p.playing_from = -1;
}

bool audio_on() { return player().driver >= 0; }

void stop_sample() {
  Player& p = player();
  if (p.sample_handle >= 0 && audio_on()) kit_sample_stop(uint16_t(p.driver), uint16_t(p.sample_handle));
  p.sample_handle = -1;
  p.playing_from = -1;
}

// ---- screen -----------------------------------------------------------------------------------

bool vesa_call(RealModeRegs& r) {
  Player& p = player();
  if (!p.vesa_linear) {
    p.vesa_linear = dpmi_alloc_dos_seg(2048, &p.vesa_segment, &p.vesa_selector);
    if (!p.vesa_linear) return false;
  }
  r.ss = p.vesa_segment;
  r.sp = 0x800;
  dpmi_real_int(0x10, &r);
  return lo16(r.eax) == 0x004F;
}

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
  if (p.screen_memory) {
    std::memcpy(p.screen_memory + offset, src, n);
    return;
  }
  const MovieScreen& s = movie_screen;
  if (!s.banked) {
    if (offset + n <= s.window_size) vga_mem_write(uint32_t(s.window + offset), src, n);
    return;
  }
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

void load_palette(uint32_t first, uint32_t count) {
  if (movie_screen.hi_colour || count == 0) return;
  player().palette(movie_palette, first, count);
}

void blank_palette(uint32_t first, uint32_t count) {
  if (movie_screen.hi_colour || count == 0) return;
  static const uint8_t black[768] = {};
  player().palette(black, first, count);
}

// ---- container --------------------------------------------------------------------------------

void clean_up() {
  Player& p = player();
  if (!p.prepared) return;
  if (p.timer) WaitMovieFrame();
  RemoveMovieTimer();
  StopMovieAudio();
  p.prepared = false;
}

int fail(int code) {
  clean_up();
  return code;
}

bool read_chunk(uint32_t length) {
  Player& p = player();
  p.have_chunk = false;
  if (!MovieBufferNeed(p.io, length + 4)) return false;
  if (!p.read(p.handle, p.io.ptr, length + 4)) return false;
  p.chunk_len = length;
  p.pos = 0;
  p.have_chunk = true;
  return true;
}

uint32_t shown_width_bytes() {
  uint32_t frame_bytes = uint32_t(movie_width_blocks) * 8 * (movie_true_colour ? 2 : 1);
  return frame_bytes * 4 / movie_width_scale;
}

int video_setup(uint32_t w, uint32_t h, uint32_t fields, uint32_t true_colour) {
  Player& p = player();
  if (!InitMovieVideo(w, h, fields, true_colour)) return MOVIE_ERR_VIDEO;
  p.have_video = true;
  if (w < 2) return MOVIE_ERR_SCREEN;  // the shown width would be negative
  uint32_t shown = (shown_width_bytes() & ~15u) / (true_colour ? 2 : 1);
  if (int64_t(shown) + std::max(p.x, 0) > movie_screen.usable_width) return MOVIE_ERR_SCREEN;
  if (int64_t(8) * h * fields + std::max(p.y, 0) > movie_screen.usable_height) return MOVIE_ERR_SCREEN;
  if (true_colour && !movie_screen.hi_colour) return MOVIE_ERR_SCREEN;
  return MOVIE_OK;
}

void show_frame(const uint8_t* data, uint32_t len, uint8_t version, const uint8_t* skip, size_t skip_len) {
  Player& p = player();
  uint32_t first = len >= 2 ? u16(data) : 0;
  uint32_t count = len >= 4 ? u16(data + 2) : 0;
  uint32_t flags = version >= 1 && len >= 6 ? u16(data + 4) : 0;
  // Only entries 0..255 exist.
  if (first >= 256) count = 0;
  count = std::min(count, 256 - std::min(first, 256u));
  ++movie_frames_shown;
  if (count > 0 && !skip) {
    blank_palette(first, count);
    ShowMovieFrame(p.x, p.y, flags);
    load_palette(first, count);
    return;
  }
  load_palette(first, count);
  if (skip) {
    ShowMovieFrameSkip(p.x, p.y, skip, skip_len);
  } else if (movie_drop_next && count == 0) {
    ++movie_frames_dropped;
  } else {
    ShowMovieFrame(p.x, p.y, flags);
  }
}

// Frame segments: header checks, buffer exchange, decoder choice.
int frame_segment(uint8_t op, uint8_t version, const uint8_t* data, uint32_t len, const uint8_t* map,
                  size_t map_len, const uint8_t* skip, size_t skip_len) {
  if (!player().have_video || len < 14) return MOVIE_ERR_FILE;
  uint32_t X = u16(data + 4), Y = u16(data + 6), w = u16(data + 8), h = u16(data + 10);
  uint32_t flags = u16(data + 12);
  if (X + w > movie_width_blocks || Y + h > movie_height_blocks) return MOVIE_ERR_FILE;
  bool half = (movie_mode_flags & 3) == 1 || (movie_mode_flags & 3) == 2;
  if (op == 17) {
    if (version < 3 || (w & 1) || movie_field_count != 1 || !map) return MOVIE_ERR_FILE;
    if (movie_true_colour && movie_mode_flags) return MOVIE_ERR_FILE;
  } else if (half || movie_mode_flags) {
    return MOVIE_ERR_FILE;  // word-map frames have no half-height form
  }
  if (op == 16 && (!map || !skip)) return MOVIE_ERR_FILE;
  // The rectangle's lines must lie in the buffers, which the mode flags may have halved.
  uint64_t block_lines = op == 17 && half ? 4 : 8;
  if (block_lines * (uint64_t(Y) + h) * movie_field_count > movie_frame_lines) return MOVIE_ERR_FILE;
  if (flags & 1) std::swap(movie_current_frame, movie_previous_frame);
  const uint8_t* body = data + 14;
  uint32_t body_len = len - 14;
  int ok = 0;
  if (op == 17) {
    if (movie_true_colour) {
      ok = DecodeMovieFrame16(map, map_len, body, body_len, X, Y, w, h);
    } else if (half) {
      ok = DecodeMovieFrame8Half(map, map_len, body, body_len, X, Y, w, h);
    } else {
      ok = DecodeMovieFrame8(map, map_len, body, body_len, X, Y, w, h);
    }
  } else if (op == 6) {
    ok = DecodeMovieWordFrame(body, body_len, X, Y, w, h);
  } else {
    ok = DecodeMovieWordFrameSkip(skip, skip_len, map, map_len, body, body_len, X, Y, w, h);
  }
  return ok ? MOVIE_OK : MOVIE_ERR_FILE;
}

int audio_segment(uint8_t op, const uint8_t* data, uint32_t len) {
  Player& p = player();
  if (len < 6) return MOVIE_ERR_FILE;
  uint32_t mask = u16(data + 2), length = u16(data + 4);
  if (!(mask & p.track_mask)) return MOVIE_OK;
  if (op == 9) {
    QueueMovieAudio(nullptr, length);
    return MOVIE_OK;
  }
  uint64_t need = length;
  if (p.compressed) need = length / 2 + (p.stereo ? 2 : 1);
  if (6 + need > len) return MOVIE_ERR_FILE;
  QueueMovieAudio(data + 6, length);
  return MOVIE_OK;
}

}  // namespace

// ---- set-up calls -----------------------------------------------------------------------------

void SetMovieMemCallbacks(MovieAllocFn alloc, MovieFreeFn release) {
  player().alloc = alloc ? alloc : default_alloc;
  player().release = release ? release : default_free;
}
void SetMovieReadCallback(MovieReadFn read) { player().read = read ? read : no_read; }
void SetMoviePollCallback(MoviePollFn poll) { player().poll = poll ? poll : no_poll; }
void SetMovieSoundDriver(int32_t driver) { player().driver = driver < 0 ? -1 : driver; }
void SetMoviePaletteCallback(MoviePaletteFn palette) { player().palette = palette ? palette : LoadMovieDac; }
void SetMovieWidthScale(int32_t scale) { movie_width_scale = scale == 3 ? 3 : 4; }
void SetMovieModeFlags(int32_t flags) { movie_mode_flags = uint8_t(flags); }

void SetMovieScreenMemory(uint8_t* memory, int32_t width, int32_t height, int32_t pitch, bool hi_colour) {
  Player& p = player();
  p.screen_memory = memory;
  p.screen_pitch = pitch;
  if (!memory) return;
  movie_screen = MovieScreen{};
  movie_screen.usable_width = movie_screen.full_width = width;
  movie_screen.usable_height = movie_screen.full_height = height;
  movie_screen.bytes_per_line = pitch;
  movie_screen.hi_colour = hi_colour;
  p.line_bytes = uint32_t(pitch);
  movie_mode_from_film = 0;
}

int MovieBufferNeed(MovieBuffer& b, uint32_t size) {
  if (size <= b.size && b.ptr) return 1;
  Player& p = player();
  MovieBufferFree(b);
  if (uint64_t(size) + 100 > 0xFFFFFFFFull) return 0;
  b.ptr = static_cast<uint8_t*>(p.alloc(size + 100));
  if (!b.ptr) return 0;
  b.size = size;
  b.allocated = 1;
  if (b.locked) dpmi_lock_region(b.ptr, b.size);
  return 1;
}

void MovieBufferFree(MovieBuffer& b) {
  if (b.ptr) {
    if (b.locked) dpmi_unlock_region(b.ptr, b.size);
    if (b.allocated) player().release(b.ptr);
  }
  b.ptr = nullptr;
  b.size = 0;
  b.allocated = 0;
}

int InitMovieVideo(uint32_t w, uint32_t h, uint32_t fields, uint32_t true_colour) {
  if (fields == 0 || fields > 255) return 0;
  uint64_t B = true_colour ? 2 : 1;
  uint64_t pitch = uint64_t(w) * 8 * B;
  uint64_t lines = uint64_t(h) * fields * (movie_mode_flags ? 4 : 8);
  uint64_t bytes = pitch * lines;
  if (bytes == 0 || bytes > MAX_FRAME_BYTES) return 0;
  if (!MovieBufferNeed(movie_current_frame, uint32_t(bytes)) ||
      !MovieBufferNeed(movie_previous_frame, uint32_t(bytes))) {
    return 0;
  }
  movie_width_blocks = uint16_t(w);
  movie_height_blocks = uint16_t(h);
  movie_field_count = uint8_t(fields);
  movie_true_colour = uint16_t(true_colour ? 1 : 0);
  movie_pitch = uint32_t(pitch);
  movie_frame_lines = uint32_t(lines);
  InitMovieRowOffsets();
  return 1;
}

// ---- palette ----------------------------------------------------------------------------------

void LoadMovieDac(const uint8_t* palette, uint32_t first, uint32_t count) {
  if (first >= 256) return;
  count = std::min(count, 256 - first);
  outp(0x3C8, uint8_t(first));
  for (uint32_t i = 0; i < 3 * count; ++i) outp(0x3C9, palette[3 * first + i]);
}

void BuildMovieColourTable() {
  if (!movie_screen.hi_colour) return;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = movie_palette + 3 * i;
    movie_colour_table[i] = uint16_t(((c[0] >> 1) << 10) | ((c[1] >> 1) << 5) | (c[2] >> 1));
  }
}

int MoviePaletteSegment(const uint8_t* data, size_t len) {
  if (len < 4) return 0;
  uint32_t first = u16(data), count = u16(data + 2);
  if (4 + uint64_t(count) * 3 > len) return 0;
  for (uint32_t i = 0; i < count && first + i < 256; ++i)
    std::memcpy(movie_palette + 3 * (first + i), data + 4 + 3 * i, 3);
  BuildMovieColourTable();
  return 1;
}

int UnpackMoviePalette(const uint8_t* data, size_t len) {
  size_t at = 0;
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
  uint32_t vt = total - 2, de = displayed - 1, bs = displayed - 1, rs = retrace, be = total - 2;
  // Misc output under a synchronous sequencer reset.
  uint8_t misc = inp(0x3CC);
  outp(0x3C4, 0);
  outp(0x3C5, 1);
  outp(0x3C2, uint8_t((misc & 0x3F) | (polarity & 0xC0)));
  outp(0x3C4, 0);
  outp(0x3C5, 3);
  crtc(0x11, crtc_read(0x11) & 0x7F);  // unlock registers 0 to 7
  uint8_t overflow = crtc_read(0x07) & 0x10;
  overflow |= uint8_t(((vt >> 8) & 1) | (((de >> 8) & 1) << 1) | (((rs >> 8) & 1) << 2) |
                      (((bs >> 8) & 1) << 3) | (((vt >> 9) & 1) << 5) | (((de >> 9) & 1) << 6) |
                      (((rs >> 9) & 1) << 7));
  uint8_t max_scan = uint8_t((crtc_read(0x09) & 0x40) | (((bs >> 9) & 1) << 5));
  crtc(0x06, uint8_t(vt));
  crtc(0x07, overflow);
  crtc(0x09, max_scan);
  crtc(0x10, uint8_t(rs));
  crtc(0x12, uint8_t(de));
  crtc(0x15, uint8_t(bs));
  crtc(0x16, uint8_t(be));
  crtc(0x11, uint8_t(((rs + 2) & 15) | 0x80));
  machine_enable_interrupts();
}

int SetMovieScreenMode(int32_t mode_in) {
  Player& p = player();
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
    m = uint16_t(r.ebx & 0x3FFF);
  } else {
    r.eax = 0x4F02;
    r.ebx = m;
    if (!vesa_call(r)) {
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
  if (line_double) {
    outp(0x3D4, 9);
    uint8_t v = inp(0x3D5);
    if (!(v & 0x80)) {
      outp(0x3D5, uint8_t(v | 0x80));
      lines /= 2;
    }
  }
  uint8_t bpp = info[25];
  s.hi_colour = (attributes & 2) && (bpp == 15 || bpp == 16);
  s.usable_width = s.full_width = width;
  s.usable_height = s.full_height = lines;
  s.bytes_per_line = u16(info + 16);
  s.window_size = uint32_t(u16(info + 6)) * 1024;
  s.granularity = uint32_t(u16(info + 4)) * 1024;
  if (s.window_size == 0 || s.granularity == 0) s.window_size = s.granularity = 0x10000;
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
  out = uint32_t(std::min<int64_t>(out, shown_bytes - x));
  screen_write(uint64_t(line) * pitch + extra + uint64_t(x), data, out);
}

}  // namespace

void ShowMovieFrame(int32_t x, int32_t y, uint32_t display_flags) {
  if (!movie_current_frame.ptr) return;
  const MovieScreen& s = movie_screen;
  const uint32_t B = movie_true_colour ? 2 : 1;
  const uint32_t frame_bytes = uint32_t(movie_width_blocks) * 8 * B;
  int64_t shown = int64_t(frame_bytes) * 4 / movie_width_scale;
  shown = ((shown - 12) & ~int64_t(15)) + 12;
  if (shown <= 0) return;
  int64_t sx = x, sy = y;
  if (x < 0) sx = (s.usable_width - (movie_true_colour ? shown / 2 : shown)) / 2 * (movie_true_colour ? 2 : 1);
  if (y < 0) {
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
  uint32_t bw = r.width / (8 * B), bh = r.height / 8;
  size_t at = 0;
  uint16_t word = 0;
  int left = 0;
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

// ---- frame clock ------------------------------------------------------------------------------

uint32_t MoviePeriod(uint32_t rate, uint32_t subdivision) {
  uint64_t period = uint64_t(uint64_t(rate) * 10000 / 8380) * subdivision;
  if (period == 0 || period > PIT_HZ) return 0;  // nothing, or more than a second a frame
  return uint32_t(period);
}

void StartMovieClock() {
  Player& p = player();
  outp(0x61, inp(0x61) & ~3);
  outp(0x43, 0xB4);
  outp(0x42, 0);
  outp(0x42, 0);
  outp(0x61, uint8_t((inp(0x61) & ~2) | 1));
  p.last_count = 0xFFFF;
  movie_clock = -int32_t(movie_period);
}

void SetMovieClock(int32_t value) {
  machine_disable_interrupts();
  Player& p = player();
  uint16_t count = read_pit2();
  machine_disable_interrupts();
  movie_clock = value - uint16_t(p.last_count - count);
  machine_enable_interrupts();
}

int32_t ReadMovieClock() {
  Player& p = player();
  uint16_t count = read_pit2();
  return movie_clock + uint16_t(p.last_count - count);
}

int32_t WaitMovieClockUntil(int32_t value) {
  int32_t now = ReadMovieClock();
  while (now < value) {
    machine_pump();
    if (machine_quit_requested()) break;
    now = ReadMovieClock();
  }
  return now - value;
}

int WaitMovieClock() {
  if (ReadMovieClock() >= 0) return 0;
  WaitMovieClockUntil(0);
  return 1;
}

void WaitMovieFrame() {
  if (!player().timer) return;
  WaitMovieClock();
  machine_disable_interrupts();
  movie_clock -= int32_t(movie_period);
  machine_enable_interrupts();
}

void RemoveMovieTimer() {
  Player& p = player();
  if (!p.timer) return;
  kit_timer_remove_event(p.timer_event);
  p.timer = false;
  p.timer_rate = p.timer_period = 0;
}

int CreateMovieTimer(uint32_t rate, uint32_t subdivision) {
  Player& p = player();
  uint32_t period = MoviePeriod(rate, subdivision);
  if (period == 0) return 0;
  if (p.timer && p.timer_rate == rate && p.timer_period == period) return 1;
  if (p.timer) {
    WaitMovieClock();
    kit_timer_remove_event(p.timer_event);
    p.timer = false;
    movie_clock = 0;
  }
  if (kit_timer_add_event(CLOCK_EVENT_RATE, MovieClockTick, &p.timer_event) != 0) return 0;
  p.timer = true;
  p.timer_rate = rate;
  p.timer_period = period;
  movie_period = period;
  StartMovieClock();
  return 1;
}

// ---- sound ------------------------------------------------------------------------------------

uint32_t MovieAudioPosition() {
  Player& p = player();
  if (!audio_on() || p.sample_handle < 0) return 0;
  return kit_sample_bytes_heard(uint16_t(p.driver), uint16_t(p.sample_handle));
}

void StopMovieAudio() {
  Player& p = player();
  if (!audio_on()) return;
  stop_sample();
  p.audio_ended = true;
}

void PauseMovieAudio() { player().audio_paused = true; }

int InitMovieAudio(uint32_t stereo, uint32_t rate, uint32_t buffer_size, uint32_t bits16, uint32_t compressed) {
  Player& p = player();
  // The stream's form is needed to read its segments, sound or not.
  p.stereo = stereo;
  p.bits16 = bits16;
  p.compressed = compressed;
  if (!audio_on()) return 1;
  if (p.timer) WaitMovieClock();
  stop_sample();
  uint32_t channels = stereo ? 2 : 1;
  DriverCapabilities caps;
  if (stereo && kit_driver_capabilities(uint16_t(p.driver), &caps) == 0 && !caps.stereo) {
    rate *= 2;  // left and right play in turn on one channel
    channels = 1;
  }
  uint64_t ring = uint64_t(buffer_size) + buffer_size / 2;
  if (ring == 0 || ring > MAX_RING_BYTES) return 0;
  p.sample = SampleRecord{};
  p.sample.channels = channels;
  p.sample.bits = bits16 ? 16 : 8;
  p.sample.format = bits16 ? 0 : 0x8000;
  p.sample.rate = rate;
  p.sample.volume = 0x7FFF7FFF;
  p.sample.pan = 0x8000;
  p.sample.chain_callback = MovieAudioChain;
  p.sample.end_callback = MovieAudioEnded;
  p.ring.locked = 1;
  if (!MovieBufferNeed(p.ring, uint32_t(ring))) return 0;
  p.ring_offset = 0;
  p.write_index = p.due_index = p.read_index = p.waiting = 0;
  p.playing_from = -1;
  p.due = p.heard_before = p.chain = p.lead = 0;
  p.audio_paused = false;
  p.audio_ended = true;
  return 1;
}

void UnpackMovieAudio(const uint8_t* in, uint32_t length, uint8_t* out) {
  uint32_t samples = length / 2;
  if (samples == 0) return;
  uint16_t v = u16(in);
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  for (uint32_t i = 1; i < samples; ++i) {
    v = uint16_t(v + movie_audio_deltas[in[1 + i]]);
    out[2 * i] = uint8_t(v);
    out[2 * i + 1] = uint8_t(v >> 8);
  }
}

void UnpackMovieAudioStereo(const uint8_t* in, uint32_t length, uint8_t* out) {
  uint32_t samples = length / 2;
  uint16_t v[2] = {0, 0};
  for (uint32_t i = 0; i < samples; ++i) {
    int ch = i & 1;
    if (i < 2) {
      v[ch] = u16(in + 2 * i);
    } else {
      v[ch] = uint16_t(v[ch] + movie_audio_deltas[in[2 + i]]);
    }
    out[2 * i] = uint8_t(v[ch]);
    out[2 * i + 1] = uint8_t(v[ch] >> 8);
  }
}

void QueueMovieAudio(const uint8_t* data, uint32_t length) {
  Player& p = player();
  if (!audio_on() || !p.ring.ptr) return;
  if ((p.write_index + 1) % QUEUE_SIZE == p.due_index) return;  // full
  if (length == 0 || length > p.ring.size) return;
  p.audio_paused = false;
  uint32_t offset = p.ring_offset;
  if (offset + length > p.ring.size) offset = 0;
  // Never overwrite what is still to be heard.
  uint8_t* from = p.ring.ptr + offset;
  uint8_t* to = from + length;
  int first = p.playing_from >= 0 && p.sample_handle >= 0 ? p.playing_from : p.read_index;
  for (int i = first; i != p.write_index; i = (i + 1) % QUEUE_SIZE) {
    const Player::Entry& e = p.queue[i];
    if (e.data < to && from < e.data + e.length) return;
  }
  if (!data) {
    std::memset(from, p.bits16 ? 0 : 0x80, length);
  } else if (p.compressed) {
    if (p.stereo) {
      UnpackMovieAudioStereo(data, length, from);
    } else {
      UnpackMovieAudio(data, length, from);
    }
  } else {
    std::memcpy(from, data, length);
  }
  machine_disable_interrupts();
  p.queue[p.write_index] = {from, length};
  p.write_index = (p.write_index + 1) % QUEUE_SIZE;
  ++p.waiting;
  machine_enable_interrupts();
  p.ring_offset = offset + length;
}

void SyncMovieFrame() {
  Player& p = player();
  const int32_t P = int32_t(movie_period);
  int32_t excess = WaitMovieClockUntil(-P / 4);
  machine_disable_interrupts();
  movie_clock -= P;
  machine_enable_interrupts();
  movie_drop_next = excess > P / 2 && !p.dropped_last;
  p.dropped_last = movie_drop_next;
  if (!audio_on()) return;
  if (p.lead == 0 && p.read_index != p.write_index) p.lead = p.queue[p.read_index].length;
  if (p.sample_handle >= 0) {
    if (p.heard_before + MovieAudioPosition() + p.lead < p.due) {
      // The sound lags by more than a buffer: video waits, at most two frame periods.
      int32_t start = ReadMovieClock();
      while (p.sample_handle >= 0 && p.heard_before + MovieAudioPosition() + p.lead < p.due &&
             ReadMovieClock() - start < 2 * P) {
        machine_pump();
        if (machine_quit_requested()) break;
      }
      SetMovieClock(-P - P / 4);
    } else if (p.heard_before + MovieAudioPosition() > p.due + p.lead) {
      stop_sample();  // treated as ended: the kit must not go on reading the ring
    }
  }
  if (p.audio_ended && p.sample_handle < 0 && p.waiting > 0 && p.heard_before + p.chain <= p.due) {
    machine_disable_interrupts();
    Player::Entry& e = p.queue[p.read_index];
    p.sample.data = e.data;
    p.sample.length = e.length;
    p.heard_before += p.chain;
    p.chain = e.length;
    p.playing_from = p.read_index;
    p.read_index = (p.read_index + 1) % QUEUE_SIZE;
    --p.waiting;
    p.audio_ended = false;
    machine_enable_interrupts();
    p.sample_handle = kit_sample_start(uint16_t(p.driver), &p.sample);
    if (p.sample_handle >= 0) {
      int32_t start = ReadMovieClock();
      while (p.sample_handle >= 0 && MovieAudioPosition() == 0 && ReadMovieClock() - start < 2 * P) {
        machine_pump();
        if (machine_quit_requested()) break;
      }
      SetMovieClock(-P);
    } else {
      p.audio_ended = true;
      p.playing_from = -1;
    }
  }
  if (p.due_index != p.write_index) {
    p.due += p.queue[p.due_index].length;
    p.due_index = (p.due_index + 1) % QUEUE_SIZE;
  }
}

// ---- interpreter ------------------------------------------------------------------------------

const char* MovieErrorText(int code) {
  static const char* const texts[] = {"Movie aborted with special code",
                                      "Movie aborted",
                                      "Movie completed normally",
                                      "Movie completed normally",
                                      "File I/O error or Unable to allocate I/O buffers",
                                      "Unable to create timer",
                                      "Unable to allocate sound buffers",
                                      "Unable to allocate video buffers",
                                      "Insufficient screen resolution for movie",
                                      "Unable to setup graphics mode used by movie",
                                      "Invalid movie file",
                                      "Incorrect screen color mode",
                                      "StepMovie() without PrepMovie()",
                                      "Unknown movie error code"};
  code = std::clamp(code, -11, 2);
  return texts[2 - code];
}

int PrepMovie(intptr_t handle, int32_t x, int32_t y, uint32_t track) {
  Player& p = player();
  p.x = x;
  p.y = y;
  p.track_mask = 1u << (track & 31);
  p.handle = handle;
  uint8_t header[FILE_HEADER + 4];
  if (!p.read(handle, header, sizeof header) ||
      std::strncmp(reinterpret_cast<const char*>(header), FILE_MAGIC, 20) != 0 ||
      u16(header + 20) != FILE_HEADER || u16(header + 22) != 0x0100 || u16(header + 24) != 0x1133) {
    return fail(MOVIE_ERR_FILE);
  }
  if (!read_chunk(u16(header + 26))) return fail(MOVIE_ERR_IO);
  p.paused = false;
  movie_frames_shown = movie_frames_dropped = 0;
  p.have_video = false;
  p.last_film_mode = -1;
  p.dropped_last = false;
  movie_drop_next = 0;
  p.prepared = true;
  return MOVIE_OK;
}

int StepMovie() {
  Player& p = player();
  if (!p.prepared) return MOVIE_ERR_NOT_PREPARED;
  if (p.paused) {
    if (audio_on()) p.audio_paused = false;
    p.paused = false;
  }
  const uint8_t* map = nullptr;
  size_t map_len = 0;
  const uint8_t* skip = nullptr;
  size_t skip_len = 0;
  if (!p.have_chunk) return fail(MOVIE_ERR_IO);
  for (;;) {
    if (p.pos + 4 > p.chunk_len) return fail(MOVIE_ERR_FILE);
    const uint8_t* seg = p.io.ptr + p.pos;
    uint32_t len = u16(seg);
    uint8_t op = seg[2], version = seg[3];
    if (p.pos + 4 + len > p.chunk_len) return fail(MOVIE_ERR_FILE);
    const uint8_t* data = seg + 4;
    p.pos += 4 + len;
    switch (op) {
      case 0:
        return MOVIE_END;
      case 1: {
        map = skip = nullptr;
        map_len = skip_len = 0;
        if (!read_chunk(u16(p.io.ptr + p.chunk_len))) return fail(MOVIE_ERR_IO);
        break;
      }
      case 2:
        if (len < 6) return fail(MOVIE_ERR_FILE);
        if (!CreateMovieTimer(u32(data), u16(data + 4))) return fail(MOVIE_ERR_TIMER);
        break;
      case 3: {
        if (len < (version >= 1 ? 10u : 8u)) return fail(MOVIE_ERR_FILE);
        uint16_t flags = u16(data + 2);
        uint32_t buffer = version >= 1 ? u32(data + 6) : u16(data + 6);
        if (!InitMovieAudio(flags & 1, u16(data + 4), buffer, (flags >> 1) & 1, version >= 1 ? (flags >> 2) & 1 : 0))
          return fail(MOVIE_ERR_SOUND);
        break;
      }
      case 4:
        if (!p.timer) return fail(MOVIE_ERR_FILE);
        SyncMovieFrame();
        break;
      case 5: {
        uint32_t need = version >= 2 ? 8 : version >= 1 ? 6 : 4;
        if (len < need) return fail(MOVIE_ERR_FILE);
        int r = video_setup(u16(data), u16(data + 2), version >= 1 ? u16(data + 4) : 1,
                            version >= 2 ? u16(data + 6) : 0);
        if (r != MOVIE_OK) return fail(r);
        break;
      }
      case 6:
      case 16:
      case 17: {
        int r = frame_segment(op, version, data, len, map, map_len, skip, skip_len);
        if (r != MOVIE_OK) return fail(r);
        break;
      }
      case 7:
        if (!p.have_video || !p.timer) return fail(MOVIE_ERR_FILE);
        show_frame(data, len, version, skip, skip_len);
        return MOVIE_OK;
      case 8:
      case 9: {
        int r = audio_segment(op, data, len);
        if (r != MOVIE_OK) return fail(r);
        break;
      }
      case 10: {
        if (len < 6) return fail(MOVIE_ERR_FILE);
        if (!movie_mode_from_film) break;
        int32_t mode = u16(data + 4);
        if (movie_mode_flags && !(movie_mode_flags & 4)) mode |= 0x8000;
        if (mode != p.last_film_mode) {
          if (!SetMovieScreenMode(mode)) return fail(MOVIE_ERR_MODE);
          movie_mode_from_film = 1;
          p.last_film_mode = mode;
        }
        break;
      }
      case 11:
        if (len < 6) return fail(MOVIE_ERR_FILE);
        MovieGradient(data);
        break;
      case 12:
        if (!MoviePaletteSegment(data, len)) return fail(MOVIE_ERR_FILE);
        break;
      case 13:
        if (!UnpackMoviePalette(data, len)) return fail(MOVIE_ERR_FILE);
        break;
      case 14:
        skip = data;
        skip_len = len;
        break;
      case 15:
        map = data;
        map_len = len;
        break;
      default:
        break;  // above 17: passed over
    }
  }
}

int RunMovie(intptr_t handle, int32_t x, int32_t y, uint32_t track) {
  Player& p = player();
  int result = PrepMovie(handle, x, y, track);
  if (result != MOVIE_OK) return result;
  for (;;) {
    result = StepMovie();
    if (result != MOVIE_OK) break;
    int answer = p.poll();
    while (answer == -1) {
      if (audio_on()) PauseMovieAudio();
      p.paused = true;
      WaitMovieFrame();
      if (!p.timer) machine_pump();
      if (machine_quit_requested()) break;
      answer = p.poll();
    }
    if (machine_quit_requested() && answer == -1) answer = 1;
    if (answer != 0 && answer != -1) {
      result = answer;
      break;
    }
  }
  clean_up();
  return result == MOVIE_END ? MOVIE_OK : result;
}

void ReleaseMovieMem() {
  Player& p = player();
  clean_up();
  MovieBufferFree(p.io);
  MovieBufferFree(p.ring);
  MovieBufferFree(movie_current_frame);
  MovieBufferFree(movie_previous_frame);
  p.have_chunk = false;
  p.have_video = false;
}

void movie_reset() {
  Player& p = player();
  ReleaseMovieMem();
  p.ring.locked = 0;
  p = Player{};  // the DOS block goes with a machine restart
  movie_frames_shown = movie_frames_dropped = 0;
  std::memset(movie_palette, 0, sizeof movie_palette);
  std::memset(movie_colour_table, 0, sizeof movie_colour_table);
  movie_screen = MovieScreen{};
  movie_screen_mode = 0;
  movie_mode_from_film = 1;
  movie_width_scale = 4;
  movie_mode_flags = 0;
  movie_clock = 0;
  movie_period = 0;
  movie_drop_next = 0;
  movie_width_blocks = movie_height_blocks = 0;
  movie_field_count = 1;
  movie_true_colour = 0;
  movie_pitch = movie_frame_lines = 0;
  movie_rect = MovieRect{};
}

const int16_t movie_audio_deltas[256] = {
    0,      1,      2,      3,      4,      5,      6,      7,      8,      9,      10,     11,
    12,     13,     14,     15,     16,     17,     18,     19,     20,     21,     22,     23,
    24,     25,     26,     27,     28,     29,     30,     31,     32,     33,     34,     35,
    36,     37,     38,     39,     40,     41,     42,     43,     47,     51,     56,     61,
    66,     72,     79,     86,     94,     102,    112,    122,    133,    145,    158,    173,
    189,    206,    225,    245,    267,    292,    318,    348,    379,    414,    452,    493,
    538,    587,    640,    699,    763,    832,    908,    991,    1081,   1180,   1288,   1405,
    1534,   1673,   1826,   1993,   2175,   2373,   2590,   2826,   3084,   3365,   3672,   4008,
    4373,   4772,   5208,   5683,   6202,   6767,   7385,   8059,   8794,   9597,   10472,  11428,
    12471,  13609,  14851,  16206,  17685,  19298,  21060,  22981,  25078,  27367,  29864,  32589,
    -29973, -26728, -23186, -19322, -15105, -10503, -5481,  -1,
    // 128 and the negations of 127 .. 1
    1,      1,      5481,   10503,  15105,  19322,  23186,  26728,  29973,  -32589, -29864, -27367,
    -25078, -22981, -21060, -19298, -17685, -16206, -14851, -13609, -12471, -11428, -10472, -9597,
    -8794,  -8059,  -7385,  -6767,  -6202,  -5683,  -5208,  -4772,  -4373,  -4008,  -3672,  -3365,
    -3084,  -2826,  -2590,  -2373,  -2175,  -1993,  -1826,  -1673,  -1534,  -1405,  -1288,  -1180,
    -1081,  -991,   -908,   -832,   -763,   -699,   -640,   -587,   -538,   -493,   -452,   -414,
    -379,   -348,   -318,   -292,   -267,   -245,   -225,   -206,   -189,   -173,   -158,   -145,
    -133,   -122,   -112,   -102,   -94,    -86,    -79,    -72,    -66,    -61,    -56,    -51,
    -47,    -43,    -42,    -41,    -40,    -39,    -38,    -37,    -36,    -35,    -34,    -33,
    -32,    -31,    -30,    -29,    -28,    -27,    -26,    -25,    -24,    -23,    -22,    -21,
    -20,    -19,    -18,    -17,    -16,    -15,    -14,    -13,    -12,    -11,    -10,    -9,
    -8,     -7,     -6,     -5,     -4,     -3,     -2,     -1};
