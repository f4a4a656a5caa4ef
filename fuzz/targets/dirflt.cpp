// seeds: dir.flt
#include "fuzz/harness.h"
#include "platform/startup.h"

// Start-up enters the data directories by name, so each is entered once.
FUZZ_FILE("dir.flt") {
  read_data_dirs();
  for (int i = 1; i < NUM_DATA_DIRS; ++i) change_directory(data_dirs[i]);
}
