// seeds: options.cfg
#include "frontend/options.h"
#include "fuzz/harness.h"

// The named file goes through the front end's own reader, once per input.
FUZZ_FILE("options.cfg") { Read_Options_Cfg(); }
