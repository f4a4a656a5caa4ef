// Biped: the two-legged walker of spawn types 0..2. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Biped : public WalkerSlots<GroundBot> {
 public:
  explicit Biped(int32_t variant);
  ~Biped() override;

  int32_t variant;
};
