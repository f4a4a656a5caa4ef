/*
 * Runs the graphics and realism settings screen over the 19 graphics words, which are both the
 * contents of "graphix.cfg" and the source of the live renderer and game variables.
 * Read_Graphix_Cfg fills the words through a SettingsFile that checks each one with word_in_range.
 * Clicks on the screen change the words, and only brightness and difficulty also go live at once.
 * draw_choices outlines the current choices from the words each frame. Leave copies the words into
 * the live variables with Apply_Graphics_Settings before Leave_Settings_File deals with the file.
 */
#include "frontend/graphics.h"

#include <algorithm>

#include "frontend/campaign_state.h"
#include "frontend/lobby.h"
#include "frontend/settings_file.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/terrain_load.h"
#include "objects/factory.h"
#include "objects/weapons.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/lcd.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "units/unit.h"

GraphicsScreen graphics_screen;

namespace {
constexpr int LAST_BUTTON = 52;
constexpr uint8_t CHOICE_COLOUR = 29;
constexpr int SLIDER_LEFT = 248;
constexpr int SLIDER_RIGHT = 368;
constexpr int32_t TEXTURE_DISTANCE_MAX = 0xFC00;
// The five allowed brightness values, in the order of BRIGHTNESS_BUTTONS. A value from the file
// that is not one of these fails word_in_range.
constexpr int32_t BRIGHTNESS_STEPS[5] = {-4, -2, 0, 4, 8};

// The address of each word in word order, which the settings file reads into and writes from.
int32_t* const WORD_POINTERS[GRAPHICS_WORDS] = {
    &graphics_words[0],  &graphics_words[1],  &graphics_words[2],  &graphics_words[3],  &graphics_words[4],
    &graphics_words[5],  &graphics_words[6],  &graphics_words[7],  &graphics_words[8],  &graphics_words[9],
    &graphics_words[10], &graphics_words[11], &graphics_words[12], &graphics_words[13], &graphics_words[14],
    &graphics_words[15], &graphics_words[16], &graphics_words[17], &graphics_words[18]};

// The range check for each word index; any word not listed must be 0 or 1.
bool word_in_range(int word, int32_t v) {
  switch (word) {
    case GFX_TEXTURE_DISTANCE:
      return v >= 0 && v <= TEXTURE_DISTANCE_MAX;
    case GFX_VIEW_DISTANCE:
      return v >= 32 && v <= 63;
    case GFX_DISPLAY_DEVICE:
    case GFX_DIFFICULTY:
      return v >= 0 && v <= 3;
    case GFX_BRIGHTNESS:
      return std::find(std::begin(BRIGHTNESS_STEPS), std::end(BRIGHTNESS_STEPS), v) != std::end(BRIGHTNESS_STEPS);
    case GFX_DETAIL_PRESET:
      return v >= 0 && v <= 4;
    case GFX_TEXTURE_SLIDER:
    case GFX_VIEW_SLIDER:
      // A click inside the bar reaches one past the arrows' limit.
      return v >= SLIDER_LEFT && v <= SLIDER_RIGHT + 1;
    default:
      return v == 0 || v == 1;
  }
}

struct Rect {
  int32_t x1, y1, x2, y2;
};

// Rectangles in 640x480 units, indexed by button number. The zero rectangles (20, 23) can never
// contain the cursor under the strict test in inside, and 29..32 are the four edge strips that
// leave the screen.
constexpr Rect BUTTONS[LAST_BUTTON + 1] = {
    {248, 103, 370, 112}, {234, 151, 249, 159}, {257, 149, 274, 159}, {234, 136, 249, 144}, {257, 134, 274, 144},
    {248, 118, 370, 127}, {265, 167, 284, 177}, {234, 167, 257, 179}, {234, 184, 249, 192}, {257, 182, 274, 192},
    {234, 199, 249, 207}, {257, 197, 274, 207}, {234, 211, 277, 222}, {285, 212, 328, 222}, {205, 275, 220, 283},
    {228, 273, 245, 283}, {205, 294, 220, 302}, {228, 292, 245, 302}, {205, 312, 220, 320}, {228, 310, 245, 320},
    {0, 0, 0, 0},         {205, 330, 220, 338}, {228, 328, 245, 338}, {0, 0, 0, 0},         {374, 246, 482, 258},
    {377, 102, 390, 113}, {377, 117, 390, 128}, {230, 102, 242, 113}, {230, 117, 242, 128}, {0, 1, 75, 478},
    {76, 1, 639, 71},     {529, 73, 639, 479},  {76, 422, 528, 479},  {205, 347, 220, 356}, {228, 346, 245, 356},
    {269, 224, 317, 237}, {232, 224, 263, 237}, {389, 148, 408, 161}, {415, 148, 438, 161}, {445, 148, 468, 162},
    {475, 148, 514, 162}, {354, 294, 379, 304}, {385, 292, 423, 302}, {433, 292, 457, 302}, {467, 292, 502, 302},
    {343, 148, 378, 161}, {332, 178, 373, 189}, {380, 178, 405, 189}, {412, 178, 451, 189}, {459, 178, 484, 190},
    {491, 178, 532, 190}, {318, 224, 369, 237}, {377, 224, 426, 237}};

// The on/off pairs: the word and its "on" and "off" buttons.
struct Pair {
  int word, on, off;
};
// For terrain detail the on button (7) comes after the off button (6), unlike the other pairs.
constexpr Pair PAIRS[] = {{GFX_DETAIL, 1, 2},        {GFX_SHADOWS, 3, 4},        {GFX_TERRAIN_DETAIL, 7, 6},
                          {GFX_SKY, 8, 9},           {GFX_SHIELD_FLASH, 10, 11}, {GFX_HIRES_MISSIONS, 12, 13},
                          {GFX_INVULNERABLE, 14, 15}, {GFX_UNLIMITED_AMMO, 16, 17}, {GFX_AUTO_AIM, 18, 19},
                          {GFX_DEATH_BLASTS, 21, 22}, {GFX_TORSO_TWIST, 33, 34}};
// In each of these tables the position is the value stored: device d, brightness step b,
// difficulty d, preset p.
constexpr int DEVICE_BUTTONS[4] = {36, 35, 51, 52};
constexpr int BRIGHTNESS_BUTTONS[5] = {46, 47, 48, 49, 50};
constexpr int DIFFICULTY_BUTTONS[4] = {41, 42, 43, 44};
constexpr int PRESET_BUTTONS[5] = {45, 37, 38, 39, 40};

// Words 0, 1, 2, 3, 4, 5, 6, 7, 17, 18 of each preset; word 7 only without the lock-out.
constexpr int PRESET_WORDS[10] = {0, 1, 2, 3, 4, 5, 6, 7, 17, 18};
// Rows are presets 0..4 and columns follow PRESET_WORDS. For example, row 3 gives texture distance
// 0xC000 and view distance 48.
constexpr int32_t PRESETS[5][10] = {
    {0x6000, 0, 0, 32, 0, 0, 0, 0, 260, 260},   {0x8000, 1, 0, 48, 1, 1, 0, 0, 312, 312},
    {0xFC00, 1, 1, 63, 1, 1, 1, 0, 368, 368},   {0xC000, 1, 1, 48, 1, 1, 0, 1, 344, 312},
    {0xFC00, 1, 1, 63, 1, 1, 1, 1, 368, 368}};

// One colour for each of the 10 rows of a slider bar, mirrored about the middle.
constexpr uint8_t SLIDER_COLOURS[10] = {121, 84, 98, 85, 109, 109, 85, 98, 84, 121};

int32_t& word(int i) { return graphics_words[i]; }

// The comparisons are strict, so a point on the border is outside.
bool inside(const Rect& r, int32_t x, int32_t y) { return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2; }

void outline(int button, uint8_t colour) {
  const Rect& r = BUTTONS[button];
  draw_rect_outline(r.x1, r.y1, r.x2, r.y2, colour);
}

void pressed_frame(int button) {
  const Rect& r = BUTTONS[button];
  draw_hline_hi(r.x1, r.x2, r.y1, 76);
  draw_vline_hi(r.y1, r.y2, r.x1, 76);
  draw_hline_hi(r.x1, r.x2, r.y2, 143);
  draw_vline_hi(r.y1, r.y2, r.x2, 143);
}

// Sets both the word and the live brightness, then reloads and installs graphgui.pal from the
// screens directory. The directory is put back to data_dirs[0] afterwards.
void set_brightness(int32_t value) {
  word(GFX_BRIGHTNESS) = value;
  brightness = value;
  char path[300];
  std::snprintf(path, sizeof path, "%s\\screens", data_dirs[7].c_str());
  change_directory(path);
  load_palette("graphgui.pal");
  std::copy(std::begin(palette), std::end(palette), screen_palette);
  set_palette(screen_palette);
  change_directory(data_dirs[0]);
}

void choose_lcd_glasses() {
  int32_t major = 0, minor = 0;
  // Device 3 is chosen only when the LCD BIOS answers. Otherwise the word keeps its old value and
  // a message is shown.
  if (lcd_bios_present(&major, &minor)) {
    word(GFX_DISPLAY_DEVICE) = 3;
    return;
  }
  Show_Boxed_Message("LCDBios is not installed", 2);
}

// A realism switch turned on from off speaks instead of clicking.
void realism_voice(const char* file) {
  // A voice still playing is stopped before the new file plays.
  if (sound_playing[VOICE_SOUND]) Stop_Sound(VOICE_SOUND);
  Play_Voice_File(file);
}
}  // namespace

namespace {
SettingsFile graphix_file{"graphix.cfg", WORD_POINTERS, GRAPHICS_WORDS, word_in_range};
}  // namespace

void Read_Graphix_Cfg() {
  Read_Settings_File(graphix_file);
  // Applied after every read, so no file can turn on 640x480 missions while they are locked out.
  if (hi_res_locked) word(GFX_HIRES_MISSIONS) = 0;
}

bool Write_Graphix_Cfg() { return Write_Settings_File(graphix_file); }

void graphics_reset() { graphix_file.ignored = false; }

void Apply_Graphics_Settings() {
  texture_distance = word(GFX_TEXTURE_DISTANCE);
  detail_enabled = word(GFX_DETAIL);
  shadows_setting = word(GFX_SHADOWS);
  // The one shadows word drives both shadows_setting and shadows_and_lights.
  shadows_and_lights = word(GFX_SHADOWS);
  REAR_CLIPPING_PLANE = word(GFX_VIEW_DISTANCE);
  // The fog tables are rebuilt from the view distance every time the words are applied.
  Set_Fog_Tables(word(GFX_VIEW_DISTANCE), 0);
  terrain_detail = word(GFX_TERRAIN_DETAIL);
  sky_enabled = word(GFX_SKY);
  shield_flash_3d = word(GFX_SHIELD_FLASH);
  hires_mission = word(GFX_HIRES_MISSIONS);
  display_device = word(GFX_DISPLAY_DEVICE);
  brightness = word(GFX_BRIGHTNESS);
  invulnerable = word(GFX_INVULNERABLE);
  unlimited_ammo = word(GFX_UNLIMITED_AMMO);
  auto_aim_allowed = auto_aim_default = word(GFX_AUTO_AIM);
  death_blasts_enabled = word(GFX_DEATH_BLASTS);
  torso_twist_enabled = word(GFX_TORSO_TWIST);
  difficulty = word(GFX_DIFFICULTY);
  graphics_screen.settings_applied = 1;
}

void Choose_Detail_Preset(int32_t preset) {
  if (preset < 0 || preset > 4) return;
  for (int k = 0; k < 10; ++k) {
    // Under the lock-out the 640x480 word is skipped. Preset 3, whose row has 1 there, leaves it
    // at its old value.
    if (PRESET_WORDS[k] == GFX_HIRES_MISSIONS && hi_res_locked) continue;
    word(PRESET_WORDS[k]) = PRESETS[preset][k];
  }
  // Recorded so draw_choices outlines the preset. A later change to a single word does not clear
  // it.
  word(GFX_DETAIL_PRESET) = preset;
}

void GraphicsScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  last_button = LAST_BUTTON;
  done = 0;
  Load_Screen_Picture("graphix", "graphgui");
  for (int i = 0; i <= LAST_BUTTON; ++i) {
    const Rect& r = BUTTONS[i];
    // Buttons 20 and 23 are set with enabled 0. Every other button takes Button_Enabled().
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, i == 20 || i == 23 ? 0 : Button_Enabled());
  }
  settings_applied = 1;
}

void GraphicsScreen::Draw_Background() {
  Restore_Cursor_Area();
  copy_rect_hi(screen_background, 170, 100, 530, 390);
}

void GraphicsScreen::act(int32_t button, bool fresh) {
  if (button < 0 || button > LAST_BUTTON) return;
  // The sliders (0, 5) and their arrows (25..28) keep acting while held. Every other button acts
  // only on a fresh press.
  const bool held_kind = button == 0 || button == 5 || (button >= 25 && button <= 28);
  if (!held_kind && !fresh) return;
  for (const Pair& p : PAIRS) {
    if (button != p.on && button != p.off) continue;
    const bool was_on = word(p.word) != 0;
    // Pressing on again while already on is not turning on, so it plays a click instead of a
    // voice.
    const bool turning_on = button == p.on && !was_on;
    if (p.word == GFX_INVULNERABLE && turning_on)
      realism_voice(word(GFX_UNLIMITED_AMMO) ? "coward.wav" : "bproof.wav");
    else if (p.word == GFX_UNLIMITED_AMMO && turning_on)
      realism_voice(word(GFX_INVULNERABLE) ? "coward.wav" : "bigguns.wav");
    else
      Play_Sound(SOUND_CLICK);
    if (button == p.off) word(p.word) = 0;
    else if (p.word != GFX_HIRES_MISSIONS || !hi_res_locked) word(p.word) = 1;
    return;
  }
  if (!held_kind) Play_Sound(SOUND_CLICK);
  switch (button) {
    case 0:
      // Two pixels per 1024 of distance: cursor 300 gives ((300 - 248) / 2) * 1024 = 26624. The
      // slider word keeps the raw x for drawing.
      word(GFX_TEXTURE_DISTANCE) = std::min(((cursor_x - SLIDER_LEFT) / 2) * 1024, TEXTURE_DISTANCE_MAX);
      word(GFX_TEXTURE_SLIDER) = cursor_x;
      return;
    case 5:
      // Four pixels per step from 32: cursor 300 gives 52 / 4 + 32 = 45, capped at 63.
      word(GFX_VIEW_DISTANCE) = std::min((cursor_x - SLIDER_LEFT) / 4 + 32, 63);
      word(GFX_VIEW_SLIDER) = cursor_x;
      return;
    case 25:
    case 26:
    case 27:
    case 28: {
      int32_t& slider = word(button == 25 || button == 27 ? GFX_TEXTURE_SLIDER : GFX_VIEW_SLIDER);
      // 25 and 26 move the bar right and 27 and 28 move it left, held to 248..368. Only the slider
      // position changes here, not the distance word.
      slider = button <= 26 ? std::min(slider + 1, SLIDER_RIGHT) : std::max(slider - 1, SLIDER_LEFT);
      pressed_frame(button);
      return;
    }
    case 24:
    case 29:
    case 30:
    case 31:
    case 32:
      // Button 24 and the four edge strips return to previous_screen, and Leave then applies the
      // words.
      current_screen = previous_screen;
      done = 1;
      return;
    default:
      break;
  }
  for (int d = 0; d < 4; ++d)
    if (button == DEVICE_BUTTONS[d]) {
      // The fourth device button goes through the LCD BIOS check instead of being stored directly.
      if (d == 3) choose_lcd_glasses();
      else word(GFX_DISPLAY_DEVICE) = d;
    }
  for (int b = 0; b < 5; ++b)
    if (button == BRIGHTNESS_BUTTONS[b]) set_brightness(BRIGHTNESS_STEPS[b]);
  for (int d = 0; d < 4; ++d)
    if (button == DIFFICULTY_BUTTONS[d]) word(GFX_DIFFICULTY) = difficulty = d;
  for (int p = 0; p < 5; ++p)
    if (button == PRESET_BUTTONS[p]) Choose_Detail_Preset(p);
}

void GraphicsScreen::draw_choices() {
  for (int r = 0; r < 10; ++r) {
    // Each bar runs from the left edge to the stored x, with one colour per row.
    draw_hline_hi(SLIDER_LEFT, word(GFX_TEXTURE_SLIDER), 103 + r, SLIDER_COLOURS[r]);
    draw_hline_hi(SLIDER_LEFT, word(GFX_VIEW_SLIDER), 118 + r, SLIDER_COLOURS[r]);
  }
  // One button of each pair is outlined: the on button for any nonzero word.
  for (const Pair& p : PAIRS) outline(word(p.word) ? p.on : p.off, CHOICE_COLOUR);
  const int32_t device = word(GFX_DISPLAY_DEVICE);
  // A value outside its table draws no outline instead of indexing past the table.
  if (device >= 0 && device < 4) outline(DEVICE_BUTTONS[device], CHOICE_COLOUR);
  for (int b = 0; b < 5; ++b)
    if (word(GFX_BRIGHTNESS) == BRIGHTNESS_STEPS[b]) outline(BRIGHTNESS_BUTTONS[b], CHOICE_COLOUR);
  const int32_t preset = word(GFX_DETAIL_PRESET);
  if (preset >= 0 && preset < 5) outline(PRESET_BUTTONS[preset], CHOICE_COLOUR);
  const int32_t level = word(GFX_DIFFICULTY);
  if (level >= 0 && level < 4) outline(DIFFICULTY_BUTTONS[level], CHOICE_COLOUR);
}

void GraphicsScreen::Run() {
  while (!done && !machine_quit_requested()) {
    Draw_Background();
    Front_End_Input(*this);
    Each_Click(*this, [&](bool fresh) {
      // The button under the cursor is looked up again on each callback, so a held slider follows
      // the cursor.
      hovered_button = Find_Button(*this, cursor_x, cursor_y);
      act(hovered_button, fresh);
    });
    caption_shown = 0;
    // The "Exit" caption shows while the cursor is over any of the edge strips 29..32.
    for (int b = 29; b <= 32; ++b)
      if (inside(BUTTONS[b], cursor_x, cursor_y)) caption_shown = 1;
    if (caption_shown) draw_text_hi("Exit", 280, 13, 255);
    draw_choices();
    Chat_Tick();
    Idle();
    Draw_Mouse_Cursor();
    present_frame();
  }
}

void GraphicsScreen::Leave() {
  // The words become live on every exit, whichever button left the screen.
  Apply_Graphics_Settings();
  Leave_Settings_File(graphix_file);
}
