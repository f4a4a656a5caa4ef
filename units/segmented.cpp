#include "units/segmented.h"

SegmentedVehicle::SegmentedVehicle(int32_t variant_number) : variant(variant_number) {
  Set_Body(0, body.damage_limit);
  Set_Parts(parts, SEGMENTED_PARTS, 0, parts[0].damage_limit);
  Hang_Parts(parts, SEGMENTED_PARTS);
  Fit_All();
  Reset_AI(AI_DEFAULT);
}

SegmentedVehicle::~SegmentedVehicle() = default;
