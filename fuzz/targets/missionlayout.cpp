// seeds: GAMEDATA/world_1/*/miss.mis GAMEDATA/world_2/miss1/miss.mis
#include "fuzz/harness.h"
#include "mission/layout.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/world.h"

// Read twice: as a machine joining a game in progress reads it (the tables only), then as the
// host of a single-player game, which places the player, the units, the buildings and the
// debris; the world is emptied after each input so that nothing piles up.
FUZZ_FILE("miss.mis") {
  Init_World_Lists();
  play_mode = 2;
  Load_Mission_Layout();
  play_mode = 0;
  Load_Mission_Layout();
  local_player = nullptr;
  Free_World_Lists();
}
