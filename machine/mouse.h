// The stand-in mouse driver behind int 33h: functions 0 (reset: present, button count),
// 3 (buttons and position) and 0Bh (motion counters since the last call), fed by the host
// mouse. Once the program resets the driver, the window holds the host mouse in relative mode
// (while it has focus); Ctrl+Alt+M gives it back to the host, and a click in the window takes
// it again (that click does not reach the program). While the host has it, the program sees
// no motion and no buttons.
#pragma once

#include <cstdint>

#include "machine/machine.h"

constexpr uint8_t MOUSE_INTERRUPT = 0x33;
constexpr int MOUSE_BUTTONS = 3;
// The pointer position of function 3 moves one pixel per mickey inside this range.
constexpr int MOUSE_RANGE_X = 640, MOUSE_RANGE_Y = 200;
// A button let go sooner than this after its press still reads as held until then.
constexpr int64_t MOUSE_MIN_HOLD_US = 50000;

void mouse_host_event(const HostInputEvent& event);
// Ctrl+Alt+M: the host gets the mouse back until the next click in the window.
void mouse_release_to_host();
bool mouse_released_to_host();
