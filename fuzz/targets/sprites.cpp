// seeds: GAMEDATA/bitmaps/expl64.lib GAMEDATA/bitmaps/expl128.lib GAMEDATA/bitmaps/cweap.lib GAMEDATA/bitmaps/scweap.lib
#include "fuzz/harness.h"
#include "render/bitmaps.h"

// Also from slot 100, where the game puts the cockpit weapon pictures, so a library meets the
// table's end.
FUZZ_FILE("sprites.lib") {
  fuzz_run([] { load_sprite_library("sprites.lib", 0); });
  fuzz_run([] { load_sprite_library("sprites.lib", 100); });
  free_bitmap_libraries();
}
