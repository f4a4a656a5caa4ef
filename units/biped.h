// Biped: the light two-legged walker of spawn types 0..2 (the spawn type is the variant). It
// walks on keyframes, turns a torso with two forward guns toward its target and fires volleys
// that its skill limits; a leg shot away topples it to one side, and it dies.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/walker.h"

constexpr int BIPED_PARTS = 7;

class Biped : public Walker {
 public:
  explicit Biped(int32_t variant);
  ~Biped() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t fraction) override;
  void Attack() override;
  void Acquire_Target() override;
  void Move() override;

  int32_t variant;
  int32_t fall_rate = 0;  // roll rate once a leg is lost
  // 0 the torso; 1, 3, 5 the first leg (upper, lower, foot); 2, 4, 6 the second.
  ModelPart parts[BIPED_PARTS];
  WeaponMount left_mount;
  WeaponMount right_mount;
};
