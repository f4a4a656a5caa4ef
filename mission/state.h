// The mission runtime's globals, which every layer may read and set, and what touches only them
// (state.cpp, the library vd_mission_state at the bottom of the build). The mission's entry
// points, which only the layers above it call, are in mission.h.
#pragma once

#include <cstdint>

extern int32_t mission_running;    // 1 for the duration of a mission
extern int32_t calibrate_allowed;  // 1 during a single-player mission
extern int32_t mission_loading;    // 1 while a mission is set up, before its first frame

constexpr int32_t NO_VISUAL = -1;
constexpr int32_t NEXT_VISUAL = -2;
constexpr int32_t NUM_VISUALS = 6;
// The display visual in use: NO_VISUAL outside missions, else 0..NUM_VISUALS - 1.
extern int32_t current_visual;
// True for the visuals that draw two eye images (1, 2, 3 and 5).
bool Is_Stereo_Visual();

// Ends the mission's frame loop: ESC, the bot's death or ejection, or the network layer.
extern int32_t mission_done;
// 0: the frame-rate display is off; else the last measured frames per second (at least 1).
extern uint8_t fps_display;
// The memory bar and the key-binding help overlays.
extern uint8_t memory_graph;
extern uint8_t key_help;
// -1 while the left eye is drawn, +1 for the right eye.
extern int32_t current_eye;

// Values that callers pass for the usual case: the keep-alive without reset and its message
// type, the first start slot, and the weapon's own load (also for pickups the layout adds).
inline constexpr int32_t No_Reset = 0;
inline constexpr int32_t Keep_Alive_Message_Type = 10;
inline constexpr int32_t Default_Spawn_Slot = 0;
inline constexpr int32_t Default_Secondary_Ammo = -1;
inline constexpr int32_t Default_Pickup_Amount = -1;

// The clock read at the start of each mission frame, and the base network interval in ticks
// (100, raised to 200 for the duration of a mission).
extern int32_t frame_clock;
extern int32_t send_interval;

class Bot;

// The local human's bot while it exists, and its team.
extern Bot* local_player;
extern int32_t local_team;

// The mission's message line and its remaining display time in time units.
constexpr int MESSAGE_TEXT_SIZE = 200;
extern char message_text[MESSAGE_TEXT_SIZE];
extern int32_t message_timer;

// Puts the text on the message line for `duration` nominal frames, unless a message still
// shows and `force` is 0, or the line is held for the outcome (then false). A longer text is
// cut to MESSAGE_TEXT_SIZE - 1 characters. Every writer of the line comes through here.
bool Show_Message(const char* text, int32_t duration, int32_t force);
// The outcome's own text: from the first call on, the line is held for it for the rest of the
// mission, so no later warning, cue or notice covers it. It waits, like an unforced text, for a
// text still showing.
bool Show_Outcome_Message(const char* text, int32_t duration);
// An empty line, no longer held: the start of a mission.
void Clear_Message_Line();

// --- The mission folder's tables, which the units and buildings read ---

constexpr int MAX_COUNTERS = 20;
extern int32_t mission_counters[MAX_COUNTERS];

// Bot scripts: line l of slot s is bot_scripts[l * NUM_BOT_SCRIPTS + s]. Kept between missions:
// a slot whose file is missing keeps the previous mission's lines.
constexpr int MAX_SCRIPT_LINES = 40;
constexpr int NUM_BOT_SCRIPTS = 10;
struct BotScriptLine {
  uint8_t command = 0;
  int32_t a = 0;
  int32_t b = 0;
};
extern BotScriptLine bot_scripts[MAX_SCRIPT_LINES * NUM_BOT_SCRIPTS];

// Waypoints in world units, z the ground height there.
constexpr int MAX_WAYPOINTS = 50;
struct Waypoint {
  int32_t x = 0, y = 0, z = 0;
};
extern Waypoint waypoints[MAX_WAYPOINTS];

// Squares in map cells that fire their row once when the player's bot enters them.
constexpr int MAX_TRIGGER_ZONES = 50;
struct TriggerZone {
  int32_t x = 0, y = 0, half_size = 0, row = 0;
};
extern TriggerZone trigger_zones[MAX_TRIGGER_ZONES];
extern int32_t trigger_zone_count;

// Where dropped weapons of an anarchy game appear, in world units.
constexpr int MAX_PICKUP_POINTS = 16;
extern int32_t pickup_point_x[MAX_PICKUP_POINTS];
extern int32_t pickup_point_y[MAX_PICKUP_POINTS];
extern int32_t pickup_point_count;

// 1 won, -1 lost, 0 open; forced by win and lose events and by the victory message, with the
// text of the event that forced it.
constexpr int OUTCOME_TEXT_CHARS = 50;
extern int32_t mission_outcome;
extern char outcome_text[OUTCOME_TEXT_CHARS + 1];
// The folder of the last mission whose layout or tables were refused, for the results screen,
// with the first file refused and whether it was missing; empty when it loaded. A refused
// mission is not played, and is neither won nor lost.
constexpr int MISSION_FOLDER_CHARS = 400;
constexpr int REFUSED_FILE_CHARS = 24;
extern char refused_mission_folder[MISSION_FOLDER_CHARS];
extern char refused_mission_file[REFUSED_FILE_CHARS];
extern int32_t refused_file_missing;

// The mission being played (set by the front end), the minutes of play so far, the sky picture
// "winc.dat" chose, and the voice option of the game settings.
extern int32_t current_world;
extern int32_t current_mission;
extern int32_t mission_minutes;
extern int32_t sky_number;
extern int32_t voice_option;
// The agreed weapon class of a network game: 0 light, 1 medium, 2 heavy.
extern int32_t weapon_class;

// 0 cockpit, 1 virtual cockpit, 2 chase view, 3 tactical map, 4 objectives.
extern int32_t view_mode;
// rtl_clock at the mission's start, and the seconds of the mission clock (mission_minutes above).
extern int32_t mission_start_clock;
extern int32_t mission_seconds;
// The tactical map's camera.
extern int32_t map_camera_yaw;
extern int32_t map_camera_distance;

// Network id of the latest bot of each computer player, by entry after the humans.
extern int32_t ai_respawn_ids[16];

// Realism settings the player's bot reads.
extern int32_t torso_twist_enabled;
extern int32_t auto_aim_default;

// Back to the start state (tests and benchmarks): the mission's own globals as at program
// start (its tables have the resets of their loaders: events, layout, scripts).
void mission_reset();
