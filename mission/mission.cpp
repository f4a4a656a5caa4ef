// Not built yet: no mission runs, there is no visual to change and events do nothing.
#include "mission/mission.h"

#include <cstdio>

int32_t mission_running = 0;
int32_t calibrate_allowed = 0;
int32_t mission_loading = 0;

void Set_Visual(int32_t) {}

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

namespace {
constexpr size_t EVENT_LOG_LIMIT = 4096;
std::vector<EventCall> fired_events;
}  // namespace

void Run_Event(int32_t x, int32_t y, int32_t row) {
  if (fired_events.size() >= EVENT_LOG_LIMIT)
    fired_events.erase(fired_events.begin(), fired_events.begin() + EVENT_LOG_LIMIT / 2);
  fired_events.push_back({x, y, row});
}

const std::vector<EventCall>& Fired_Events() { return fired_events; }
void Clear_Fired_Events() { fired_events.clear(); }
