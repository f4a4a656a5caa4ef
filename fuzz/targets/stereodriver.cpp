// seeds:
#include "fuzz/harness.h"
#include "platform/stereo.h"

// The file is looked for at every start; one that could not be opened is not looked for again.
FUZZ_FILE("SVRDOS32.DRV") {
  stereo_driver.no_driver_file = 0;
  load_stereo_driver();
}
