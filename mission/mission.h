// The mission runtime's globals and the display visuals, as input reads them.
#pragma once

#include <cstdint>

extern int32_t mission_running;    // 1 for the duration of a mission
extern int32_t calibrate_allowed;  // 1 during a single-player mission

constexpr int32_t NO_VISUAL = -1;
constexpr int32_t NEXT_VISUAL = -2;
void Set_Visual(int32_t visual);
