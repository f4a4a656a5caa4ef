// Analog joysticks on the game port and the six-axis controller, read into one record.
//
// Port models time each axis's one-shot by counting port reads and normalise the count with
// the axis's calibration to -128..128; the six-axis controller's driver publishes its state
// in a block of conventional memory ("-control") that its interrupt refreshes.
#pragma once

#include <cstdint>

// Models: 0 "None", 1 "Generic", 2 "Flightstick Pro", 3 "Thrust/Wingman", 4 "Gravis 4 axis",
// 5 "SPACE ORB".
constexpr int JOYSTICK_MODELS = 6;
constexpr int JOYSTICK_BUTTONS = 14;
constexpr int32_t JOY_AXIS_NO_ANSWER = 65536;  // a count this large: the axis did not answer
constexpr int JOY_MODEL_FLIGHTSTICK_PRO = 2;
constexpr int JOY_MODEL_THRUST_WINGMAN = 3;
constexpr int JOY_MODEL_GRAVIS = 4;
constexpr int JOY_MODEL_SIX_AXIS = 5;
constexpr int32_t JOY_DEAD_ZONE_MAX = 127;

struct JoystickState {
  int32_t x = 0, y = 0;  // the stick, -128..128
  int32_t orb_z1 = 0;
  int32_t axis3 = 0, axis4 = 0;  // model 3: axis4 is the hat's raw count
  int32_t orb_z2 = 0;
  int32_t hat_limits[4] = {};  // at 1/8, 7/8, 5/8 and 3/8 of the hat's range, in this order
  int32_t enabled = 0;
  int32_t model = 0;
  int32_t buttons[JOYSTICK_BUTTONS] = {};
  int32_t unused[2] = {};
  // Calibration counts; "low" is the stick at the upper left or a slider at one end.
  float x_low = 0, y_low = 0, x_high = 0, y_high = 0, x_centre = 0, y_centre = 0;
  float axis3_low = 0, axis4_low = 0, axis3_high = 0, axis4_high = 0, axis3_centre = 0, axis4_centre = 0;
};

extern JoystickState joystick;
extern int32_t joy_axis_absent[4];  // x, y, axis3, axis4: 1 when it did not answer the last probe
extern int32_t joy_dead_zone;       // an options setting; used clamped to 0..127

// The count of the axis (bit 1, 2, 4 or 8), 1..65536 (65536: it never cleared); 0 when the
// axis is marked absent or the bit is not one of the four.
int32_t joy_read_axis(int32_t bit);
void joy_poll(JoystickState* state);
// The calibration dialogue; returns early, keeping the old calibration, when the machine quits.
void joy_calibrate(JoystickState* state);

