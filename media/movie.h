// The film player: the film container and its segment interpreter, the frame clock and the
// streamed sound, the screen output and the frame decoders. Films are read one chunk at a
// time through a read callback; every field, map and stream is checked against the segment
// and chunk it came in, and a breach ends the film with -8.
#pragma once

#include <cstddef>
#include <cstdint>

// Movie display options set by start-up.
extern uint8_t movies_full_screen;  // "-window" clears it
extern uint8_t movie_half;          // "-half"
extern uint8_t movie_dithered;      // "-dithered"

// ---------------------------------------------------------------------------------------------
// Memory blocks and callbacks.
struct MovieBuffer {
  uint8_t* ptr = nullptr;
  uint32_t size = 0;
  uint8_t allocated = 0;
  uint8_t locked = 0;
};

using MovieAllocFn = void* (*)(uint32_t size);
using MovieFreeFn = void (*)(void* block);
using MovieReadFn = int (*)(intptr_t handle, void* buffer, uint32_t count);
using MoviePollFn = int (*)();
using MoviePaletteFn = void (*)(const uint8_t* palette, uint32_t first, uint32_t count);

void SetMovieMemCallbacks(MovieAllocFn alloc, MovieFreeFn release);
void SetMovieReadCallback(MovieReadFn read);
void SetMoviePollCallback(MoviePollFn poll);
void SetMovieSoundDriver(int32_t driver);  // -1: no film sound
void SetMoviePaletteCallback(MoviePaletteFn palette);  // null: the DAC loader

// Grows a block to hold `size` bytes (plus 100 spare when it reallocates); 1 or 0.
int MovieBufferNeed(MovieBuffer& buffer, uint32_t size);
void MovieBufferFree(MovieBuffer& buffer);

// ---------------------------------------------------------------------------------------------
// Playing.
constexpr int MOVIE_OK = 0;
constexpr int MOVIE_END = -1;
constexpr int MOVIE_ERR_IO = -2;
constexpr int MOVIE_ERR_TIMER = -3;
constexpr int MOVIE_ERR_SOUND = -4;
constexpr int MOVIE_ERR_VIDEO = -5;
constexpr int MOVIE_ERR_SCREEN = -6;
constexpr int MOVIE_ERR_MODE = -7;
constexpr int MOVIE_ERR_FILE = -8;
constexpr int MOVIE_ERR_COLOUR = -9;
constexpr int MOVIE_ERR_NOT_PREPARED = -10;

int PrepMovie(intptr_t handle, int32_t x, int32_t y, uint32_t track);
int StepMovie();
int RunMovie(intptr_t handle, int32_t x, int32_t y, uint32_t track);
void ReleaseMovieMem();
const char* MovieErrorText(int code);

// Counters of the last film.
extern uint32_t movie_frames_shown;
extern uint32_t movie_frames_dropped;

// ---------------------------------------------------------------------------------------------
// The frame model.
extern MovieBuffer movie_current_frame;
extern MovieBuffer movie_previous_frame;
extern uint16_t movie_width_blocks, movie_height_blocks;  // W, H
extern uint8_t movie_field_count;                          // F
extern uint16_t movie_true_colour;
extern uint32_t movie_pitch;                               // bytes per frame line
extern uint32_t movie_frame_lines;                         // lines the buffers hold
extern int32_t movie_row_offsets[256];
// The rectangle the last decoder wrote, in bytes and lines of the frame buffer.
struct MovieRect {
  uint32_t left = 0, width = 0, top = 0, height = 0;
};
extern MovieRect movie_rect;

struct MovieVector {
  int8_t dx, dy;
};
extern const MovieVector movie_forward_vectors[256];
extern const MovieVector movie_local_vectors[256];
extern const int16_t movie_audio_deltas[256];

// Allocates both frame buffers for W x H blocks (F fields, 16-bit pixels when true colour,
// half the lines under half-height mode flags) and builds the row offsets; 1 or 0.
int InitMovieVideo(uint32_t w, uint32_t h, uint32_t fields, uint32_t true_colour);
void InitMovieRowOffsets();

// Decoders. Maps and streams come with their lengths; each returns 1, or 0 when the frame
// reaches outside its segment data (the film is then invalid). The rectangle must lie in the
// frame (the interpreter checks it).
int DecodeMovieFrame8(const uint8_t* map, size_t map_len, const uint8_t* data, size_t data_len,
                      uint32_t x, uint32_t y, uint32_t w, uint32_t h);
int DecodeMovieFrame8Half(const uint8_t* map, size_t map_len, const uint8_t* data, size_t data_len,
                          uint32_t x, uint32_t y, uint32_t w, uint32_t h);
int DecodeMovieFrame16(const uint8_t* map, size_t map_len, const uint8_t* data, size_t data_len,
                       uint32_t x, uint32_t y, uint32_t w, uint32_t h);
int DecodeMovieWordFrame(const uint8_t* data, size_t data_len, uint32_t x, uint32_t y, uint32_t w,
                         uint32_t h);
int DecodeMovieWordFrame16(const uint8_t* data, size_t data_len, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h);
int DecodeMovieWordFrameSkip(const uint8_t* skip, size_t skip_len, const uint8_t* words,
                             size_t words_len, const uint8_t* data, size_t data_len, uint32_t x,
                             uint32_t y, uint32_t w, uint32_t h);
int DecodeMovieWordFrameSkip16(const uint8_t* skip, size_t skip_len, const uint8_t* words,
                               size_t words_len, const uint8_t* data, size_t data_len, uint32_t x,
                               uint32_t y, uint32_t w, uint32_t h);

// ---------------------------------------------------------------------------------------------
// Palette.
extern uint8_t movie_palette[768];  // 6-bit components
extern uint16_t movie_colour_table[256];
void LoadMovieDac(const uint8_t* palette, uint32_t first, uint32_t count);
// Each returns 1, or 0 when its data is short.
int MoviePaletteSegment(const uint8_t* data, size_t len);
int UnpackMoviePalette(const uint8_t* data, size_t len);
void MovieGradient(const uint8_t b[6]);
void BuildMovieColourTable();

// ---------------------------------------------------------------------------------------------
// Screen output.
struct MovieScreen {
  int32_t usable_width = 0, usable_height = 0;
  int32_t full_width = 0, full_height = 0;
  int32_t bytes_per_line = 0;  // the copy doubles it under mode flags bit 2
  uint32_t window = 0xA0000, window_size = 0x10000, granularity = 0x10000;
  uint8_t window_number = 0;
  uint8_t banked = 0;
  uint8_t hi_colour = 0;
};
extern MovieScreen movie_screen;
extern int16_t movie_screen_mode;
extern uint8_t movie_mode_from_film;
extern uint8_t movie_width_scale;
extern uint8_t movie_mode_flags;

int SetMovieScreenMode(int32_t mode);
void SetMovieWidthScale(int32_t scale);
void SetMovieModeFlags(int32_t flags);
// Reprograms the running mode's vertical timing: total, displayed lines, retrace start and
// the sync polarity bits (bits 7..6 of the miscellaneous output register).
void SetCrtcVerticalTiming(uint32_t total, uint32_t displayed, uint32_t retrace, uint8_t polarity);
void ShowMovieFrame(int32_t x, int32_t y, uint32_t display_flags);
void ShowMovieFrameSkip(int32_t x, int32_t y, const uint8_t* skip, size_t skip_len);

// When set, the screen copy goes to this memory (pitch bytes a line) instead of the video
// card: true-colour output is tested this way, the card having no hi-colour mode.
void SetMovieScreenMemory(uint8_t* memory, int32_t width, int32_t height, int32_t pitch,
                          bool hi_colour);

// ---------------------------------------------------------------------------------------------
// Frame clock and sound.
extern int32_t movie_clock;
extern uint32_t movie_period;
uint32_t MoviePeriod(uint32_t rate, uint32_t subdivision);  // 0 when out of range
int CreateMovieTimer(uint32_t rate, uint32_t subdivision);
void RemoveMovieTimer();
void StartMovieClock();
void SetMovieClock(int32_t value);
int32_t ReadMovieClock();
int WaitMovieClock();
int32_t WaitMovieClockUntil(int32_t value);
void WaitMovieFrame();

int InitMovieAudio(uint32_t stereo, uint32_t rate, uint32_t buffer_size, uint32_t bits16,
                   uint32_t compressed);
void QueueMovieAudio(const uint8_t* data, uint32_t length);
void SyncMovieFrame();
void StopMovieAudio();
void PauseMovieAudio();
uint32_t MovieAudioPosition();
void UnpackMovieAudio(const uint8_t* in, uint32_t length, uint8_t* out);
void UnpackMovieAudioStereo(const uint8_t* in, uint32_t length, uint8_t* out);
extern uint8_t movie_drop_next;

// Back to the start state (tests and benchmarks).
void movie_reset();

// ---------------------------------------------------------------------------------------------
// The game's side.
int Play_Movie(const char* name);
int Play_Local_Movie(const char* name);
