// Worker: the unarmed walker of spawn types 9..11. For now it has only its body; its parts, weapons and behaviour come
// with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

class Worker : public WalkerSlots<GroundBot> {
 public:
  explicit Worker(int32_t variant);
  ~Worker() override;

  int32_t variant;
};
