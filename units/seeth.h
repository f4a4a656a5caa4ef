// Seeth: the four-legged walker of spawn type 19. A turret on its body carries two guns that
// never run dry; it goes down as soon as two of its eight leg parts are gone.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/fourlegged.h"

constexpr int SEETH_PARTS = FOUR_LEGGED_PARTS;

// Part 0 is the turret.
class Seeth : public FourLegged {
 public:
  explicit Seeth(int32_t variant);
  ~Seeth() override;

  void Update() override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Draw_Parts() override;
  void Attack() override;
  void Acquire_Target() override;
  void Move() override;

  WeaponMount mount0;
  WeaponMount mount1;
};
