#include "net/session.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "mission/mission.h"

int32_t net_abort = 0;
int32_t human_count = 1;

void Clear_Kill_Tables() {
  std::memset(kill_matrix, 0, sizeof kill_matrix);
  std::fill(std::begin(scores), std::end(scores), 0);
  std::fill(std::begin(deaths), std::end(deaths), 0);
}

// The dispatch of the received messages is not built yet; the frame of the statistics ends.
void Process_Messages() { net_end_frame(); }

void session_reset() {
  net_abort = 0;
  human_count = 1;
  Clear_Kill_Tables();
}
