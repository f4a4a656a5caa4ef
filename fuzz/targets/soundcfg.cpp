// seeds: hmiset.cfg
#include "fuzz/harness.h"
#include "media/sounddrv.h"

// The named config goes through the sound driver's reader; no result is looked at.
FUZZ_FILE("hmiset.cfg") { Read_Sound_Config("hmiset.cfg"); }
