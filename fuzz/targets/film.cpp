// seeds: GAMEDATA/MOVIES/*.mve MOVIES/*.mve
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "machine/soundkit.h"
#include "media/movie.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size, pos;
};

int read_input(intptr_t handle, void* buffer, uint32_t count) {
  Input* in = reinterpret_cast<Input*>(handle);
  if (count > in->size - in->pos) return 0;
  std::memcpy(buffer, in->data + in->pos, count);
  in->pos += count;
  return 1;
}

std::vector<uint8_t> screen(size_t(640) * 480 * 2);

}  // namespace

// A whole film through the player, its screen output going to memory (8-bit, then 16-bit
// pixels by the first byte's low bit, so both decoders see input).
FUZZ_BYTES(data, size) {
  kit_start(0, 0);
  kit_timer_start(1000, 0);
  movie_reset();
  SetMovieReadCallback(read_input);
  SetMovieScreenMemory(screen.data(), 640, 480, 1280, size > 0 && (data[size - 1] & 1));
  Input in{data, size, 0};
  RunMovie(reinterpret_cast<intptr_t>(&in), -1, -1, 0);
  ReleaseMovieMem();
  movie_reset();
}
