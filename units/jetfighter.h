// JetFighter: the winged aircraft of spawn types 103..105. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class JetFighter : public VehicleSlots<AirBot> {
 public:
  explicit JetFighter(int32_t variant);
  ~JetFighter() override;

  int32_t variant;
};
