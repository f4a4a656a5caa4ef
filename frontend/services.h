// The front end's services that the mission calls through the program's hooks: the display name
// of a binding's input and the tactical map's drawing.
#pragma once

#include <cstdint>

// The display text of the input bound to a binding; "" for a number outside the table.
const char* Binding_Name(int32_t binding);
// The tactical map in perspective from the camera, and its markers. Not built yet: nothing is
// drawn but the tactical picture behind them.
void Draw_Map_Terrain();
void Draw_Map_Markers();
