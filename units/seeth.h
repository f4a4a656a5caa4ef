// Seeth: the walker of spawn type 19. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Seeth : public WalkerSlots<GroundBot> {
 public:
  explicit Seeth(int32_t variant);
  ~Seeth() override;

  int32_t variant;
};
