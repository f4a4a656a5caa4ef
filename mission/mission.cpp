// Not built yet: no mission runs and there is no visual to change.
#include "mission/mission.h"

int32_t mission_running = 0;
int32_t calibrate_allowed = 0;

void Set_Visual(int32_t) {}

int32_t frame_clock = 0;
int32_t send_interval = 100;
