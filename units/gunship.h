// Gunship: the large hovering gunship of spawn types 23 and 24. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Gunship : public VehicleSlots<AirBot> {
 public:
  explicit Gunship(int32_t variant);
  ~Gunship() override;

  int32_t variant;
};
