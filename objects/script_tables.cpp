// STAND-IN until the mission folder's loaders land (see script_tables.h).
#include "objects/script_tables.h"

int32_t mission_counters[MAX_COUNTERS] = {};
BotScriptLine bot_scripts[MAX_SCRIPT_LINES * NUM_BOT_SCRIPTS] = {};
Waypoint waypoints[MAX_WAYPOINTS] = {};
