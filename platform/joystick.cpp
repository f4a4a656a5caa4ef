// Not built yet: no game port answers, so every axis reads as absent and nothing is polled.
#include "platform/joystick.h"

JoystickState joystick;
int32_t joy_axis_absent[4] = {};
int32_t joy_dead_zone = 0;

int32_t joy_read_axis(int32_t) { return JOY_AXIS_NO_ANSWER; }
void joy_poll(JoystickState*) {}
void joy_calibrate(JoystickState*) {}
