// The front end's entry points used by the main loop and start-up.
#pragma once

#include <cstdint>

#include "frontend/campaign.h"
#include "frontend/mapview.h"
#include "frontend/squad.h"

extern int32_t quit_game;        // the main loop runs while it is 0
extern uint8_t quick_net_start;  // "-ipxgame", "-netgame"

// One step of the main loop: the current screen from entry to exit, then the transition.
void Front_End_Tick();
uint8_t Colour_Black();
// The prompt shown while data must come from a disc that is not in the drive.
void Show_Reading_CD();

// Back to the start state (tests and benchmarks): the screens, the campaign and the squad.
void frontend_reset();
