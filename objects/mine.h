// Mines: ground units that lie still until a moving unit comes near, then blow up.
//
// Not built yet: a mine is a ground unit that does nothing of its own.
#pragma once

#include <cstdint>

#include "objects/groundbot.h"

class Mine : public GroundBot {
 public:
  explicit Mine(int32_t variant_number) : variant(variant_number) {}
  int32_t variant;
};
