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

void Request_Sound(int) {}
void Unrequest_Sound(int) {}
void Set_Sound_File(int, const char*) {}
void Play_Sound(int) {}
void Play_Sound_3D(int, FixVector, int, int, int) {}
void Play_Loop_Sound_3D(int, FixVector, LoopSoundHandle*, int, int) {}
void Stop_Loop_Sound(LoopSoundHandle* handle) {
  if (!handle) return;
  handle->sample_handle = 0;
  handle->active = 0;
}
void Stop_Sound(int) {}
