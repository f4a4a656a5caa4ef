// seeds: GAMEDATA/world_1/miss1/miss.mis GAMEDATA/world_2/miss*/miss.mis
#include "frontend/mapview.h"
#include "fuzz/harness.h"

// The fuzz input is read as miss.mis by the marker reader.
FUZZ_FILE("miss.mis") { Read_Map_Markers(); }
