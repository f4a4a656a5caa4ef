// UnarmedVehicle: the unarmed ground vehicle of spawn types 115..117. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class UnarmedVehicle : public VehicleSlots<GroundBot> {
 public:
  explicit UnarmedVehicle(int32_t variant);
  ~UnarmedVehicle() override;

  int32_t variant;
};
