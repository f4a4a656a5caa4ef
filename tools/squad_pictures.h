// The pictures of the squad's rooms in "SCREENS": the cryochamber ("cryoroom" with its
// palette, the six occupied-chamber sprites "cryo1".."cryo6", 64x64, and the pressed buttons
// "crload", "crnew", "crsave", 128x128), every button's area drawn where the game's rectangle
// lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

std::vector<uint8_t> make_cryo_room_picture();
// Chamber 1..6 occupied, 64x64, 0 transparent; it lies over the chamber's place in the room.
std::vector<uint8_t> make_cryo_chamber_sprite(int chamber);
// 0 load, 1 new game, 2 save: the button pressed, 128x128, 0 transparent.
std::vector<uint8_t> make_cryo_button_sprite(int button);

bool write_cryo_pictures(const std::string& screens_folder);

}  // namespace datagen
