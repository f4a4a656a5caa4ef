// seeds: GAMEDATA/world_1/miss*/abrief.txt
#include "frontend/mapview.h"
#include "fuzz/harness.h"

FUZZ_FILE("abrief.txt") {
  Load_Briefing_Pages();
  // Every page index below MAX_BRIEF_PAGES is asked for, whatever the file held.
  for (int32_t p = 0; p < MAX_BRIEF_PAGES; ++p) Briefing_Page(p);
  Free_Briefing_Pages();
}
