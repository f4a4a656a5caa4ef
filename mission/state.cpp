// The mission's globals that the layers below it read and set. This file is the library
// vd_mission_state at the bottom of the build, so it holds only data and what touches nothing
// else.
#include <cstdio>
#include <cstring>

#include "mission/state.h"

// Defines the mission's globals with their start values, and keeps the message line and its hold
// flag. Every message passes through put_message, which respects a showing text unless forced.
// Once the outcome has held the line, Show_Message refuses everything until Clear_Message_Line
// releases it. mission_reset restores the runtime values, but not the folder tables.
int32_t mission_running = 0;
int32_t calibrate_allowed = 0;
int32_t mission_loading = 0;

int32_t frame_clock = 0;
// mission_reset sets this back to 100 as well.
int32_t send_interval = 100;

Bot* local_player = nullptr;
int32_t local_team = 0;

char message_text[MESSAGE_TEXT_SIZE] = {};
int32_t message_timer = 0;

int32_t current_visual = NO_VISUAL;
int32_t mission_done = 0;
uint8_t fps_display = 0;
uint8_t memory_graph = 0;
uint8_t key_help = 0;
int32_t current_eye = -1;

bool Is_Stereo_Visual() {
  // These are the visuals that draw two eye images.
  return current_visual == 1 || current_visual == 2 || current_visual == 3 || current_visual == 5;
}

namespace {
// Set once the mission's outcome stands.
bool line_held = false;

bool put_message(const char* text, int32_t duration, int32_t force) {
  // A showing text is kept unless the call forces it.
  if (message_timer > 0 && force == 0) return false;
  std::snprintf(message_text, sizeof message_text, "%s", text);
  // A duration of 3 frames gives a timer of 3 * 1024 = 3072 time units.
  message_timer = duration * 1024;
  return true;
}
}  // namespace

bool Show_Message(const char* text, int32_t duration, int32_t force) {
  // The hold check comes first, so even a forced message is refused once the outcome holds the
  // line.
  return !line_held && put_message(text, duration, force);
}

bool Show_Outcome_Message(const char* text, int32_t duration) {
  // The hold is set even when put_message refuses because a text still shows. The outcome text
  // then has to be shown by a later call.
  line_held = true;
  return put_message(text, duration, 0);
}

void Clear_Message_Line() {
  std::memset(message_text, 0, sizeof message_text);
  message_timer = 0;
  // Releasing the hold here lets a new mission's messages through again.
  line_held = false;
}

int32_t mission_counters[MAX_COUNTERS] = {};
BotScriptLine bot_scripts[MAX_SCRIPT_LINES * NUM_BOT_SCRIPTS] = {};
Waypoint waypoints[MAX_WAYPOINTS] = {};
TriggerZone trigger_zones[MAX_TRIGGER_ZONES] = {};
int32_t trigger_zone_count = 0;
int32_t pickup_point_x[MAX_PICKUP_POINTS] = {};
int32_t pickup_point_y[MAX_PICKUP_POINTS] = {};
int32_t pickup_point_count = 0;
int32_t mission_outcome = 0;
char outcome_text[OUTCOME_TEXT_CHARS + 1] = {};
char refused_mission_folder[MISSION_FOLDER_CHARS] = {};
char refused_mission_file[REFUSED_FILE_CHARS] = {};
int32_t refused_file_missing = 0;
int32_t current_world = 1;
int32_t current_mission = 1;
int32_t mission_minutes = 0;
int32_t sky_number = 0;
int32_t voice_option = 1;
int32_t weapon_class = 0;

int32_t view_mode = 0;
int32_t mission_start_clock = 0;
int32_t mission_seconds = 0;
int32_t map_camera_yaw = 0;
int32_t map_camera_distance = 102400;

// mission_reset zeroes this array.
int32_t ai_respawn_ids[16] = {};

int32_t torso_twist_enabled = 1;
int32_t auto_aim_default = 1;

// Resets only the runtime values, to the same values as their initializers. The folder tables,
// mission_outcome, the refused-folder fields, mission_minutes and sky_number are not touched here.
void mission_reset() {
  mission_running = 0;
  calibrate_allowed = 0;
  current_visual = NO_VISUAL;
  mission_done = 0;
  fps_display = 0;
  memory_graph = 0;
  key_help = 0;
  current_eye = -1;
  mission_loading = 0;
  frame_clock = 0;
  send_interval = 100;
  local_player = nullptr;
  local_team = 0;
  Clear_Message_Line();
  current_world = 1;
  current_mission = 1;
  voice_option = 1;
  weapon_class = 0;
  view_mode = 0;
  mission_start_clock = 0;
  mission_seconds = 0;
  map_camera_yaw = 0;
  map_camera_distance = 102400;
  std::memset(ai_respawn_ids, 0, sizeof ai_respawn_ids);
  torso_twist_enabled = 1;
  auto_aim_default = 1;
}
