// The mission vote of a network game: every human sends the mission it wants, its difficulty
// wish and its bot design until all have voted; then every machine counts the same votes and
// launches the winner.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

class MissionVoteScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Draw_Background() override;
  void Draw_Net_Status() override;

  int32_t last_vote_sent = 0;
};

extern MissionVoteScreen mission_vote_screen;

// Whether every human has voted: in a cooperative game each has voted; in an anarchy game each
// has voted, plays the running mission or has finished it.
bool Every_Human_Voted();
// Counts the humans' votes into the current mission and the agreed difficulty, and returns the
// launch text ("Launching mission" and the number, in a cooperative game with the difficulty).
const char* Count_Mission_Votes();
// "EASY", "NORMAL", "HARD" or "INSANE" for difficulty 0..3 (the nearest for any other).
const char* Difficulty_Name(int difficulty);

void missionvote_reset();
