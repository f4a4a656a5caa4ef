// Not built yet: no damage table, world lists or animation sets.
#include "objects/objects.h"

void Init_Damage_Table() {}
void Init_World_Lists() {}
void Load_Animations() {}
void Free_Animations() {}
