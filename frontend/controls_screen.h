// The controls screen: the joystick model, the four axes, the dead zone, the mouse
// sensitivity, the head tracker and the key or button of each of the 43 bindings, all edited
// in the live control record.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

// The display names of the values, "?" for a value outside its table.
const char* Joystick_Model_Name(int32_t model);
const char* Axis_Source_Name(int32_t source);  // 1..19, 19 "None"
const char* Tracker_Model_Name(int32_t model);

class ControlsScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  int32_t dead_zone_choice = 1;  // 0 Small, 1 Normal, 2 Large
  int32_t mouse_bar_end = 351;
  int32_t right_latch = 0;

 private:
  void left_click(int32_t button);
  void right_click(int32_t button);
  void draw_values();
};

extern ControlsScreen controls_screen;
