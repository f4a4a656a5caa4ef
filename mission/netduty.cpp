#include "mission/netduty.h"

#include <cstdio>
#include <cstring>

#include "frontend/campaign_state.h"
#include "mission/dispatch.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "platform/font.h"

int32_t keep_alive_clock = 0;

namespace {

constexpr uint8_t STATE_IN_MISSION = 7;
constexpr uint8_t STATE_LOADING = 8;
constexpr uint8_t STATE_COMPUTER = 9;
constexpr int32_t KEEP_ALIVE_INTERVALS = 3;
constexpr int32_t COMMENT_TICKS = 1500;
constexpr int32_t TIMED_OUT_FRAMES = 50;
constexpr uint8_t STATUS_COLOUR = 255;

int32_t entries() { return roster_count < 0 ? 0 : roster_count > MAX_PLAYERS ? MAX_PLAYERS : roster_count; }

}  // namespace

void Net_Keep_Alive(uint8_t type, uint8_t reset) {
  if (play_mode == 0) return;
  if (reset) keep_alive_clock = 0;
  Process_Messages();
  const int32_t now = rtl_clock();
  // Unsigned: a last send the clock reads as still to come (the clock set back) is long past.
  const uint32_t since = static_cast<uint32_t>(clock_since(now, keep_alive_clock));
  if (since > static_cast<uint32_t>(KEEP_ALIVE_INTERVALS * send_interval)) {
    // The vote goes with it while loading: a peer still on its vote screen may have missed it.
    Repeat_Mission_Vote();
    send_own_id_message(type);
    keep_alive_clock = now;
  }
  net_flush();
}

void Check_Net_Timeouts() {
  if (play_mode == 0 || own_index < 0 || own_index >= MAX_PLAYERS) return;
  Repeat_Roster_Changes();
  int32_t& own_heard = roster_last_heard[own_index];
  // A stall of this machine (a long load, its loop held up) says nothing about the others.
  const bool stalled = clock_since(frame_clock, own_heard) > stall_time();
  own_heard = frame_clock;
  if (stalled) return;

  // The humans watch each other in a ring: each its predecessor, the first the last.
  const int32_t watched = own_index == 0 ? human_count - 1 : own_index - 1;
  if (watched < 0 || watched == own_index || watched >= entries()) return;
  const int32_t silence = clock_since(frame_clock, roster_last_heard[watched]);
  if (silence > drop_time()) {
    Drop_Timed_Out(watched);
  } else if (silence > ping_time()) {
    Ping_Player(watched);
  }
}

void Drop_Timed_Out(int32_t index) {
  if (index < 0 || index >= entries() || index == own_index) return;
  const RosterEntry& gone = roster[index];
  char text[MESSAGE_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%.*s %s", static_cast<int>(strnlen(gone.name, sizeof gone.name)), gone.name,
                "timed out");
  Show_Message(text, TIMED_OUT_FRAMES, 1);
  send_id_message(PKT_DROPPED, gone.id);
  Remove_Player(index);
}

void Answer_Ping() {
  if (play_mode == 0) return;
  send_own_id_message(PKT_KEEP_ALIVE);
}

void Draw_Net_Status() {
  if (play_mode == 0) return;
  const int32_t now = rtl_clock();
  const bool loading = own_index >= 0 && own_index < MAX_PLAYERS && roster[own_index].state == STATE_LOADING;
  for (int32_t i = 0; i < entries(); ++i) {
    const RosterEntry& e = roster[i];
    const bool silent = clock_since(frame_clock, roster_last_heard[i]) > stall_time();
    const bool commented = clock_since(now, comment_time[i]) < COMMENT_TICKS && !Comment_Blank(player_comments[i]);
    const bool shown = loading || commented || (e.state != STATE_COMPUTER && silent);
    if (!shown) {
      // A comment thus shows for fifteen seconds.
      player_comments[i][0] = 0;
      continue;
    }
    char text[COMMENT_BYTES + 64];
    if (silent && i < human_count) {
      std::snprintf(text, sizeof text, "%.*s %s (%d)", static_cast<int>(strnlen(e.name, sizeof e.name)), e.name,
                    "about to timeout", roster_last_heard[i]);
    } else {
      std::snprintf(text, sizeof text, "%s", Format_Player_Label(i, 1));
      const char* state = nullptr;
      if (loading && e.state == STATE_IN_MISSION && i != own_index)
        state = "waiting";  // it waits for this machine
      else if (loading && (e.state == STATE_LOADING || i == own_index))
        state = "loading";
      if (state) std::strncat(text, state, sizeof text - std::strlen(text) - 1);
    }
    draw_text(text, 5, 20 + 6 * i, STATUS_COLOUR);
  }
}

void Check_Team_Victory(int32_t left_out) {
  if (play_mode == 0 || mission_result != 0) return;
  int32_t team = -1;
  for (int32_t i = 0; i < entries(); ++i) {
    if (i == left_out) continue;
    const RosterEntry& e = roster[i];
    const bool in_mission = e.state == STATE_IN_MISSION || (e.state == STATE_COMPUTER && e.chassis != 0);
    if (!in_mission) continue;
    if (team >= 0 && e.team != team) return;  // more than one side is left
    team = e.team;
  }
  if (team < 0 || team > 15) return;

  const bool me = left_out == own_index;
  const bool same = team == local_team;
  if (me == same) return;
  const bool loss = me || game_mode == 2;
  int8_t victory;
  if (loss)
    victory = (local_team == 0 || game_mode == 2) ? -1 : 1;
  else
    victory = local_team == 0 ? 1 : -1;
  // The result is seen from team 0, as the victory byte is.
  mission_result = victory;
  mission_outcome = victory;
  Send_Message_All(Build_Message(PKT_VICTORY, 1, static_cast<const void*>(&victory), 1));
}

void netduty_reset() { keep_alive_clock = 0; }
