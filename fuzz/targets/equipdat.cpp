// seeds: GAMEDATA/world_6/miss*/equip.dat
#include <filesystem>

#include "frontend/arming.h"
#include "frontend/campaign.h"
#include "fuzz/harness.h"
#include "platform/startup.h"

// A custom mission's equipment, read as the arming bay reads it on entry.
FUZZ_BYTES(data, size) {
  std::error_code error;
  std::filesystem::create_directories(fuzz_path("world_6/miss1"), error);
  fuzz_write("world_6/miss1/equip.dat", data, size);
  data_dirs[17] = data_dirs[0];
  New_Game();
  Load_Equipment(1);
  for (int b = 1; b <= 4; ++b) {
    current_bot = b;
    Update_Bot_Weight();
  }
}
