// UnarmedVehicle: the unarmed ground vehicle of spawn types 115 (the small one) and 116, 117
// (the large one). It drives under the ground AI, never takes a target, paints a dark arrow on
// the ground ahead of itself, and dies when its vital part (part 3) is destroyed, firing its
// death events at once. Its parts are placed here; it reads no layout file.
#pragma once

#include <cstdint>

#include "units/unarmedground.h"

constexpr int UNARMED_VEHICLE_PARTS = 5;

class UnarmedVehicle : public UnarmedGround {
 public:
  explicit UnarmedVehicle(int32_t variant);

  void Update() override;
  void Dying_Step() override;

  ModelPart parts[UNARMED_VEHICLE_PARTS];
  int32_t variant;
};
