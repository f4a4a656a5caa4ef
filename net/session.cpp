#include "net/session.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "mission/mission.h"

int32_t net_abort = 0;
int32_t human_count = 1;
int32_t current_kill_streak[MAX_PLAYERS] = {};
int32_t current_killed_streak[MAX_PLAYERS] = {};
int32_t player_scores[MAX_PLAYERS] = {};
int32_t player_deaths[MAX_PLAYERS] = {};

void Clear_Kill_Tables() {
  std::memset(kill_matrix, 0, sizeof kill_matrix);
  std::fill(std::begin(player_scores), std::end(player_scores), 0);
  std::fill(std::begin(player_deaths), std::end(player_deaths), 0);
}

void Process_Messages() {}

void Receive_Game_Data() { mission_done = 1; }

void session_reset() {
  net_abort = 0;
  human_count = 1;
  std::fill(std::begin(current_kill_streak), std::end(current_kill_streak), 0);
  std::fill(std::begin(current_killed_streak), std::end(current_killed_streak), 0);
  Clear_Kill_Tables();
}
