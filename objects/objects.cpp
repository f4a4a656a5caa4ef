// Not built yet: no animation sets.
#include "objects/objects.h"

void Load_Animations() {}
void Free_Animations() {}
