// seeds: GAMEDATA/graphics/*.pal GAMEDATA/SCREENS/*.pal
#include "fuzz/harness.h"
#include "platform/pcx.h"

FUZZ_FILE("colours.pal") { load_palette("colours.pal"); }
