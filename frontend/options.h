// The options screen: the sound and voice settings of "options.cfg" and the choice of a control
// preset, whose bindings go to "player.cfg" when the screen's loop ends.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

// Three more live in the layers that use them: reverse_stereo, pitch_shift_on and
// sound_sample_bits (sound), joy_dead_zone (joystick).

// 0..10: the preset the controls hold, else the one chosen last (it follows the controls at
// every read of "options.cfg" and every entry to the screen).
extern int32_t control_preset;
extern int32_t effects_volume_setting;  // 0..100
extern int32_t music_volume_setting;    // 0..100
extern int32_t& voice_cues_on;          // the mission's voice option itself
extern int32_t briefing_voices_on;

constexpr int OPTIONS_CFG_WORDS = 9;
constexpr int OPTIONS_CFG_BYTES = 36;
constexpr int NUM_CONTROL_PRESETS = 11;
// The preset files by preset number.
extern const char* const control_preset_files[NUM_CONTROL_PRESETS];

// The volumes the starter's "options.cfg" holds.
constexpr int32_t STARTER_VOLUME = 100;

// The nine settings from "options.cfg" in the start directory, little-endian. A missing file
// leaves them as they are; one of another length is ignored with a console line, the volumes
// become STARTER_VOLUME and the file stays on disk until a setting changes. A word out of its
// range keeps its own value.
void Read_Options_Cfg();
// Writes the nine; a failure keeps the old file and says "Settings not saved".
bool Write_Options_Cfg();
// The preset whose file binds every axis and binding as the controls have them now, or -1.
int32_t Preset_In_Use();
// Loads a preset into the live bindings and makes it the chosen one; a missing or unreadable
// preset changes nothing, says "Preset not found" and returns false.
bool Choose_Control_Preset(int32_t preset);

class OptionsScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

 private:
  void act(int32_t button, bool fresh);
  void draw_values();
  void pressed_frame(int32_t button);
};

extern OptionsScreen options_screen;

// Back to the start state (tests and benchmarks).
void options_reset();
