// Where the squad's two rooms have their parts on the 640x480 screen: the cryochamber's
// chambers and console, and the arming bay's racks, pages, arrows and chassis slots. The game
// sets its buttons from these tables and the data builder draws the rooms' pictures from them,
// so that every button lies on what the picture shows for it.
#pragma once

#include <cstdint>

#include "frontend/savegame.h"
#include "frontend/squad.h"

// A screen rectangle; a button answers strictly inside it.
struct SlotRect {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// --- The cryochamber ---

// The hatch along the top, the way out.
inline constexpr SlotRect cryo_exit = {0, 0, 640, 70};
// The chambers' hot areas, the pods lying in perspective along them: chamber c's are
// cryo_hot_areas[cryo_first_hot_area[c]] up to the next chamber's first.
constexpr int CRYO_HOT_AREAS = 28;
inline constexpr int32_t cryo_first_hot_area[MAX_SAVE_SLOTS + 1] = {0, 5, 10, 15, 20, 24, 28};
inline constexpr SlotRect cryo_hot_areas[CRYO_HOT_AREAS] = {
    {0, 86, 62, 301},     {62, 151, 96, 360},   {96, 205, 128, 424},  {128, 280, 175, 449},
    {175, 327, 211, 424}, {91, 117, 144, 150},  {117, 153, 164, 196}, {148, 199, 190, 245},
    {175, 248, 219, 296}, {206, 300, 253, 339}, {160, 126, 195, 173}, {183, 177, 222, 207},
    {202, 209, 239, 236}, {222, 241, 260, 269}, {245, 272, 281, 298}, {460, 141, 492, 175},
    {441, 181, 473, 214}, {419, 217, 450, 247}, {401, 249, 430, 277}, {380, 278, 405, 304},
    {520, 119, 574, 173}, {476, 181, 539, 237}, {449, 243, 503, 287}, {414, 288, 465, 343},
    {475, 329, 622, 447}, {527, 250, 638, 312}, {564, 187, 639, 235}, {607, 105, 639, 191}};
// Where an occupied chamber's 64x64 picture lies (top-left corner).
inline constexpr int32_t cryo_chamber_places[MAX_SAVE_SLOTS][2] = {{156, 316}, {214, 287}, {235, 255},
                                                                   {373, 257}, {403, 279}, {468, 316}};
// The console's buttons, with their 128x128 pictures drawn while pressed and those pictures'
// places (top-left corner).
struct CryoButton {
  SlotRect area;
  const char* label;
  const char* pressed_file;
  int32_t pressed_x, pressed_y;
};
constexpr int CRYO_LOAD = 0, CRYO_NEW = 1, CRYO_SAVE = 2;
inline constexpr CryoButton cryo_buttons[3] = {
    {{184, 431, 260, 456}, "LOAD", "crload.pcx", 160, 349},
    {{296, 430, 372, 458}, "NEW", "crnew.pcx", 280, 349},
    {{404, 429, 484, 459}, "SAVE", "crsave.pcx", 400, 349},
};

// --- The arming bay ---

constexpr int CATALOGUE_ENTRIES = 35;  // by picture number; entry 0 is "EMPTY"
constexpr uint8_t KIND_NONE = 4;

// The item catalogue by picture number: the item id, its rack and mounted pictures, and its
// kind, the rack page it hangs on (0 guns, 1 launchers, 2 heavy weapons, 3 shields and
// reactors).
struct CatalogueEntry {
  int32_t item;
  const char* rack;
  const char* mounted;
  uint8_t kind;
};
inline constexpr CatalogueEntry catalogue[CATALOGUE_ENTRIES] = {
    {0, nullptr, nullptr, KIND_NONE},
    {1, "llaser.pcx", "mtdllasr.pcx", 0},     {2, "mlaser.pcx", "mtdmlasr.pcx", 0},
    {3, "hlaser.pcx", "mtdhlasr.pcx", 0},     {4, "lgatgun.pcx", "mtd30mm.pcx", 0},
    {5, "mgatgun.pcx", "mtd50mm.pcx", 0},     {6, "hgatgun.pcx", "mtd70mm.pcx", 0},
    {7, "railgun.pcx", "mtdrail.pcx", 0},     {8, "plasma.pcx", "mtdplasm.pcx", 0},
    {50, "8pack.pcx", "mtd8pack.pcx", 1},     {51, "18pack.pcx", "mtd18pk.pcx", 1},
    {52, "64pack.pcx", "mtd64pk.pcx", 1},     {53, "18packl.pcx", "mtd18pkl.pcx", 1},
    {54, "irmiss.pcx", "mtdirmis.pcx", 1},    {55, "romiss.pcx", "mtdromis.pcx", 1},
    {56, "nuke.pcx", "mtdnukes.pcx", 1},      {57, "mortar.pcx", "mtdmortr.pcx", 2},
    {58, "famortar.pcx", "mtdfamtr.pcx", 2},  {59, "nova.pcx", "mtdnova.pcx", 2},
    {60, "suprnova.pcx", "mtdsnova.pcx", 2},  {61, "mine.pcx", "mtdmine.pcx", 1},
    {62, "rollmine.pcx", "mtdrolmi.pcx", 2},  {63, "flamer.pcx", "mtdflame.pcx", 2},
    {64, "120how.pcx", "mtd120h.pcx", 2},     {65, "210how.pcx", "mtd210h.pcx", 2},
    {66, "lrapidl.pcx", "mtdlrpdl.pcx", 2},   {67, "hrapidl.pcx", "mtdhrpdl.pcx", 2},
    {9, "hrailgun.pcx", "mtdhrail.pcx", 0},   {10, "hplasma.pcx", "mtdhplsm.pcx", 0},
    {100, "shield1.pcx", "mtdshld1.pcx", 3},  {101, "shield2.pcx", "mtdshld2.pcx", 3},
    {102, "shield3.pcx", "mtdshld3.pcx", 3},  {103, "reactor1.pcx", "mtdreac1.pcx", 3},
    {104, "reactor2.pcx", "mtdreac2.pcx", 3}, {105, "reactor3.pcx", "mtdreac3.pcx", 3},
};

// Each entry's rack picture: where it is drawn (top-left corner) and how many of its rows.
struct RackPlace {
  int32_t x, y, rows;
};
inline constexpr RackPlace rack_places[CATALOGUE_ENTRIES] = {
    {0, 0, 0},       {371, 173, 90},  {418, 174, 90},  {463, 170, 96},  {344, 278, 90},  {391, 270, 110},
    {453, 273, 115}, {508, 279, 100}, {511, 176, 85},  {328, 260, 64},  {327, 328, 64},  {370, 202, 64},
    {496, 326, 64},  {466, 186, 64},  {565, 186, 64},  {446, 260, 120}, {506, 240, 142}, {507, 249, 150},
    {371, 176, 80},  {406, 166, 100}, {524, 182, 85},  {340, 266, 110}, {465, 168, 100}, {511, 170, 90},
    {561, 167, 95},  {392, 256, 125}, {455, 259, 135}, {566, 274, 125}, {560, 171, 100}, {329, 283, 100},
    {418, 288, 100}, {496, 290, 100}, {356, 196, 70},  {436, 195, 70},  {512, 204, 64}};
// Each entry's rack button, the item's place on its rack picture.
inline constexpr SlotRect rack_buttons[CATALOGUE_ENTRIES] = {
    {0, 0, 0, 0},         {384, 174, 416, 260}, {424, 174, 462, 263}, {470, 170, 518, 266},
    {356, 278, 388, 370}, {405, 271, 445, 380}, {456, 273, 502, 387}, {511, 277, 560, 380},
    {519, 177, 558, 257}, {363, 266, 428, 318}, {362, 334, 432, 382}, {374, 203, 465, 255},
    {524, 327, 616, 386}, {468, 187, 517, 249}, {567, 186, 617, 249}, {446, 260, 509, 377},
    {506, 240, 564, 382}, {552, 251, 633, 400}, {380, 178, 407, 254}, {425, 167, 462, 260},
    {524, 182, 560, 259}, {340, 266, 403, 375}, {471, 170, 511, 264}, {521, 172, 558, 254},
    {567, 167, 618, 260}, {407, 257, 444, 377}, {457, 259, 508, 391}, {567, 270, 631, 398},
    {561, 172, 614, 266}, {365, 291, 430, 372}, {438, 293, 517, 375}, {518, 295, 618, 378},
    {377, 198, 454, 260}, {456, 198, 534, 262}, {534, 208, 616, 263}};
// The rack pictures hung 128 wide: items 50..53 and 58, and the shields and reactors; the
// others are 64 wide.
constexpr int32_t Rack_Picture_Width(int32_t entry) {
  if (entry < 0 || entry >= CATALOGUE_ENTRIES) return 64;
  const int32_t item = catalogue[entry].item;
  return (item >= 50 && item <= 53) || item == 58 || catalogue[entry].kind == 3 ? 128 : 64;
}

// The way out, the four rack pages (guns, launchers, heavy weapons, shields and reactors),
// and the arrows to the previous and the next bot with the places of their pressed pictures.
inline constexpr SlotRect arming_exit = {276, 0, 350, 27};
inline constexpr SlotRect rack_page_buttons[4] = {
    {266, 393, 410, 428}, {422, 441, 581, 479}, {261, 434, 410, 476}, {421, 385, 574, 434}};
inline constexpr SlotRect bot_arrow_buttons[2] = {{66, 438, 126, 471}, {135, 439, 196, 474}};
inline constexpr int32_t bot_arrow_places[2][2] = {{63, 415}, {133, 415}};

// Where a chassis's parts lie on the screen.
struct ChassisLayout {
  int32_t gun_x = 0, gun_y = 0, gun_rows = 0;  // the chassis-with-gun picture
  int32_t mount_count = 0;
  SlotRect mounts[4];
  SlotRect gun;
  int32_t chassis_x = 0, chassis_y = 0;
  SlotRect reactor;
  SlotRect shield;
};
// By chassis type; entry 0 unused.
inline constexpr ChassisLayout chassis_plans[NUM_CHASSIS + 1] = {
    {},
    {129, 193, 80, 1, {{191, 147, 234, 170}, {}, {}, {}}, {133, 238, 223, 270}, 71, 144, {167, 179, 205, 232}, {211, 179, 250, 232}},
    {120, 180, 100, 2, {{160, 148, 203, 171}, {215, 148, 258, 171}, {}, {}}, {126, 234, 235, 276}, 84, 147, {158, 171, 206, 235}, {217, 171, 264, 235}},
    {70, 140, 90, 2, {{148, 123, 191, 146}, {207, 123, 250, 146}, {}, {}}, {123, 196, 232, 235}, 69, 151, {158, 180, 200, 245}, {222, 180, 264, 245}},
    {70, 140, 90, 3, {{120, 119, 163, 142}, {175, 119, 218, 142}, {230, 119, 273, 142}, {}}, {114, 190, 242, 229}, 79, 140, {148, 223, 193, 260}, {204, 223, 249, 260}},
    {140, 120, 90, 3, {{138, 119, 181, 142}, {200, 101, 243, 124}, {259, 118, 302, 141}, {}}, {131, 166, 246, 197}, 66, 147, {151, 211, 198, 249}, {208, 211, 256, 249}},
    {120, 130, 80, 4, {{103, 84, 146, 103}, {103, 176, 146, 195}, {292, 81, 335, 100}, {291, 172, 334, 191}}, {128, 181, 220, 215}, 90, 101, {143, 127, 186, 165}, {226, 127, 273, 165}},
    {120, 50, 70, 4, {{30, 42, 73, 61}, {296, 42, 339, 61}, {25, 178, 68, 197}, {291, 172, 334, 191}}, {127, 44, 228, 121}, 51, 37, {140, 150, 184, 201}, {193, 150, 237, 201}},
};
// The rows of each chassis's picture (256 wide) that are drawn.
inline constexpr int32_t chassis_rows[NUM_CHASSIS + 1] = {0, 256, 256, 256, 256, 256, 300, 370};
// The chassis-with-gun pictures: 256 wide for chassis 3 and 4, 128 for the others.
constexpr int32_t Gun_Picture_Width(int32_t chassis) { return chassis == 3 || chassis == 4 ? 256 : 128; }
