// The mission runtime's globals and the display visuals, as input reads them.
#pragma once

#include <cstdint>

extern int32_t mission_running;    // 1 for the duration of a mission
extern int32_t calibrate_allowed;  // 1 during a single-player mission

constexpr int32_t NO_VISUAL = -1;
constexpr int32_t NEXT_VISUAL = -2;
void Set_Visual(int32_t visual);

// The clock read at the start of each mission frame, and the base network interval in ticks
// (100, raised to 200 for the duration of a mission).
extern int32_t frame_clock;
extern int32_t send_interval;
