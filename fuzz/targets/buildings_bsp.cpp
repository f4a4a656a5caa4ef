// seeds: GAMEDATA/bot/*.bsp
#include <filesystem>

#include "fuzz/harness.h"
#include "platform/startup.h"
#include "units/build.h"

// A draw-order tree read as a building type's, then given back.
FUZZ_BYTES(data, size) {
  std::filesystem::create_directories(fuzz_path("bot"));
  fuzz_write("bot/build77.bsp", data, size);
  data_dirs[3] = ".";
  building_reset();
  Load_Bsp_Tree(77);
  building_reset();
}
