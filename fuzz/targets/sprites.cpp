// seeds: GAMEDATA/bitmaps/expl64.lib GAMEDATA/bitmaps/expl128.lib GAMEDATA/bitmaps/cweap.lib GAMEDATA/bitmaps/scweap.lib
#include "fuzz/harness.h"
#include "platform/packed.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/effects.h"

// In both display sizes, into the first slots and from slot 100 (where the cockpit weapon
// pictures go, so a library meets the table's end); every sprite loaded is then drawn as the
// game draws them, scaled in the view and as a cockpit icon.
FUZZ_FILE("sprites.lib") {
  for (int32_t hi : {0, 1}) {
    svga_mode = hi;
    fuzz_run([] { load_sprite_library("sprites.lib", 0); });
    fuzz_run([] { load_sprite_library("sprites.lib", 100); });
    for (const uint8_t* sprite : sprite_bitmaps) {
      if (!sprite) continue;
      if (hi) {
        draw_sprite_128(sprite, {0, 8192, 0}, 2048);
        draw_row_runs_alt(sprite, 100, 60);
      } else {
        draw_sprite_64(sprite, {0, 8192, 0}, 2048);
        draw_row_runs(sprite, 100, 60);
      }
    }
    free_bitmap_libraries();
  }
  svga_mode = 0;
}
