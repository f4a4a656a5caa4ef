// The between-missions network services every screen calls: the chat line, the message pump
// that keeps the roster and the campaign in step, and the players' status lines.
#include "frontend/lobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/arming.h"
#include "frontend/campaign.h"
#include "frontend/screen.h"
#include "machine/machine.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"

int32_t& coop_mission_running = coop_mission_in_progress;

namespace {

constexpr int STALL_INTERVALS = 5;
constexpr int STATUS_LINE_BYTES = 300;

bool known(int index) { return index >= 0 && index < std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
int humans() { return std::clamp<int32_t>(human_count, 0, MAX_PLAYERS); }

// Messages 6 and 36: the own id and the comment as 60 bytes.
void send_comment(uint8_t type, const char* text) {
  uint8_t id[2];
  le::store_u16(id, own_id);
  char comment[COMMENT_CHARS] = {};
  std::strncpy(comment, text, COMMENT_CHARS - 1);
  Send_Message_All(Build_Message(type, 2, static_cast<const void*>(id), 2, static_cast<const void*>(comment),
                                 COMMENT_CHARS));
}


// Message 21: the sender's bot design and its mission vote.
void take_mission_vote(int sender, int length) {
  if (length < 13 || !known(sender)) return;
  const uint8_t* m = net_message;
  const int mission = m[4];
  // Every item fits the slot it sits in (an empty gun or mount slot holds 0): the slots of the
  // first gun, launcher, reactor and shield ids.
  const int32_t gun = Item_Slot(1), mount = Item_Slot(50), reactor = Item_Slot(103), shield = Item_Slot(100);
  bool items_fit = (m[6] == 0 || Item_Slot(m[6]) == gun) && Item_Slot(m[11]) == reactor && Item_Slot(m[12]) == shield;
  for (int k = 7; k <= 10; ++k) items_fit = items_fit && (m[k] == 0 || Item_Slot(m[k]) == mount);
  if (mission < 1 || mission > mission_count || m[3] < 1 || m[3] > NUM_CHASSIS || !items_fit) return;
  RosterEntry& e = roster[sender];
  e.chassis = m[3];
  e.main_gun = m[6];
  std::memcpy(e.mounts, m + 7, 4);
  e.reactor = m[11];
  e.shield = m[12];
  votes[sender].mission = static_cast<uint8_t>(mission);
  votes[sender].difficulty = std::min<uint8_t>(m[5], 3);
  if (e.state != PLAYER_IN_MISSION && e.state != PLAYER_LOADING) e.state = PLAYER_VOTED;
  if (sender == 0 && own_index != 0 && mission < MAX_MISSIONS && mission_table[mission].state != MISSION_AVAILABLE) {
    current_mission = mission;
    if (known(own_index)) votes[own_index].mission = static_cast<uint8_t>(mission);
    net_message[0] = PKT_REQUEST_MISSION_STATES;
    net_send_to(net_message, 1, roster[0].send_address, 0);
  }
}

void pump_messages() {
  for (;;) {
    const int length = net_receive(net_message);
    if (length <= 0) {
      if (length == 0) break;
      continue;
    }
    const uint8_t type = net_message[0];
    if (static_cast<uint16_t>(last_sender_id) == own_id && type != PKT_JOIN_REQUEST) continue;
    int sender = NO_ROSTER_SLOT;
    bool answer_unknown = false;
    switch (type) {
      case PKT_BOT_STATE:
      case PKT_FIRE:
      case PKT_DRONE_STATE:
      case PKT_PICKUP_TAKEN:
      case PKT_OBJECT_REMOVED:
      case PKT_DRONE_REMOVED: sender = Find_Sender(); break;
      case PKT_KEEP_ALIVE:
      case PKT_DROPPED:
      case PKT_PLAYER_ADDED:
      case PKT_LEAVE:
      case PKT_PING: Handle_Roster_Message(length); break;
      case PKT_COMMENT:
      case PKT_LOBBY_COMMENT:
        sender = Find_Sender();
        if (!known(sender))
          answer_unknown = true;
        else if (length >= 3)
          Take_Comment(sender, length);
        break;
      case PKT_JOIN_REQUEST:
        if (own_index == 0) Handle_Join_Request(length, 1);
        break;
      case PKT_EXITED_MISSION:
        sender = Find_Sender();
        if (!known(sender)) {
          answer_unknown = true;
        } else {
          if (roster[sender].state != PLAYER_READY) roster[sender].state = PLAYER_EXITED;
          if (game_options.coop && length >= 4) kill_counts[sender] = net_message[3];
        }
        break;
      case PKT_TEAM: Take_Team(sender = Find_Sender(), length); break;
      case PKT_MISSION_VOTE:
        sender = Find_Sender();
        if (!known(sender))
          answer_unknown = true;
        else
          take_mission_vote(sender, length);
        break;
      case PKT_TRIGGER:
        // An objective event of the cooperative mission under way, from a player of the game.
        sender = Find_Sender();
        if (known(sender) && length >= 10 && coop_mission_running && net_message[1] < MAX_EVENTS &&
            event_rows[net_message[1]].type == EVENT_OBJECTIVE)
          Run_Event(le::get_i32(net_message + 2), le::get_i32(net_message + 6), net_message[1]);
        break;
      case PKT_KILL: {
        sender = Find_Sender();
        Take_Kill(sender, length);
        break;
      }
      case PKT_MISSION_STATES:
        if (Find_Sender() == 0) Receive_Mission_States(net_message, length);
        break;
      case PKT_REQUEST_MISSION_STATES:
        sender = Find_Sender();
        if (known(sender)) Send_Mission_States(sender);
        break;
      case PKT_IN_MISSION:
        sender = Find_Sender();
        if (!known(sender))
          answer_unknown = true;
        else if (roster[sender].state == PLAYER_LOADING)
          roster[sender].state = PLAYER_IN_MISSION;
        break;
      default: break;
    }
    if (known(sender) && sender != own_index)
      Heard_From(sender);
    else if (!known(sender) && answer_unknown)
      Send_Drop_Notice(NO_ROSTER_SLOT);
  }
}

}  // namespace

void Lobby_Pump() {
  pump_messages();
  Net_Watch();
  bool anyone_in_mission = false;
  for (int i = 0; i < humans(); ++i) anyone_in_mission |= roster[i].state == PLAYER_IN_MISSION;
  if (known(own_index)) {
    const int32_t now = rtl_clock();
    const int32_t interval = send_interval * (anyone_in_mission ? 2 : 1);
    if (static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(roster_last_heard[own_index])) >
        interval) {
      roster_last_heard[own_index] = now;
      send_comment(PKT_LOBBY_COMMENT, player_comments[own_index]);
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
  const int32_t silence =
      static_cast<int32_t>(static_cast<uint32_t>(rtl_clock()) - static_cast<uint32_t>(roster_last_heard[index]));
  const bool heard = index == own_index || e.state == PLAYER_COMPUTER || silence <= STALL_INTERVALS * send_interval;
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
    send_comment(PKT_COMMENT, typed_line);
    std::snprintf(typed_line, sizeof typed_line, "%s", "_");
    typed_length = 0;
    line_done = 0;
  }
  enter_count = 1;
}

void Restore_Status_Area() { copy_rect_hi(screen_background, 0, 5, 630, 200); }
