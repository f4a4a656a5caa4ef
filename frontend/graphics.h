// The graphics and realism settings (the screen is not built yet): "graphix.cfg" and putting its
// words into the live variables.
#pragma once

// Not built yet: the words keep their start values.
void Read_Graphix_Cfg();
// Not built yet: the live variables keep their start values.
void Apply_Graphics_Settings();
