/*
 * Keeps the options screen's settings and drives the screen that edits them. The nine settings are
 * read from and written to "options.cfg" through options_file, which uses the SETTINGS pointer
 * table, the range check and two callbacks. Enter registers the screen's buttons and syncs
 * control_preset with the live bindings. Run repeats draw, input and click handling, passing each
 * click to act, until leave_to sets done. Run then saves the bindings to "player.cfg", and Leave
 * hands the settings file back to the settings layer.
 */
#include "frontend/options.h"

#include <algorithm>
#include <cstdio>

#include "frontend/lobby.h"
#include "frontend/settings_file.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "media/sounddrv.h"
#include "mission/mission.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/video.h"

int32_t control_preset = 2;
int32_t effects_volume_setting = 0;
int32_t music_volume_setting = 0;
// A reference, not a copy, so toggling voice_cues_on changes voice_option, which is also word 6 of
// the file.
int32_t& voice_cues_on = voice_option;
int32_t briefing_voices_on = 1;
OptionsScreen options_screen;

const char* const control_preset_files[NUM_CONTROL_PRESETS] = {
    "keyboard.cfg", "mouse.cfg",    "joykey.cfg", "flightsk.cfg", "thrustms.cfg", "wingmanx.cfg",
    "firebird.cfg", "phoenix.cfg", "4axis.cfg",  "flghtrud.cfg", "thrstrud.cfg"};

namespace {
constexpr uint8_t TEXT_COLOUR = 252;
constexpr uint8_t CAPTION_COLOUR = 255;
constexpr int BAR_LEFT = 292;
constexpr int LAST_BUTTON = 28;

// The order is the file's word order; option_in_range and options_reset rely on these positions,
// e.g. word 1 is control_preset and word 8 is joy_dead_zone.
int32_t* const SETTINGS[OPTIONS_CFG_WORDS] = {&reverse_stereo,     &control_preset, &effects_volume_setting,
                                              &music_volume_setting, &pitch_shift_on, &sound_sample_bits,
                                              &voice_option,         &briefing_voices_on, &joy_dead_zone};

// Judges a word by its index in SETTINGS; every index not named here is an on/off flag that must
// be 0 or 1.
bool option_in_range(int word, int32_t v) {
  switch (word) {
    case 1:
      return v >= 0 && v < NUM_CONTROL_PRESETS;
    case 2:
    case 3:
      return v >= 0 && v <= 100;
    case 5:
      return v == 8 || v == 16;
    case 8:
      return v == 0 || v == 4 || v == 8 || v == 16;
    default:
      return v == 0 || v == 1;
  }
}

struct Rect {
  int32_t x1, y1, x2, y2;
};

// Buttons 0..28; an all-zero entry is not set.
constexpr Rect BUTTONS[LAST_BUTTON + 1] = {
    {267, 183, 281, 193}, {402, 183, 416, 193}, {267, 203, 281, 213}, {402, 203, 416, 213},
    {455, 193, 479, 204}, {296, 68, 311, 80},   {560, 0, 639, 479},   {253, 361, 389, 378},
    {162, 285, 266, 300}, {162, 303, 266, 318}, {162, 321, 266, 336}, {271, 285, 375, 300},
    {271, 303, 375, 318}, {271, 321, 375, 336}, {381, 285, 485, 300}, {381, 303, 485, 318},
    {259, 383, 387, 400}, {1, 1, 86, 479},      {292, 183, 391, 193}, {292, 203, 391, 213},
    {109, 302, 150, 431}, {381, 321, 485, 336}, {286, 87, 311, 99},   {243, 105, 311, 117},
    {445, 68, 470, 80},   {445, 87, 470, 99},   {162, 340, 321, 354}, {326, 340, 485, 354},
    {0, 0, 0, 0}};
// The preset of each preset button, by button; -1 for the others.
constexpr int8_t PRESET_OF_BUTTON[LAST_BUTTON + 1] = {-1, -1, -1, -1, -1, -1, -1, -1, 0,  1,  2, 3, 4, 5, 6,
                                                      7,  -1, -1, -1, -1, -1, 8,  -1, -1, -1, -1, 9, 10, -1};
// The inverse of PRESET_OF_BUTTON, e.g. preset 8 maps to button 21 and PRESET_OF_BUTTON[21] is 8;
// draw_values uses it to outline the chosen preset.
constexpr int BUTTON_OF_PRESET[NUM_CONTROL_PRESETS] = {8, 9, 10, 11, 12, 13, 14, 15, 21, 26, 27};
// The bar rows' colours, top to bottom.
constexpr uint8_t BAR_COLOURS[9] = {156, 162, 166, 172, 255, 172, 166, 162, 156};

// Setting done ends the Run loop on its next check, and current_screen names the screen that
// follows.
void leave_to(Screen& screen, int32_t id) {
  current_screen = id;
  screen.done = 1;
}

// Draws nine one-pixel rows, each volume + 1 pixels wide from x 292, so 0 still shows a one-pixel
// stub and 100 reaches x 392.
void volume_bar(int32_t volume, int32_t top) {
  for (int r = 0; r < 9; ++r) draw_hline_hi(BAR_LEFT, BAR_LEFT + volume, top + r, BAR_COLOURS[r]);
}

void outline(const Rect& r, uint8_t colour) { draw_rect_outline(r.x1, r.y1, r.x2, r.y2, colour); }
}  // namespace

// Presets are tried in number order, so if two preset files bind alike, the lower number is
// returned.
int32_t Preset_In_Use() {
  for (int32_t preset = 0; preset < NUM_CONTROL_PRESETS; ++preset)
    if (player_config_binds_as(&controls, Settings_Path(control_preset_files[preset]).c_str())) return preset;
  return -1;
}

namespace {
// The controls are what was chosen: a preset they hold is the chosen one, whatever a settings
// file says; bindings changed since keep the preset they were changed from.
void follow_preset_in_use() {
  // On -1 the old value is kept, so edited bindings still report the preset they came from.
  const int32_t preset = Preset_In_Use();
  if (preset >= 0) control_preset = preset;
}

// The third callback runs when the file is rejected for its length; the last one makes
// control_preset follow the controls after each read.
SettingsFile options_file{"options.cfg", SETTINGS, OPTIONS_CFG_WORDS, option_in_range,
                          [] {
                            // A file from another version: the sound starts as installed, not silent.
                            effects_volume_setting = music_volume_setting = STARTER_VOLUME;
                          },
                          follow_preset_in_use};
}  // namespace

void Read_Options_Cfg() { Read_Settings_File(options_file); }

bool Write_Options_Cfg() { return Write_Settings_File(options_file); }

// The range test comes first, so an out-of-range preset never indexes control_preset_files; a
// non-zero load result counts as failure.
bool Choose_Control_Preset(int32_t preset) {
  if (preset < 0 || preset >= NUM_CONTROL_PRESETS ||
      load_player_config(&controls, Settings_Path(control_preset_files[preset]).c_str()) != 0) {
    Show_Boxed_Message("Preset not found", 1);
    return false;
  }
  control_preset = preset;
  return true;
}

void OptionsScreen::Enter() {
  // Everything from here to the volumes resets per-visit state, since the same object is entered
  // again on each visit.
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  last_button = LAST_BUTTON;
  done = 0;
  follow_preset_in_use();  // the controls screen may have changed them
  Load_Screen_Picture("optonbo2", "optgui");
  if (!click_latch) Play_Sound(SOUND_CLICK);
  Set_Sound_Volumes(effects_volume_setting, music_volume_setting);
  // The loop stops below LAST_BUTTON, so only buttons 0..27 are registered and entry 28 is never
  // set.
  for (int i = 0; i < LAST_BUTTON; ++i) {
    const Rect& r = BUTTONS[i];
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
  }
  settings_applied = 1;
}

void OptionsScreen::Draw_Background() { copy_full_frame(screen_background); }

// Dark top and left edges and a lighter bottom and right draw the button as pushed in.
void OptionsScreen::pressed_frame(int32_t button) {
  const Rect& r = BUTTONS[button];
  draw_hline_hi(r.x1, r.x2, r.y1, 0);
  draw_vline_hi(r.y1, r.y2, r.x1, 0);
  draw_hline_hi(r.x1, r.x2, r.y2, 177);
  draw_vline_hi(r.y1, r.y2, r.x2, 177);
}

void OptionsScreen::act(int32_t button, bool fresh) {
  if (button < 0 || button > LAST_BUTTON) return;
  // The held buttons act on every frame; their click sounds once per press.
  const bool held_kind = button <= 4 || button == 18 || button == 19;
  if (!held_kind && !fresh) return;
  // Button 4 has no case in the switch and finds -1 in PRESET_OF_BUTTON, so a press only plays the
  // explosion sound and draws the pressed frame.
  if (fresh) Play_Sound(button == 4 ? SOUND_EXPLOSION : SOUND_CLICK);
  if (button <= 4 || button == 7 || button == 16) pressed_frame(button);
  auto set_volumes = [] { Set_Sound_Volumes(effects_volume_setting, music_volume_setting); };
  switch (button) {
    case 0:
    case 1:
      effects_volume_setting = std::clamp(effects_volume_setting + (button == 1 ? 1 : -1), 0, 100);
      set_volumes();
      break;
    case 2:
    case 3:
      music_volume_setting = std::clamp(music_volume_setting + (button == 3 ? 1 : -1), 0, 100);
      set_volumes();
      break;
    case 18:
      // Dragging on the bar sets the volume from the cursor: at x 342 it is 342 - 292 = 50, and at
      // x 400 it clamps to 100.
      effects_volume_setting = std::clamp(cursor_x - BAR_LEFT, 0, 100);
      set_volumes();
      break;
    case 19:
      music_volume_setting = std::clamp(cursor_x - BAR_LEFT, 0, 100);
      set_volumes();
      break;
    case 5:
      reverse_stereo = !reverse_stereo;
      break;
    case 6:
    case 17:
    case 20:
      leave_to(*this, previous_screen);
      break;
    case 7:
      leave_to(*this, SCREEN_CONTROLS);
      break;
    case 16:
      joy_calibrate(&joystick);
      Draw_Background();
      break;
    case 22:
      pitch_shift_on = !pitch_shift_on;
      break;
    case 23:
      // Any value other than 16 becomes 16, so an unexpected value resolves on the first press.
      sound_sample_bits = sound_sample_bits == 16 ? 8 : 16;
      break;
    case 24:
      voice_cues_on = !voice_cues_on;
      break;
    case 25:
      briefing_voices_on = !briefing_voices_on;
      break;
    default: {
      const int preset = PRESET_OF_BUTTON[button];
      // The keyboard and mouse need no calibration; every other preset reads a joystick.
      if (preset >= 0 && Choose_Control_Preset(preset) && preset >= 2) {
        joy_calibrate(&joystick);
        // Calibration draws over the screen, so the background is repainted.
        Draw_Background();
      }
      break;
    }
  }
}

void OptionsScreen::draw_values() {
  char number[16];
  volume_bar(effects_volume_setting, 184);
  volume_bar(music_volume_setting, 204);
  std::snprintf(number, sizeof number, "%d", effects_volume_setting);
  draw_text_hi(number, 429, 184, TEXT_COLOUR);
  std::snprintf(number, sizeof number, "%d", music_volume_setting);
  draw_text_hi(number, 429, 204, TEXT_COLOUR);
  draw_text_hi(reverse_stereo ? "Y" : "N", 300, 69, TEXT_COLOUR);
  if (pitch_shift_on) draw_text_hi("On", 292, 88, TEXT_COLOUR);
  else draw_text_hi("Off", 288, 88, TEXT_COLOUR);
  if (voice_cues_on) draw_text_hi("On", 451, 69, TEXT_COLOUR);
  else draw_text_hi("Off", 447, 69, TEXT_COLOUR);
  if (briefing_voices_on) draw_text_hi("On", 451, 88, TEXT_COLOUR);
  else draw_text_hi("Off", 447, 88, TEXT_COLOUR);
  // The range check guards the BUTTON_OF_PRESET index against a value outside 0..10.
  if (control_preset >= 0 && control_preset < NUM_CONTROL_PRESETS)
    outline(BUTTONS[BUTTON_OF_PRESET[control_preset]], 255);
  // For keyboard and mouse the calibrate button gets a different outline colour.
  if (control_preset == 0 || control_preset == 1) outline(BUTTONS[16], 80);
}

void OptionsScreen::Run() {
  while (!done && !machine_quit_requested()) {
    Draw_Background();
    draw_values();
    Chat_Tick();
    Idle();
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    // The same lambda serves fresh and held frames; act decides from fresh which buttons respond.
    Each_Click(*this, [&](bool fresh) {
      hovered_button = Find_Button(*this, cursor_x, cursor_y);
      act(hovered_button, fresh);
    });
    caption_shown = 0;
    // These zones are the exit buttons 6 and 17, captioned while hovered.
    if (cursor_x > 560 && cursor_x < 639 && cursor_y > 0 && cursor_y < 478) {
      draw_text_hi("Exit", 587, 222, CAPTION_COLOUR);
      caption_shown = 1;
    } else if (cursor_x > 1 && cursor_x < 86 && cursor_y > 1 && cursor_y < 478) {
      draw_text_hi("Exit", 19, 222, CAPTION_COLOUR);
      caption_shown = 1;
    }
    present_frame();
  }
  // Runs once after the loop ends, whichever way it ended, so bindings changed on this screen or
  // from a preset are saved.
  if (!save_player_config(&controls, Settings_Path("player.cfg").c_str())) Show_Settings_Not_Saved();
}

void OptionsScreen::Leave() { Leave_Settings_File(options_file); }

void options_reset() {
  control_preset = 2;
  effects_volume_setting = music_volume_setting = 0;
  voice_cues_on = briefing_voices_on = 1;
  // Clears the flag left by a rejected file so the next read starts fresh.
  options_file.ignored = false;
}
