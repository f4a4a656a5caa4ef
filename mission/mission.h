// The mission runtime's globals, which every layer may read and set (state.cpp), and the
// entry points the layers below reach through the program's hooks.
#pragma once

#include <cstdint>
#include <vector>

extern int32_t mission_running;    // 1 for the duration of a mission
extern int32_t calibrate_allowed;  // 1 during a single-player mission
extern int32_t mission_loading;    // 1 while a mission is set up, before its first frame

constexpr int32_t NO_VISUAL = -1;
constexpr int32_t NEXT_VISUAL = -2;
void Set_Visual(int32_t visual);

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
// shows and `force` is 0 (then false).
bool Show_Message(const char* text, int32_t duration, int32_t force);

// Fires a mission event row at a map position. Events are not built yet: the calls are only
// kept (the most recent ones), so that what fired them can be checked.
void Run_Event(int32_t x, int32_t y, int32_t row);
struct EventCall {
  int32_t x, y, row;
};
const std::vector<EventCall>& Fired_Events();
void Clear_Fired_Events();
