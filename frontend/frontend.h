// The front end's entry points used by the main loop and start-up.
#pragma once

#include <cstdint>

extern int32_t quit_game;       // the main loop runs while it is 0
extern uint8_t quick_net_start;  // "-ipxgame", "-netgame"

void Front_End_Tick();
void Setup_World_1();
void Init_Briefing_Text();
uint8_t Colour_Black();
// The prompt shown while data must come from a disc that is not in the drive.
void Show_Reading_CD();
