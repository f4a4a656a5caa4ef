// seeds: GAMEDATA/bitmaps/expl64.lib GAMEDATA/bitmaps/expl128.lib GAMEDATA/bitmaps/cweap.lib GAMEDATA/bitmaps/scweap.lib
#include "fuzz/harness.h"
#include "platform/video.h"
#include "render/bitmaps.h"

// Also from slot 100, where the game puts the cockpit weapon pictures, so a library meets the
// table's end; in both displays, whose sprites differ in size.
FUZZ_FILE("sprites.lib") {
  for (int32_t mode : {0, 1}) {
    svga_mode = mode;
    fuzz_run([] { load_sprite_library("sprites.lib", 0); });
    fuzz_run([] { load_sprite_library("sprites.lib", 100); });
    free_bitmap_libraries();
  }
  svga_mode = 0;
}
