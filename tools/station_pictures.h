// The pictures of the station, the ship room, the holoprojector and the results screen, and the
// planets the holoprojector turns: 640x480 screens in "SCREENS" with the general palette's
// layout (a ".pal" of their own where the game loads one), each button's area drawn where the
// game's rectangle lies; "planet.pcx" (512x256, column = longitude) with "planet.pal" in the
// world folders. Also the starter "options.cfg".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/palette_writer.h"

namespace datagen {

constexpr int PLANET_PICTURE_WIDTH = 512;
constexpr int PLANET_PICTURE_HEIGHT = 256;

// The planets of worlds 1, 2 and 6; each uses the general palette's layout.
Palette planet_palette(int world);

std::vector<uint8_t> make_station_picture();
std::vector<uint8_t> make_station_exit_sprite();  // 64x64, 0 transparent
std::vector<uint8_t> make_ship_room_picture();
std::vector<uint8_t> make_holo_picture();
// "holob1".."holob5": 64, 64, 128, 128 and 128 wide, 0 transparent.
std::vector<uint8_t> make_holo_button(int n);
int holo_button_size(int n);
std::vector<uint8_t> make_results_picture();
std::vector<uint8_t> make_planet_picture(int world);

// The screens' pictures into the screens folder.
bool write_front_end_pictures(const std::string& screens_folder);
// "planet.pcx" and "planet.pal" into <data>/world_1, <data>/world_2 and <data>/world_6.
bool write_planets(const std::string& data_folder);
// The nine settings of "options.cfg": no reversed stereo, preset 1 (the starter "player.cfg" is
// "mouse.cfg"), both volumes full, pitch shift on, 16-bit samples, voices on, no dead zone.
bool write_options_cfg(const std::string& path);

}  // namespace datagen
