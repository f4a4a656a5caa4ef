// Quadped: the four-legged walker of spawn types 3..5 (the spawn type minus 3 is the variant).
// A turret with two mounts sits on a body with four two-segment legs. It falls once fewer than
// three legs are whole, twitches at random once its turret is gone, and stands still a moment,
// flinching away, after each blast that reaches it.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/walker.h"

constexpr int QUADPED_PARTS = 9;
// Fewer whole legs than this and the body gives way.
constexpr int QUADPED_MIN_LEGS = 3;
// A blast holds the unit still for this long, in time units / 8 (8 nominal frames).
constexpr int32_t QUADPED_HOLD = 1023;

class Quadped : public Walker {
 public:
  explicit Quadped(int32_t variant);
  ~Quadped() override;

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

  // Legs whose upper and lower segments both still show.
  int Whole_Legs() const;

  int32_t variant;
  // 0 the turret; legs 1..4 are upper/lower 1/3, 2/4, 5/7, 6/8.
  ModelPart parts[QUADPED_PARTS];
  WeaponMount left_mount;
  WeaponMount right_mount;
  int32_t hold_timer = 0;
};
