// GroundBot: the base of every unit that moves on the ground (walkers, vehicles, turrets, mines
// and the player's bot). It gives them the frame update, ground physics (speed and heading
// integration, sliding on slopes, tilting to the terrain), collision avoidance through the
// sector grid, hit tests, death and the ground share of the network state.
#pragma once

#include <cstdint>

#include "objects/scripted_bot.h"

// Scales the slope push of ground units (9.8 in 22.10).
extern int32_t gravity;
// Back to the start state (tests and benchmarks): gravity as at program start.
void groundbot_reset();

class GroundBot : public ScriptedBot {
 public:
  GroundBot();

  void Update() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  ~GroundBot() override;

  void Fill_Net_State() override;
  void Acquire_Target() override;
  void Move() override;
  int Avoid_Collisions() override;

  void Default_Behaviour() override;
  void Evade() override;
  void Steer_To(int32_t speed) override;
  void Wait() override;
  // Tilts the unit to the terrain, stands it on the surface and sets `blocked`.
  void Follow_Terrain() override;

  int32_t throttle = 0;  // speed demand of the last steering step, -5120..10240
  int32_t climb_limit = 256;  // slope above which the unit is blocked
  uint8_t blocked = 0;
};
