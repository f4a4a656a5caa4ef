// The film player: the container and its segment interpreter, the set-up calls and the frame
// buffers.
#include "media/movie.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "media/movie_state.h"
#include "platform/dpmi.h"

// Counts every frame-show segment, including those counted in movie_frames_dropped.
uint32_t movie_frames_shown = 0;
uint32_t movie_frames_dropped = 0;
uint8_t movie_palette[768];
uint16_t movie_colour_table[256];
MovieScreen movie_screen;
int16_t movie_screen_mode = 0;
// While 1, mode segments of the film set the screen mode; SetMovieScreenMemory clears it, and mode
// segments are then passed over.
uint8_t movie_mode_from_film = 1;
// Only 3 or 4. shown_width_bytes scales the frame width by 4 over this value.
uint8_t movie_width_scale = 4;
uint8_t movie_mode_flags = 0;
int32_t movie_clock = 0;
uint32_t movie_period = 0;
// When set, a frame-show segment that loads no palette entries and has no skip map is counted as
// dropped instead of drawn.
uint8_t movie_drop_next = 0;

namespace movie_detail {

Player& player() {
  // A single player, built on first use and shared by every call in this file.
  static Player p;
  return p;
}

}  // namespace movie_detail

using namespace movie_detail;

namespace {

// Largest frame buffer a film may ask for: far beyond any film's needs, well inside what the
// machine can give.
constexpr uint64_t MAX_FRAME_BYTES = 8u << 20;
constexpr char FILE_MAGIC[] = "Quillorax MVE File\x1A";
// The 26 header bytes are followed by the first chunk's length word at offset 26, so PrepMovie
// reads four more bytes.
constexpr uint32_t FILE_HEADER = 26;

// ---- container --------------------------------------------------------------------------------

void clean_up() {
  // Does nothing for a film that is not prepared. It waits out the pending frame period before the
  // timer goes. Clearing prepared makes StepMovie refuse until the next PrepMovie.
  Player& p = player();
  if (!p.prepared) return;
  if (p.timer) WaitMovieFrame();
  RemoveMovieTimer();
  StopMovieAudio();
  p.prepared = false;
}

int fail(int code) {
  // Every error return of PrepMovie and StepMovie passes through here, so the timer and audio of a
  // failed film are removed.
  clean_up();
  return code;
}

bool read_chunk(uint32_t length) {
  Player& p = player();
  p.have_chunk = false;
  // Reads the chunk plus the next chunk's 4-byte header, so that header's length word lies at
  // io.ptr + chunk_len, where StepMovie finds it at a chunk change. On failure have_chunk stays
  // false.
  if (!MovieBufferNeed(p.io, length + 4)) return false;
  if (!p.read(p.handle, p.io.ptr, length + 4)) return false;
  p.chunk_len = length;
  p.pos = 0;
  p.have_chunk = true;
  return true;
}

uint32_t shown_width_bytes() {
  uint32_t frame_bytes = uint32_t(movie_width_blocks) * 8 * (movie_true_colour ? 2 : 1);
  // For example, 40 blocks of 8-bit colour give 320 bytes: 320 at scale 4 and 426 at scale 3.
  return frame_bytes * 4 / movie_width_scale;
}

int video_setup(uint32_t w, uint32_t h, uint32_t fields, uint32_t true_colour) {
  Player& p = player();
  if (!InitMovieVideo(w, h, fields, true_colour)) return MOVIE_ERR_VIDEO;
  // Set as soon as the buffers exist, even when the screen checks below then fail.
  p.have_video = true;
  if (w < 2) return MOVIE_ERR_SCREEN;  // the shown width would be negative
  // Rounded down to 16 bytes, then turned into pixels. For example, 40 true-colour blocks give 640
  // bytes, which is 320 pixels. A negative x or y counts as 0.
  uint32_t shown = (shown_width_bytes() & ~15u) / (true_colour ? 2 : 1);
  if (int64_t(shown) + std::max(p.x, 0) > movie_screen.usable_width) return MOVIE_ERR_SCREEN;
  // Each block row is 8 lines per field, so 25 block rows in one field need 200 lines.
  if (int64_t(8) * h * fields + std::max(p.y, 0) > movie_screen.usable_height) return MOVIE_ERR_SCREEN;
  if (true_colour && !movie_screen.hi_colour) return MOVIE_ERR_SCREEN;
  return MOVIE_OK;
}

void show_frame(const uint8_t* data, uint32_t len, uint8_t version, const uint8_t* skip, size_t skip_len) {
  Player& p = player();
  // Short segments read as first 0 and count 0. The flags exist only from version 1 on.
  uint32_t first = len >= 2 ? u16(data) : 0;
  uint32_t count = len >= 4 ? u16(data + 2) : 0;
  uint32_t flags = version >= 1 && len >= 6 ? u16(data + 4) : 0;
  // Only entries 0..255 exist.
  if (first >= 256) count = 0;
  // Trims the run to entry 255. For example, first 250 with count 20 keeps 6 entries.
  count = std::min(count, 256 - std::min(first, 256u));
  ++movie_frames_shown;
  if (count > 0 && !skip) {
    // The entries about to change are blanked while the picture is drawn and loaded after it, so
    // the new picture is never shown with the old values of those entries.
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
  // Words at offsets 4..13 give the rectangle in blocks and the flags; the first four bytes are
  // not read here.
  uint32_t X = u16(data + 4), Y = u16(data + 6), w = u16(data + 8), h = u16(data + 10);
  uint32_t flags = u16(data + 12);
  if (X + w > movie_width_blocks || Y + h > movie_height_blocks) return MOVIE_ERR_FILE;
  bool half = (movie_mode_flags & 3) == 1 || (movie_mode_flags & 3) == 2;
  if (op == 17) {
    // The map-driven form needs version 3, an even width, a single field and a map segment earlier
    // in the same call. True colour takes no mode flags.
    if (version < 3 || (w & 1) || movie_field_count != 1 || !map) return MOVIE_ERR_FILE;
    if (movie_true_colour && movie_mode_flags) return MOVIE_ERR_FILE;
  } else if (half || movie_mode_flags) {
    return MOVIE_ERR_FILE;  // word-map frames have no half-height form
  }
  // The skip form needs both a map and a skip segment earlier in the same StepMovie call.
  if (op == 16 && (!map || !skip)) return MOVIE_ERR_FILE;
  // The rectangle's lines must lie in the buffers, which the mode flags may have halved.
  uint64_t block_lines = op == 17 && half ? 4 : 8;
  // For example, Y 20 and h 5 at 8 lines need 200 lines. With mode flags, InitMovieVideo gave only
  // 4 lines per block row, which is why half-height op 17 counts 4.
  if (block_lines * (uint64_t(Y) + h) * movie_field_count > movie_frame_lines) return MOVIE_ERR_FILE;
  // Flag bit 0 exchanges the two frame buffers before decoding, so the decoder draws into the
  // other buffer while the old one stays available.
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
  // Audio for tracks outside the selected one is passed over without error.
  if (!(mask & p.track_mask)) return MOVIE_OK;
  if (op == 9) {
    // Op 9 queues only a length and no data.
    QueueMovieAudio(nullptr, length);
    return MOVIE_OK;
  }
  uint64_t need = length;
  // Compressed audio takes half the length plus 1 byte, or 2 in stereo; for example, 2000 in
  // stereo needs 1002 bytes after the 6-byte header.
  if (p.compressed) need = length / 2 + (p.stereo ? 2 : 1);
  if (6 + need > len) return MOVIE_ERR_FILE;
  QueueMovieAudio(data + 6, length);
  return MOVIE_OK;
}
}  // namespace

// ---- set-up calls -----------------------------------------------------------------------------

void SetMovieMemCallbacks(MovieAllocFn alloc, MovieFreeFn release) {
  // A null callback restores the default, so the player never holds a null function.
  player().alloc = alloc ? alloc : default_alloc;
  player().release = release ? release : default_free;
}
void SetMovieReadCallback(MovieReadFn read) { player().read = read ? read : no_read; }
void SetMoviePollCallback(MoviePollFn poll) { player().poll = poll ? poll : no_poll; }
void SetMovieSoundDriver(int32_t driver) { player().driver = driver < 0 ? -1 : driver; }
void SetMoviePaletteCallback(MoviePaletteFn palette) { player().palette = palette ? palette : LoadMovieDac; }
void SetMovieWidthScale(int32_t scale) { movie_width_scale = scale == 3 ? 3 : 4; }
void SetMovieModeFlags(int32_t flags) { movie_mode_flags = uint8_t(flags); }

// Null memory records only the pointer and pitch and leaves the screen description and mode
// handling as they were.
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
  // Screen memory given by the caller turns off the film's own mode segments.
  movie_mode_from_film = 0;
}

int MovieBufferNeed(MovieBuffer& b, uint32_t size) {
  // A buffer already large enough is reused. Otherwise it is freed and allocated again with 100
  // spare bytes beyond the recorded size, and after a failure it is left empty.
  if (size <= b.size && b.ptr) return 1;
  Player& p = player();
  MovieBufferFree(b);
  if (uint64_t(size) + 100 > 0xFFFFFFFFull) return 0;
  b.ptr = static_cast<uint8_t*>(p.alloc(size + 100));
  if (!b.ptr) return 0;
  b.size = size;
  b.allocated = 1;
  // A buffer marked locked is locked again after each reallocation.
  if (b.locked) dpmi_lock_region(b.ptr, b.size);
  return 1;
}

void MovieBufferFree(MovieBuffer& b) {
  if (b.ptr) {
    if (b.locked) dpmi_unlock_region(b.ptr, b.size);
    // Only memory this code allocated is released; the locked flag survives the reset below.
    if (b.allocated) player().release(b.ptr);
  }
  b.ptr = nullptr;
  b.size = 0;
  b.allocated = 0;
}

int InitMovieVideo(uint32_t w, uint32_t h, uint32_t fields, uint32_t true_colour) {
  // For example, 40x25 blocks in one 8-bit field give a pitch of 320 and 200 lines, which is 64000
  // bytes per buffer; with mode flags the lines halve to 100.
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
  // The globals change only after both buffers exist, and the row offsets are built after the
  // pitch and line count are set.
  movie_width_blocks = uint16_t(w);
  movie_height_blocks = uint16_t(h);
  movie_field_count = uint8_t(fields);
  movie_true_colour = uint16_t(true_colour ? 1 : 0);
  movie_pitch = uint32_t(pitch);
  movie_frame_lines = uint32_t(lines);
  InitMovieRowOffsets();
  return 1;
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
  // Codes above 2 read as 2 and codes below -11 as -11; the text is texts[2 - code], so 0 gives
  // "Movie completed normally".
  code = std::clamp(code, -11, 2);
  return texts[2 - code];
}

int PrepMovie(intptr_t handle, int32_t x, int32_t y, uint32_t track) {
  Player& p = player();
  p.x = x;
  p.y = y;
  // Only the low 5 bits of the track count: track 33 selects bit 1.
  p.track_mask = 1u << (track & 31);
  p.handle = handle;
  uint8_t header[FILE_HEADER + 4];
  if (!p.read(handle, header, sizeof header) ||
      std::strncmp(reinterpret_cast<const char*>(header), FILE_MAGIC, 20) != 0 ||
      u16(header + 20) != FILE_HEADER || u16(header + 22) != 0x0100 || u16(header + 24) != 0x1133) {
    return fail(MOVIE_ERR_FILE);
  }
  // The first chunk's length is the word that follows the 26-byte header.
  if (!read_chunk(u16(header + 26))) return fail(MOVIE_ERR_IO);
  p.paused = false;
  movie_frames_shown = movie_frames_dropped = 0;
  p.have_video = false;
  p.last_film_mode = -1;
  p.dropped_last = false;
  movie_drop_next = 0;
  // Set last, so a film whose header or first chunk fails never counts as prepared.
  p.prepared = true;
  return MOVIE_OK;
}

// Runs segments until a frame-show segment, the end segment or an error. The next call continues
// at the segment after the one that returned.
int StepMovie() {
  Player& p = player();
  if (!p.prepared) return MOVIE_ERR_NOT_PREPARED;
  if (p.paused) {
    if (audio_on()) p.audio_paused = false;
    p.paused = false;
  }
  // Map and skip pointers live only for this call and point into the chunk buffer, so a chunk
  // change clears them before read_chunk overwrites the buffer.
  const uint8_t* map = nullptr;
  size_t map_len = 0;
  const uint8_t* skip = nullptr;
  size_t skip_len = 0;
  if (!p.have_chunk) return fail(MOVIE_ERR_IO);
  for (;;) {
    // Each segment starts with a 4-byte header: a length word, an op and a version. Both it and
    // its body must lie in the chunk.
    if (p.pos + 4 > p.chunk_len) return fail(MOVIE_ERR_FILE);
    const uint8_t* seg = p.io.ptr + p.pos;
    uint32_t len = u16(seg);
    uint8_t op = seg[2], version = seg[3];
    if (p.pos + 4 + len > p.chunk_len) return fail(MOVIE_ERR_FILE);
    const uint8_t* data = seg + 4;
    // Advanced before the op is handled, so an op that returns leaves the position at the next
    // segment.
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
        // Version 1 adds a flag bit and widens the buffer size to 32 bits, so it needs 10 bytes
        // instead of 8.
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
        // Version 0 gives width and height, version 1 adds fields and version 2 adds the
        // true-colour word.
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
        // Nonzero mode flags without bit 4 set bit 15 of the requested mode.
        if (movie_mode_flags && !(movie_mode_flags & 4)) mode |= 0x8000;
        // last_film_mode starts at -1 in PrepMovie, so the first mode segment always sets the
        // mode; repeats of the same mode are skipped.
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
    // A poll answer of -1 pauses: audio pauses and frame periods pass, with the host pumped when
    // there is no timer, until a new answer comes.
    int answer = p.poll();
    while (answer == -1) {
      if (audio_on()) PauseMovieAudio();
      p.paused = true;
      WaitMovieFrame();
      if (!p.timer) machine_pump();
      if (machine_quit_requested()) break;
      answer = p.poll();
    }
    // A quit during the pause ends the film with 1. Any answer other than 0 or -1 ends the film
    // and becomes the result.
    if (machine_quit_requested() && answer == -1) answer = 1;
    if (answer != 0 && answer != -1) {
      result = answer;
      break;
    }
  }
  clean_up();
  // The end segment counts as success.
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
  // The old player is fully released before the reset, including its ring buffer, which is no
  // longer marked locked.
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
  // One field, matching a film that gives no field count.
  movie_field_count = 1;
  movie_true_colour = 0;
  movie_pitch = movie_frame_lines = 0;
  movie_rect = MovieRect{};
}
