// The pilot's head-up displays: the 2D cockpit of view 0 and the 3D virtual cockpit of view 1,
// each with the heading tape, the mission clock, the target marker, the reticle and three
// multi-function displays (MFDs); and the power panel's rules, run once per frame.
#pragma once

#include <cstdint>

#include "frontend/squad.h"

class Player;

// HUD palette indices, in the order the mission's texts and cockpit lines pick them by number.
constexpr int HUD_COLOUR_COUNT = 8;
extern const uint8_t hud_colours[HUD_COLOUR_COUNT];
constexpr uint8_t HUD_MAIN = 252;
constexpr uint8_t HUD_BRIGHT = 254;
constexpr uint8_t HUD_DIM = 251;
constexpr uint8_t HUD_WARNING = 253;
constexpr uint8_t HUD_ALTERNATE = 249;
constexpr uint8_t HUD_WAIT_TEXT = 248;

// MFD modes; the player steps 0..3, the right MFD shows the prompt while a pickup is offered.
enum MfdMode : int32_t {
  MFD_WEAPONS = 0,
  MFD_POWER = 1,
  MFD_RADAR = 2,
  MFD_DAMAGE = 3,
  MFD_BLANK = 4,
  MFD_PICKUP = 5,
};
constexpr int32_t MFD_WIDTH = 70;
constexpr int32_t MFD_HEIGHT = 60;

// Where each chassis's cockpit picture has its three MFD frames (320x200, top-left corner),
// and which of them sit on a bright part of the picture and get a darkened backdrop. The data
// builder draws the pictures' frames from this table.
struct MfdPlace {
  int32_t x, y;
  bool darkened;
};
constexpr int MFD_COUNT = 3;
// By chassis 1..7 (row 0 unused); left, middle, right.
inline constexpr MfdPlace mfd_places[NUM_CHASSIS + 1][MFD_COUNT] = {
    {{0, 0, false}, {0, 0, false}, {0, 0, false}},
    {{62, 135, false}, {188, 135, false}, {225, 38, true}},
    {{32, 46, true}, {86, 129, false}, {165, 129, false}},
    {{18, 8, true}, {123, 128, false}, {234, 8, true}},
    {{45, 127, false}, {125, 119, true}, {210, 127, false}},
    {{12, 13, true}, {126, 110, true}, {234, 13, true}},
    {{16, 111, true}, {126, 122, false}, {230, 111, true}},
    {{14, 14, true}, {126, 132, false}, {232, 14, true}},
};

// The pixels of the box round an MFD at (x, y), columns x0..x1 - 1 by rows y0..y1 - 1, in
// 320x200 or (hi) 640x480: what the backdrop darkens and what the picture's frame encloses.
struct MfdBox {
  int32_t x0, x1, y0, y1;
};
MfdBox Mfd_Box(int32_t x, int32_t y, bool hi);

// The HUD of view 0 and of view 1.
void Draw_Cockpit(Player* p);
void Draw_Cockpit_Alt(Player* p);
// The power keys, shield drain, MFD keys, auto aim and warning voices; once per frame.
void Manage_Power(Player* p);

// One MFD of the mode at (x, y), clipped to its box.
void Draw_Mfd(Player* p, int32_t mode, int32_t x, int32_t y);
void Draw_Weapons_Panel(Player* p, int32_t x, int32_t y);
void Draw_Power_Panel(Player* p, int32_t x, int32_t y);
void Draw_Radar_Panel(Player* p, int32_t x, int32_t y);
void Draw_Damage_Panel(Player* p, int32_t x, int32_t y);
void Draw_Pickup_Prompt(Player* p, int32_t x, int32_t y);
void Draw_Mfd_Backdrop(int32_t x, int32_t y);

void Draw_Target_Marker(Player* p);
void Draw_Reticle(Player* p);
void Draw_Heading_Tape(Player* p);
void Draw_Mission_Clock(Player* p);
// "label: value".
void Draw_Label_Value(const char* label, int32_t value, int32_t x, int32_t y, uint8_t colour);

// The shield gauge 0 (no load) .. 6 (fully loaded, or no shield at all).
int32_t Shield_Gauge(const Player* p);

