// seeds:
// The search screen's reader on a searcher: the input is a run of messages, each a length byte
// pair and the message (host answers 18-20, the roster tail 22, rejections 12 and other
// searchers' requests 9). After every one the roster holds together: no more humans than
// entries, at most 16 entries, the own entry among the humans, names ended, teams in the lists;
// a rejection held names a reason of the table, and so does the result at the round's end.
#include <cstdlib>
#include <cstring>

#include "frontend/netsearch.h"
#include "fuzz/harness.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"

FUZZ_BYTES(data, size) {
  net_reset();
  session_reset();
  std::snprintf(player_handle, sizeof player_handle, "%s", "ME");
  roster[0] = RosterEntry{};
  std::snprintf(roster[0].name, sizeof roster[0].name, "%s", "ME");
  roster[0].state = PLAYER_SEARCHING;
  roster_count = human_count = 1;
  own_index = 0;
  net_search_screen.result = SEARCH_NONE;
  net_search_screen.requested = true;  // the request is out: rejections may count
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = (data[at] | data[at + 1] << 8) % (NET_MESSAGE_SIZE + 1);
    at += 2;
    const size_t n = std::min(length, size - at);
    std::memset(net_message, 0, NET_MESSAGE_SIZE);
    std::memcpy(net_message, data + at, n);
    at += n;
    // Every answer is looked at, not only the first.
    net_search_screen.result = SEARCH_NONE;
    net_search_screen.Take_Message(static_cast<int>(n));
    const int32_t joined = net_search_screen.result;
    if (human_count < 1 || human_count > roster_count || roster_count > MAX_PLAYERS) std::abort();
    if (own_index < 0 || own_index >= human_count) std::abort();
    for (int i = 0; i < roster_count; ++i)
      if (std::memchr(roster[i].name, 0, sizeof roster[i].name) == nullptr || roster[i].team > 15) std::abort();
    // A rejection held names a reason of the table, and a join answer taken stays the result.
    const int32_t held = net_search_screen.held_reason;
    if (held != 0 && !Rejection_Text(held)) std::abort();
    net_search_screen.End_Round();
    if (joined != SEARCH_NONE && net_search_screen.result != joined) std::abort();
    if (net_search_screen.result == SEARCH_REJECTED && (held == 0 || net_search_screen.reason != held)) std::abort();
    (void)net_search_screen.Result_Text();
  }
}
