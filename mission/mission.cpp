// Not built yet: no mission runs and there is no visual to change.
#include "mission/mission.h"

#include <cstddef>

void Set_Visual(int32_t) {}
