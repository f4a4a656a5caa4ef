// The factories of effects, debris and pickups: made by number and put into the world. Units and
// buildings are made by the factories in units/factory.h, which know every unit class.
#pragma once

#include "net/messages.h"

#include <cstdint>

// 0..3, "EASY".."INSANE"; at 3 missions field extra copies of their units.
extern int32_t difficulty;

// Below 300 a pickup of item number - 200, from 300 on a ground fire.
void Spawn_Debris(int32_t number, int32_t x, int32_t y, int32_t z);
// The numbers are what shots, events and stored missions use; one not named here makes smoke.
enum class EffectKind : int32_t {
  Explosion = 1,
  ExplosionToo = 2,  // a second number for the same explosion
  ImpactFlash = 3,
  SmokeCloud = 4,
  GroundFire = 5,  // keeps the owner id, which its burns credit
  Smoke = 6,
  Lightning = 7,
  TeleportIn = 8,
  Debris = 9,  // thrown along the player's forward axis
};
void Spawn_Effect(EffectKind kind, int32_t x, int32_t y, int32_t z, int32_t size, int32_t owner_id);
// amount -1: the weapon's own load.
void Spawn_Pickup(int32_t item, int32_t x, int32_t y, int32_t z, int32_t amount);
void Net_Spawn_Pickup(int32_t item, int32_t x, int32_t y, int32_t z, int32_t amount);
// Message 4 to every other machine.
void Send_Pickup(int32_t item, int32_t x, int32_t y, int32_t z, int32_t amount);

// Back to the start state (tests and benchmarks): difficulty 0.
void factory_reset();
