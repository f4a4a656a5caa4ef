// seeds: GAMEDATA/world_1/miss*/brief.dat
#include "frontend/mapview.h"
#include "fuzz/harness.h"

FUZZ_FILE("brief.dat") {
  // The key points are set up before the load reads the file.
  Init_Brief_Key_Points();
  Load_Brief_Key_Points();
}
