// seeds: graphix.cfg
#include "frontend/graphics.h"
#include "fuzz/harness.h"

FUZZ_FILE("graphix.cfg") {
  Read_Graphix_Cfg();
  // Applying the settings just read lets the parsed values reach their users.
  Apply_Graphics_Settings();
}
