// seeds: GAMEDATA/animate/*.ani
#include "fuzz/harness.h"
#include "mission/player.h"
#include "objects/animation.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "units/biped.h"

// The set as the loader takes it, then a player's bot (chassis 1 walks with this file's slot)
// and a walker posed with it through every pair of key frames, and both walked a step.
FUZZ_FILE("player0.ani") {
  Load_Animation("player0.ani", 17);
  AnimationSet* set = animation_sets[17];
  if (!set) return;
  fuzz_fill_models();
  world_reset();
  Init_World_Lists();
  auto* bot = new Player(101);
  auto* walker = new Biped(0);
  walker->animation = set;
  Bot* units[2] = {bot, walker};
  for (Bot* unit : units) {
    unit->position = {200 * 1024, 200 * 1024, 0};
    unit->team = 0;
    unit->on_screen = 1;
    Team_List_Add(unit, &world_lists[0]);
  }
  for (int a = 0; a < ANIMATION_FRAMES; ++a)
    for (int b = 0; b < ANIMATION_FRAMES; ++b)
      for (int32_t f : {0, 511, 1023}) {
        bot->Animate(a, b, f);
        bot->Place_Parts();
        walker->Animate(a, b, f);
        walker->Place_Parts();
      }
  time_step = 2048;
  for (Bot* unit : units) {
    unit->velocity = {0, 40000, 0};
    unit->Move();
  }
  Free_World_Lists();
}
