// The graphics and realism screen and "graphix.cfg": the 19 words (frontend/campaign_state.h)
// and putting them into the live variables of the renderer and the game.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

constexpr int GRAPHIX_CFG_BYTES = 76;

// The 19 words from "graphix.cfg" in the start directory. A missing file leaves them as they
// are; so does one of another length, which is ignored with a console line and left on disk
// until a word changes. A word out of its range keeps its value. Word 7 (640x480 missions) is
// cleared while 640x480 is locked out.
void Read_Graphix_Cfg();
// Writes the 19; a failure keeps the old file and says "Settings not saved".
bool Write_Graphix_Cfg();
// Words 0..14 into the live variables (the fog tables rebuilt after the view distance), and the
// difficulty.
void Apply_Graphics_Settings();

// A detail preset 0..4: texture and view distances, the detail switches and the sliders.
void Choose_Detail_Preset(int32_t preset);

class GraphicsScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

 private:
  void act(int32_t button, bool fresh);
  void draw_choices();
};

extern GraphicsScreen graphics_screen;

// Back to the start state (tests): no file read yet.
void graphics_reset();
