// What a mission asks of the network layer around its frames: the session flags, the kill
// tables' reset and the message pump. Not built yet beyond their least behaviour: nothing is
// received.
#pragma once

#include <cstdint>

#include "net/net.h"

// Set when this machine leaves a game (dropped, or the game ends); the front end's abort flag
// takes it at the mission's end.
extern int32_t net_abort;
// Humans in the roster (entries 0..human_count-1); computer players follow them.
extern int32_t human_count;

// Clears the kill matrix, the scores and the deaths.
void Clear_Kill_Tables();
// Dispatches every received message. Not built yet: it only ends the statistics' frame.
void Process_Messages();

// Back to the start state (tests and benchmarks).
void session_reset();
