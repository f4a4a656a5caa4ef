#include "frontend/graphics.h"

void Read_Graphix_Cfg() {}
void Apply_Graphics_Settings() {}
