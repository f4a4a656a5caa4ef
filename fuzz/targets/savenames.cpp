// seeds:
#include "frontend/savegame.h"
#include "fuzz/harness.h"

// The chambers' names, read and written back as the cryochamber does after a save.
FUZZ_FILE("filename.sav") {
  char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES];
  Read_Save_Names(names);
  Write_Save_Names(names);
}
