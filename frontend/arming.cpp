#include "frontend/arming.h"

void Init_Chassis_Layouts() {}
