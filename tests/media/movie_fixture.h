// Shared by the film tests: films played from memory on a headless machine, the screen output
// going to memory, and scenes drawn for the film writer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/soundkit.h"
#include "media/movie.h"
#include "tests/support/test_support.h"
#include "tools/film_writer.h"

struct MemoryFilm {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

inline int read_memory_film(intptr_t handle, void* buffer, uint32_t count) {
  MemoryFilm* f = reinterpret_cast<MemoryFilm*>(handle);
  if (f->pos + count > f->bytes.size()) {
    f->pos = f->bytes.size();
    return 0;
  }
  std::memcpy(buffer, f->bytes.data() + f->pos, count);
  f->pos += count;
  return 1;
}

class MovieTest : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    kit_start(0, 0);
    kit_timer_start(1000, 0);
    movie_reset();
    SetMovieReadCallback(read_memory_film);
    SetMovieSoundDriver(-1);
    screen.assign(size_t(640) * 480 * 2, 0xEE);
    SetMovieScreenMemory(screen.data(), 640, 480, 640, false);
  }
  void TearDown() override {
    movie_reset();
    machine_shutdown();
  }
  intptr_t open(const std::vector<uint8_t>& bytes) {
    film.bytes = bytes;
    film.pos = 0;
    return reinterpret_cast<intptr_t>(&film);
  }
  // Plays a film and keeps the frame buffer after every shown frame; the step results end
  // with the one that ended it.
  // With `shown`, also what reached the screen memory's top-left corner (pitch bytes a line).
  std::vector<std::vector<uint8_t>> play(const std::vector<uint8_t>& bytes, int* end = nullptr, int x = 0,
                                         int y = 0, std::vector<std::vector<uint8_t>>* shown = nullptr,
                                         uint32_t pitch = 640) {
    std::vector<std::vector<uint8_t>> frames;
    int r = PrepMovie(open(bytes), x, y, 0);
    while (r == MOVIE_OK) {
      r = StepMovie();
      if (r != MOVIE_OK) break;
      frames.emplace_back(movie_current_frame.ptr, movie_current_frame.ptr + movie_pitch * movie_frame_lines);
      if (shown) {
        std::vector<uint8_t> s;
        for (uint32_t line = 0; line < movie_frame_lines; ++line)
          s.insert(s.end(), screen.begin() + line * pitch, screen.begin() + line * pitch + movie_pitch);
        shown->push_back(s);
      }
    }
    if (end) *end = r;
    return frames;
  }

  MemoryFilm film;
  std::vector<uint8_t> screen;
};

// A small test scene: shapes that move over a patterned ground, one frame of w x h pixels.
inline std::vector<uint8_t> scene_frame(int w, int h, int t, uint32_t seed = 1) {
  std::vector<uint8_t> f(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t v = uint8_t(((x / 8 + y / 8) % 2) ? 20 : 40);
      if (((x + t) / 4 + y / 6) % 5 == 0) v = uint8_t(60 + (y % 8));
      int cx = 40 + 3 * t, cy = 30 + t;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 180) v = uint8_t(100 + ((x * 7 + y * 3 + seed) % 3));
      if (x > w - 40 && y > h - 30) v = uint8_t((x * 31 + y * 17 + t * 5 + seed) % 256);
      f[size_t(y) * w + x] = v;
    }
  return f;
}
