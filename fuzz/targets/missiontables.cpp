// seeds: GAMEDATA/world_1/miss1/*.dat GAMEDATA/world_1/miss1/cues.txt GAMEDATA/world_2/miss3/*.dat
#include "fuzz/harness.h"
#include "mission/cues.h"
#include "mission/events.h"
#include "mission/layout.h"
#include "mission/mission.h"

// The input serves as every text table of the folder; the rows that change only the mission's
// own tables are then fired, so that the values read reach what they index. Rows that would
// put objects into the world (which the target does not set up) are made to do nothing.
FUZZ_BYTES(data, size) {
  for (const char* name : {"trig.dat", "time.dat", "winc.dat", "0bot.dat", "cues.txt", "miss.mis"})
    fuzz_write(name, data, size);
  voice_option = 0;
  Load_Cues();
  Load_Mission_Data();
  for (int32_t row = 0; row < MAX_EVENTS; ++row) {
    EventRow& r = event_rows[row];
    if (r.type < EVENT_COUNTER || r.type > EVENT_LOSE) r.type = EVENT_NOTHING;
    Run_Event(0, 0, row);
    r.count = 0;
  }
  mission_minutes = 999;
  Run_Timed_Events();
  Check_Mission_Outcome();
  Free_Cues();
  events_reset();
}
