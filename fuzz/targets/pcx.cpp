// seeds: GAMEDATA/graphics/*.pcx GAMEDATA/SCREENS/*.pcx
#include <cstdlib>

#include "fuzz/harness.h"
#include "platform/pcx.h"
#include "platform/video.h"
#include "render/sky.h"

FUZZ_FILE("picture.pcx") {
  fuzz_run([] { std::free(load_pcx("picture.pcx")); });
  static uint8_t screen[640 * 480];
  fuzz_run([] { load_pcx_into(screen, sizeof screen, "picture.pcx"); });
  // The sky of either display, which must be of the display's size.
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    fuzz_run([] { std::free(load_sky("picture.pcx")); });
  }
  svga_mode = 0;
}
