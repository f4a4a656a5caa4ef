// Mantis: the giant walker of spawn type 20. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Mantis : public WalkerSlots<GroundBot> {
 public:
  explicit Mantis(int32_t variant);
  ~Mantis() override;

  int32_t variant;
};
