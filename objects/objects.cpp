// Not built yet: no damage table or animation sets.
#include "objects/objects.h"

void Init_Damage_Table() {}
void Load_Animations() {}
void Free_Animations() {}
