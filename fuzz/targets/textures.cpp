// seeds: GAMEDATA/textures/texlib.tex
#include "fuzz/harness.h"
#include "render/bitmaps.h"

// Only the library is loaded; the models' texture pages are checked by the polygon target.
FUZZ_FILE("texlib.tex") { load_texture_library("texlib.tex"); }
