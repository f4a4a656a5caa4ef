// The cockpit displays. Not drawn yet: the views show the world without their HUD.
#include "mission/cockpit.h"

#include "mission/player.h"

const uint8_t hud_colours[HUD_COLOUR_COUNT] = {254, 251, 252, 249, 253, 250, 248, 247};

const MfdPlace mfd_places[8][MFD_COUNT] = {
    {{0, 0, false}, {0, 0, false}, {0, 0, false}},
    {{62, 135, false}, {188, 135, false}, {225, 38, true}},
    {{32, 46, true}, {86, 129, false}, {165, 129, false}},
    {{18, 8, true}, {123, 128, false}, {234, 8, true}},
    {{45, 127, false}, {125, 119, true}, {210, 127, false}},
    {{12, 13, true}, {126, 110, true}, {234, 13, true}},
    {{16, 111, true}, {126, 122, false}, {230, 111, true}},
    {{14, 14, true}, {126, 132, false}, {232, 14, true}},
};

void Draw_Cockpit(Player*) {}
void Draw_Cockpit_Alt(Player*) {}
void Draw_Mfd(Player*, int32_t, int32_t, int32_t) {}
void Draw_Weapons_Panel(Player*, int32_t, int32_t) {}
void Draw_Power_Panel(Player*, int32_t, int32_t) {}
void Draw_Radar_Panel(Player*, int32_t, int32_t) {}
void Draw_Damage_Panel(Player*, int32_t, int32_t) {}
void Draw_Pickup_Prompt(Player*, int32_t, int32_t) {}
void Draw_Mfd_Backdrop(int32_t, int32_t) {}
void Draw_Target_Marker(Player*) {}
void Draw_Reticle(Player*) {}
void Draw_Heading_Tape(Player*) {}
void Draw_Mission_Clock(Player*) {}
void Draw_Label_Value(const char*, int32_t, int32_t, int32_t, uint8_t) {}
void cockpit_reset() {}
