// The holoprojector: the current world's planet as a turning globe with the missions' markers,
// where the player picks, reads about and launches a mission.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

class HoloprojectorScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  // One frame of Run after Draw_Background and the input (tests drive it frame by frame).
  void Frame();
  // The markers and parent lines.
  void draw_markers();
  // The next (1) or previous (-1) available mission.
  void step_mission(int32_t direction);

  int32_t spin_speed = 0;     // 1/1024 columns per frame at frame_time 1024
  int32_t spin_position = 0;  // the longitude in 1/1024 columns
  int32_t frame_time = 4096;  // 1/1024 clock ticks per frame
  int32_t frame_counter = 0;
  int32_t measured_at = 0;    // clock of the last frame-time measurement
  int32_t pulse = 0;          // the selection mark's size in 1/1024 units
  uint8_t* button_pictures[5] = {};

 private:
  void click(int32_t button, bool fresh);
  void marker_click();
};

extern HoloprojectorScreen holoprojector_screen;

// The launch the holoprojector and the ship room choose: the vote in a network game.
int32_t Launch_Screen();

// Back to the start state (tests and benchmarks).
void holo_reset();
