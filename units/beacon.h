// Beacon: the signal beacon of spawn type 32, a body with seven parts placed from
// "bot\beacon.ebt": no weapon, no target, no movement. A glow steps over its lamps (parts 1 to
// 6); destroying the body or the mast (part 0) destroys it.
#pragma once

#include <cstdint>

#include "units/unit.h"

constexpr int BEACON_PARTS = 7;
// The glow moves on to the next lamp every this many time units.
constexpr int32_t BEACON_GLOW_STEP = 3072;

class Beacon : public UnitShell<GroundBot> {
 public:
  explicit Beacon(int32_t variant);
  ~Beacon() override;

  void Update() override;
  void Draw() override;
  void Merge_Net_Damage(const BotNetState& record) override;
  void Attack() override;
  void Acquire_Target() override;

  ModelPart parts[BEACON_PARTS];
  int32_t lit_part = 1;
  int32_t glow_timer = BEACON_GLOW_STEP;

 private:
  void Load_Layout(const char* name);
  void Drop_Target();
};
