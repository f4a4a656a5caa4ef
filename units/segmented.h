// SegmentedVehicle: the unarmed segmented vehicle of spawn types 121..128, a body and eight
// segments. Their layout, the train's movement and its own update come with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

constexpr int SEGMENTED_PARTS = 8;

class SegmentedVehicle : public VehicleSlots<GroundBot> {
 public:
  explicit SegmentedVehicle(int32_t variant);
  ~SegmentedVehicle() override;

  ModelPart parts[SEGMENTED_PARTS];
  int32_t variant;
};
