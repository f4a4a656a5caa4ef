// seeds: GAMEDATA/BOT/*.CPU
#include <filesystem>
#include <system_error>

#include "fuzz/harness.h"
#include "mission/profiles.h"

FUZZ_BYTES(data, size) {
  std::error_code ignored;
  std::filesystem::create_directories(fuzz_path("BOT"), ignored);
  fuzz_write("BOT/AI0.CPU", data, size);
  profiles_reset();
  AiProfile profile;
  if (!Load_AI_Profile(&profile, 0, 0)) return;
  // Walk both lists as the fitting does, each answer the next call's start.
  for (int pass = 0; pass < 2; ++pass) {
    uint8_t w = 0;
    for (int n = 0; n <= PROFILE_LIST_ENTRIES; ++n) {
      w = pass == 0 ? Next_Primary_Weapon(&profile, w) : Next_Secondary_Weapon(&profile, w);
      if (w == 0) break;
    }
  }
  Free_Profile_Slot(&profile);
}
