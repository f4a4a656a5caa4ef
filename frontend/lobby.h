// The between-missions network services every screen calls.
#pragma once

#include <cstdint>

// A cooperative network mission is under way (set by the mission vote).
extern int32_t coop_mission_running;

void Chat_Tick();
// Copies the background back under the multi-player status lines.
void Restore_Status_Area();
