// STAND-IN until the mission folder's loaders land: the script, waypoint and counter tables the
// unit AI reads, with the names and layouts the loaders will define. Removed when they land.
#pragma once

#include <cstdint>

constexpr int MAX_COUNTERS = 20;
extern int32_t mission_counters[MAX_COUNTERS];

constexpr int MAX_SCRIPT_LINES = 40;
constexpr int NUM_BOT_SCRIPTS = 10;
struct BotScriptLine {
  uint8_t command = 0;
  int32_t a = 0;
  int32_t b = 0;
};
extern BotScriptLine bot_scripts[MAX_SCRIPT_LINES * NUM_BOT_SCRIPTS];

constexpr int MAX_WAYPOINTS = 50;
struct Waypoint {
  int32_t x = 0, y = 0, z = 0;
};
extern Waypoint waypoints[MAX_WAYPOINTS];
