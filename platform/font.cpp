// Not built yet: no fonts are loaded and text draws nothing.
#include "platform/font.h"

void load_font(const char*) {}
void load_font_hi(const char*) {}
int draw_text(const char*, int x, int, uint8_t) { return x; }
