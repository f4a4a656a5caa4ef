// seeds: GAMEDATA/bitmaps/weapons.lib
#include "fuzz/harness.h"
#include "platform/fixmath.h"
#include "render/bitmaps.h"
#include "render/effects.h"

// Every billboard loaded is drawn facing away, side on and facing the viewer, so its first,
// middle and last frames are read.
FUZZ_FILE("weapons.lib") {
  load_billboard_library("weapons.lib", 0);
  const FixMatrix side_on = {{FIX_ONE, 0, 0}, {0, 0, FIX_ONE}, {0, -FIX_ONE, 0}};
  const FixMatrix facing = {{-FIX_ONE, 0, 0}, {0, -FIX_ONE, 0}, {0, 0, FIX_ONE}};
  for (const uint8_t* billboard : billboard_bitmaps) {
    if (!billboard) continue;
    for (const FixMatrix& M : {mat_identity, side_on, facing}) {
      draw_billboard(billboard, {0, 8192, 0}, M, 2048);
      draw_billboard_lit(billboard, {0, 8192, 0}, M, 2048);
    }
  }
  free_bitmap_libraries();
}
