// TripodTurret: the gun on three legs of spawn types 106..108. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class TripodTurret : public UnitShell<GroundBot> {
 public:
  explicit TripodTurret(int32_t variant);
  ~TripodTurret() override;

  int32_t variant;
};
