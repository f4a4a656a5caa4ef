// Seeth: the four-legged walker of spawn type 19. A turret on its body carries two guns that
// never run dry; it goes down as soon as two of its eight leg parts are gone.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/walker.h"

constexpr int SEETH_PARTS = 9;

class Seeth : public Walker {
 public:
  explicit Seeth(int32_t variant);
  ~Seeth() override;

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
  // 0 the turret; legs first to fourth as upper, lower: 1 and 3, 2 and 4, 5 and 7, 6 and 8.
  ModelPart parts[SEETH_PARTS];
  WeaponMount mount0;
  WeaponMount mount1;
};
