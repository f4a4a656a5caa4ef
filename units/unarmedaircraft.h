// UnarmedAircraft: the unarmed winged aircraft of spawn type 112. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class UnarmedAircraft : public VehicleSlots<AirBot> {
 public:
  explicit UnarmedAircraft(int32_t variant);
  ~UnarmedAircraft() override;

  int32_t variant;
};
