// AirBot: the base of the flying units: a hover-and-tilt flight model kept at a height above the
// terrain ahead, landing while it waits, and the same script engine as the ground units.
#pragma once

#include <cstdint>

#include "objects/scripted_bot.h"

// The fastest velocity a flying unit's step can use: 16 x the step cap of 3072.
constexpr int32_t AIR_MAX_VELOCITY = 16 * 3072;

// The heading after a turn, wound back by sixteen whole turns (4096 each) into -32768..32767:
// the angle is unchanged, a long circle never runs it out, and the 16 bits a state message
// carries are the whole of it, so a peer reads the very value held here.
inline int32_t Turn_Heading(int32_t heading, int32_t turn) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(heading) + static_cast<uint32_t>(turn)));
}

class AirBot : public ScriptedBot {
 public:
  AirBot();

  void Update() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  ~AirBot() override;

  void Fill_Net_State() override;
  void Apply_Net_State(const BotNetState& record) override;
  void Acquire_Target() override;
  void Move() override;
  int Avoid_Collisions() override;

  // The script as on the ground, with the flying units' own path marker.
  void Default_Behaviour() override;
  void Evade() override;
  void Steer_To(int32_t speed) override;
  void Wait() override;
  void Follow_Terrain() override;

  FixVector force = zero_vector;  // gathered during a frame by the terrain hold and the move
  FixVector travel = zero_vector;  // displacement per nominal frame actually applied
  FixVector acceleration = zero_vector;
  int32_t pitch_rate = 0;
  int32_t roll_rate = 0;
  int32_t hover_height = 0x1400;  // kept above the terrain ahead
  int32_t landing = 0;  // 1 while a wait runs
  int32_t air_path_marker = -1;
};
