// The front end's services that the mission calls through the program's hooks: the display name
// of a binding's input and the tactical map's drawing.
#pragma once

#include <cstdint>

#include "frontend/mapview.h"  // the tactical map's terrain and markers

// The display text of the input bound to a binding; "" for a number outside the table.
const char* Binding_Name(int32_t binding);
