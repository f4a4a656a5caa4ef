// The cryochamber: six chambers that hold saved games, where the player starts a new campaign,
// saves the running one under a name or loads one back.
#pragma once

#include <cstdint>

#include "frontend/savegame.h"
#include "frontend/screen.h"

constexpr int32_t NO_CHAMBER = 6;

class CryochamberScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  // One frame of Run after the new-campaign check (tests drive it frame by frame).
  void Frame();
  // The player's name entry, then the slot's file and the names; false when aborted or failed
  // (the message says which).
  bool Save_Game();
  LoadOutcome Load_Game();
  // The message line, shown for two seconds.
  void Set_Message(const char* text);
  void free_pictures();

  int32_t chamber = NO_CHAMBER;
  int32_t save_mode = 0;
  int32_t load_mode = 0;
  char names[MAX_SAVE_SLOTS][SAVE_NAME_BYTES] = {};
  uint8_t* chamber_pictures[MAX_SAVE_SLOTS] = {};
  uint8_t* button_pictures[3] = {};  // load, new game, save: drawn while pressed
  char message[100] = {};
  int32_t message_time = 0;
  char cant_do[100] = {};

 private:
  void click(int32_t button, bool fresh);
  void chamber_click(int32_t which);
  void draw_state();
};

extern CryochamberScreen cryochamber_screen;

// Back to the start state (tests and benchmarks).
void cryochamber_reset();
