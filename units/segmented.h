// SegmentedVehicle: the unarmed ground vehicle of spawn types 121..128, a body and up to eight
// segments. Variant 0 (spawn type 121) has five, placed from "bot\bull.ebt"; the others are one
// eight-segment vehicle whose four wheel segments turn with its speed, placed from
// "bot\eb.ebt". It drives under the ground AI, never takes a target, dies when any segment is
// destroyed, and its rear segments break off while it dies.
#pragma once

#include <cstdint>

#include "units/unarmedground.h"

constexpr int SEGMENTED_PARTS = 8;

class SegmentedVehicle : public UnarmedGround {
 public:
  explicit SegmentedVehicle(int32_t variant);

  void Update() override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Attack() override {}

  ModelPart parts[SEGMENTED_PARTS];
  int32_t segment_count;
  int32_t variant;

 private:
  void Load_Layout(const char* name);
};
