/*
 * Runs the intelligence screen. Enter loads a report for each type still marked in types_seen
 * after Forget_Unlisted_Types, then sets up six buttons, the "hintel" frame and the weapons
 * billboard library. Run builds the model of current_type and repeats Frame until the screen is
 * done or the game quits. Each frame advances the keyframe blend and the spin, places and lights
 * the model, draws the report and acts on fresh clicks, and every 11th frame it re-measures
 * `speed` from the clock. Leave and intel_reset free the texts, the pictures and the model.
 */
#include "frontend/intel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/holo.h"
#include "frontend/holo_panel.h"
#include "frontend/lobby.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/bot.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"
#include "render/bitmaps.h"
#include "render/camera.h"
#include "render/lights.h"
#include "units/factory.h"

IntelScreen intel_screen;

namespace {
constexpr uint8_t TEXT_COLOUR = 252;
// The index into data_dirs of the folder holding the intelN.txt reports.
constexpr int TEXT_DIR = 10;
// Holding this key with the left button steers the model with the mouse and stops button clicks.
constexpr int F1_KEY = 0x3B;

struct Rect {
  int32_t x1, y1, x2, y2;
};
// Inclusive x1,y1,x2,y2 rectangles in button order: 0 previous, 1 next, 2 exit, 3 planet view, 4
// mission briefing, 5 launch. The caption table and click() use the same order.
constexpr Rect BUTTONS[6] = {{222, 401, 268, 420}, {402, 401, 449, 426}, {578, 33, 639, 391},
                             {256, 425, 403, 472}, {39, 438, 205, 472},  {1, 60, 61, 376}};

// The types that have a report. Every other type is forgotten on Enter. It contains 131
// (INTEL_FIRST_TYPE), so that type survives Forget_Unlisted_Types.
constexpr int32_t ENTRY_TYPES[] = {0,   1,   2,   3,   4,   5,   9,   12,  13,  15,  18,  19,  20,
                                   23,  24,  28,  29,  32,  103, 106, 112, 115, 116, 118, 119, 121,
                                   122, 131, 132, 133, 134, 135, 136, 137, 139, 140, 141};

struct PlacementRow {
  int32_t type;
  double right, depth, up;
};
// Offsets per unit of distance. A listed type with no row here falls back to DEFAULT_PLACEMENT.
// For example, 32 has a report but no row.
constexpr PlacementRow PLACEMENTS[] = {
    {0, -0.38, 1.577, -0.209},   {1, -0.556, 2.407, -0.276},  {2, -0.624, 2.74, -0.198},
    {3, -0.614, 2.563, -0.111},  {4, -0.575, 2.583, -0.336},  {5, -0.613, 3.014, -0.56},
    {9, -0.771, 3.052, -0.346},  {12, -0.428, 1.617, -0.015}, {13, -0.457, 2.026, -0.024},
    {15, -0.457, 1.686, -0.17},  {18, -0.682, 3.238, -0.336}, {19, -1.121, 4.527, -0.297},
    {20, -0.143, 6.73, -0.677},  {23, -0.75, 2.73, 0.289},    {24, -0.672, 2.75, 0.045},
    {28, -0.672, 3.014, -0.248}, {29, -0.955, 3.609, -0.463}, {103, -0.389, 1.49, -0.033},
    {106, -0.73, 2.682, -0.326}, {112, -0.682, 2.867, -0.131}, {115, -0.73, 2.623, -0.287},
    {116, -0.711, 2.545, -0.258}, {118, -0.584, 2.809, -0.004}, {119, -0.672, 3.004, -0.123},
    {121, -0.643, 3.043, -0.238}, {122, -0.721, 3.521, -0.453}, {131, -0.408, 1.52, -0.229},
    {132, -0.486, 1.803, -0.297}, {133, -0.546, 2.212, -0.354}, {134, -0.691, 2.721, -0.267},
    {135, -0.653, 2.77, -0.297},  {136, -0.78, 3.111, -0.618}, {137, -0.849, 3.023, -0.579},
    {139, -0.311, 1.715, -0.013}, {140, -0.291, 2.474, -0.023}, {141, -0.388, 1.987, -0.149}};
constexpr PlacementRow DEFAULT_PLACEMENT = {-1, -0.614, 2.018, -0.297};

// Rounds half away from zero to 1/1024 units. For example, -0.614 gives -628.736 - 0.5, which
// truncates to -629, and 2.018 gives 2066.432 + 0.5, which truncates to 2066.
int32_t fixed(double v) { return int32_t(v * 1024.0 + (v < 0 ? -0.5 : 0.5)); }

bool running(const Screen& s) { return !s.done && !quit_game && !machine_quit_requested(); }

bool mouse_click() { return mouse.present && mouse.left; }
}  // namespace

// A linear search of the 37 listed types.
bool Has_Intel_Entry(int32_t type) { return std::find(std::begin(ENTRY_TYPES), std::end(ENTRY_TYPES), type) != std::end(ENTRY_TYPES); }

FixVector Intel_Placement(int32_t type) {
  const PlacementRow* row = &DEFAULT_PLACEMENT;
  // The scan does not stop at a match. Type numbers are unique, so at most one row matches, and
  // with no match the default row stays.
  for (const PlacementRow& r : PLACEMENTS)
    if (r.type == type) row = &r;
  return {fixed(row->right), fixed(row->depth), fixed(row->up)};
}

int32_t Next_Known_Type(const uint8_t* seen, int32_t from, int32_t step) {
  int32_t t = from;
  for (int i = 0; i < NUM_INTEL_TYPES; ++i) {
    // Adding NUM_INTEL_TYPES before the modulo keeps t from going negative when stepping back. For
    // example, from 0 with step -1 it gives (0 - 1 + 142) % 142 = 141. After 142 steps t is back
    // at `from`, so a `from` that is itself seen is found last.
    t = (t + step + NUM_INTEL_TYPES) % NUM_INTEL_TYPES;
    if (seen[t]) return t;
  }
  return from;
}

void Forget_Unlisted_Types(uint8_t* seen) {
  // The first chassis is marked before the clearing pass. Because 131 is listed, at least one type
  // is always known.
  seen[INTEL_FIRST_TYPE] = 1;
  for (int32_t t = 0; t < NUM_INTEL_TYPES; ++t)
    if (!Has_Intel_Entry(t)) seen[t] = 0;
}

void IntelScreen::Enter() {
  Forget_Unlisted_Types(types_seen);
  for (int32_t t = 0; t < NUM_INTEL_TYPES; ++t) {
    // Reports from an earlier visit are freed first. Unseen types stay null, and Frame checks for
    // null before drawing.
    std::free(texts[t]);
    texts[t] = nullptr;
    if (!types_seen[t]) continue;
    texts[t] = static_cast<char*>(std::malloc(INTEL_TEXT_BYTES));
    if (!texts[t]) fatal_error("Out of memory for the intelligence texts\n");
    // The buffer starts as an empty string before the file is read into it, at most
    // INTEL_TEXT_BYTES.
    texts[t][0] = '\0';
    char path[300];
    std::snprintf(path, sizeof path, "%s\\text\\intel%d.txt", data_dirs[TEXT_DIR].c_str(), t);
    load_text_file(path, texts[t], INTEL_TEXT_BYTES);
  }
  speed = 2048;
  done = 0;
  delete model;
  model = nullptr;
  last_button = 6;
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  // If the button is already down on entry, the latch makes the press that opened this screen
  // count as stale, so it clicks nothing here.
  click_latch = mouse_click() ? 1 : 0;
  for (Button& b : buttons) b = Button{};
  for (int i = 0; i < 6; ++i) {
    const Rect& r = BUTTONS[i];
    // In world 6 the Mission Briefing button (4) is given 0 instead of Button_Enabled().
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, i == 4 && current_world == 6 ? 0 : Button_Enabled());
  }
  current_type = INTEL_FIRST_TYPE;
  camera.position = {0, 0, 0};
  camera.basis = mat_identity;
  camera.view = mat_identity;
  clip_window = {0, 319, 0, 199};

  Load_Holo_Screen("hintel", pictures);
  // Load_Holo_Screen left the current folder at screens. The library load needs the bitmaps
  // folder, and afterwards the folder goes back to data_dirs[0].
  change_directory(data_dirs[2] + "\\bitmaps");
  load_billboard_library("weapons.lib", 0);
  change_directory(data_dirs[0]);
  fill_screen(Colour_Black());
  present_frame();
  set_palette(screen_palette);
}

void IntelScreen::Draw_Background() { copy_full_frame(screen_background); }

void IntelScreen::Build_Intel_Model(int32_t type) {
  delete model;
  // The model is for looking at only: it joins no list and marks no type met (spawning_bot
  // stays clear), and a computer chassis touches neither the roster nor the local player.
  spawning_bot = 0;
  model = Create_Bot(type);
  // Frame scales placement by distance/1024. With 3072 and the default row, x becomes -629 * 3072
  // / 1024 = -1887.
  distance = 3072;
  placement = Intel_Placement(type);
}

void IntelScreen::Advance_Animation() {
  // At the start speed of 2048 the blend gains 64 a frame, so the keyframe moves on every 16
  // frames. At MAX_INTEL_SPEED it gains 1024, one keyframe a frame. The loop carries any remainder
  // over, and previous_keyframe keeps the pose being blended from.
  blend += speed / 32;
  while (blend >= 1024) {
    blend -= 1024;
    previous_keyframe = keyframe;
    keyframe = (keyframe + 1) % 4;
  }
}

void IntelScreen::Advance_Spin() {
  // Whole turns are dropped so that the angle never runs out of range.
  spin = int32_t((int64_t(spin) + int64_t(speed) * 8) % INTEL_SPIN_TURN);
}

void IntelScreen::Count_Frame(int32_t now) {
  if (++frame_count < 11) return;
  frame_count = 0;
  // A stall (a slow disc, a debugger) must not send the model spinning or skip keyframes.
  speed = std::clamp(int32_t((int64_t(now) - measured_at) * 1024 / 10), int32_t{0}, MAX_INTEL_SPEED);
  measured_at = now;
}

void IntelScreen::click(int32_t button, bool fresh) {
  switch (button) {
    case 0:
    case 1:
      // The held arrow is drawn on every frame the button is down, but the type changes only on a
      // fresh press. Button 0 steps backwards.
      Draw_Held_Arrow(pictures, button == 0);
      if (fresh) {
        Play_Sound(SOUND_CLICK);
        current_type = Next_Known_Type(types_seen, current_type, button == 0 ? -1 : 1);
        Build_Intel_Model(current_type);
      }
      break;
    case 2:
    case 3:
    case 4:
      Leave_On_Click(*this, fresh, SOUND_CLICK,
                     button == 2 ? SCREEN_SHIP_ROOM : button == 3 ? SCREEN_HOLOPROJECTOR : SCREEN_BRIEFING);
      break;
    case 5:
      // Launch asks Launch_Screen for the destination and plays the launch sound instead.
      Leave_On_Click(*this, fresh, SOUND_LAUNCH, Launch_Screen());
      break;
    default:
      break;
  }
}

void IntelScreen::caption() {
  static constexpr HoloCaption CAPTIONS[6] = {HoloCaption::Previous,   HoloCaption::Next,
                                              HoloCaption::Exit,       HoloCaption::PlanetView,
                                              HoloCaption::MissionBriefing, HoloCaption::Launch};
  // A hovered index outside 0..5, such as no button, draws no caption, and caption_shown becomes
  // 0.
  caption_shown = Draw_Hovered_Caption(CAPTIONS, hovered_button) ? 1 : 0;
}

void IntelScreen::Frame() {
  Draw_Background();
  copy_rect_hi(screen_background, 0, 0, 639, 479);
  Advance_Animation();
  clip_window = {15, 300, 6, 170};
  if (model) {
    Advance_Spin();
    // The coordinates are multiplied in 64 bits because placement times distance can pass the
    // 32-bit range.
    model->position = {int32_t(int64_t(placement.x) * distance / 1024), int32_t(int64_t(placement.y) * distance / 1024),
                       int32_t(int64_t(placement.z) * distance / 1024)};
    // spin/1024 runs from 0 to 4095, the turning angle, combined with a fixed 128 in the second
    // angle.
    model->orientation = mat_mul(mat_from_angles(spin / 1024, 0, 0), mat_from_angles(0, 128, 0));
    if (mouse.present && mouse.left && key_down(F1_KEY))
      model->orientation = mat_from_angles(mouse.x * 8, (mouse.y + 300) * 4, 0);
    // For type 15 the aim orientation is set to the body's orientation before Animate and
    // Place_Parts.
    if (current_type == 15) model->aim_orientation = model->orientation;
    model->Animate(previous_keyframe, keyframe, blend);
    model->on_screen = 1;
    model->Place_Parts();
    // The lighting is set on every frame just before the parts are drawn.
    second_light = 0;
    light_level = 15;
    light_direction = {1024, 0, 0};
    model->Draw_Parts();
  }
  clip_window = {150, 300, 15, 130};
  const char* text = texts[current_type];
  // The text is null for unseen types, and an empty report is skipped.
  if (text && text[0]) draw_text_hi(text, 300, 50, TEXT_COLOUR);
  clip_window = {0, 318, 0, 198};
  hovered_button = Find_Button(*this, cursor_x, cursor_y);
  // A left click with F1 held only steers the model, so it is not passed to the buttons.
  const bool down = mouse_click() && !key_down(F1_KEY);
  // A press counts as fresh only if it was not down on the previous frame.
  if (down) click(hovered_button, !click_latch);
  click_latch = down ? 1 : 0;
  caption();
  Chat_Tick();
  Idle();
  Count_Frame(rtl_clock());
  Front_End_Input(*this);
  // The projector is drawn over everything except the cursor.
  Draw_Projector(pictures.projector);
  Draw_Mouse_Cursor();
  present_frame();
}

void IntelScreen::Run() {
  // The model is built here rather than in Enter, and the clock is taken so that the first
  // measurement counts only this screen's frames.
  Build_Intel_Model(current_type);
  measured_at = rtl_clock();
  frame_count = 0;
  while (running(*this)) Frame();
}

void IntelScreen::Leave() {
  for (char*& t : texts) {
    std::free(t);
    t = nullptr;
  }
  free_billboard_library();
  Free_Holo_Pictures(pictures);
  delete model;
  model = nullptr;
  // Records this screen as the one just left.
  previous_screen = SCREEN_INTEL;
}

void intel_reset() {
  IntelScreen& s = intel_screen;
  for (char*& t : s.texts) {
    std::free(t);
    t = nullptr;
  }
  Free_Holo_Pictures(s.pictures);
  delete s.model;
  s.model = nullptr;
  s.speed = 2048;
  // Restores the spin and animation state, which Enter does not reset, so that runs start alike.
  intel_screen.spin = intel_screen.previous_keyframe = intel_screen.keyframe = intel_screen.blend = 0;
  intel_screen.current_type = INTEL_FIRST_TYPE;
}
