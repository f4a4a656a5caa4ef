// LightVtol: the small hovering craft of spawn types 12..14. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class LightVtol : public VehicleSlots<AirBot> {
 public:
  explicit LightVtol(int32_t variant);
  ~LightVtol() override;

  int32_t variant;
};
