// The space station, the main menu after the intro, and the ship room, the campaign's hub
// between missions.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

extern int32_t station_initialised;  // the start-up reads of the first entry have run

class StationScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  uint8_t* exit_picture = nullptr;  // the lit exit door, 64x64

 private:
  void click(int32_t button);
  void exit_first_form();
  void exit_second_form();
  void show_exit_picture();
};

class ShipRoomScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

 private:
  void click(int32_t button);
};

extern StationScreen station_screen;
extern ShipRoomScreen ship_room_screen;

// Back to the start state (tests and benchmarks).
void station_reset();
