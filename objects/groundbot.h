// GroundBot: the base of every unit that moves on the ground (walkers, vehicles, turrets, mines
// and the player's bot). It gives them the frame update, ground physics (speed and heading
// integration, sliding on slopes, tilting to the terrain), collision avoidance through the
// sector grid, hit tests, death and the ground share of the network state.
#pragma once

#include <cstdint>

#include "objects/bot.h"

// Ground units keep x and y in this range (5120 inside the network records' 0x7F000).
constexpr int32_t GROUND_MAP_MIN = 5120;
constexpr int32_t GROUND_MAP_MAX = 0x7E400;

// Scales the slope push of ground units (9.8 in 22.10).
extern int32_t gravity;
// Back to the start state (tests and benchmarks): gravity as at program start.
void groundbot_reset();

// wait_timer of a timed AI state without a limit.
constexpr int32_t WAIT_FOREVER = 999999;

class GroundBot : public Bot {
 public:
  GroundBot();

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  ~GroundBot() override;

  void Place_Parts() override;
  void Draw_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t blend) override;
  void Fill_Net_State() override;
  void Run_AI() override;
  void Attack() override;
  void Acquire_Target() override;
  void Move() override;
  int Avoid_Collisions() override;

  virtual void Default_Behaviour();
  virtual void Follow_Script();
  virtual void Go_To_Waypoint();
  virtual void Evade();
  virtual void Wander();
  virtual void Steer_To(int32_t speed);
  virtual void Wait();
  virtual void Mode_Two_Behaviour();
  // Tilts the unit to the terrain, stands it on the surface and sets `blocked`.
  virtual void Follow_Terrain();

  int32_t ground_word_a = 0;
  int32_t ground_word_b = 0;
  int32_t ground_word_c = 0;
  int32_t throttle = 0;  // speed demand of the last steering step, -5120..10240
  int32_t destination_distance = 0;
  int32_t climb_limit = 256;  // slope above which the unit is blocked
  uint8_t blocked = 0;
  uint8_t blocked_spare = 0;
  int32_t waypoint = 0;  // of the current move; stored, not read
  uint8_t step_done = 0;  // the current script command has finished
  int32_t arrived = 0;
  int32_t wait_timer = 0;  // countdown of timed AI states; WAIT_FOREVER = no limit
};
