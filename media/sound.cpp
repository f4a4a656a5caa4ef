// Not built yet: the sound manager starts no driver and loads no samples, so the game runs
// silent.
#include "media/sound.h"

int32_t hi_res_locked = 0;

void Init_Game_Sound() {}
void Shutdown_Sound() {}
void Load_Sound_Table() {}
void Close_Game_Sound() {}
void Request_GUI_Sounds() {}
void Release_GUI_Sounds() {}
