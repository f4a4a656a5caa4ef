// seeds: light.chs heavy.chs
#include <cstdio>

#include "frontend/arming.h"
#include "frontend/campaign.h"
#include "fuzz/harness.h"

// A bot design loaded onto a new game's first bot, as the arming bay loads it.
FUZZ_FILE("fuzz.chs") {
  Start_Campaign();
  current_bot = 1;
  inventory[51].count = 2;
  std::snprintf(design_name, sizeof design_name, "fuzz");
  arming_bay_screen.Load_Chassis();
  Update_Bot_Weight();
}
