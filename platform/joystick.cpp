#include "platform/joystick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "machine/machine.h"
#include "platform/bytes.h"
#include "platform/dpmi.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/startup.h"
#include "platform/video.h"

JoystickState joystick;
int32_t joy_axis_absent[4] = {};
int32_t joy_dead_zone = 0;

namespace {

constexpr uint16_t GAME_PORT = 0x201;
constexpr int32_t MAX_READS = JOY_AXIS_NO_ANSWER;
constexpr int32_t AXIS_BITS[4] = {1, 2, 4, 8};
constexpr int32_t BIT_X = 1, BIT_Y = 2, BIT_AXIS3 = 4, BIT_AXIS4 = 8;
constexpr int AXIS3 = 2, AXIS4 = 3;  // indices into joy_axis_absent
constexpr int BUTTON_LINE_SHIFT = 4;
constexpr uint8_t BUTTON_1_LINE = 0x10;
constexpr int32_t AXIS_LIMIT = 128;
constexpr uint32_t POLL_WAIT_MS = 2;
// Normalised values are bounded before they become integers; the clamp that follows is far
// inside this.
constexpr double NORMALISED_BOUND = 1e6;

// Block offsets of the six-axis controller's driver.
constexpr uint32_t ORB_AXES = 4;
constexpr uint32_t ORB_BUTTONS = 16;
constexpr int ORB_DIVISOR = 4;

constexpr int32_t PROMPT_X = 20;
constexpr int32_t COUNT_X = 200;
constexpr uint8_t PROMPT_COLOUR = 255;

// Button lines b0..b3 as bits 0..3 (1 = pressed) -> the button they stand for on models 0..2.
constexpr int8_t COMBINATION_BUTTON[16] = {-1, 0, 1, 6, 2, 8, 11, 5, 3, 9, 12, 7, 13, -1, 10, 4};

int axis_index(int32_t bit) {
  for (int i = 0; i < 4; ++i) {
    if (AXIS_BITS[i] == bit) return i;
  }
  return -1;
}

// Starts the one-shots and counts the reads until the axis bit clears, with interrupts off
// so that no handler stretches the count.
int32_t time_axis(int32_t bit) {
  const bool interrupts_were_on = machine_interrupts_enabled();
  machine_disable_interrupts();
  outp(GAME_PORT, 0);
  int32_t reads = 0;
  while (reads < MAX_READS) {
    ++reads;
    if ((inp(GAME_PORT) & bit) == 0) break;
  }
  if (interrupts_were_on) machine_enable_interrupts();
  return reads;
}

// Calibration values come from "player.cfg": a side of zero width, or values that are not
// numbers, cannot place the count, which then reads as the centre.
int32_t normalise(int32_t count, float low, float centre, float high) {
  if (!std::isfinite(low) || !std::isfinite(centre) || !std::isfinite(high)) return 0;
  double c = count, value;
  if (c > centre) {
    double width = double(high) - centre;
    if (width == 0) return 0;
    value = 128.0 * (c - centre) / width;
  } else {
    double width = double(centre) - low;
    if (width == 0) return 0;
    value = 128.0 * (c - low) / width - 128.0;
  }
  return static_cast<int32_t>(std::clamp(value, -NORMALISED_BOUND, NORMALISED_BOUND));
}

// k = 128 / (128 - d) would divide by zero at d = 128, so the setting is held to 0..127.
int32_t apply_dead_zone(int32_t v) {
  const int32_t d = std::clamp(joy_dead_zone, 0, JOY_DEAD_ZONE_MAX);
  const int32_t k = AXIS_LIMIT / (AXIS_LIMIT - d);
  if (v >= 1) return v < d ? 0 : k * (v - d);
  return v > -d ? 0 : k * (v + d);
}

void read_six_axis(JoystickState* s) {
  uint8_t* block = ext_control_block ? conv_ptr(ext_control_block, EXT_CONTROL_BLOCK_SIZE) : nullptr;
  if (!block) {
    // No block to read: centred, nothing held.
    s->x = s->y = s->orb_z1 = s->axis3 = s->axis4 = s->orb_z2 = 0;
    for (int b : {0, 1, 2, 3, 8, 9}) s->buttons[b] = 0;
    return;
  }
  RealModeRegs regs{};
  dpmi_real_int(block[0], &regs);
  int32_t* fields[6] = {&s->x, &s->y, &s->orb_z1, &s->axis3, &s->axis4, &s->orb_z2};
  for (int i = 0; i < 6; ++i) *fields[i] = le::get_i16(block + ORB_AXES + 2 * i) / ORB_DIVISOR;
  const uint32_t bits = le::get_u32(block + ORB_BUTTONS);
  for (int b = 0; b < 4; ++b) s->buttons[b] = (bits >> b) & 1;
  s->buttons[8] = (bits >> 4) & 1;
  s->buttons[9] = (bits >> 5) & 1;
}

void read_port_model(JoystickState* s) {
  const uint8_t port = inp(GAME_PORT);
  int32_t counts[4];
  for (int i = 0; i < 4; ++i) {
    rtl_delay(POLL_WAIT_MS);
    counts[i] = joy_read_axis(AXIS_BITS[i]);
  }
  // An absent stick axis reads as centred.
  s->x = joy_axis_absent[0] ? 0 : normalise(counts[0], s->x_low, s->x_centre, s->x_high);
  s->y = joy_axis_absent[1] ? 0 : normalise(counts[1], s->y_low, s->y_centre, s->y_high);
  if (!joy_axis_absent[AXIS3]) s->axis3 = normalise(counts[AXIS3], s->axis3_low, s->axis3_centre, s->axis3_high);
  if (!joy_axis_absent[AXIS4]) {
    s->axis4 = s->model == JOY_MODEL_THRUST_WINGMAN
                   ? counts[AXIS4]
                   : normalise(counts[AXIS4], s->axis4_low, s->axis4_centre, s->axis4_high);
  }

  const int lines = (~port & 0xF0) >> BUTTON_LINE_SHIFT;  // bit n: line n pressed
  if (s->model == JOY_MODEL_THRUST_WINGMAN || s->model == JOY_MODEL_GRAVIS) {
    for (int b = 0; b < 4; ++b) s->buttons[b] = (lines >> b) & 1;
  } else {
    for (int32_t& b : s->buttons) b = 0;
    if (int button = COMBINATION_BUTTON[lines]; button >= 0) s->buttons[button] = 1;
  }
}

// Draws the prompt and waits, reading the named axes every 2 ms, until button 1 has been
// pressed and let go; `a` and `b` keep the counts of the last reading (b only with bit_b).
// A shown prompt also draws the first axis's count. False when the machine quits first.
bool ask(int32_t y, const char* prompt, int32_t bit_a, int32_t bit_b, bool shown, int32_t& a, int32_t& b) {
  draw_text(prompt, PROMPT_X, y, PROMPT_COLOUR);
  present_frame();
  bool pressed = false;
  int32_t drawn = -1;
  for (;;) {
    if (machine_quit_requested()) return false;
    rtl_delay(POLL_WAIT_MS);
    a = joy_read_axis(bit_a);
    if (bit_b) b = joy_read_axis(bit_b);
    const bool down = (inp(GAME_PORT) & BUTTON_1_LINE) == 0;
    if (shown && a != drawn) {
      char text[16];
      std::snprintf(text, sizeof text, "%i", a);
      fill_rect(COUNT_X, y, LOW_WIDTH, y + TEXT_LINE_HEIGHT, 0);
      draw_text(text, COUNT_X, y, PROMPT_COLOUR);
      present_frame();
      drawn = a;
    }
    if (down) {
      pressed = true;
    } else if (pressed) {
      return true;
    }
  }
}

// The three prompts of one slider.
struct SliderPrompts {
  const char* low;
  const char* high;
  const char* centre;
};

// One axis's low, high and centre from its prompts at rows y, y + 10 and y + 20.
bool ask_slider(int32_t y, const SliderPrompts& p, int32_t bit, bool low_shown, bool high_shown, float& low,
                float& high, float& centre) {
  int32_t count = 0, unused = 0;
  if (!ask(y, p.low, bit, 0, low_shown, count, unused)) return false;
  low = float(count);
  if (!ask(y + 10, p.high, bit, 0, high_shown, count, unused)) return false;
  high = float(count);
  if (!ask(y + 20, p.centre, bit, 0, false, count, unused)) return false;
  centre = float(count);
  return true;
}

constexpr SliderPrompts FLIGHTSTICK_SLIDER = {"MOVE SLIDER FULL FORWARD AND PRESS BUTTON 1",
                                              "MOVE SLIDER FULL BACK AND PRESS BUTTON 1",
                                              "MOVE SLIDER TO CENTER AND PRESS BUTTON 1"};
constexpr SliderPrompts SLIDER1 = {"MOVE SLIDER1 LEFT AND PRESS BUTTON 1", "MOVE SLIDER1 RIGHT AND PRESS BUTTON 1",
                                   "MOVE SLIDER1 TO CENTER AND PRESS BUTTON 1"};
constexpr SliderPrompts SLIDER2 = {"MOVE SLIDER2 UP AND PRESS BUTTON 1", "MOVE SLIDER2 DOWN AND PRESS BUTTON 1",
                                   "MOVE SLIDER2 TO CENTER AND PRESS BUTTON 1"};

// The prompts of the model's extra axes, into `c`.
bool calibrate_extras(JoystickState& c) {
  switch (c.model) {
    case JOY_MODEL_FLIGHTSTICK_PRO:
      if (!ask_slider(50, FLIGHTSTICK_SLIDER, BIT_AXIS4, false, false, c.axis4_low, c.axis4_high, c.axis4_centre)) {
        return false;
      }
      if (joy_axis_absent[AXIS3]) return true;
      return ask_slider(80, SLIDER1, BIT_AXIS3, true, true, c.axis3_low, c.axis3_high, c.axis3_centre);
    case JOY_MODEL_THRUST_WINGMAN: {
      int32_t up = 0, centre = 0, unused = 0;
      if (!ask(50, "MOVE HAT UP AND PRESS BUTTON 1", BIT_AXIS4, 0, false, up, unused)) return false;
      c.axis3_low = float(up);
      if (!ask(60, "CENTER HAT AND PRESS BUTTON 1", BIT_AXIS4, 0, false, centre, unused)) return false;
      c.axis3_high = float(centre);
      const float range = float(centre - up);
      // The record keeps the limits at 1/8, 7/8, 5/8, 3/8.
      c.hat_limits[0] = static_cast<int32_t>(range * 0.125f);
      c.hat_limits[3] = static_cast<int32_t>(range * 0.125f * 3);
      c.hat_limits[2] = static_cast<int32_t>(range * 0.125f * 5);
      c.hat_limits[1] = static_cast<int32_t>(range * 0.125f * 7);
      if (joy_axis_absent[AXIS3]) return true;
      return ask_slider(80, SLIDER2, BIT_AXIS3, true, false, c.axis3_low, c.axis3_high, c.axis3_centre);
    }
    case JOY_MODEL_GRAVIS:
      if (!ask_slider(50, SLIDER1, BIT_AXIS3, true, true, c.axis3_low, c.axis3_high, c.axis3_centre)) return false;
      return ask_slider(80, SLIDER2, BIT_AXIS4, true, false, c.axis4_low, c.axis4_high, c.axis4_centre);
    default:
      return true;
  }
}

}  // namespace

int32_t joy_read_axis(int32_t bit) {
  const int index = axis_index(bit);
  if (index < 0 || joy_axis_absent[index]) return 0;
  return time_axis(bit);
}

void joy_poll(JoystickState* s) {
  if (!s->enabled) {
    s->x = s->y = 0;
    s->buttons[0] = s->buttons[1] = 0;
    return;
  }
  if (s->model == JOY_MODEL_SIX_AXIS) {
    read_six_axis(s);
  } else {
    read_port_model(s);
  }
  s->x = std::clamp(s->x, -AXIS_LIMIT, AXIS_LIMIT);
  s->y = std::clamp(s->y, -AXIS_LIMIT, AXIS_LIMIT);
  s->axis3 = std::clamp(s->axis3, -AXIS_LIMIT, AXIS_LIMIT);
  if (s->model != JOY_MODEL_THRUST_WINGMAN) s->axis4 = std::clamp(s->axis4, -AXIS_LIMIT, AXIS_LIMIT);
  s->x = apply_dead_zone(s->x);
  s->y = apply_dead_zone(s->y);
  s->axis3 = apply_dead_zone(s->axis3);
  s->axis4 = apply_dead_zone(s->axis4);
}

void joy_calibrate(JoystickState* s) {
  if (s->model == JOY_MODEL_SIX_AXIS) return;
  for (int i = 0; i < 4; ++i) joy_axis_absent[i] = time_axis(AXIS_BITS[i]) >= MAX_READS ? 1 : 0;
  if (joy_axis_absent[0]) {
    s->enabled = 0;
    return;
  }
  s->enabled = 1;
  fill_screen(0);

  // Filled prompt by prompt and taken only once every prompt is answered.
  JoystickState c = *s;
  int32_t x = 0, y = 0;
  if (!ask(20, "MOVE JOYSTICK TO UPPER LEFT AND PRESS BUTTON 1", BIT_X, BIT_Y, false, x, y)) return;
  c.x_low = float(x);
  c.y_low = float(y);
  if (!ask(30, "MOVE JOYSTICK TO BOTTOM RIGHT AND PRESS BUTTON 1", BIT_X, BIT_Y, false, x, y)) return;
  c.x_high = float(x);
  c.y_high = float(y);
  if (!ask(40, "MOVE JOYSTICK TO CENTER AND PRESS BUTTON 1", BIT_X, BIT_Y, false, x, y)) return;
  c.x_centre = float(x);
  c.y_centre = float(y);
  if (!calibrate_extras(c)) return;
  *s = c;
}
