// seeds: GAMEDATA/animate/*.ani
#include "fuzz/harness.h"
#include "objects/animation.h"

FUZZ_FILE("player0.ani") { Load_Animation("player0.ani", 17); }
