// seeds: GAMEDATA/polys/world1.pol
#include "fuzz/harness.h"
#include "render/bitmaps.h"
#include "render/poly.h"

FUZZ_FILE("world1.pol") {
  load_poly_library("world1.pol");
  check_poly_texture_pages();
}
