// What the ground and flying unit AI share: the script table lookup, the target search draws,
// the wander points and the line-of-sight target searches.
#pragma once

#include <cstdint>

#include "mission/state.h"
#include "mission/scripts.h"
#include "objects/bot.h"

// Eye height added to both ends of every line of sight between units.
constexpr FixVector sight_offset = {0, 0, 2000};

// A candidate must be nearer than this to be chosen by a unit's own search.
constexpr int32_t TARGET_RANGE = 65536;
// How far short of its target a unit that found one aims to stop.
constexpr int32_t TARGET_STAND_OFF = 10240;

// The unit's current script line; an index outside the table is first rewritten to 0.
const BotScriptLine& Current_Script_Line(Bot& unit);

// Skill as the draws use it: values from data outside 0..9 are held to that range.
int32_t Held_Skill(int32_t skill);
// The per-frame draws of the target search: 1 search now, 2 drop the target, 0 neither.
int Target_Draw(int32_t skill);
// Forgets the target and tells the other machines.
void Drop_Target(Bot& unit);

// A random point in the square of half-width wander_range around the unit, on the ground.
FixVector Wander_Point(const Bot& unit);

// True when the ground hides b from a, both raised by the eye height.
bool Sight_Blocked(FixVector a, FixVector b);

// The unit's own search: the nearest unit of another team within TARGET_RANGE and in sight
// becomes its target, with a destination short of it.
void Search_Nearest_Target(Bot& unit);

// Facing-based search for the unit classes: mode 0 any direction but in sight, any other mode
// the best-facing object in front of the aim. Null when none.
GameObject* Find_Target(int32_t mode, Bot* unit);

// In a network game a script's event is sent to the other machines through this; the program
// sets it to the network layer's sender.
extern void (*send_event_hook)(int32_t x, int32_t y, int32_t row);

// Back to the start state (tests and benchmarks): the event sender sends nothing, as before the
// program sets it.
void ai_reset();
