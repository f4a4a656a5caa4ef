// The sound and voice settings of "options.cfg" (the options screen is not built yet).
#pragma once

#include <cstdint>

// Three more live in the layers that use them: reverse_stereo, pitch_shift_on and
// sound_sample_bits (sound), joy_dead_zone (joystick).
extern int32_t control_preset;
extern int32_t effects_volume_setting;  // 0..100
extern int32_t music_volume_setting;    // 0..100
extern int32_t voice_cues_on;
extern int32_t briefing_voices_on;

constexpr int OPTIONS_CFG_BYTES = 36;

// The nine settings from "options.cfg" in the current folder, little-endian; a missing or short
// file leaves them as they are.
void Read_Options_Cfg();

// Back to the start state (tests and benchmarks).
void options_reset();
