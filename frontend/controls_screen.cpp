/*
 * Runs the controls screen, which edits the live joystick, mouse, head-tracker and binding records
 * in place, with nothing to apply on leaving. Enter lays out the fixed buttons, four columns of
 * per-axis buttons and one button per binding row from index 30. It also derives the dead-zone
 * choice and the sensitivity bar from the live values. Run redraws every frame and turns only the
 * press edge of a left or right click into one left_click or right_click call: left clicks step a
 * value forward, right clicks step it back. draw_values then repaints every value over the fresh
 * background.
 */
#include "frontend/controls_screen.h"

#include <algorithm>
#include <cstdio>

#include "frontend/lobby.h"
#include "frontend/services.h"
#include "machine/machine.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/tracker.h"
#include "platform/video.h"

ControlsScreen controls_screen;

namespace {
constexpr int LAST_BUTTON = 73;
constexpr int FIRST_ROW_BUTTON = 30;
constexpr uint8_t VALUE_COLOUR = 72;
constexpr uint8_t LABEL_COLOUR = 247;
// Axis source 19 reads as "None"; the forward cycle in left_click reaches it after 18.
constexpr int AXIS_SOURCE_NONE = 19;
// Indexed by dead_zone_choice, in the same order as DEAD_ZONE_NAMES.
constexpr int32_t DEAD_ZONES[3] = {4, 8, 16};
constexpr const char* DEAD_ZONE_NAMES[3] = {"Small", "Normal", "Large"};

struct Rect {
  int32_t x1, y1, x2, y2;
};

Rect row_rect(int r) {
  const int n = r / 16, k = r % 16;
  return {55 + 180 * n, 205 + 17 * k, 235 + 180 * n, 217 + 17 * k};
}

// The other buttons: index, rectangle; the four-per-axis ones are built in Enter.
constexpr struct {
  int index;
  Rect r;
} FIXED_BUTTONS[] = {{0, {107, 21, 219, 34}},  {1, {68, 36, 213, 49}},    {2, {136, 15, 190, 19}},
                     {3, {475, 19, 587, 32}},  {24, {475, 35, 587, 47}},  {26, {291, 38, 392, 47}},
                     {28, {530, 86, 585, 100}}, {29, {530, 108, 585, 124}}};
constexpr Rect DISABLED_27 = {462, 444, 571, 457};

// The key field of a binding row, blanked while it waits for a key.
void blank_key_field(const Rect& r) { fill_rect_hi(r.x1 + 108, r.y1 - 2, r.x2 - 3, r.y2 - 1, 0); }
}  // namespace

const char* Joystick_Model_Name(int32_t model) {
  return model >= 0 && model < JOYSTICK_MODELS ? joystick_model_names[model] : "?";
}

// 19 is tested before the table bound, so "None" does not depend on the table; 0 and values past
// the table give "?".
const char* Axis_Source_Name(int32_t source) {
  if (source == AXIS_SOURCE_NONE) return "None";
  return source >= 1 && source < NUM_AXIS_SOURCES ? axis_source_names[source] : "?";
}

const char* Tracker_Model_Name(int32_t model) { return model >= 0 && model < 3 ? tracker_model_names[model] : "?"; }

void ControlsScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  // Only 4 and 16 map to Small and Large; any other stored dead zone, not just 8, shows as Normal.
  dead_zone_choice = joy_dead_zone == 4 ? 0 : joy_dead_zone == 16 ? 2 : 1;
  // Both latches start set, so a button still held from the screen before does nothing until it is
  // released.
  click_latch = right_latch = 1;
  done = 0;
  last_button = LAST_BUTTON;
  // The bar's right end moves 10 pixels left per sensitivity step: sensitivity 4 gives 391 - 40 =
  // 351.
  mouse_bar_end = 391 - 10 * mouse.sensitivity;
  Load_Screen_Picture("contgui1", "contgui");
  for (const auto& b : FIXED_BUTTONS) Set_Button(*this, b.index, b.r.x1, b.r.y1, b.r.x2, b.r.y2, Button_Enabled());
  // Four axis rows 20 pixels apart; in each row, buttons 4..7 pick the source, 8..11 the invert
  // flag and 12..15 the mode, with 16..19 and 20..23 in the further columns.
  for (int i = 0; i < 4; ++i) {
    const int y1 = 85 + 20 * i, y2 = 99 + 20 * i;
    Set_Button(*this, 4 + i, 151, y1, 237, y2, Button_Enabled());
    Set_Button(*this, 8 + i, 294, y1, 312, y2, Button_Enabled());
    Set_Button(*this, 12 + i, 318, y1, 403, y2, Button_Enabled());
    Set_Button(*this, 16 + i, 441, y1, 498, y2, Button_Enabled());
    Set_Button(*this, 20 + i, 533, y1, 590, y2, Button_Enabled());
  }
  Set_Button(*this, 27, DISABLED_27.x1, DISABLED_27.y1, DISABLED_27.x2, DISABLED_27.y2, 0);
  for (int r = 0; r < NUM_BINDINGS; ++r) {
    const Rect b = row_rect(r);
    Set_Button(*this, FIRST_ROW_BUTTON + r, b.x1, b.y1, b.x2, b.y2, Button_Enabled());
  }
}

void ControlsScreen::Draw_Background() {
  Restore_Status_Area();
  copy_full_frame(screen_background);
}

void ControlsScreen::left_click(int32_t button) {
  if (button >= 4 && button <= 7) {
    uint8_t& source = controls.axis_source[button - 4];
    // Forward cycle over 1..19: 18 steps to 19 ("None"), 19 wraps to 1, and an out-of-range 0 also
    // becomes 1.
    source = source >= 1 && source < AXIS_SOURCE_NONE ? uint8_t(source + 1) : uint8_t(1);
    return;
  }
  if (button >= 8 && button <= 11) {
    controls.invert[button - 8] = !controls.invert[button - 8];
    return;
  }
  if (button >= 12 && button <= 15) {
    controls.mode[button - 12] = !controls.mode[button - 12];
    return;
  }
  if (button >= FIRST_ROW_BUTTON && button < FIRST_ROW_BUTTON + NUM_BINDINGS) {
    const int r = button - FIRST_ROW_BUTTON;
    // The values are drawn, the row's key field is blanked and the frame is presented first, so
    // the empty field is on screen while wait_capture_binding takes the new key for row r.
    draw_values();
    blank_key_field(row_rect(r));
    present_frame();
    wait_capture_binding(&controls, r);
    return;
  }
  switch (button) {
    case 0:
      // Steps through models 0..JOYSTICK_MODELS-1, with the last or an out-of-range value going to
      // 0. The six-axis model turns the joystick off, and the control record keeps a copy of the
      // model.
      joystick.model = joystick.model >= 0 && joystick.model < JOYSTICK_MODELS - 1 ? joystick.model + 1 : 0;
      if (joystick.model == JOY_MODEL_SIX_AXIS) joystick.enabled = 0;
      controls.joystick_model = joystick.model;
      break;
    case 1:
      joy_calibrate(&joystick);
      // Calibration draws over the screen, so the background is restored afterwards.
      Draw_Background();
      break;
    case 24:
      dead_zone_choice = (dead_zone_choice + 1) % 3;
      joy_dead_zone = DEAD_ZONES[dead_zone_choice];
      break;
    case 28:
      // Models 0, 1 and 2 in turn, 0 meaning no tracker; tracker_init runs only when the tracker
      // becomes enabled while not yet open.
      tracker.model = tracker.model >= 0 && tracker.model < 2 ? tracker.model + 1 : 0;
      tracker.enabled = tracker.model != 0;
      if (tracker.enabled && !tracker.open) tracker_init(&tracker);
      break;
    case 29:
      if (tracker.enabled && tracker.open) tracker_recenter();
      break;
    default:
      break;
  }
}

void ControlsScreen::right_click(int32_t button) {
  if (button >= 4 && button <= 7) {
    uint8_t& source = controls.axis_source[button - 4];
    // Backward cycle: 2..19 step down by one, while 1 or any out-of-range value becomes 18.
    source = source > 1 && source <= AXIS_SOURCE_NONE ? uint8_t(source - 1) : uint8_t(AXIS_SOURCE_NONE - 1);
  } else if (button == 24) {
    // Adding 2 mod 3 steps back one choice: Small (0) goes to Large (2).
    dead_zone_choice = (dead_zone_choice + 2) % 3;
    joy_dead_zone = DEAD_ZONES[dead_zone_choice];
  }
}

void ControlsScreen::draw_values() {
  char text[64];
  draw_text_hi(Joystick_Model_Name(joystick.model), 110, 23, VALUE_COLOUR);
  fill_rect_hi(291, 38, mouse_bar_end, 47, VALUE_COLOUR);
  draw_text_hi(DEAD_ZONE_NAMES[dead_zone_choice], 479, 37, VALUE_COLOUR);
  if (mouse.present) {
    std::snprintf(text, sizeof text, "%d %s", mouse.button_count, "BUTTON");
    draw_text_hi(text, 284, 23, VALUE_COLOUR);
  } else {
    draw_text_hi("NOT INSTALLED", 284, 23, VALUE_COLOUR);
  }
  for (int i = 0; i < NUM_AXES; ++i) {
    const int y = 87 + 20 * i;
    std::snprintf(text, sizeof text, " %s", Axis_Source_Name(controls.axis_source[i]));
    draw_text_hi(text, 154, y, VALUE_COLOUR);
    // Axis 3 shows the inverse of its flag: with invert 0 it reads Y, while the other axes read N.
    const bool yes = (controls.invert[i] != 0) != (i == 3);
    draw_text_hi(yes ? "Y" : "N", 298, y, VALUE_COLOUR);
    draw_text_hi(controls.mode[i] ? "Incremental" : "Absolute", 322, y, VALUE_COLOUR);
  }
  for (int r = 0; r < NUM_BINDINGS; ++r) {
    const Rect b = row_rect(r);
    std::snprintf(text, sizeof text, "%d: %s", r, binding_names[r]);
    draw_text_hi(text, b.x1, b.y1, LABEL_COLOUR);
    blank_key_field(b);
    draw_text_hi(Binding_Name(r), b.x1 + 110, b.y1, VALUE_COLOUR);
  }
  draw_text_hi("Head Tracking Device:", 420, 90, LABEL_COLOUR);
  fill_rect_hi(530, 86, 585, 100, 0);
  draw_text_hi(Tracker_Model_Name(tracker.model), 532, 89, VALUE_COLOUR);
  draw_rect_outline(530, 108, 585, 124, 0);
  draw_text_hi("Calibrate", 533, 111, 0);
}

void ControlsScreen::Run() {
  while (!done && !machine_quit_requested()) {
    Draw_Background();
    const bool left = controls.bindings[CLICK_BINDING].state != 0 || (mouse.present && mouse.left);
    const bool right = mouse.present && mouse.right;
    hovered_button = Find_Button(*this, cursor_x, cursor_y);
    // Holding the click on button 26 drags the bar: cursor_x 345 gives q = 54 / 10 = 5, a bar end
    // of 341 and sensitivity MOUSE_SENSITIVITY_MAX - 5; left of 291 the clamp holds q at 0.
    if (left && hovered_button == 26) {
      // The sensitivity follows the cursor while the click is held.
      const int32_t q = std::clamp((cursor_x - 291) / 10, 0, MOUSE_SENSITIVITY_MAX);
      mouse.sensitivity = MOUSE_SENSITIVITY_MAX - q;
      mouse_bar_end = 291 + 10 * q;
    }
    // Clicks act on the press edge only; the latches are updated after both checks, so the next
    // frame compares against this one.
    if (left && !click_latch) left_click(hovered_button);
    if (right && !right_latch) right_click(hovered_button);
    click_latch = left;
    right_latch = right;
    draw_values();
    Chat_Tick();
    Idle();
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    present_frame();
  }
}

void ControlsScreen::Leave() {}
