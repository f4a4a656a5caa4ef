// The renderer's libraries and lighting defaults used by start-up and shut-down.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

extern FixVector light_direction;
extern int32_t light_level;

void load_poly_library(const char* file_name);
void Clear_Bitmap_Tables();
void load_texture_library(const char* file_name);
void free_texture_library();
