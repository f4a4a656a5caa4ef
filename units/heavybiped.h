// HeavyBiped: the large two-legged walker of spawn types 28 and 29 (variants 0 and 1). It walks
// on four-segment legs, carries a second body piece beside its aimed torso, shows its two gun
// mounts, and strides faster forward than the light walker.
#pragma once

#include <cstdint>

#include "units/twolegged.h"

constexpr int HEAVY_BIPED_PARTS = 10;
// It walks forward faster than it backs off.
constexpr int32_t HEAVY_BIPED_SPEED_MAX = 3072, HEAVY_BIPED_SPEED_MIN = -2048;

class HeavyBiped : public TwoLegged {
 public:
  explicit HeavyBiped(int32_t variant);

  void Place_Parts() override;
  void Draw_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t fraction) override;
  void Acquire_Target() override;
  void Move() override;

  // 0 the second body piece; 1 the torso; 2, 4, 6, 8 the first leg from the hip down; 3, 5, 7,
  // 9 the second.
  ModelPart parts[HEAVY_BIPED_PARTS];
};
