// ".pal" palette files: 256 colours and the 128 shade tables that come with them. Palettes
// are kept in the game's 6-bit form (components 0..63).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

using Palette = std::array<uint8_t, 768>;  // 256 x red, green, blue, 0..63 each

constexpr int SHADE_TABLE_COUNT = 128;
constexpr size_t PALETTE_FILE_SIZE = 768 + SHADE_TABLE_COUNT * 256;  // 33,536

// Colours of the general screen palette that texts and read-outs name.
constexpr uint8_t COLOUR_WHITE = 255;
constexpr uint8_t COLOUR_RED = 254;
constexpr uint8_t COLOUR_YELLOW = 253;
constexpr uint8_t COLOUR_GREEN = 252;
constexpr uint8_t COLOUR_CYAN = 251;
constexpr uint8_t COLOUR_ORANGE = 250;
constexpr uint8_t COLOUR_MAGENTA = 249;
constexpr uint8_t COLOUR_LIGHT_BLUE = 248;
constexpr uint8_t COLOUR_LIGHT_GREY = 247;
// The mission map's marker colours (the results screen's texts share 1, 4 and 5).
constexpr uint8_t MARKER_ENEMY = 1;
constexpr uint8_t MARKER_OTHER_BUILDING = 3;  // buildings of world list 17
constexpr uint8_t MARKER_BUILDING = 4;
constexpr uint8_t MARKER_OWN = 5;
constexpr uint8_t GREY_RAMP_FIRST = 72;  // 72..103: black to white
constexpr uint8_t GREY_RAMP_LAST = 103;

// The general palette of the starter screens (see tools/FORMATS.md for its layout).
Palette general_palette();

// Colours 8..71 of a mission palette are its terrain ramp; everything else the 3D view shows
// (models, texture pages, sprites, billboards, the sky) uses the other colours.
constexpr uint8_t TERRAIN_RAMP_FIRST = 8;
constexpr uint8_t TERRAIN_RAMP_LAST = 71;

// Which palette the shade tables are made for (tools/FORMATS.md gives the whole rule).
enum class ShadeRule {
  Screens,   // the general palette: one set of colours
  LightFog,  // a mission whose fog fades to light: tables 33..63 brighten every colour
  DarkFog,   // a mission whose fog fades to dark: tables 38, 42 and 48 darken the terrain ramp
};

// The 128 shade tables of a palette by the builder's one rule: table t (t above 63 counts as
// 63) scales every component by t / 32, at most 63, and takes the nearest colour of the
// palette other than colour 0; a mission palette keeps terrain colours and the others apart.
// Under DarkFog, tables 38, 42 and 48 (those painted onto the ground) take a terrain colour
// as table 64 - t does. Entry 0 of
// every table is 0. Table 0 is black, 32 leaves every colour as it is. The map's marker colours
// keep table 24's light in the tables 5..23 that the map view reads.
std::vector<uint8_t> make_shade_tables(const Palette& palette, ShadeRule rule = ShadeRule::Screens);

// The file's bytes: 768 bytes of 8-bit RGB (each component c as c * 4 + c / 16, so that the
// game's shift right by 2 gives c back), then the 128 tables of 256 bytes.
std::string encode_palette_file(const Palette& palette, const std::vector<uint8_t>& shade_tables);
bool write_palette_file(const std::string& path, const Palette& palette, ShadeRule rule = ShadeRule::Screens);

// Whether every component is 6-bit. The writers refuse a palette that is not (an 8-bit value
// would otherwise wrap into a wrong, usually dark, colour) and say which component is out of range.
bool palette_in_range(const Palette& palette, const std::string& path);

}  // namespace datagen
