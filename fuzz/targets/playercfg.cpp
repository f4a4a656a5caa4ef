// seeds: *.cfg
#include "fuzz/harness.h"
#include "platform/controls.h"

FUZZ_FILE("player.cfg") {
  Controls record;
  load_player_config(&record, "player.cfg");
}
