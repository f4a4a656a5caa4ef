// Message cues ("cues.txt" of the mission folder) and voice cues (the mission's recordings in the
// cue directory, registered as sound numbers from 94 on).
#pragma once

#include <cstdint>

constexpr int MAX_CUES = 50;        // slot 0 is never loaded
constexpr int CUE_BLOCK_SIZE = 300;  // one line of at most 199 characters, line end kept
constexpr int CUE_LINE_CHARS = 199;
extern char* cue_texts[MAX_CUES];
extern int32_t cue_count;  // lines read; -1 without "cues.txt"

// Voice cue n plays as sound VOICE_SOUND + n. The win and loss cues' sound numbers (0: none),
// how many numbers are registered, and how many of them were loaded ahead (0: each play loads).
extern int32_t win_cue;
extern int32_t loss_cue;
extern int32_t voice_cue_total;
extern int32_t voice_cues_preloaded;

void Clear_Cues();
void Load_Cues();
void Free_Cues();
void Load_Voice_Cues();
void Free_Voice_Cues();

// Plays a registered voice cue; when it was not loaded ahead, loads it for the play (waiting for
// the cue directory's disc when `wait_for_disc`) and releases it afterwards.
void Play_Voice_Cue(int32_t sound, bool wait_for_disc);
