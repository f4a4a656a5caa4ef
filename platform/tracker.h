// The head tracker and its hand-held puck, read through the tracker driver's int 33h functions.
#pragma once

#include <cstdint>

// Models: 0 "none", 1 "Forte VFX1", 2 "I/O Glasses".
constexpr int TRACKER_MODELS = 3;
constexpr int TRACKER_BUTTONS = 3;

struct TrackerState {
  int32_t yaw = 0;  // -128..128
  int32_t pitch = 0;
  int32_t puck_x = 0, puck_y = 0;
  int32_t enabled = 0;  // a "player.cfg" word
  int32_t model = 0;    // a "player.cfg" word
  int32_t buttons[TRACKER_BUTTONS] = {};
  int32_t open = 0;  // 1 while the driver is configured and read
};

extern TrackerState tracker;

void tracker_init(TrackerState* state);
void tracker_read(TrackerState* state);
void tracker_close(TrackerState* state);
