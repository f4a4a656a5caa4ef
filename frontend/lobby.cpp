// Not built yet: network play between missions. The chat line does nothing outside a network
// game, which cannot be started yet.
#include "frontend/lobby.h"

#include "frontend/screen.h"
#include "platform/draw2d.h"

void Chat_Tick() {}
void Restore_Status_Area() { copy_rect_hi(screen_background, 0, 5, 630, 200); }

int32_t coop_mission_running = 0;
