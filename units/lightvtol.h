// LightVtol: the small hovering craft of spawn types 12..14 (variant = type - 12). It flies its
// script until it spots an enemy unit, then flies to a point short of it, turns its nose and
// its one laser onto it and fires level + 1 shots before it lets go. Losing a side part rolls it
// over and drops it; losing the front part, which carries the gun, destroys it.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/flight.h"

constexpr int LIGHT_VTOL_PARTS = 5;
// Attack: the point short of the target it flies to, and how far it looks for one.
constexpr int32_t LIGHT_VTOL_STAND_OFF = 10240;
constexpr int32_t LIGHT_VTOL_SEARCH_RANGE = 65536;

class LightVtol : public FlyingUnit {
 public:
  explicit LightVtol(int32_t variant);
  ~LightVtol() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Attack() override;
  void Acquire_Target() override;
  void Evade() override {}
  void Mode_Two_Behaviour() override {}

  int32_t variant;
  ModelPart parts[LIGHT_VTOL_PARTS];  // 0 front (carries the gun), 1 and 3 left, 2 and 4 right
  WeaponMount gun;
};
