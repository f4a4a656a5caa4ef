// seeds:
#include "fuzz/harness.h"
#include "platform/controls.h"

// load_stereo_config takes no path, so the file named above is what it must find itself.
FUZZ_FILE("stereo.cfg") { load_stereo_config(); }
