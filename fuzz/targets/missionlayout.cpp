// seeds: GAMEDATA/world_1/*/miss.mis GAMEDATA/world_2/miss1/miss.mis
#include "fuzz/harness.h"
#include "mission/layout.h"
#include "net/net.h"

// As a machine joining a game in progress reads it: every record is read and the tables are
// filled, but nothing is put into the world, so inputs do not pile up objects.
FUZZ_FILE("miss.mis") {
  play_mode = 2;
  Load_Mission_Layout();
  play_mode = 0;
}
