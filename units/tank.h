// Tank: the tank of spawn types 109..111, 113, 114 and 141 (variant 0), 139 (1) and the hover tank 140 (2). For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Tank : public WalkerSlots<GroundBot> {
 public:
  explicit Tank(int32_t variant);
  ~Tank() override;

  int32_t variant;
};
