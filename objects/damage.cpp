#include "objects/damage.h"

void Area_Damage(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
