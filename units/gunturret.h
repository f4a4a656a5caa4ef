// GunTurret: the gun emplacement of spawn types 15..17: a base of four parts fixed to the body
// and a head of seven parts, placed from "bot\agun.ebt". Its weapon, aiming and own update
// come with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

constexpr int TURRET_HEAD_PARTS = 7;
constexpr int TURRET_BASE_PARTS = 4;

class GunTurret : public UnitShell<GroundBot> {
 public:
  explicit GunTurret(int32_t variant);
  ~GunTurret() override;

  ModelPart head[TURRET_HEAD_PARTS];
  ModelPart base_parts[TURRET_BASE_PARTS];
  int32_t variant;

 private:
  void Load_Layout(const char* name);
};
