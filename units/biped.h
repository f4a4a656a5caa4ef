// Biped: the light two-legged walker of spawn types 0..2 (the spawn type is the variant). It
// walks on keyframes, turns a torso with two forward guns toward its target and fires volleys
// that its skill limits; a leg shot away topples it to one side, and it dies.
#pragma once

#include <cstdint>

#include "units/twolegged.h"

constexpr int BIPED_PARTS = 7;

class Biped : public TwoLegged {
 public:
  explicit Biped(int32_t variant);

  void Place_Parts() override;
  void Draw_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t fraction) override;
  void Acquire_Target() override;
  void Move() override;

  // 0 the torso; 1, 3, 5 the first leg (upper, lower, foot); 2, 4, 6 the second.
  ModelPart parts[BIPED_PARTS];
};
