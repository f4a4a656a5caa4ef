// Quadped: the four-legged walker of spawn types 3..5. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Quadped : public WalkerSlots<GroundBot> {
 public:
  explicit Quadped(int32_t variant);
  ~Quadped() override;

  int32_t variant;
};
