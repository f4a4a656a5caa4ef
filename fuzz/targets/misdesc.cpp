// seeds: GAMEDATA/world_1/misdesc.txt GAMEDATA/world_2/misdesc.txt
#include "frontend/campaign.h"
#include "fuzz/harness.h"

FUZZ_FILE("misdesc.txt") {
  Load_Mission_Descriptions();
  // The descriptions are freed after each input, so loads do not pile up.
  Free_Mission_Descriptions();
}
