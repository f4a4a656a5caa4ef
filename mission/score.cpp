// The score screens of view 4.
#include "mission/score.h"

void Draw_Objectives() {}
void Draw_Kill_Table() {}
