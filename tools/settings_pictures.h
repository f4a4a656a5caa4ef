// The backgrounds of the settings screens (options, graphics and realism, controls), of the
// multi-player login, of the network setup and of the mission vote and kill scores, in "SCREENS": 640x480 panels with every button's
// area drawn where the game's rectangle lies and the labels the game does not draw itself; each has its own ".pal"
// (the general palette with the colours the screen's texts use made readable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/palette_writer.h"

namespace datagen {

std::vector<uint8_t> make_options_picture();
Palette options_palette();
std::vector<uint8_t> make_graphics_picture();
Palette graphics_palette();
std::vector<uint8_t> make_controls_picture();
Palette controls_palette();
std::vector<uint8_t> make_login_picture();
// The network setup screen ("atnet1.pcx", palette "netscrns.pal"): the anarchy vote panel on the
// left, the roster and the agreed options on the right; and its 210x480 left panels, kind 1 a
// computer player's, 2 the cooperative one without teams, 3 the cooperative one with them.
std::vector<uint8_t> make_net_setup_picture();
std::vector<uint8_t> make_net_panel(int kind);

// The mission vote and kill score screens' background ("killscre.pcx" and ".pal"): the kill
// table's glass across the top, three panels below it and a grille at the foot.
std::vector<uint8_t> make_kill_score_picture();
Palette kill_score_palette();

// The starter "graphix.cfg": the game's start values with the longest texture distance (FC00h)
// and difficulty 1.
bool write_graphix_cfg(const std::string& path);

// The pictures and palettes into the screens folder.
bool write_settings_pictures(const std::string& screens_folder);

}  // namespace datagen
