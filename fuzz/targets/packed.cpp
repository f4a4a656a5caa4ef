// seeds: GAMEDATA/textures/texlib.tex GAMEDATA/graphics/test.pal
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "platform/packed.h"
#include "platform/video.h"

// The input is a picture, cut or padded with colour 0 to each size the packers take.
static std::vector<uint8_t> picture(const uint8_t* data, size_t size, size_t bytes) {
  std::vector<uint8_t> out(bytes, 0);
  std::memcpy(out.data(), data, std::min(size, bytes));
  return out;
}

FUZZ_BYTES(data, size) {
  for (int32_t hi : {0, 1}) {
    svga_mode = hi;
    std::vector<uint8_t> cockpit = picture(data, size, hi ? HIGH_WIDTH * HIGH_HEIGHT : LOW_WIDTH * LOW_HEIGHT);
    draw_packed_cockpit(pack_cockpit(cockpit.data()));
    std::vector<uint8_t> sprite = picture(data, size, hi ? 128 * 128 : 64 * 64);
    if (hi) {
      pack_sprite128(sprite.data());
    } else {
      pack_sprite64(sprite.data());
    }
    draw_row_runs(sprite.data(), 100, 50);
    draw_row_runs_alt(sprite.data(), 100, 50);
  }
  svga_mode = 0;
}
