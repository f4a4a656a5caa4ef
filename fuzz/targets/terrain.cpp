// seeds: GAMEDATA/world_1/*/topo.pcx GAMEDATA/world_1/miss1/topc.pcx
#include "fuzz/harness.h"
#include "mission/terrain_load.h"

// The same picture serves as heights and colours, so both maps' checks are reached.
FUZZ_BYTES(data, size) {
  fuzz_write("topo.pcx", data, size);
  fuzz_write("topc.pcx", data, size);
  Load_Terrain_Maps();
}
