// The sound manager's entry points used by start-up and shut-down.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

// Set by "-no640" or a failed 7,000,000-byte probe: no 640x480 and no extra sounds.
extern int32_t hi_res_locked;

void Init_Game_Sound();
void Shutdown_Sound();
void Load_Sound_Table();
void Close_Game_Sound();
void Request_GUI_Sounds();
void Release_GUI_Sounds();

// --- Sound numbers (0..119) for the game's objects ---
// Not built yet: requests load nothing and plays are silent.

constexpr int NUM_SOUNDS = 120;

// A looping sound held by an object: the kit's sample handle and an active flag.
struct LoopSoundHandle {
  int32_t sample_handle = 0;
  int32_t active = 0;
};

void Request_Sound(int sound);
void Unrequest_Sound(int sound);
void Set_Sound_File(int sound, const char* file_name);
void Play_Sound(int sound);
// Plays once at a world position, volume and pan from the position relative to the camera.
void Play_Sound_3D(int sound, FixVector position, int priority_bias, int loudness, int pitch_shift);
void Play_Loop_Sound_3D(int sound, FixVector position, LoopSoundHandle* handle, int priority_bias, int loudness);
void Stop_Loop_Sound(LoopSoundHandle* handle);
void Stop_Sound(int sound);
