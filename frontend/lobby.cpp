// Not built yet: network play between missions. The chat line, the status area and the
// network's close do nothing outside a network game, which cannot be started yet.
#include "frontend/lobby.h"

void Chat_Tick() {}
void Restore_Status_Area() {}
void Close_Network() {}

int32_t coop_mission_running = 0;
