// MissileGunship: the hovering gunship with missile pods of spawn types 118..120. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class MissileGunship : public VehicleSlots<AirBot> {
 public:
  explicit MissileGunship(int32_t variant);
  ~MissileGunship() override;

  int32_t variant;
};
