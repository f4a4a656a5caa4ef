// GunTurret: the gun emplacement of spawn types 15..17: a base of four parts fixed to the body
// and a head of seven parts that turns and tilts one weapon, placed from "bot\agun.ebt". It
// never moves: it sweeps its head while it has no target, leads and jitters its aim, holds
// fire while its own side is in the line, and paints its aiming line on the ground.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/unit.h"

constexpr int TURRET_HEAD_PARTS = 7;
constexpr int TURRET_BASE_PARTS = 4;
// The turrets' head pitch runs this range; its yaw turns freely (kept within one turn).
constexpr int32_t TURRET_PITCH_MIN = -128, TURRET_PITCH_MAX = 320;

// What the two turret classes share.
namespace turret {

// The per-frame draws: a new target search, and forgetting the target.
void Roll_Target_Draws(GroundBot& unit);
// Aims the head at `target_point` (the target's position or its main part), one frame ahead
// of the target's motion, and fires the mount when the target is in the window and no unit of
// the turret's own side, nor the ground, stands in the line of fire. Drops a dying target.
void Attack(GroundBot& unit, WeaponMount& mount, FixVector target_point);
// The head's sweep while there is no target: one turn per 128 nominal frames.
void Sweep(GroundBot& unit);
// The dark aiming line on the ground, from 4 to 68 cells out along the head's yaw.
void Paint_Aim_Line(const GroundBot& unit, int32_t shade_table);
// The head tips over while the turret dies.
void Tip_Head(GroundBot& unit);

}  // namespace turret

class GunTurret : public UnitShell<GroundBot> {
 public:
  explicit GunTurret(int32_t variant);
  ~GunTurret() override;

  void Update() override;
  void Draw() override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Attack() override;
  void Acquire_Target() override;

  ModelPart head[TURRET_HEAD_PARTS];
  WeaponMount mount;
  ModelPart base_parts[TURRET_BASE_PARTS];
  int32_t variant;

 private:
  void Load_Layout(const char* name);
};
