// What a mission asks of the network layer around its frames: the session flags and the kill
// tables' reset.
#pragma once

#include <cstdint>

#include "net/net.h"

// Set when this machine leaves a game (dropped, or the game ends); the front end's abort flag
// takes it at the mission's end.
extern int32_t net_abort;
// Humans in the roster (entries 0..human_count-1); computer players follow them.
extern int32_t human_count;

// Clears the kill matrix, the kill counts, the scores, the deaths and the current runs.
void Clear_Kill_Tables();

// Back to the start state (tests and benchmarks).
void session_reset();
