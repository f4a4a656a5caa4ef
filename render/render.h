// The renderer's libraries and lighting defaults used by start-up and shut-down.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"
#include "render/bitmaps.h"
#include "render/lights.h"
#include "render/poly.h"
