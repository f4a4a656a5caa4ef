// The rising object: a glowing sprite on a downward flame that climbs straight up, faster and
// faster, from where it is made, and goes once it is above the world. A player's bot leaving
// the game and the missile gunship's death make one; the maker places it and lists it.
#pragma once

#include <cstdint>

#include "objects/gameobject.h"

class RisingObject : public GameObject {
 public:
  RisingObject();

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;

  ModelPart jet;  // the flame below the body
  int32_t climb_speed = 0;  // upward per nominal frame; grows every update
};
