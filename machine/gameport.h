// The game port at 201h: four analog axes read by timing one-shots, and four buttons.
//
// A write starts the four one-shots. Each read then returns bits 0..3 set while that axis's
// one-shot still runs and bits 4..7 as the buttons, 0 while pressed. A one-shot runs for a
// number of port reads (its count), not for a length of time, so a stick position gives the
// same count on every host and under either clock, and a read costs a few operations. An
// absent axis never clears. Before the first write no one-shot runs.
//
// The axes and buttons follow the host's first game controller or joystick while one is open
// (machine/controllers.h); once a test or a script sets them, they keep the values set.
#pragma once

#include <cstdint>

constexpr uint16_t GAME_PORT = 0x201;
constexpr int GAMEPORT_AXES = 4;
constexpr int GAMEPORT_BUTTONS = 4;
// Counts at full up or left and at full down or right; a centred stick gives 500. The control
// presets carry this calibration, so a host controller works with them before any calibration.
constexpr int32_t GAMEPORT_COUNT_MIN = 50;
constexpr int32_t GAMEPORT_COUNT_MAX = 950;
constexpr int32_t GAMEPORT_ABSENT = -1;  // as a count: nothing plugged into that axis

// The count of a host axis position, -32768 (up or left) .. 32767.
int32_t gameport_count_for_position(int32_t position);

// Tests and scripts: axis 0..3 (x, y, axis 3, axis 4) gets a count of 1 or more, or
// GAMEPORT_ABSENT; button 0..3 is held or released.
void gameport_set_axis(int axis, int32_t count);
void gameport_set_button(int button, bool down);
