// The pictures of the squad's rooms in "SCREENS": the cryochamber ("cryoroom" with its
// palette, the six occupied-chamber sprites "cryo1".."cryo6", 64x64, and the pressed buttons
// "crload", "crnew", "crsave", 128x128) and the arming bay ("arming" with "arm.pal", the racks'
// and the mounted items' pictures, the read-out panel, the bot arrows, each chassis and each
// chassis with each gun), every button's area drawn where the game's rectangle lies.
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

std::vector<uint8_t> make_arming_picture();
// Catalogue entry 1..34 on its rack: 128 wide for items 50..53, 58 and the shields and
// reactors, 64 for the others, as many rows as the rack draws.
std::vector<uint8_t> make_rack_picture(int entry);
// Entry 1..34 mounted, 64x64.
std::vector<uint8_t> make_mounted_picture(int entry);
std::vector<uint8_t> make_display_picture();  // 256x100
std::vector<uint8_t> make_arrow_sprite(bool right);  // 64x64, the arrow pressed
// Chassis 1..7, 256 wide: 256 rows, 300 for chassis 6, 370 for chassis 7.
int chassis_picture_rows(int chassis);
std::vector<uint8_t> make_chassis_picture(int chassis);
// The chassis's gun arm with gun 0 (none) to 10: 256 wide for chassis 3 and 4, else 128, as
// many rows as the layout draws.
int gun_picture_width(int chassis);
std::vector<uint8_t> make_gun_picture(int chassis, int gun);

bool write_arming_pictures(const std::string& screens_folder);

}  // namespace datagen
