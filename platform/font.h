// The two fonts and text drawing.
#pragma once

#include <cstdint>

void load_font(const char* path);
void load_font_hi(const char* path);
int draw_text(const char* text, int x, int y, uint8_t colour);
