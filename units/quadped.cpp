#include "units/quadped.h"

Quadped::Quadped(int32_t variant_number) : variant(variant_number) {
  Set_Body(0, body.damage_limit);
  Fit_All();
  Reset_AI(AI_DEFAULT);
}

Quadped::~Quadped() = default;
