// Not built yet: the mission run. Until then a launch shows its loading picture and waits for
// the exit key twice, so that the screens around a mission can be walked.
#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "mission/mission.h"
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
