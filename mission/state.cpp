// The mission's globals that the layers below it read and set. This file is the library
// vd_mission_state at the bottom of the build, so it holds only data and what touches nothing
// else.
#include <cstdio>

#include "mission/mission.h"

int32_t mission_running = 0;
int32_t calibrate_allowed = 0;
int32_t mission_loading = 0;

int32_t frame_clock = 0;
int32_t send_interval = 100;

Bot* local_player = nullptr;
int32_t local_team = 0;

char message_text[MESSAGE_TEXT_SIZE] = {};
int32_t message_timer = 0;

bool Show_Message(const char* text, int32_t duration, int32_t force) {
  if (message_timer > 0 && force == 0) return false;
  std::snprintf(message_text, sizeof message_text, "%s", text);
  message_timer = duration * 1024;
  return true;
}
