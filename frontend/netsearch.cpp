// The network search screen. Every searcher broadcasts a join request every four seconds; a
// host answers with the roster or a rejection. When nobody answers for six seconds, the
// searcher with the lowest node value becomes the host and the others search again and find
// it by its answer.
#include "frontend/netsearch.h"

#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "net/ipx.h"
#include "net/net.h"
#include "net/receive.h"
#include "net/roster.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

int32_t coop_join_pending = 0;
uint8_t fresh_team_per_player = 1;
NetSearchScreen net_search_screen;

namespace {
constexpr int32_t REQUEST_INTERVALS = 4;
constexpr int32_t SEARCH_SECONDS = 5;  // a round ends once more than this many whole seconds passed
constexpr int32_t KEEP_ALIVE_GRACE = 200;
constexpr uint8_t TEXT_COLOUR = 252;
constexpr uint8_t RESULT_COLOUR = 47;


void send_join_request() {
  uint8_t m[JOIN_REQUEST_BYTES] = {};
  m[0] = PKT_JOIN_REQUEST;
  m[1] = static_cast<uint8_t>(NET_VERSION);
  std::memcpy(m + 2, roster[0].node, 6);
  std::memcpy(m + 8, roster[0].network, 4);
  std::memcpy(m + 12, roster[0].name, 18);
  net_send_now(m, JOIN_REQUEST_BYTES, 0);
}
}  // namespace

int32_t Node_Value(const uint8_t* node) {
  int32_t value = 0;
  for (int i = 0; i < 6; ++i) value += node[i] << i;
  return value;
}

void NetSearchScreen::Enter() {
  clear_net_stats();
  clip_window = {0, 318, 0, 199};
  done = 0;
  last_button = 1;
  caption_shown = 0;
  Load_Screen_Picture("multplay");
  for (Button& b : buttons) b = Button{};
  Set_Button(*this, 0, 213, 328, 256, 342, Button_Enabled());
}

void NetSearchScreen::Draw_Background() {
  copy_full_frame(screen_background);
  draw_rect_outline(213, 328, 256, 342, TEXT_COLOUR);
  draw_text_hi("Abort", 215, 330, RESULT_COLOUR);
  draw_text_hi("Searching for network game", 255, 186, TEXT_COLOUR);
}

void NetSearchScreen::show(const char* text) {
  draw_text_hi(text, 160, 350, RESULT_COLOUR);
  present_frame();
  wait_seconds(1);
}

namespace {

NetSearchScreen& screen_of(const Received& m) { return *static_cast<NetSearchScreen*>(m.phase); }

bool searcher(const Received& m) {
  // Only a searcher's own node counts, so nobody can win the election for another.
  if (m.length < JOIN_REQUEST_BYTES || (rx_from_ipx && std::memcmp(net_message + 2, rx_source_node, 6) != 0))
    return true;
  NetSearchScreen& screen = screen_of(m);
  const int32_t value = Node_Value(net_message + 2);
  if (value < screen.lowest_value) screen.lowest_value = value;
  return true;
}

// A rejection answers the own join request, which went to every machine of the network, and
// nothing tells a host's from any other machine's: it counts only once the request is out and
// only with a reason the table names (anything else is junk, counted as a message that does not
// hold), and then it is only held. A host that takes this machine in the same round wins; the
// rejection is shown only when the round ends without one.
bool rejected(const Received& m) {
  NetSearchScreen& screen = screen_of(m);
  const int32_t reason = m.length >= MESSAGE_KINDS[PKT_REJECTED].min_length ? le::get_i32(net_message + 1) : 0;
  if (!screen.requested || reason == 0 || !Rejection_Text(reason)) {
    ++ipx_error_counts[2];
    return true;
  }
  screen.held_reason = reason;
  return true;
}

bool join_answer(const Received& m) {
  if (!Apply_Join_Answer(m.length)) return true;
  screen_of(m).result = SEARCH_SETUP + (m.type - PKT_JOIN_SETUP);
  return false;
}

bool roster_tail(const Received& m) {
  Apply_Roster_Tail(m.length);
  return true;
}

// Before a join every machine may use any id, the own one too.
constexpr MessageTable search_messages() {
  MessageTable t;
  t.rows[PKT_JOIN_REQUEST] = {From::Anyone, searcher};
  t.rows[PKT_REJECTED] = {From::Anyone, rejected};
  for (uint8_t type : {PKT_JOIN_SETUP, PKT_JOIN_ARMING, PKT_JOIN_IN_PROGRESS}) t.rows[type] = {From::Anyone, join_answer};
  t.rows[PKT_ROSTER_TAIL] = {From::Anyone, roster_tail};
  t.own_echoes = true;
  return t;
}
constexpr MessageTable SEARCH_MESSAGES = search_messages();

}  // namespace

void NetSearchScreen::Take_Message(int length) {
  if (result == SEARCH_NONE && length >= 1) Take_Received(SEARCH_MESSAGES, length, this);
}

void NetSearchScreen::End_Round() {
  if (result != SEARCH_NONE) return;
  result = held_reason != 0 ? SEARCH_REJECTED : SEARCH_NOBODY;
  reason = held_reason;
}

const char* NetSearchScreen::Result_Text() const {
  static char text[80];
  switch (result) {
    case SEARCH_NOBODY: return lowest_value < own_value ? "Trying again.." : "Starting game..";
    case SEARCH_REJECTED: {
      const char* why = Rejection_Text(reason);
      std::snprintf(text, sizeof text, "%s  %s", "Rejected:", why ? why : "");
      return text;
    }
    case SEARCH_SETUP: return "Joining game (voting)";
    case SEARCH_ARMING: return game_options.coop ? "Joining Coop Game" : "Joining anarchy game (still arming)";
    case SEARCH_IN_PROGRESS: return "Joining anarchy game (in progress)";
    default: return "Search aborted";
  }
}

bool NetSearchScreen::search() {
  for (int i = 0; i < MAX_PLAYERS; ++i) votes[i] = VoteRecord{};
  game_options = VoteRecord{};
  Remove_Computer_Players();
  profile_count = 0;
  transfer_joiner = NO_ROSTER_SLOT;
  current_screen = SCREEN_LOGIN;
  copy_full_frame(screen_background);

  failed = false;
  if (!ipx_socket_open && !solo_game) {
    const int status = ipx_init(ipx_socket);
    if (status != IPX_OK) {
      char text[120];
      std::snprintf(text, sizeof text, "%s: %s", "IPX initialization failed", ipx_status_text(status));
      show(text);
      ipx_link = 0;
      play_mode = 0;
      ipx_socket_open = 0;
      done = 1;
      failed = true;
      return false;
    }
    ipx_socket_open = 1;
  }
  // The roster starts again with the own entry alone.
  RosterEntry& own = roster[0];
  own = RosterEntry{};
  std::snprintf(own.name, sizeof own.name, "%s", player_handle);
  if (ipx_socket_open) {
    std::memcpy(own.node, ipx_get_my_node_address(), 6);
    std::memcpy(own.network, ipx_get_my_network_number(), 4);
    std::memcpy(own.send_address, own.node, 6);
  }
  own.state = PLAYER_SEARCHING;
  own.id = static_cast<int16_t>(own_id);
  own.chassis = 1;
  roster_count = 1;
  human_count = 1;
  own_index = 0;

  result = SEARCH_NONE;
  reason = held_reason = 0;
  ipx_link = 1;
  if (solo_game) {
    ipx_link = 0;
    result = SEARCH_NOBODY;
    votes[0].coop = 0;
    votes[0].computer_players = 3;
  }
  net_drain();
  const int32_t start = rtl_clock();
  own_value = lowest_value = Node_Value(own.node);
  requested = false;
  while (!done && result == SEARCH_NONE && !machine_quit_requested()) {
    Draw_Background();
    const int32_t now = rtl_clock();
    if (!requested || now - last_request > REQUEST_INTERVALS * send_interval) {
      send_join_request();
      last_request = now;
      requested = true;
    }
    // What follows an answer (the host's news of other joiners) waits for the setup screen.
    Receive_Messages(SEARCH_MESSAGES, this);
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    const bool down = Click_Down();
    if (down && !click_latch && result == SEARCH_NONE && Find_Button(*this, cursor_x, cursor_y) == 0) {
      Play_Sound(SOUND_CLICK);
      done = 1;
    }
    click_latch = down ? 1 : 0;
    present_frame();
    if ((rtl_clock() - start) / CLOCKS_PER_SECOND > SEARCH_SECONDS) End_Round();
  }
  return result != SEARCH_NONE;
}

bool NetSearchScreen::Conclude() {
  coop_join_pending = 0;
  fresh_team_per_player = 1;
  switch (result) {
    case SEARCH_NOBODY:
      // The lower searcher hosts the game this machine now searches for again.
      if (lowest_value < own_value) return true;
      roster[0].state = PLAYER_SETUP;
      roster_count = 1;
      human_count = 1;
      own_index = 0;
      break;
    case SEARCH_SETUP: roster[own_index].state = PLAYER_SETUP; break;
    case SEARCH_ARMING:
      roster[own_index].state = PLAYER_JOINING;
      fresh_team_per_player = 0;
      if (game_options.coop && human_count > 1) coop_join_pending = 1;
      break;
    case SEARCH_IN_PROGRESS:
      roster[own_index].state = PLAYER_IN_MISSION;
      play_mode = 2;
      fresh_team_per_player = 0;
      break;
    default: return false;
  }
  ipx_link = solo_game ? 0 : 1;
  serial_link = 0;
  if (play_mode == 0) play_mode = 1;
  current_screen = SCREEN_NET_SETUP;
  roster_last_heard[own_index] = rtl_clock() + KEEP_ALIVE_GRACE;
  return false;
}

void NetSearchScreen::Run() {
  for (;;) {
    const bool found = search();
    coop_join_pending = 0;
    fresh_team_per_player = 1;
    if (!found) {
      current_screen = SCREEN_LOGIN;  // ESC acts as on the login screen it names meanwhile
      if (!failed) {
        ipx_link = 0;
        play_mode = 0;
        show(Result_Text());
      }
      return;
    }
    show(Result_Text());
    if (result == SEARCH_REJECTED) {
      ipx_link = 1;
      net_drain();
      ipx_link = 0;
      play_mode = 0;
      return;
    }
    if (!Conclude() || machine_quit_requested()) return;
  }
}

void netsearch_reset() {
  coop_join_pending = 0;
  fresh_team_per_player = 1;
  net_search_screen.result = SEARCH_NONE;
  net_search_screen.reason = net_search_screen.held_reason = 0;
  net_search_screen.requested = false;
}
