// The film player's state, shared by its container and interpreter (media/movie.cpp), its screen
// output (media/movie_screen.cpp) and its clock and sound (media/movie_sound.cpp). Only those
// three include it.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/soundkit.h"
#include "media/movie.h"

namespace movie_detail {

constexpr int QUEUE_SIZE = 60;

inline void* default_alloc(uint32_t size) { return rtl_heap_alloc(size); }
inline void default_free(void* block) { rtl_heap_free(block); }
inline int no_read(intptr_t, void*, uint32_t) { return 0; }
inline int no_poll() { return 0; }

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

Player& player();

inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t u32(const uint8_t* p) { return u16(p) | (uint32_t(u16(p + 2)) << 16); }

inline bool audio_on() { return player().driver >= 0; }

// The film's palette entries first .. first + count - 1 to the screen, or black in their place.
void load_palette(uint32_t first, uint32_t count);
void blank_palette(uint32_t first, uint32_t count);

}  // namespace movie_detail
