// Not built yet: the mission run. Until then a launch shows its loading picture and waits for
// the exit key twice, so that the screens around a mission can be walked.
#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "objects/world.h"
#include "platform/controls.h"
#include "platform/video.h"

namespace {
constexpr int EXIT_BINDING = 34;
}

void Run_Mission() {
  con_printf("Run_Mission: world %d mission %d\n", current_world, current_mission);
  int presses = 0;
  int32_t was_down = 1;  // a key still held from the launch is not a press
  while (presses < 2 && !machine_quit_requested()) {
    present_frame();
    poll_controls(&controls);
    const int32_t down = controls.bindings[EXIT_BINDING].state != 0;
    if (down && !was_down) ++presses;
    was_down = down;
  }
  mission_result = 0;
  bot_lost = 0;
  current_screen = SCREEN_RESULTS;
}

GameObject* Find_Player_Object(int32_t player_id) {
  for (int team = 0; team < team_count && team < MAX_TEAMS; ++team)
    for (ObjectListNode* node = world_lists[team]; node; node = node->next) {
      GameObject* object = node->object;
      if (object->net_id <= 10000) continue;
      const Player* player = dynamic_cast<const Player*>(object);
      if (player && player->player_id == static_cast<int16_t>(player_id)) return object;
    }
  return nullptr;
}
