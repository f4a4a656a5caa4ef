// The arming bay (not built yet): the chassis layout table it fills at the station's first entry.
#pragma once

// Not built yet: fills nothing.
void Init_Chassis_Layouts();
