// UnarmedGround: what the two unarmed ground vehicles share. Every part takes blasts and carries
// its damage in the network words, all tested round the body; an engine loop runs while the
// vehicle lives; it starts with its evasion already over, so that the first AI step returns it
// to its script. It never takes a target.
#pragma once

#include <cstdint>

#include "units/unit.h"

class UnarmedGround : public VehicleSlots<GroundBot> {
 public:
  ~UnarmedGround() override;

  void Acquire_Target() override {}
  void Mode_Two_Behaviour() override {}

 protected:
  UnarmedGround();

  void Take_Parts(ModelPart* parts, int count);
  // The end of the constructor once the parts are set and placed.
  void Finish_Setup(int32_t drag_value, int32_t climb);
  // The engine's loop, while the vehicle lives.
  void Run_Engine();
  // The shell's dying step; the engine falls silent.
  void Dying_Step_Silenced();
};
