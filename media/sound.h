// The sound manager: sound numbers 0..119 with reference-counted samples, played plainly, once
// at a world position, or as a loop that follows a position.
//
// Numbers 0..92 are effects with fixed file names, 93 plays voice files by path, and 94..119
// are a mission's voice cues. A user requests a number before it plays it and releases it
// afterwards; a sample nobody holds is freed at a later first request (never while it sounds).
#pragma once

#include <cstdint>
#include <cstdio>

#include "media/sounddrv.h"
#include "platform/fixmath.h"

// Set by "-no640" or a failed 7,000,000-byte probe: no 640x480 and no extra sounds.
extern int32_t hi_res_locked;

constexpr int NUM_SOUNDS = 120;
constexpr int NUM_EFFECT_SOUNDS = 93;
constexpr int VOICE_SOUND = 93;
constexpr int SILENT_SOUND = -1;

// A looping sound held by an object: the kit's sample handle and an active flag.
struct LoopSoundHandle {
  int32_t sample_handle = 0;
  int32_t active = 0;
};

extern char* sound_names[NUM_SOUNDS];
extern SampleRecord* sound_samples[NUM_SOUNDS];
extern int32_t sound_rates[NUM_SOUNDS];
extern int16_t sound_requests[NUM_SOUNDS];
extern int32_t sound_handles[NUM_SOUNDS];
extern int16_t sound_playing[NUM_SOUNDS];
extern int16_t sample_default[NUM_SOUNDS];
extern int32_t sound_purge_pending;
extern int32_t sound_errors_logged;
extern FILE* sound_log;

// Options owned by the options screen.
extern int32_t reverse_stereo;

void Init_Game_Sound();
void Load_Sound_Table();
void Check_Sample_Default();
void Close_Game_Sound();
void Request_GUI_Sounds();
void Release_GUI_Sounds();
void Request_Mission_Sounds();
void Release_Mission_Sounds();

void Set_Sound_File(int sound, const char* file_name);
void Request_Sound(int sound);
void Unrequest_Sound(int sound);
void Free_Sound_Sample(int sound);
void Play_Sound(int sound);
// Plays once at a world position, volume and pan from the position relative to the camera.
void Play_Sound_3D(int sound, FixVector position, int priority_bias, int loudness, int pitch_shift);
void Play_Loop_Sound_3D(int sound, FixVector position, LoopSoundHandle* handle, int priority_bias, int loudness);
void Stop_Loop_Sound(LoopSoundHandle* handle);
void Stop_Sound(int sound);
int Sound_Done(int sound);
void Play_Voice_File(const char* path);
void Set_Sound_Volumes(int effects_percent, int cd_percent);

// Back to the start state (tests and benchmarks): samples and names freed, the driver stopped,
// every table and option as at program start.
void sound_reset();
