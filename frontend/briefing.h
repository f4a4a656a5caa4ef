// The briefing, a flight over the mission's wireframe map with spoken pages and the written
// summary, and the debriefing with the mission's win or loss text and its spoken pages.
#pragma once

#include <cstdint>

#include "frontend/holo_panel.h"
#include "frontend/screen.h"
#include "platform/fixmath.h"

constexpr int BRIEFING_TEXT_BYTES = 10000;

class BriefingScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  // One frame of a leg: drawing, input and the buttons, then the camera's step.
  void Frame();
  // Sets the camera and the increments of the leg from key point k to k + 1.
  void Start_Leg(int32_t k);
  void Toggle_Summary();

  int32_t scroll = 20;           // the summary's top row, -60..20
  int32_t frames_per_leg = 5;    // 4..1000
  int32_t summary_mode = 0;
  int32_t yaw = 0, pitch = 0, zoom = 0;  // 1/1024 units
  int32_t yaw_step = 0, pitch_step = 0, zoom_step = 0;
  FixVector position_step = {0, 0, 0};
  int32_t key_point = 0;
  int32_t leg_frame = 0;
  int32_t leg_started_at = 0;
  int32_t last_page_played = -1;  // none
  int32_t resume_key_point = -1;  // where the flight goes on after the summary, -1 none
  char* text = nullptr;           // "info.txt"
  HoloPictures pictures;

 private:
  void click(int32_t button, bool fresh);
  void caption();
  void voice(int32_t page);
};

class DebriefingScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;
  void Draw_Net_Status() override {}

  char* text = nullptr;
};

extern BriefingScreen briefing_screen;
extern DebriefingScreen debriefing_screen;
// The debriefing's next spoken page, 0 for none.
extern uint8_t debrief_voice_page;

// Back to the start state (tests and benchmarks).
void briefing_reset();
