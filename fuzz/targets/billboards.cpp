// seeds: GAMEDATA/bitmaps/weapons.lib
#include "fuzz/harness.h"
#include "render/bitmaps.h"

FUZZ_FILE("weapons.lib") {
  load_billboard_library("weapons.lib", 0);
  free_bitmap_libraries();
}
