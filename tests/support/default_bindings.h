// The 43 default bindings the game takes when "player.cfg" cannot be read, written out row by
// row from the controls' documentation (not from the code), for the tests of the game and of
// the starter data to check against.
#pragma once

#include <cstdint>

struct DefaultBindingRow {
  const char* name;
  uint8_t source;  // 2 joystick button, 3 key
  int32_t code;    // button number or scan code
};

inline constexpr uint8_t ROW_JOYSTICK = 2;
inline constexpr uint8_t ROW_KEY = 3;

inline constexpr DefaultBindingRow DEFAULT_BINDING_ROWS[43] = {
    {"Primary Fire", ROW_JOYSTICK, 0},   {"Secondary Fire", ROW_JOYSTICK, 1}, {"Invert Secondaries", ROW_KEY, 57},
    {"Pitch Turret", ROW_KEY, 29},       {"Target", ROW_KEY, 20},             {"Weapons +10%", ROW_KEY, 82},
    {"Weapons -10%", ROW_KEY, 83},       {"Shields +10%", ROW_KEY, 71},       {"Shields -10%", ROW_KEY, 79},
    {"Reactor +10%", ROW_KEY, 73},       {"Reactor -10%", ROW_KEY, 81},       {"Normal View", ROW_KEY, 59},
    {"Virtual View", ROW_KEY, 60},       {"External View", ROW_KEY, 61},      {"Map View", ROW_KEY, 62},
    {"Objectives", ROW_KEY, 63},         {"Left MFD", ROW_KEY, 64},           {"Middle MFD", ROW_KEY, 65},
    {"Right MFD", ROW_KEY, 66},          {"Head Control", ROW_KEY, 56},       {"Next Target", ROW_KEY, 49},
    {"Auto Aim", ROW_KEY, 36},           {"Move Right", ROW_KEY, 77},         {"Move Left", ROW_KEY, 75},
    {"Move Back", ROW_KEY, 80},          {"Move Forward", ROW_KEY, 72},       {"Head Right", ROW_KEY, 55},
    {"Head Left", ROW_KEY, 32},          {"Head Down", ROW_KEY, 74},          {"Head Up", ROW_KEY, 78},
    {"Center Head", ROW_KEY, 17},        {"Pause", ROW_KEY, 15},              {"Calibrate", ROW_KEY, 88},
    {"Help", ROW_KEY, 87},               {"Exit Mission", ROW_KEY, 1},        {"Capture Screen", ROW_KEY, 68},
    {"Change Visual", ROW_KEY, 67},      {"Pickup Primary", ROW_JOYSTICK, 0}, {"Pickup Secondary", ROW_JOYSTICK, 1},
    {"Toggle Sec 1", ROW_KEY, 2},        {"Toggle Sec 2", ROW_KEY, 3},        {"Toggle Sec 3", ROW_KEY, 4},
    {"Toggle Sec 4", ROW_KEY, 5},
};

// The rest of the defaults: axis sources "Joy 1 X", "Joy 1 Y", "Joy hat X", "Joy hat Y", no
// axis inverted, every mode 1.
inline constexpr uint8_t DEFAULT_AXIS_SOURCE_ROWS[4] = {1, 2, 11, 12};
