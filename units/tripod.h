// TripodTurret: the gun on three legs of spawn types 106..108: a hub on three fixed legs and a
// head that turns and tilts one weapon. It behaves as the gun emplacement does, with its own
// parts, its own target search and a constant skill; it reads no layout file.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/unit.h"

constexpr int TRIPOD_LEGS = 3;

class TripodTurret : public UnitShell<GroundBot> {
 public:
  explicit TripodTurret(int32_t variant);
  ~TripodTurret() override;

  void Update() override;
  void Draw() override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Attack() override;
  void Acquire_Target() override;

  ModelPart head;
  WeaponMount mount;
  ModelPart legs[TRIPOD_LEGS];
  int32_t variant;
};
