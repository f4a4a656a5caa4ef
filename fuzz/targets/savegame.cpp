// seeds:
#include "frontend/campaign.h"
#include "frontend/savegame.h"
#include "fuzz/harness.h"
#include "platform/startup.h"

// A saved game of chamber 0 loaded over a fresh campaign, as the cryochamber loads it; a world 6
// save builds the custom world from the start directory.
FUZZ_FILE("sav0.sav") {
  data_dirs[17] = data_dirs[0];
  Start_Campaign();
  if (Read_Save_File(0) == LoadOutcome::Loaded) {
    Update_Bot_Weight();
    Select_Next_Mission();
  }
}
