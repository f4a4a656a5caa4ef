// The results screen after a mission: the objectives with their status, the outcome, the new
// equipment won and the kills; in a network game it waits for the others to finish. Leaving it
// applies the outcome to the campaign and chooses what follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/screen.h"
#include "mission/state.h"
#include "net/roster.h"

constexpr int32_t NET_INTERVAL = 100;

class ResultsScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;
  void Idle() override;

  int32_t next_screen = SCREEN_DEBRIEFING;
  int32_t disconnect = 0;  // the player left the network game from here

  // The objectives panel and the outcome lines of one frame.
  void Draw_Objectives_Panel();
  void Draw_Outcome();
  // Applies the outcome and chooses the next screen; false when that screen follows at once,
  // without the black frame.
  bool Choose_Next_Screen();

 private:
  void run_single();
  void run_network();
};

void Show_New_Equipment();
void Show_Team_Score();

// What the last mission's refusal before play says: "Could not read|find <file> in <folder>";
// false, and `line` empty, when the mission was played.
constexpr size_t REFUSED_LINE_CHARS = MISSION_FOLDER_CHARS + REFUSED_FILE_CHARS + 24;
bool Refused_Mission_Line(char* line, size_t size);

extern ResultsScreen results_screen;

// Back to the start state (tests and benchmarks).
void results_reset();
