// The pilot's head-up displays: the 2D cockpit of view 0 and the 3D virtual cockpit of view 1,
// each with the heading tape, the mission clock, the target marker, the reticle and three
// multi-function displays (MFDs); and the power panel's rules, run once per frame.
#pragma once

#include <cstdint>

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
// and which of them sit on a bright part of the picture and get a darkened backdrop.
struct MfdPlace {
  int32_t x, y;
  bool darkened;
};
constexpr int MFD_COUNT = 3;
extern const MfdPlace mfd_places[8][MFD_COUNT];  // by chassis 1..7; row 0 unused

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

