// Scorpion: the walker of spawn type 18. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Scorpion : public WalkerSlots<GroundBot> {
 public:
  explicit Scorpion(int32_t variant);
  ~Scorpion() override;

  int32_t variant;
};
