#include "net/session.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "mission/state.h"

int32_t net_abort = 0;
int32_t human_count = 1;

// The mission's start is its only caller, so the current runs start there too.
void Clear_Kill_Tables() {
  std::memset(kill_matrix, 0, sizeof kill_matrix);
  std::memset(kill_counts, 0, sizeof kill_counts);
  std::fill(std::begin(kill_streaks), std::end(kill_streaks), int16_t{0});
  std::fill(std::begin(death_streaks), std::end(death_streaks), int16_t{0});
  std::fill(std::begin(scores), std::end(scores), 0);
  std::fill(std::begin(deaths), std::end(deaths), 0);
}

void session_reset() {
  net_abort = 0;
  human_count = 1;
  Clear_Kill_Tables();
}
