// The sound manager's entry points used by start-up and shut-down.
#pragma once

#include <cstdint>

// Set by "-no640" or a failed 7,000,000-byte probe: no 640x480 and no extra sounds.
extern int32_t hi_res_locked;

void Init_Game_Sound();
void Shutdown_Sound();
void Load_Sound_Table();
void Close_Game_Sound();
void Request_GUI_Sounds();
void Release_GUI_Sounds();
