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

// A whole film through the player, its screen output going to memory. The input's last byte
// (past the end of a film, where the player never reads) picks the player's settings:
// bit 0 true-colour pixels, so both decoders see input; bit 1 film sound through a kit
// driver, so the audio queue runs; bits 2-3 the width scale (none, 3 or 4: the stretch);
// bits 4-5 the mode flags (0, 5 half height, 6 half height dithered).
FUZZ_BYTES(data, size) {
  const uint8_t settings = size > 0 ? data[size - 1] : 0;
  kit_start(0, 0);
  kit_timer_start(1000, 0);
  movie_reset();
  uint16_t driver = 0;
  bool sound = false;
  if (settings & 2) {
    DigitalDriverStart start;
    start.rate = KIT_OUTPUT_RATE;
    start.dma_buffer_size = 0x1000;
    sound = kit_driver_start(&start, &driver) == 0;
  }
  SetMovieSoundDriver(sound ? int32_t(driver) : -1);
  SetMovieReadCallback(read_input);
  SetMovieScreenMemory(screen.data(), 640, 480, 1280, settings & 1);
  const int scale = (settings >> 2) & 3;
  if (scale == 1 || scale == 2) SetMovieWidthScale(scale + 2);
  const int flags[4] = {0, 5, 6, 0};
  SetMovieModeFlags(flags[(settings >> 4) & 3]);
  Input in{data, size, 0};
  RunMovie(reinterpret_cast<intptr_t>(&in), -1, -1, 0);
  StopMovieAudio();
  ReleaseMovieMem();
  SetMovieModeFlags(0);
  if (sound) kit_driver_stop(driver, 1, 1);
  movie_reset();
}
