// Not built yet: the polyhedron and texture libraries are not loaded.
#include "render/render.h"

FixVector light_direction = {0, 0, 1024};
int32_t light_level = 32;

void load_poly_library(const char*) {}
void Clear_Bitmap_Tables() {}
void load_texture_library(const char*) {}
void free_texture_library() {}
