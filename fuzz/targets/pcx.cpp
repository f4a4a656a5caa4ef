// seeds: GAMEDATA/graphics/*.pcx GAMEDATA/SCREENS/*.pcx
#include <cstdlib>

#include "fuzz/harness.h"
#include "platform/pcx.h"

FUZZ_FILE("picture.pcx") {
  fuzz_run([] { std::free(load_pcx("picture.pcx")); });
  static uint8_t screen[640 * 480];
  fuzz_run([] { load_pcx_into(screen, sizeof screen, "picture.pcx"); });
}
