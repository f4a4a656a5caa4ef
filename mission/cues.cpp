// Not built yet: there are no voice cues to clear.
#include "mission/cues.h"

void Clear_Cues() {}
