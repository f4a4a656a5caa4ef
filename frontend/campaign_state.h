// The front end's globals that the mission runtime and the layers below read or set: the screen
// ids, the campaign position, the outcome flags and the graphics and realism settings.
#pragma once

#include <cstdint>

constexpr int32_t SCREEN_QUIT = 0;
constexpr int32_t SCREEN_SHIP_ROOM = 1;
constexpr int32_t SCREEN_BRIEFING = 2;
constexpr int32_t SCREEN_ARMING_BAY = 3;
constexpr int32_t SCREEN_OPTIONS = 4;
constexpr int32_t SCREEN_LOGIN = 5;
constexpr int32_t SCREEN_NET_SEARCH = 6;
constexpr int32_t SCREEN_GRAPHICS = 7;
constexpr int32_t SCREEN_INTEL = 8;
constexpr int32_t SCREEN_RESULTS = 9;
constexpr int32_t SCREEN_MISSION_VOTE = 10;
constexpr int32_t SCREEN_MISSION = 11;
constexpr int32_t SCREEN_CONTROLS = 12;
constexpr int32_t SCREEN_HOLOPROJECTOR = 13;
constexpr int32_t SCREEN_STATION = 14;
constexpr int32_t SCREEN_NET_SETUP = 17;
constexpr int32_t SCREEN_CRYOCHAMBER = 18;
constexpr int32_t SCREEN_KILL_SCORES = 19;
constexpr int32_t SCREEN_SERIAL_LOGIN = 20;
constexpr int32_t SCREEN_INTRO = 21;
constexpr int32_t SCREEN_INSTRUCTIONS = 22;
constexpr int32_t SCREEN_WORLD_FILM = 23;
constexpr int32_t SCREEN_CREDITS = 24;
constexpr int32_t SCREEN_DEFEAT_FILM = 25;
constexpr int32_t SCREEN_CLOSING = 26;
constexpr int32_t SCREEN_DEBRIEFING = 27;

extern int32_t current_screen;   // the screen the next tick runs; the mission sets what follows it
extern int32_t current_world;    // 1..6 (the mission runtime's state holds it)
extern int32_t current_mission;  // 1..31 (likewise)
extern int32_t mission_count;    // the missions of the current graph (world 4's builder leaves it)
constexpr int32_t WORLD4_MISSIONS = 5;  // the free-for-all world's missions, 1..5
// The missions the current world has, 1..this: world 4's five, else mission_count.
int32_t World_Mission_Count();
extern int32_t mission_result;   // > 0 won, < 0 lost, 0 aborted
extern int32_t bot_lost;         // the player's bot was lost in the last mission
extern int32_t mission_aborted;

// The map's depth scale and its six colour bases (own units, enemies, the player's side's
// buildings, the player, the terrain, the enemy's buildings), set by the mission's map view and
// by the briefing, and reused by the results screen.
extern int32_t map_cell_step;
constexpr int NUM_MAP_COLOURS = 6;
extern uint8_t map_colours[NUM_MAP_COLOURS];

// Graphics and realism settings the mission reads; the settings screens load and save them.
extern int32_t sky_enabled;
extern int32_t terrain_detail;
extern int32_t display_device;
extern int32_t hires_mission;
extern int32_t invulnerable;  // the human player's bot takes no hits
extern int32_t shield_flash_3d;
extern int32_t auto_aim_allowed;

// The 19 words of "graphix.cfg": 0..14 stored settings that Apply_Graphics_Settings puts into
// the live variables, 15..18 live themselves.
constexpr int GRAPHICS_WORDS = 19;
enum GraphicsWord : int {
  GFX_TEXTURE_DISTANCE,
  GFX_DETAIL,
  GFX_SHADOWS,
  GFX_VIEW_DISTANCE,
  GFX_TERRAIN_DETAIL,
  GFX_SKY,
  GFX_SHIELD_FLASH,
  GFX_HIRES_MISSIONS,
  GFX_DISPLAY_DEVICE,
  GFX_BRIGHTNESS,
  GFX_INVULNERABLE,
  GFX_UNLIMITED_AMMO,
  GFX_AUTO_AIM,
  GFX_DEATH_BLASTS,
  GFX_TORSO_TWIST,
  GFX_DETAIL_PRESET,
  GFX_DIFFICULTY,
  GFX_TEXTURE_SLIDER,
  GFX_VIEW_SLIDER,
};
extern int32_t graphics_words[GRAPHICS_WORDS];

// Picture and size class of every item with a record (the weights are Init_Item_Weights').
void Init_Item_Tables();

// Back to the start state (tests and benchmarks): these globals and the squad tables.
void frontend_state_reset();
