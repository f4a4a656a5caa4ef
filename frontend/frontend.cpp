// Not built yet: there are no screens, so the first tick ends the main loop.
#include "frontend/frontend.h"

#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

int32_t quit_game = 0;
uint8_t quick_net_start = 0;

void Front_End_Tick() { quit_game = 1; }
void Setup_World_1() {}
void Init_Briefing_Text() {}
uint8_t Colour_Black() { return 0; }

// Until the screens exist: the prompt alone on a cleared screen.
void Show_Reading_CD() {
  fill_screen(Colour_Black());
  draw_text("READING CD", 130, 96, 255);
  present_frame();
}
