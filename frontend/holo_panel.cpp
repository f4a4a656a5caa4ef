/*
 * Loads and draws the console frame that the holoprojector's neighbouring screens share.
 * Load_Holo_Screen reads a screen's background, the three button pictures and its palette, freeing
 * any pictures already held so that entering again does not leak them. The draw helpers skip a
 * picture that is null. Draw_Holo_Caption maps each caption to a fixed text and position.
 */
#include "frontend/holo_panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/campaign.h"
#include "frontend/screen.h"
#include "media/sound.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"

namespace {
constexpr uint8_t CAPTION_COLOUR = 255;
}

void Load_Holo_Screen(const char* name, HoloPictures& pictures) {
  char path[300];
  // The loads below use bare file names, so this change of folder must come first.
  std::snprintf(path, sizeof path, "%s%s", data_dirs[7].c_str(), "\\screens");
  change_directory(path);
  std::snprintf(path, sizeof path, "%s.pcx", name);
  load_pcx_into(screen_background, sizeof screen_background, path);
  // Frees whatever the struct already holds before it is overwritten. On a fresh struct every
  // pointer is null, and freeing null does nothing.
  Free_Holo_Pictures(pictures);
  pictures.left = load_pcx_of_size("holob1.pcx", 64, 64);
  pictures.right = load_pcx_of_size("holob2.pcx", 64, 64);
  pictures.projector = load_pcx_of_size("holob5.pcx", 128, 128);
  std::snprintf(path, sizeof path, "%s.pal", name);
  load_palette(path);
  // Keeps the palette that load_palette left in `palette` as the screen's own; the screens hand
  // screen_palette to set_palette later.
  std::memcpy(screen_palette, palette, sizeof screen_palette);
}

void Free_Holo_Pictures(HoloPictures& pictures) {
  // Iterates over the pointers' addresses so that each field is reset in place. A second call
  // therefore frees nothing twice.
  for (uint8_t** p : {&pictures.left, &pictures.right, &pictures.projector}) {
    std::free(*p);
    *p = nullptr;
  }
}

void Draw_Held_Arrow(const HoloPictures& pictures, bool left) {
  // The two arrows have their own spots, two pixels apart in height.
  if (left && pictures.left) blit_sprite64(pictures.left, 223, 404);
  if (!left && pictures.right) blit_sprite64(pictures.right, 405, 401);
}

void Draw_Projector(const uint8_t* projector) {
  if (projector) blit_sprite128(projector, 267, 315);
}

void Leave_On_Click(Screen& screen, bool fresh, int sound, int32_t to) {
  if (!fresh) return;
  Play_Sound(sound);
  current_screen = to;
  screen.done = 1;
}

bool Draw_Holo_Caption(HoloCaption caption) {
  struct Place {
    const char* text;
    int32_t x, y;
  };
  // Any value the switch does not name (None included) falls through to a null text.
  const auto place = [caption]() -> Place {
    switch (caption) {
      case HoloCaption::Previous: return {"Previous", 222, 381};
      case HoloCaption::Next: return {"Next", 402, 381};
      case HoloCaption::PreviousMission: return {"Previous Mission", 222, 387};
      case HoloCaption::NextMission: return {"Next Mission", 402, 387};
      case HoloCaption::Exit: return {"Exit", 589, 173};
      case HoloCaption::MissionBriefing: return {"Mission Briefing", 39, 418};
      case HoloCaption::BriefingSummary: return {"Briefing Summary", 39, 418};
      case HoloCaption::PlanetView: return {"Planet View", 286, 410};
      case HoloCaption::Intelligence: return {"Intelligence", 459, 410};
      case HoloCaption::Launch: return {launch_caption[0], 9, 139};
      case HoloCaption::None: break;
    }
    return {nullptr, 0, 0};
  }();
  if (!place.text) return false;
  draw_text_hi(place.text, place.x, place.y, CAPTION_COLOUR);
  // The launch caption takes two lines, launch_caption[0] and launch_caption[1], the second 13
  // pixels below the first.
  if (caption == HoloCaption::Launch) draw_text_hi(launch_caption[1], 9, 152, CAPTION_COLOUR);
  return true;
}
