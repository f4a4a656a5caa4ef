// HeavyBiped: the large two-legged walker of spawn types 28 and 29. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class HeavyBiped : public WalkerSlots<GroundBot> {
 public:
  explicit HeavyBiped(int32_t variant);
  ~HeavyBiped() override;

  int32_t variant;
};
