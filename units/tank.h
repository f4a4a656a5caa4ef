// Tank: the ground vehicle with a turret. Variant 0 is the tracked tank (spawn types 109..111,
// 113, 114 and 141, parts from "bot\tank.ebt"), 1 the two-wheeled vehicle (139: its parts
// fixed here; it always drives, leans into its turns and can leave the ground), 2 the hover
// tank (140, parts from "bot\hover.ebt"). It hunts the other side's buildings before its
// units, aims its turret and gun, and fires the two mounts the turret carries.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/unit.h"

constexpr int TANK_GEAR_PARTS = 10;
// A tank stops this far short of its target.
constexpr int32_t TANK_STAND_OFF = 20480;

class Tank : public WalkerSlots<GroundBot> {
 public:
  explicit Tank(int32_t variant);
  ~Tank() override;

  void Update() override;
  void Draw() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Attack() override;
  void Acquire_Target() override;
  void Move() override;
  int Avoid_Collisions() override;
  void Wait() override;
  void Follow_Terrain() override;
  void Animate(int32_t, int32_t, int32_t) override {}

  int32_t variant;
  int32_t wheel_angle = 0;
  ModelPart turret;
  ModelPart hull[2];
  WeaponMount mounts[2];
  ModelPart gear[TANK_GEAR_PARTS];

 private:
  void Load_Layout(const char* name);
  void Aim_At(FixVector point);
};
