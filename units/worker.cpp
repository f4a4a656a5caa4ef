#include "units/worker.h"

Worker::Worker(int32_t variant_number) : variant(variant_number) {
  Set_Body(0, body.damage_limit);
  Fit_All();
  Reset_AI(AI_DEFAULT);
}

Worker::~Worker() = default;
