#include "units/flight.h"
#include "units/jetfighter.h"

// The jet keeps its nose down, so it steers by rolling: the speed asked for does not matter.
void JetFighter::Steer_To(int32_t) { Flight_Steer_Winged(*this); }
