// The host side of the game port, the six-axis controller and the head tracker: the host's
// first game controller or joystick (SDL2), and the input-script commands that set their
// values instead.
#pragma once

#include <cstdint>
#include <string>

constexpr int HOST_PAD_AXES = 6;
constexpr int HOST_PAD_BUTTONS = 6;

// One reading of the host controller. Axes run -32768..32767 (the triggers of a game
// controller 0..32767); `axes` tells how many it has, at most HOST_PAD_AXES.
struct HostPad {
  int axes = 0;
  int32_t axis[HOST_PAD_AXES] = {};
  uint32_t buttons = 0;  // bit n: button n held
};

// Opens SDL's game-controller subsystem and watches for the first device; the host back end
// calls it in window mode or when VD_JOYSTICK=on. Closing is safe when nothing is open.
void controllers_open();
void controllers_close();
// The host controller now; false when none is connected (or the subsystem is not open).
bool controllers_sample(HostPad& pad);

// Input-script commands for the devices: `joystick ...`, `sixaxis ...` and `tracker ...`.
bool is_device_script_command(const std::string& word);
// Checks the command (its words after the time, the device's name first); when it is good
// and `run` is set, applies it. Returns what is wrong, or an empty string.
std::string device_script_command(const std::string& command, bool run);
