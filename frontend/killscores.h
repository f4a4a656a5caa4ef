// The kill scores that follow every anarchy mission of a network game: who killed whom, each
// player's score and deaths, the team totals, the best runs of kills and deaths, and who has
// finished the mission. Once every human has, a click returns everybody to the setup screen.
#pragma once

#include <cstdint>

#include "frontend/screen.h"

class KillScoreScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;
  void Draw_Net_Status() override;

  // 0 waiting, 19 everybody finished, 20 leave, 50 leave at once.
  int32_t phase = 0;
  int32_t next = SCREEN_NET_SETUP;
  int32_t escape_once = 0;
  int32_t last_exit_sent = 0;

  // The parts of one frame after the background (tests draw them alone).
  void Draw_Streaks();
  // Who has finished; sets phase 19 when every human has.
  void Draw_Finished();
  void Draw_Table();
};

extern KillScoreScreen kill_score_screen;

constexpr int32_t KILLS_WAITING = 0, KILLS_ALL_FINISHED = 19, KILLS_LEAVE = 20, KILLS_LEAVE_AT_ONCE = 50;

// Each team's total of its players' scores; team bytes above 15 count for none.
void Team_Totals(int32_t (&totals)[16]);

void killscores_reset();
