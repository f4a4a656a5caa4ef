// seeds:
// A received datagram on a lobby of three humans and a computer player, pumped as every screen
// between missions pumps it or, with bit 4 of the first byte, as the setup screen reads it; the
// first byte modulo 3 picks the own roster index. Afterwards the roster
// holds together: no more humans than entries, at most 16, names ended, teams in the lists.
#include <cstdlib>

#include "frontend/lobby.h"
#include "frontend/netsetup.h"
#include "fuzz/net_link_setup.h"
#include "net/roster.h"
#include "net/session.h"

FUZZ_BYTES(data, size) {
  if (!fuzz_ipx_link() || size < 1) return;
  play_mode = 1;
  roster_reset();
  for (int i = 0; i < MAX_PLAYERS; ++i) roster[i] = RosterEntry{};
  for (int i = 0; i < 3; ++i) {
    roster[i].id = static_cast<int16_t>(i + 1);
    roster[i].state = PLAYER_SETUP;
    roster[i].send_address[0] = static_cast<uint8_t>(8 + i);  // the datagram comes from node 9
    roster[i].name[0] = static_cast<char>('A' + i);
  }
  roster[3].state = PLAYER_COMPUTER;
  roster[3].id = 100;
  roster_count = 4;
  human_count = 3;
  own_index = data[0] % 3;
  own_id = static_cast<uint16_t>(own_index + 1);
  uint8_t fragment[IpxPacket::FRAGMENT_BYTES] = {};
  const size_t n = std::min<size_t>(size - 1, IpxPacket::FRAGMENT_BYTES - 34);
  const int length = static_cast<int>(34 + n);
  fragment[2] = static_cast<uint8_t>(length >> 8);
  fragment[3] = static_cast<uint8_t>(length);
  fragment[22] = 9;
  std::memcpy(fragment + 34, data + 1, n);
  fuzz_complete_listen(fragment, sizeof fragment);
  if (data[0] & 0x10) {
    net_setup_screen.done = 0;
    fuzz_run([] { net_setup_screen.Pump_Messages(); });
  } else {
    fuzz_run([] { Lobby_Pump(); });
  }
  if (human_count < 0 || human_count > roster_count || roster_count > MAX_PLAYERS) std::abort();
  for (int i = 0; i < roster_count; ++i)
    if (std::memchr(roster[i].name, 0, sizeof roster[i].name) == nullptr || roster[i].team > 15) std::abort();
  for (int i = 0; i < MAX_PLAYERS; ++i)
    if (std::memchr(player_comments[i], 0, COMMENT_BYTES) == nullptr) std::abort();
}
