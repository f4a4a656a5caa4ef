// What the holoprojector, the briefing and the intelligence screen share: the one console
// frame around them, with its buttons' pictures and the captions of the buttons they have in
// common.
#pragma once

#include <cstdint>

class Screen;

// The console's three button pictures as the briefing and intelligence screens hold them:
// "holob1" (the left arrow, 64x64), "holob2" (the right arrow, 64x64), "holob5" (the
// projector, 128x128).
struct HoloPictures {
  uint8_t* left = nullptr;
  uint8_t* right = nullptr;
  uint8_t* projector = nullptr;
};

// From the screens folder: "<name>.pcx" into `screen_background`, the three pictures and
// "<name>.pal", kept as the screen's palette. Ends in the screens folder.
void Load_Holo_Screen(const char* name, HoloPictures& pictures);
void Free_Holo_Pictures(HoloPictures& pictures);
// A held arrow button's picture (left true: "holob1"), and the projector over the frame.
void Draw_Held_Arrow(const HoloPictures& pictures, bool left);
void Draw_Projector(const uint8_t* projector);

// A fresh click on a way out: its sound, then the screen is left for screen `to`.
void Leave_On_Click(Screen& screen, bool fresh, int sound, int32_t to);

enum class HoloCaption {
  None,
  Previous,
  Next,
  PreviousMission,
  NextMission,
  Exit,
  MissionBriefing,
  BriefingSummary,
  PlanetView,
  Intelligence,
  Launch,
};

// Draws the caption in its place; false for None.
bool Draw_Holo_Caption(HoloCaption caption);
// The caption of the hovered button by the screen's table of its buttons' captions; false when
// no button or one without a caption is hovered.
template <int N>
bool Draw_Hovered_Caption(const HoloCaption (&captions)[N], int32_t hovered) {
  return Draw_Holo_Caption(hovered >= 0 && hovered < N ? captions[hovered] : HoloCaption::None);
}
