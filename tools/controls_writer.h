// The control settings files: "player.cfg" and the eleven control presets in its layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// One "player.cfg" as its fields lie in the file, in file order.
struct PlayerConfigFile {
  struct Axis {
    uint8_t source = 0;
    int32_t invert = 0;
    int32_t mode = 1;
  };
  struct Binding {
    uint8_t source = 0;
    int32_t code = 0;
  };
  int32_t version = 7002;  // 7002 carries the two head-tracker words; older versions end before them
  int32_t joystick_enabled = 0;
  int32_t joystick_model = 0;
  // Calibration counts: x low, x high, y low, y high, x centre, y centre, axis3 low, axis3 high,
  // axis4 low, axis4 high, axis3 centre, axis4 centre.
  float calibration[12] = {};
  int32_t hat_limits[4] = {};  // at 1/8, 3/8, 5/8, 7/8 of the hat's range
  int32_t mouse_sensitivity = 4;
  Axis axes[4];
  Binding bindings[43];
  int32_t tracker_enabled = 0;
  int32_t tracker_model = 0;
};

// The file's bytes: 339 in version 7002, 331 in the older versions.
std::string encode_player_config(const PlayerConfigFile& file);
bool write_player_config(const std::string& path, const PlayerConfigFile& file);

// The game's own defaults (what it uses when "player.cfg" cannot be read).
PlayerConfigFile default_player_config();

struct ControlPreset {
  std::string file_name;  // "keyboard.cfg" ...
  PlayerConfigFile config;
};
// The eleven presets, each with bindings and axes that suit its device.
std::vector<ControlPreset> control_presets();
// The starter "player.cfg": keyboard and mouse.
PlayerConfigFile starter_player_config();

// Writes "player.cfg" and the eleven presets into the start directory.
bool write_control_files(const std::string& start_dir);

}  // namespace datagen
