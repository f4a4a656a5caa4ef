// seeds:
// The roster's message handlers on a host and on a joiner, and the pumps' roster messages through
// the receive loop: the input is a run of messages, each a length byte pair, a sender byte and
// the message. After every one the roster holds together: no more humans than entries, at most
// 16 entries, names ended, teams in the lists.
#include <cstdlib>
#include <cstring>

#include "fuzz/harness.h"
#include "net/net.h"
#include "net/receive.h"
#include "net/roster.h"
#include "net/session.h"

namespace {

void check_roster() {
  if (human_count < 0 || human_count > roster_count || roster_count > MAX_PLAYERS) std::abort();
  if (own_index < 0 || own_index >= MAX_PLAYERS) std::abort();
  for (int i = 0; i < roster_count; ++i)
    if (std::memchr(roster[i].name, 0, sizeof roster[i].name) == nullptr || roster[i].team > 15) std::abort();
}

// The roster messages' rows of the pumps: a stranger's keep-alive or ping is told there.
constexpr MessageTable roster_rows() {
  MessageTable t;
  Add_Roster_Rows(t);
  return t;
}
constexpr MessageTable ROSTER_ROWS = roster_rows();

void handle(int length) {
  switch (net_message[0]) {
    case PKT_JOIN_REQUEST:
      if (own_index == 0) Handle_Join_Request(length, net_message[1] & 1);
      break;
    case PKT_PLAYER_ADDED: Add_Player_From_Message(length); break;
    case PKT_JOIN_SETUP:
    case PKT_JOIN_ARMING:
    case PKT_JOIN_IN_PROGRESS: Apply_Join_Answer(length); break;
    case PKT_ROSTER_TAIL: Apply_Roster_Tail(length); break;
    default: Take_Received(ROSTER_ROWS, length); break;
  }
}

}  // namespace

FUZZ_BYTES(data, size) {
  net_reset();
  session_reset();
  play_mode = 1;
  std::snprintf(player_handle, sizeof player_handle, "%s", "ME");
  RosterEntry own;
  std::snprintf(own.name, sizeof own.name, "%s", "ME");
  own.state = PLAYER_SETUP;
  own.id = 1;
  roster_count = 0;
  human_count = 0;
  Add_Player(own);
  own_index = 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const int length = (data[at] | data[at + 1] << 8) % (NET_MESSAGE_SIZE + 1);
    last_sender_id = data[at + 2] & 0x1f;
    rx_from_ipx = 0;
    at += 3;
    const size_t n = std::min<size_t>(static_cast<size_t>(length), size - at);
    std::memset(net_message, 0, NET_MESSAGE_SIZE);
    std::memcpy(net_message, data + at, n);
    at += n;
    fuzz_run([&] { handle(static_cast<int>(n)); });
    check_roster();
  }
}
