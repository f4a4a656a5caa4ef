// Beacon: the signal beacon of spawn type 32, a body with seven parts placed from
// "bot\beacon.ebt". Its glow and its own update come with its own work.
#pragma once

#include <cstdint>

#include "units/unit.h"

constexpr int BEACON_PARTS = 7;

class Beacon : public UnitShell<GroundBot> {
 public:
  explicit Beacon(int32_t variant);
  ~Beacon() override;

  ModelPart parts[BEACON_PARTS];
  int32_t lit_part = 1;
  int32_t glow_timer = 0;

 private:
  void Load_Layout(const char* name);
};
