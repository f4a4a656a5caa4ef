// Mission events ("trig.dat"), timed events ("time.dat"), objectives and the sky number
// ("winc.dat"), and the mission's outcome.
#pragma once

#include "net/messages.h"

#include <cstdint>
#include <vector>

constexpr int MAX_EVENTS = 70;
constexpr int CONSOLE_EVENT_ROW = 69;  // rows 1..68 come from the file

enum EventType : int32_t {
  EVENT_SPAWN_BOT = 0,
  EVENT_SPAWN_BUILDING = 1,
  EVENT_SPAWN_DEBRIS = 2,
  EVENT_COUNTER = 3,
  EVENT_OBJECTIVE = 4,
  EVENT_CUE = 5,
  EVENT_NOTHING = 6,
  EVENT_WIN = 7,
  EVENT_LOSE = 8,
  EVENT_LIGHTNING = 9,
};

// a..e by type: spawn bot (type, script slot, death row 1, heading, death row 2), spawn building
// (type, death row 1, -, heading, death row 2), debris (number), counter (counter, amount),
// objective (objective, subtract flag, amount), cue (message cue, voice cue), lightning (size).
struct EventRow {
  int32_t type = 0;
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  int32_t limit = 0;
  int32_t count = 0;
  char* text = nullptr;  // win and lose rows: a 51-byte block
  int32_t x = 0, y = 0, z = 0;  // world units; x = y = 0: near where it is first fired
};
extern EventRow event_rows[MAX_EVENTS];

constexpr int MAX_TIMED_EVENTS = 50;
struct TimedEvent {
  int32_t minute = 0;
  int32_t row = 0;  // 0: none, or already fired
};
extern TimedEvent timed_events[MAX_TIMED_EVENTS];
extern int32_t timed_event_count;

constexpr int MAX_OBJECTIVES = 20;  // record 0 is unused
constexpr int OBJECTIVE_TEXT_SIZE = 100;
struct Objective {
  int32_t current = 0;
  int32_t target = 0;
  char text[OBJECTIVE_TEXT_SIZE] = {};
  int32_t must_hold = 0;  // 1: the mission fails while current is below target
};
extern Objective objectives[MAX_OBJECTIVES];
extern int32_t objective_count;

// Fires a mission event row at a map position. The most recent calls are also kept, so that
// tests can see what fired them.
void Run_Event(int32_t fx, int32_t fy, int32_t row);
struct EventCall {
  int32_t x, y, row;
};
const std::vector<EventCall>& Fired_Events();
void Clear_Fired_Events();
// Message 3 to every other machine: u8 row, int32 x, int32 y.
void Net_Send_Event(int32_t x, int32_t y, int32_t row);
void Run_Timed_Events();

// The folder's tables: each is false when its file is there but could not be read, ends before
// the rows its count gives, or holds a row cut short (without its ';' or its fields) or, but for
// the events, a number of more than 3 digits (the console has named it). A missing one
// leaves its table empty and is named on the console; only the objectives are false without
// their file, since a mission without them would be complete at once.
bool Load_Events(const char* name);
void Parse_Event_Line(const char* line, int32_t row);
bool Load_Timed_Events(const char* name);
bool Load_Objectives(const char* name);
// +1 complete, -1 failed, 0 running, seen from the local player's team.
int32_t Check_Mission_Outcome();

// Back to the start state (tests and benchmarks): no rows, timed events or objectives, no
// outcome, the counters and the sky number 0.
void events_reset();
