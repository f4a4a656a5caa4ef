// The factories of units and buildings, made by spawn type and put into the world, and the
// record of which spawn types the player has met. They sit with the unit classes they make;
// effects, debris and pickups come from objects/factory.h.
#pragma once

#include <cstdint>

#include "objects/bot.h"
#include "objects/factory.h"

// One flag per spawn type 0..141, set when a unit of that type is spawned; the campaign saves
// it and the intelligence screen lists the types met.
constexpr int NUM_SPAWN_TYPES = 142;
extern uint8_t types_seen[NUM_SPAWN_TYPES];
// Set by Spawn_Bot around its Create_Bot calls; only then does Create_Bot touch types_seen.
extern uint8_t spawning_bot;
// The next network id Spawn_Building hands out (it steps by 5).
extern int32_t object_id_counter;

// A new, unplaced unit of the spawn type's class and variant; null for types 129 and 130 and
// when there is no memory for it.
Bot* Create_Bot(int32_t type);
// A computer bot of a player's chassis 1..7 (spawn types 131..137): the player's bot of the
// mission layer above, set by the program; until then a plain ground unit.
extern Bot* (*player_bot_hook)(int32_t chassis);
int Is_Flying_Type(int32_t type);

// One to three copies of a unit near (x, y), standing on the terrain, with consecutive
// network ids from `id`; z is not used.
void Spawn_Bot(int32_t type, int32_t x, int32_t y, int32_t z, int32_t script, int32_t row1, int32_t row2,
               int32_t heading, int32_t id);
void Spawn_Building(int32_t type, int32_t x, int32_t y, int32_t z, int32_t row1, int32_t row2, int32_t heading);

// Back to the start state (tests and benchmarks): no type met, the object counter at 0.
void unit_factory_reset();
