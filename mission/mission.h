// The mission's entry points, which the front end and the program call. Its globals, which the
// layers below may also see, are in state.h.
#pragma once

#include <cstdint>

#include "mission/state.h"

// Runs the mission of current_world and current_mission and sets current_screen to the screen
// that follows.
void Run_Mission();

class GameObject;
// The first unit of team lists 0..team_count-1 with a player's network id (above 10000) and
// this 16-bit player id; null when none.
GameObject* Find_Player_Object(int32_t player_id);
