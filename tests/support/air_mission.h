// The mission lives with the starter data, where the custom world ships it.
#pragma once

#include "tools/air_mission.h"
