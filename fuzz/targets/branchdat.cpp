// seeds: GAMEDATA/world_6/branch.dat
#include <filesystem>

#include "frontend/campaign.h"
#include "fuzz/harness.h"
#include "platform/startup.h"

// The custom world is built from the start directory's WORLD_6 folder, then a mission is
// picked from the graph the file made.
FUZZ_BYTES(data, size) {
  std::error_code error;
  std::filesystem::create_directories(fuzz_path("WORLD_6"), error);
  fuzz_write("WORLD_6/branch.dat", data, size);
  data_dirs[17] = data_dirs[0];
  Setup_World_6();
  Select_Next_Mission();
}
