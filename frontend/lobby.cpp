// The between-missions network services every screen calls: the chat line, the message pump
// that keeps the roster and the campaign in step, and the players' status lines.
#include "frontend/lobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/campaign.h"
#include "frontend/screen.h"
#include "machine/machine.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "net/net.h"
#include "net/receive.h"
#include "net/roster.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"

int32_t& coop_mission_running = coop_mission_in_progress;

namespace {

constexpr int STATUS_LINE_BYTES = 300;

bool known(int index) { return index >= 0 && index < std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
int humans() { return std::clamp<int32_t>(human_count, 0, MAX_PLAYERS); }

// Message 21: the sender's bot design and its mission vote; a vote that holds marks it voted.
void take_mission_vote(int sender, int length) {
  if (!Take_Mission_Vote(sender, length, World_Mission_Count())) return;
  const int mission = net_message[4];
  RosterEntry& e = roster[sender];
  if (e.state != PLAYER_IN_MISSION && e.state != PLAYER_LOADING) e.state = PLAYER_VOTED;
  if (sender == 0 && own_index != 0 && mission < MAX_MISSIONS && mission_table[mission].state != MISSION_AVAILABLE) {
    current_mission = mission;
    if (known(own_index)) votes[own_index].mission = static_cast<uint8_t>(mission);
    net_message[0] = PKT_REQUEST_MISSION_STATES;
    net_send_to(net_message, 1, roster[0].send_address, 0);
  }
}

// Messages 37 and 38: the sender plays a mission (Take_Received has noted one that was loading
// as in it). One whose votes went astray is counted as having voted, so that a vote screen does
// not wait for a vote it no longer sends: in an anarchy game it is in the mission, whose status
// names the mission it voted for; in a cooperative one, where only a vote counts, it has voted
// (a status may come from the last cooperative mission still being finished, so only 37 counts).
bool in_mission(const Received& m) {
  RosterEntry& e = roster[m.sender];
  if (m.sender >= humans() || e.state == PLAYER_IN_MISSION) return true;
  if (game_mode == 2) {
    e.state = PLAYER_IN_MISSION;
    if (m.type != PKT_MISSION_STATUS || m.length < 10) return true;
    const int32_t mission = le::get_i32(net_message + 2), world = le::get_i32(net_message + 6);
    if (world == current_world && mission >= 1 && mission <= mission_count)
      votes[m.sender].mission = static_cast<uint8_t>(mission);
  } else if (m.type == PKT_IN_MISSION && e.state != PLAYER_LOADING) {
    e.state = PLAYER_VOTED;
  }
  return true;
}

bool exited(const Received& m) {
  RosterEntry& e = roster[m.sender];
  if (e.state != PLAYER_READY) e.state = PLAYER_EXITED;
  if (game_options.coop && m.length >= 4) kill_counts[m.sender] = net_message[3];
  return true;
}

bool mission_vote(const Received& m) {
  take_mission_vote(m.sender, m.length);
  return true;
}

// An objective event of the cooperative mission under way, from a player of the game.
bool trigger(const Received& m) {
  if (m.length >= 10 && coop_mission_running && net_message[1] < MAX_EVENTS &&
      event_rows[net_message[1]].type == EVENT_OBJECTIVE)
    Run_Event(le::get_i32(net_message + 2), le::get_i32(net_message + 6), net_message[1]);
  return true;
}

bool join_request(const Received& m) {
  if (own_index == 0) Handle_Join_Request(m.length, 1);
  return true;
}

bool mission_states(const Received& m) {
  Receive_Mission_States(net_message, m.length);
  return true;
}

bool mission_states_request(const Received& m) {
  Send_Mission_States(m.sender);
  return true;
}

constexpr MessageTable lobby_messages() {
  MessageTable t;
  Add_Roster_Rows(t);
  t.rows[PKT_COMMENT] = t.rows[PKT_LOBBY_COMMENT] = COMMENT_ROW;
  t.rows[PKT_JOIN_REQUEST] = {From::Anyone, join_request};
  t.rows[PKT_EXITED_MISSION] = {From::RosterAnswered, exited};
  t.rows[PKT_TEAM] = TEAM_ROW;
  t.rows[PKT_MISSION_VOTE] = {From::RosterAnswered, mission_vote};
  t.rows[PKT_TRIGGER] = {From::Roster, trigger};
  t.rows[PKT_KILL] = KILL_ROW;
  t.rows[PKT_MISSION_STATES] = {From::Host, mission_states};
  t.rows[PKT_REQUEST_MISSION_STATES] = {From::Roster, mission_states_request};
  t.rows[PKT_IN_MISSION] = {IN_MISSION_ROW.from, in_mission};
  t.rows[PKT_MISSION_STATUS] = {From::Roster, in_mission};
  return t;
}
constexpr MessageTable LOBBY_MESSAGES = lobby_messages();

}  // namespace

void Lobby_Pump() {
  Receive_Messages(LOBBY_MESSAGES);
  Net_Watch();
  bool anyone_in_mission = false;
  for (int i = 0; i < humans(); ++i) anyone_in_mission |= roster[i].state == PLAYER_IN_MISSION;
  if (known(own_index)) {
    const int32_t now = rtl_clock();
    const int32_t interval = send_interval * (anyone_in_mission ? 2 : 1);
    if (clock_since(now, roster_last_heard[own_index]) > interval) {
      roster_last_heard[own_index] = now;
      Repeat_Mission_Vote();
      Send_Comment(PKT_LOBBY_COMMENT, player_comments[own_index]);
    }
  }
  net_flush();
}

const char* Net_Status_Line(int index) {
  static char line[STATUS_LINE_BYTES];
  line[0] = 0;
  if (!known(index)) return line;
  const RosterEntry& e = roster[index];
  int n = std::snprintf(line, sizeof line, "%.*s(", static_cast<int>(strnlen(e.name, sizeof e.name)), e.name);
  const auto add = [&](const char* text) {
    if (n >= 0 && n < STATUS_LINE_BYTES) n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%s", text);
  };
  char team[8];
  if (team_game && game_options.coop) {
    add((e.team & 1) ? "Evil" : "Good");
  } else if (team_game) {
    std::snprintf(team, sizeof team, "%d,", e.team);
    add(team);
  }
  if (e.state == PLAYER_VOTED || e.state == PLAYER_COMPUTER) add("launched");
  if (e.state == PLAYER_IN_MISSION) add("playing");
  add(") - ");
  const int32_t silence = clock_since(rtl_clock(), roster_last_heard[index]);
  const bool heard = index == own_index || e.state == PLAYER_COMPUTER || silence <= stall_time();
  char comment[COMMENT_BYTES];
  std::snprintf(comment, sizeof comment, "%.*s", COMMENT_BYTES - 1, player_comments[index]);
  add(heard ? comment : "ABOUT TO TIMEOUT");
  return line;
}

void Draw_Net_Status_Lines() {
  if (play_mode == 0) return;
  const int count = std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS);
  for (int i = 0; i < count; ++i) draw_text_hi(Net_Status_Line(i), 5, 5 + 11 * i, 255);
}

void Chat_Tick() {
  if (play_mode == 0) {
    enter_count = 0;
    return;
  }
  if (known(own_index))
    std::snprintf(player_comments[own_index], COMMENT_BYTES, "%.*s", COMMENT_CHARS, typed_line);
  if (line_done) {
    if (!Comment_Blank(typed_line)) Send_Comment(PKT_COMMENT, typed_line);
    std::snprintf(typed_line, sizeof typed_line, "%s", "_");
    typed_length = 0;
    line_done = 0;
  }
  enter_count = 1;
}

void Restore_Status_Area() { copy_rect_hi(screen_background, 0, 5, 630, 200); }
