// seeds: *.cfg
#include "fuzz/harness.h"
#include "machine/gameport.h"
#include "platform/controls.h"

// Through start-up, two polls and shut-down, so every loaded value is used as the game uses it.
// A centred stick on every axis keeps the game port's reads short.
FUZZ_FILE("player.cfg") {
  for (int axis = 0; axis < GAMEPORT_AXES; ++axis) gameport_set_axis(axis, 500);
  Controls record;
  init_controls(&record);
  poll_controls(&record);
  poll_controls(&record);
  close_controls(&record);
}
