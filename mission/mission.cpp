// Not built yet: no mission runs, there is no visual to change and events do nothing.
#include "mission/mission.h"

#include <cstddef>

void Set_Visual(int32_t) {}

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
