// The roster of a network game: every machine keeps the same list, humans first, computer
// players after them; index 0 is the host that decides joins.
#include "net/roster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/catchup.h"
#include "net/ipx.h"
#include "net/item_ids.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/font.h"
#include "platform/video.h"

VoteRecord votes[MAX_PLAYERS];
VoteRecord game_options;
int32_t transfer_joiner = NO_ROSTER_SLOT;
int32_t coop_mission_in_progress = 0;
uint8_t rx_from_ipx = 0;
void (*load_profile_hook)(int, int, int) = nullptr;
void (*free_profile_hook)(int) = nullptr;
void (*team_lists_hook)(int) = nullptr;

namespace {

constexpr int MAX_WORLD_MISSIONS = 20;
constexpr int TEAM_NUMBERS = 16;

int32_t last_ping_clock = 0;
bool pinged_yet = false;
// The last message 21 sent, without its type byte.
uint8_t last_vote[12] = {};
bool vote_sent = false;
char label[COMMENT_BYTES + 40];

int entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
int humans() { return std::clamp<int32_t>(human_count, 0, entries()); }
bool in_roster(int index) { return index >= 0 && index < entries(); }
// Whether another machine's entry `index` has gone unheard here for longer than the stall time.
bool silent_here(int index) {
  return in_roster(index) && index != own_index &&
         clock_since(rtl_clock(), roster_last_heard[index]) > stall_time();
}


uint8_t own_state() { return in_roster(own_index) ? roster[own_index].state : 0; }

void clear_entry_extras(int i) {
  roster[i] = RosterEntry{};
  votes[i] = VoteRecord{};
  roster_last_heard[i] = 0;
  std::memset(player_comments[i], 0, COMMENT_BYTES);
  comment_time[i] = 0;
}

void copy_entry_extras(int to, int from) {
  roster[to] = roster[from];
  votes[to] = votes[from];
  roster_last_heard[to] = roster_last_heard[from];
  std::memcpy(player_comments[to], player_comments[from], COMMENT_BYTES);
  comment_time[to] = comment_time[from];
}

// The kill tables follow the roster: a row and column open at `index`.
void open_kill_tables(int index, int count) {
  if (game_mode == 2) {
    uint8_t old[MAX_PLAYERS * MAX_PLAYERS];
    std::memcpy(old, kill_matrix, sizeof old);
    for (int v = 0; v < MAX_PLAYERS; ++v)
      for (int k = 0; k < MAX_PLAYERS; ++k) {
        const int ov = v < index ? v : v - 1, ok = k < index ? k : k - 1;
        kill_matrix[v * MAX_PLAYERS + k] = (v == index || k == index) ? 0 : old[ov * MAX_PLAYERS + ok];
      }
  }
  for (int i = std::min(count, MAX_PLAYERS) - 1; i > index; --i) {
    kill_streaks[i] = kill_streaks[i - 1];
    death_streaks[i] = death_streaks[i - 1];
    scores[i] = scores[i - 1];
    deaths[i] = deaths[i - 1];
    kill_counts[i] = kill_counts[i - 1];
  }
  kill_streaks[index] = death_streaks[index] = 0;
  scores[index] = deaths[index] = 0;
  kill_counts[index] = 0;
}

void close_kill_tables(int index) {
  if (game_mode == 2) {
    uint8_t old[MAX_PLAYERS * MAX_PLAYERS];
    std::memcpy(old, kill_matrix, sizeof old);
    for (int v = 0; v < MAX_PLAYERS; ++v)
      for (int k = 0; k < MAX_PLAYERS; ++k) {
        const int ov = v < index ? v : v + 1, ok = k < index ? k : k + 1;
        kill_matrix[v * MAX_PLAYERS + k] = (ov >= MAX_PLAYERS || ok >= MAX_PLAYERS) ? 0 : old[ov * MAX_PLAYERS + ok];
      }
  }
  for (int i = index; i + 1 < MAX_PLAYERS; ++i) {
    kill_streaks[i] = kill_streaks[i + 1];
    death_streaks[i] = death_streaks[i + 1];
    scores[i] = scores[i + 1];
    deaths[i] = deaths[i + 1];
    kill_counts[i] = kill_counts[i + 1];
  }
  kill_streaks[MAX_PLAYERS - 1] = death_streaks[MAX_PLAYERS - 1] = 0;
  scores[MAX_PLAYERS - 1] = deaths[MAX_PLAYERS - 1] = 0;
  kill_counts[MAX_PLAYERS - 1] = 0;
}

bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// What this machine lately told senders outside the roster, by the node they send from: a drop
// notice and an answer to a ping each at most once a send interval, however many messages their
// datagrams hold. With the table full of senders answered within the interval, a new one waits.
struct StrangerAnswers {
  uint8_t node[6] = {};
  int32_t noticed = 0, pinged = 0;
  bool was_noticed = false, was_pinged = false;
};
constexpr int STRANGERS_KEPT = 32;
StrangerAnswers strangers[STRANGERS_KEPT];
int stranger_count = 0;

enum class StrangerAnswer { Notice, Ping };

// Whether the sender of the message being handled may be answered so now; noted when it may.
bool may_answer_stranger(StrangerAnswer kind) {
  static const uint8_t no_node[6] = {};
  const uint8_t* node = rx_from_ipx ? rx_source_node : no_node;
  const int32_t now = rtl_clock();
  const auto recent = [now](bool was, int32_t at) { return was && clock_since(now, at) < send_interval; };
  StrangerAnswers* entry = nullptr;
  for (int i = 0; i < stranger_count; ++i)
    if (same_bytes(strangers[i].node, node, 6)) entry = &strangers[i];
  if (!entry) {
    int kept = 0;
    for (int i = 0; i < stranger_count; ++i)
      if (recent(strangers[i].was_noticed, strangers[i].noticed) || recent(strangers[i].was_pinged, strangers[i].pinged))
        strangers[kept++] = strangers[i];
    stranger_count = kept;
    if (stranger_count == STRANGERS_KEPT) return false;
    entry = &strangers[stranger_count++];
    *entry = StrangerAnswers{};
    std::memcpy(entry->node, node, 6);
  }
  bool& was = kind == StrangerAnswer::Notice ? entry->was_noticed : entry->was_pinged;
  int32_t& at = kind == StrangerAnswer::Notice ? entry->noticed : entry->pinged;
  if (recent(was, at)) return false;
  was = true;
  at = now;
  return true;
}

// A stranger's ping is answered with a keep-alive to it alone: the game's players learn nothing
// from it.
void answer_stranger_ping() {
  if (!may_answer_stranger(StrangerAnswer::Ping)) return;
  uint8_t answer[3] = {PKT_KEEP_ALIVE};
  le::store_u16(answer + 1, own_id);
  net_send_to(answer, sizeof answer, rx_from_ipx ? rx_source_node : nullptr, 0);
}

// Whether a record from a peer may enter the roster: its name ends, its team is a team number
// and a computer player's profile number is a profile slot.
bool record_in_range(const RosterEntry& e) {
  if (e.team >= TEAM_NUMBERS) return false;
  if (e.state == PLAYER_COMPUTER && e.host >= MAX_PLAYERS) return false;
  return true;
}

}  // namespace

void send_id_message(uint8_t type, int16_t id) {
  uint8_t bytes[2];
  le::store_u16(bytes, static_cast<uint16_t>(id));
  Send_Message_All(Build_Message(type, 1, static_cast<const void*>(bytes), 2));
}

void Encode_Roster_Entry(const RosterEntry& e, uint8_t* out) {
  std::memcpy(out, e.name, 18);
  std::memcpy(out + 18, e.node, 6);
  std::memcpy(out + 24, e.network, 4);
  std::memcpy(out + 28, e.send_address, 6);
  out[34] = e.state;
  out[35] = e.host;
  out[36] = e.team;
  out[37] = e.chassis;
  le::store_u16(out + 38, static_cast<uint16_t>(e.id));
  out[40] = e.main_gun;
  std::memcpy(out + 41, e.mounts, 4);
  out[45] = e.reactor;
  out[46] = e.shield;
}

RosterEntry Decode_Roster_Entry(const uint8_t* in) {
  RosterEntry e;
  std::memcpy(e.name, in, 18);
  e.name[ROSTER_NAME_CHARS] = 0;
  std::memcpy(e.node, in + 18, 6);
  std::memcpy(e.network, in + 24, 4);
  std::memcpy(e.send_address, in + 28, 6);
  e.state = in[34];
  e.host = in[35];
  e.team = in[36];
  e.chassis = in[37];
  e.id = le::get_i16(in + 38);
  e.main_gun = in[40];
  std::memcpy(e.mounts, in + 41, 4);
  e.reactor = in[45];
  e.shield = in[46];
  return e;
}

void Encode_Vote_Record(const VoteRecord& v, uint8_t* out) {
  const uint8_t bytes[VOTE_RECORD_BYTES] = {v.coop,         v.teams,          v.map,          v.no_regeneration,
                                            v.computer_players, v.item_class, v.chassis_class, v.free_reserve,
                                            v.unlimited_ammo, v.mission,      v.world,        v.difficulty};
  std::memcpy(out, bytes, sizeof bytes);
}

VoteRecord Decode_Vote_Record(const uint8_t* in) {
  VoteRecord v;
  v.coop = in[0];
  v.teams = in[1];
  v.map = in[2];
  v.no_regeneration = in[3];
  v.computer_players = in[4];
  v.item_class = in[5];
  v.chassis_class = in[6];
  v.free_reserve = in[7];
  v.unlimited_ammo = in[8];
  v.mission = in[9];
  v.world = in[10];
  v.difficulty = in[11];
  return v;
}

bool Vote_In_Range(const VoteRecord& v) {
  const bool world_ok = v.world == 1 || v.world == 5 || v.world == 6;
  return v.coop <= 1 && v.teams <= 1 && v.map <= 3 && v.no_regeneration <= 1 &&
         v.computer_players <= MAX_PLAYERS - std::clamp<int32_t>(human_count, 0, MAX_PLAYERS) && v.item_class <= 2 &&
         v.chassis_class <= 2 && v.free_reserve <= 1 && v.unlimited_ammo <= 1 && v.mission >= 1 &&
         v.mission <= MAX_WORLD_MISSIONS && world_ok && v.difficulty <= 3;
}

const char* Rejection_Text(int reason) {
  static constexpr const char* TEXTS[] = {"not rejected",
                                          "game full",
                                          "name already in use",
                                          "no-regeneration game in progress, please try again",
                                          "coop mission in progress, join when complete",
                                          "busy",
                                          "incompatible version",
                                          nullptr,
                                          "Can not join serial game in progress"};
  if (reason < 0 || reason >= static_cast<int>(std::size(TEXTS))) return nullptr;
  return TEXTS[reason];
}

int Find_Player_Index(int32_t id) {
  int found = NO_ROSTER_SLOT;
  for (int i = 0; i < entries(); ++i)
    if (roster[i].id == static_cast<int16_t>(id)) found = i;
  return found;
}

// Over IPX a sender is known by its address as well as the id it claims, so that one machine
// cannot speak for another.
int Find_Sender() {
  if (!rx_from_ipx || serial_link) return Find_Player_Index(last_sender_id);
  int found = NO_ROSTER_SLOT;
  for (int i = 0; i < entries(); ++i)
    if (roster[i].id == static_cast<int16_t>(last_sender_id) && same_bytes(roster[i].send_address, rx_source_node, 6))
      found = i;
  return found;
}

namespace {

// Message 15 with the entry at `index` as it stands, to every other human but the one it names.
void tell_added(int index) {
  uint8_t record[ROSTER_RECORD_BYTES];
  Encode_Roster_Entry(roster[index], record);
  const uint8_t at = static_cast<uint8_t>(index);
  for (int i = 0; i < humans(); ++i) {
    if (i == index || i == own_index) continue;
    const int n = Build_Message(PKT_PLAYER_ADDED, 2, static_cast<const void*>(&at), 1, static_cast<const void*>(record),
                                ROSTER_RECORD_BYTES);
    net_send_to(net_message, n, roster[i].send_address, 0);
  }
}

// The players this machine added (the host) or removed lately, told again once a send interval
// for the drop time: a machine cut off meanwhile learns of them when it is heard again, and one
// that has them already changes nothing.
struct RosterChange {
  int16_t id;
  bool added;
  int32_t time, told;
  bool left = false;  // a removed player that left of its own accord (message 17)
};
constexpr int CHANGES_KEPT = 2 * MAX_PLAYERS;
RosterChange changes[CHANGES_KEPT];
int change_count = 0;

void note_change(int16_t id, bool added) {
  if (change_count == CHANGES_KEPT) {
    std::copy(changes + 1, changes + CHANGES_KEPT, changes);
    --change_count;
  }
  const int32_t now = rtl_clock();
  changes[change_count++] = {id, added, now, now};
}

// The removal of `id` just noted was a leave, not a drop.
void note_left(int16_t id) {
  for (int c = change_count - 1; c >= 0; --c)
    if (changes[c].id == id && !changes[c].added) {
      changes[c].left = true;
      return;
    }
}

// Message 14 naming a removed player, with a fourth byte 1 when it left of its own accord, to
// every other human. A peer unheard lately in the mission is left out: once heard again it is
// first sent what the player had sent (net/catchup.h), and learns of the removal after that.
void tell_removed(const RosterChange& change) {
  uint8_t m[4] = {PKT_DROPPED};
  le::store_u16(m + 1, static_cast<uint16_t>(change.id));
  m[3] = change.left ? 1 : 0;
  const int length = change.left ? 4 : 3;
  bool unheard = false;
  for (int i = 0; i < humans(); ++i) unheard = unheard || Unheard_Lately(i);
  if (!unheard) {
    std::memcpy(net_message, m, sizeof m);
    Send_Message_All(length);
    return;
  }
  for (int i = 0; i < humans(); ++i)
    if (i != own_index && !Unheard_Lately(i)) net_send_to(m, length, roster[i].send_address, 0);
}

}  // namespace

void Repeat_Roster_Changes() {
  if (play_mode == 0) return;
  const int32_t now = rtl_clock();
  int kept = 0;
  for (int c = 0; c < change_count; ++c) {
    RosterChange& change = changes[c];
    if (clock_since(now, change.time) > drop_time()) continue;
    const int index = Find_Player_Index(change.id);
    // An added player gone since, or a removed one back under its id, is no news.
    if (change.added != in_roster(index)) continue;
    if (clock_since(now, change.told) >= send_interval) {
      change.told = now;
      if (change.added)
        tell_added(index);
      else
        tell_removed(change);
    }
    changes[kept++] = change;
  }
  change_count = kept;
}

void Heard_From(int index) {
  if (!in_roster(index)) return;
  const int32_t now = rtl_clock();
  if (index != own_index) Heard_After(index, now);
  if (clock_since(now, roster_last_heard[index]) > 0) roster_last_heard[index] = now;
}

int Add_Player(const RosterEntry& record) {
  if (entries() >= MAX_PLAYERS) Show_Fatal_Error("Adding Player when game full");
  roster_count = entries() + 1;
  int index;
  if (record.state == PLAYER_COMPUTER) {
    index = roster_count - 1;
    clear_entry_extras(index);
    roster[index] = record;
    std::memset(roster[index].send_address, 0, 6);
    const int profile = record.host;
    const int computer = index - humans();
    if (load_profile_hook) load_profile_hook(profile, computer, index);
    roster[index].node[0] = static_cast<uint8_t>(profile);
    roster[index].host = static_cast<uint8_t>(humans() > 0 ? computer % humans() : 0);
    roster[index].name[ROSTER_NAME_CHARS] = 0;
  } else {
    index = humans();
    human_count = index + 1;
    in_game_humans = human_count;
    for (int i = roster_count - 1; i > index; --i) copy_entry_extras(i, i - 1);
    clear_entry_extras(index);
    roster[index] = record;
    roster[index].name[ROSTER_NAME_CHARS] = 0;
    if (own_index >= index) ++own_index;
    const uint8_t own = own_state();
    if (own == PLAYER_VOTED || own == PLAYER_IN_MISSION || own == PLAYER_LOADING) Assign_Drones(1, index);
    roster_last_heard[index] = rtl_clock();
    if (index != own_index) Added_After_Silence(index, roster_last_heard[index]);
  }
  votes[index] = VoteRecord{};
  votes[index].mission = game_options.mission;
  votes[index].world = game_options.world;
  if (roster[index].id > last_player_id) last_player_id = roster[index].id;
  open_kill_tables(index, roster_count);
  return index;
}

int Add_Player_From_Message(int length) {
  if (length < 49) return NO_ROSTER_SLOT;
  const RosterEntry record = Decode_Roster_Entry(net_message + 2);
  // Only the host adds players, never past a full roster or twice under one id.
  if (Find_Sender() != 0 || entries() >= MAX_PLAYERS || Find_Player_Index(record.id) != NO_ROSTER_SLOT ||
      !record_in_range(record) || record.state == PLAYER_SEARCHING || record.state > PLAYER_COMPUTER)
    return NO_ROSTER_SLOT;
  if (record.state != PLAYER_COMPUTER && humans() >= MAX_PLAYERS) return NO_ROSTER_SLOT;
  const int index = Add_Player(record);
  if (team_lists_hook) team_lists_hook(roster[index].team + 1);
  return index;
}

int Handle_Join_Request(int length, int running) {
  if (own_index != 0 || length < JOIN_REQUEST_BYTES) return NO_ROSTER_SLOT;
  const int version = net_message[1];
  RosterEntry candidate;
  std::memcpy(candidate.node, net_message + 2, 6);
  std::memcpy(candidate.network, net_message + 8, 4);
  std::memcpy(candidate.name, net_message + 12, 18);
  candidate.name[ROSTER_NAME_CHARS] = 0;
  std::memcpy(candidate.send_address, candidate.node, 6);
  // A request must come from the node it names, or one machine could enrol another.
  if (rx_from_ipx && !same_bytes(candidate.node, rx_source_node, 6)) return NO_ROSTER_SLOT;

  int reason = 0;
  if (transfer_joiner != NO_ROSTER_SLOT || own_state() == PLAYER_LOADING) reason = 5;
  // A machine is one human: a second name from a node whose player is in the game waits until
  // that player leaves or times out (a restarted program), and one machine cannot fill the
  // game with names. Computer players have no node of their own.
  for (int i = 0; i < humans(); ++i)
    if (same_bytes(roster[i].node, candidate.node, 6) && std::strncmp(roster[i].name, candidate.name, 18) != 0)
      reason = 5;
  if (version != NET_VERSION) reason = 6;
  if (serial_link) reason = 8;
  for (int i = 0; i < entries(); ++i) {
    if (std::strncmp(roster[i].name, candidate.name, 18) != 0) continue;
    if (same_bytes(roster[i].node, candidate.node, 6) && same_bytes(roster[i].network, candidate.network, 4))
      return NO_ROSTER_SLOT;
    reason = 2;
  }
  const uint8_t host_state = own_state();
  if (running && !game_options.coop && game_options.no_regeneration &&
      (host_state == PLAYER_IN_MISSION || host_state == PLAYER_EXITED))
    reason = 3;
  if (running && game_options.coop && coop_mission_in_progress) reason = 4;
  if (entries() >= MAX_PLAYERS) reason = 1;
  if (reason != 0) {
    uint8_t bytes[4];
    le::store_u32(bytes, static_cast<uint32_t>(reason));
    const int n = Build_Message(PKT_REJECTED, 1, static_cast<const void*>(bytes), 4);
    net_send_to(net_message, n, candidate.send_address, 0);
    return NO_ROSTER_SLOT;
  }

  if (running && !game_options.coop)
    for (int i = 0; i < humans(); ++i) {
      votes[i].mission = game_options.mission;
      votes[i].world = game_options.world;
    }
  candidate.team = 0;
  if (running && !game_options.coop && !game_options.teams) {
    int team = 0;
    while (team < TEAM_NUMBERS &&
           std::any_of(roster, roster + entries(), [&](const RosterEntry& e) { return e.team == team; }))
      ++team;
    // Every team number taken: the newcomer shares the last one rather than leaving the lists.
    candidate.team = static_cast<uint8_t>(std::min(team, TEAM_NUMBERS - 1));
    if (team_lists_hook) team_lists_hook(candidate.team + 1);
  }
  int answer;
  candidate.chassis = 1;
  const bool default_loadout = running && !(game_options.coop && !coop_mission_in_progress);
  if (!running) {
    answer = PKT_JOIN_SETUP;
    candidate.state = PLAYER_SETUP;
  } else if (!default_loadout) {
    answer = PKT_JOIN_ARMING;
    candidate.state = PLAYER_READY;
  } else if (host_state == PLAYER_IN_MISSION || host_state == PLAYER_EXITED) {
    answer = PKT_JOIN_IN_PROGRESS;
    candidate.state = PLAYER_VOTED;
  } else {
    answer = PKT_JOIN_ARMING;
    candidate.state = PLAYER_JOINING;
  }
  if (default_loadout) {
    candidate.chassis = static_cast<uint8_t>(2 * std::min<int>(game_options.chassis_class, 2) + 3);
    candidate.main_gun = 1;
    candidate.mounts[0] = 51;
    candidate.reactor = 103;
    candidate.shield = 100;
  }
  last_player_id += 1;
  candidate.id = static_cast<int16_t>(last_player_id);
  const int index = Add_Player(candidate);
  tell_added(index);
  note_change(candidate.id, true);
  Send_Join_Answer(answer, index, candidate.id);
  return index;
}

void Send_Join_Answer(int type, int index, int16_t id) {
  if (!in_roster(index)) return;
  uint8_t address[6];
  std::memcpy(address, roster[index].send_address, 6);
  net_message[0] = PKT_ROSTER_TAIL;
  for (int i = ROSTER_HEAD_RECORDS; i < MAX_PLAYERS; ++i)
    Encode_Roster_Entry(roster[i], net_message + 1 + (i - ROSTER_HEAD_RECORDS) * ROSTER_RECORD_BYTES);
  net_send_to(net_message, ROSTER_TAIL_BYTES, address, 0);

  uint8_t* m = net_message;
  m[0] = static_cast<uint8_t>(type);
  m[1] = static_cast<uint8_t>(entries());
  m[2] = static_cast<uint8_t>(humans());
  m[3] = static_cast<uint8_t>(index);
  le::store_u16(m + 4, static_cast<uint16_t>(id));
  for (int i = 0; i < MAX_PLAYERS; ++i) Encode_Vote_Record(votes[i], m + 6 + i * VOTE_RECORD_BYTES);
  Encode_Vote_Record(game_options, m + 198);
  for (int i = 0; i < ROSTER_HEAD_RECORDS; ++i) Encode_Roster_Entry(roster[i], m + 210 + i * ROSTER_RECORD_BYTES);
  le::store_u16(m + 492, static_cast<uint16_t>(last_player_id));
  net_send_to(net_message, JOIN_ANSWER_BYTES, address, 0);
}

namespace {
// The tail (records 6-15) as it last arrived, with the node it came from.
RosterEntry pending_tail[MAX_PLAYERS - ROSTER_HEAD_RECORDS];
uint8_t pending_tail_node[6] = {};
bool tail_pending = false;
}  // namespace

bool Apply_Roster_Tail(int length) {
  if (length < ROSTER_TAIL_BYTES) return false;
  for (int i = 0; i < MAX_PLAYERS - ROSTER_HEAD_RECORDS; ++i)
    pending_tail[i] = Decode_Roster_Entry(net_message + 1 + i * ROSTER_RECORD_BYTES);
  std::memcpy(pending_tail_node, rx_source_node, 6);
  tail_pending = true;
  return true;
}

bool Apply_Join_Answer(int length) {
  if (length < JOIN_ANSWER_BYTES) return false;
  const uint8_t* m = net_message;
  const int count = m[1], humans_in = m[2], index = m[3];
  if (humans_in < 1 || humans_in > count || count > MAX_PLAYERS || index >= humans_in) return false;
  if (count > ROSTER_HEAD_RECORDS && (!tail_pending || (rx_from_ipx && !same_bytes(pending_tail_node, rx_source_node, 6))))
    return false;
  RosterEntry records[MAX_PLAYERS];
  for (int i = 0; i < ROSTER_HEAD_RECORDS; ++i) records[i] = Decode_Roster_Entry(m + 210 + i * ROSTER_RECORD_BYTES);
  for (int i = ROSTER_HEAD_RECORDS; i < MAX_PLAYERS; ++i) records[i] = pending_tail[i - ROSTER_HEAD_RECORDS];
  VoteRecord in_votes[MAX_PLAYERS];
  const int32_t saved_humans = human_count;
  human_count = humans_in;  // the computer-player limit of a vote follows the answer's humans
  bool ok = true;
  for (int i = 0; i < MAX_PLAYERS; ++i) {
    in_votes[i] = Decode_Vote_Record(m + 6 + i * VOTE_RECORD_BYTES);
    if (i < count && !Vote_In_Range(in_votes[i])) ok = false;
  }
  const VoteRecord options = Decode_Vote_Record(m + 198);
  human_count = saved_humans;
  if (!ok || !Vote_In_Range(options)) return false;
  // The own entry must be this machine: its name and node.
  const RosterEntry& me = records[index];
  if (std::strncmp(me.name, player_handle, 18) != 0 ||
      (ipx_link && !same_bytes(me.node, ipx_get_my_node_address(), 6)))
    return false;
  for (int i = 0; i < count; ++i) {
    if (!record_in_range(records[i])) return false;
    if ((i < humans_in) == (records[i].state == PLAYER_COMPUTER)) return false;
  }

  for (int i = 0; i < MAX_PLAYERS; ++i) {
    clear_entry_extras(i);
    if (i < count) roster[i] = records[i];
    votes[i] = in_votes[i];
  }
  game_options = options;
  roster_count = count;
  human_count = humans_in;
  own_index = index;
  own_id = le::get_u16(m + 4);
  last_player_id = le::get_i16(m + 492);
  const int32_t now = rtl_clock();
  for (int i = 0; i < humans_in; ++i) roster_last_heard[i] = now;
  for (int i = humans_in; i < count; ++i)
    if (load_profile_hook) load_profile_hook(roster[i].node[0], i - humans_in, i);
  tail_pending = false;
  return true;
}

void Ping_Player(int index) {
  if (!in_roster(index)) return;
  const int32_t now = rtl_clock();
  if (pinged_yet && clock_since(now, last_ping_clock) < send_interval) return;
  pinged_yet = true;
  last_ping_clock = now;
  net_message[0] = PKT_PING;
  net_send_to(net_message, 1, roster[index].send_address, 0);
}

void Send_Drop_Notice(int index) {
  if (index == 255) index = Find_Sender();
  if (in_roster(index)) return;
  // Only an id once handed out can be a dropped player's: one above last_player_id is a player
  // whose addition has not arrived here yet, a negative one nobody's.
  if (last_sender_id < 0 || last_sender_id > last_player_id) return;
  // An id the roster holds, heard from another address, is somebody speaking for that player:
  // a notice naming it would drop the real one everywhere.
  if (in_roster(Find_Player_Index(last_sender_id))) return;
  if (!may_answer_stranger(StrangerAnswer::Notice)) return;
  // From a buffer of its own: the message being handled stays in net_message for its handler
  // (a stranger's ping is still answered).
  uint8_t notice[3] = {PKT_DROPPED};
  le::store_u16(notice + 1, static_cast<uint16_t>(last_sender_id));
  net_send_now(notice, sizeof notice, 0);
}

bool Find_Kill_Pair(int length, int* victim, int* killer) {
  if (length < 5) return false;
  *victim = Find_Player_Index(le::get_i16(net_message + 1));
  *killer = Find_Player_Index(le::get_i16(net_message + 3));
  return in_roster(*victim) && in_roster(*killer);
}

namespace {
// Who hosted each computer player, by player ids, and until when: what a host told of one
// before it passed on (a leave) may arrive late, told again after a cut.
struct Hosting {
  int16_t computer, host;
  bool ended;
  int32_t until;
};
constexpr size_t HOSTINGS_KEPT = 4 * MAX_PLAYERS;
std::vector<Hosting> hostings;
}  // namespace

void Note_Computer_Hosts() {
  const int32_t now = rtl_clock();
  std::erase_if(hostings, [now](const Hosting& h) {
    return h.ended && clock_since(now, h.until) > drop_time();
  });
  for (int i = humans(); i < entries(); ++i) {
    if (roster[i].state != PLAYER_COMPUTER || !in_roster(roster[i].host)) continue;
    const int16_t host = roster[roster[i].host].id;
    bool hosts = false;
    for (Hosting& h : hostings) {
      if (h.computer != roster[i].id || h.ended) continue;
      if (h.host == host) {
        hosts = true;
      } else {
        h.ended = true;
        h.until = now;
      }
    }
    if (!hosts && hostings.size() < HOSTINGS_KEPT) hostings.push_back({roster[i].id, host, false, now});
  }
}

bool Speaks_For(int sender, int named) {
  if (!in_roster(sender) || !in_roster(named)) return false;
  if (named == sender) return true;
  if (roster[named].state != PLAYER_COMPUTER) return false;
  if (roster[named].host == sender) return true;
  // Its host here, silent for longer than the stall time, may have left and passed it on
  // meanwhile: another human speaks for it (its new host, told again after a cut).
  const int host = roster[named].host;
  if (sender < humans() && silent_here(host)) return true;
  return std::any_of(hostings.begin(), hostings.end(), [&](const Hosting& h) {
    return h.computer == roster[named].id && h.host == roster[sender].id;
  });
}

void Take_Team(int sender, int length) {
  if (length < 4 || !in_roster(sender)) return;
  const int named = Find_Player_Index(le::get_i16(net_message + 1));
  if (!Speaks_For(sender, named)) return;
  uint8_t team = net_message[3];
  if (team >= TEAM_NUMBERS) return;
  if (game_options.coop) team &= 1;
  roster[named].team = team;
  if (team_lists_hook) team_lists_hook(team + 1);
}

void Set_Own_Comment(const char* text) {
  if (play_mode == 0 || own_index < 0 || own_index >= MAX_PLAYERS) return;
  std::snprintf(player_comments[own_index], COMMENT_BYTES, "%s", text);
}

bool Comment_Blank(const char* text) { return text[0] == 0 || (text[0] == '_' && text[1] == 0); }

void Send_Comment(uint8_t type, const char* text) {
  uint8_t id[2];
  le::store_u16(id, own_id);
  char comment[COMMENT_CHARS] = {};
  if (!Comment_Blank(text)) std::memcpy(comment, text, strnlen(text, COMMENT_CHARS));
  Send_Message_All(Build_Message(type, 2, static_cast<const void*>(id), 2, static_cast<const void*>(comment),
                                 COMMENT_CHARS));
}

void Take_Comment(int sender, int length) {
  if (!in_roster(sender) || length < 3) return;
  char* to = player_comments[sender];
  const int n = std::clamp(length - 3, 0, COMMENT_CHARS);
  std::memcpy(to, net_message + 3, static_cast<size_t>(n));
  to[n] = 0;
  // Nothing said (an empty line, its cursor alone) is no comment: it is not timed to show.
  if (Comment_Blank(to)) {
    to[0] = 0;
    return;
  }
  comment_time[sender] = rtl_clock();
}

void Take_Kill(int sender, int length) {
  int victim, killer;
  if (Find_Kill_Pair(length, &victim, &killer) && Speaks_For(sender, victim)) Record_Kill(victim, killer);
}

bool Pickup_Item_In_Range(int32_t item) { return Is_Gun_Item(item) || Is_Launcher_Item(item); }

bool Loadout_In_Range(uint8_t chassis, uint8_t main_gun, const uint8_t* mounts, uint8_t shield, uint8_t reactor) {
  if (chassis > NUM_CHASSIS) return false;
  if (!Empty_Or(main_gun, Is_Gun_Item)) return false;
  for (int m = 0; m < 4; ++m)
    if (!Empty_Or(mounts[m], Is_Launcher_Item)) return false;
  return Empty_Or(shield, Is_Shield_Item) && Empty_Or(reactor, Is_Reactor_Item);
}

bool Dropped_As_Leave(int length) { return length >= 4 && net_message[0] == PKT_DROPPED && net_message[3] == 1; }

bool Removal_Allowed(int named, int sender, int length) {
  if (Drop_Allowed(named, sender)) return true;
  // A leave told again by any human, of a player silent here: the host and the leaver's
  // watcher may have been cut off when it left, and a player heard lately is no leaver.
  return Dropped_As_Leave(length) && in_roster(sender) && sender < humans() && silent_here(named);
}

bool Drop_Allowed(int named, int sender) {
  if (!in_roster(named)) return false;
  const int h = humans();
  if (roster[named].state == PLAYER_COMPUTER || named >= h) return sender == 0;
  return sender == 0 || (in_roster(sender) && h > 0 && sender == (named + 1) % h);
}

bool Handle_Roster_Message(int length) {
  const uint8_t type = net_message[0];
  if (type != PKT_KEEP_ALIVE && type != PKT_DROPPED && type != PKT_PLAYER_ADDED && type != PKT_LEAVE &&
      type != PKT_PING)
    return false;
  const int sender = Find_Sender();
  // A stranger's keep-alive or ping is told that it is not in the game by the receive loop's
  // row rule (Add_Roster_Rows), not here.
  switch (type) {
    case PKT_KEEP_ALIVE: Take_Catch_Up_Ask(sender, length); break;
    case PKT_PING:
      if (in_roster(sender))
        send_id_message(PKT_KEEP_ALIVE, static_cast<int16_t>(own_id));
      else
        answer_stranger_ping();
      break;
    case PKT_PLAYER_ADDED: Add_Player_From_Message(length); break;
    case PKT_LEAVE:
      if (in_roster(sender) && sender != own_index) {
        const int16_t id = roster[sender].id;
        Remove_Player(sender);
        note_left(id);
        Keep_Removal(id, true);
      }
      break;
    case PKT_DROPPED: {
      if (length < 3) break;
      const int named = Find_Player_Index(le::get_i16(net_message + 1));
      if (!Removal_Allowed(named, sender, length)) break;
      const int16_t id = roster[named].id;
      Remove_Player(named);
      if (Dropped_As_Leave(length)) note_left(id);
      Keep_Removal(id, Dropped_As_Leave(length));
      break;
    }
    default: break;
  }
  return true;
}

int Share_Computer_Players(int selected) {
  const int h = humans();
  for (int i = h; i < entries(); ++i)
    roster[i].host = static_cast<uint8_t>(h > 0 ? (i - h) % h : 0);
  if (selected >= h && selected < entries() && roster[selected].host != own_index) return own_index;
  return selected;
}

void Remove_Player(int index) {
  if (!in_roster(index)) return;
  if (transfer_joiner == index) transfer_joiner = NO_ROSTER_SLOT;
  if (index == own_index) {
    const int by = Find_Sender();
    char text[80];
    if (in_roster(by))
      std::snprintf(text, sizeof text, "%s %s(%d)", "Ejected from game by", roster[by].name, by);
    else
      std::snprintf(text, sizeof text, "%s", "Ejected from game by");
    if (mission_running) {
      // Every other machine may tell it in the same pump: shown once, over the last frame for a
      // second before the mission ends.
      if (!net_abort) {
        draw_text(text, 100, 100, 255);
        present_frame();
        rtl_delay(1000);
      }
      mission_done = 1;
      net_abort = 1;
      return;
    }
    Show_Fatal_Error(text);
  }
  if (roster[index].state == PLAYER_COMPUTER) {
    if (free_profile_hook) free_profile_hook(index - humans());
  } else {
    note_change(roster[index].id, false);
    human_count = std::max(humans() - 1, 0);
  }
  for (int i = index; i + 1 < entries(); ++i) copy_entry_extras(i, i + 1);
  roster_count = entries() - 1;
  clear_entry_extras(roster_count);
  if (own_index > index) --own_index;
  const uint8_t own = own_state();
  if (own == PLAYER_IN_MISSION || own == PLAYER_LOADING) Assign_Drones(-1, index);
  close_kill_tables(index);
}

void Remove_Computer_Players() {
  while (entries() > humans()) Remove_Player(entries() - 1);
}

const char* Format_Player_Label(int index, int with_comment) {
  label[0] = 0;
  if (play_mode == 0 || !in_roster(index)) return label;
  const RosterEntry& e = roster[index];
  const int name_length = static_cast<int>(strnlen(e.name, sizeof e.name));
  int n;
  if (team_game && game_mode == 1)
    n = std::snprintf(label, sizeof label, "%.*s (%s) ", name_length, e.name, (e.team & 1) ? "Evil" : "Good");
  else if (team_game)
    n = std::snprintf(label, sizeof label, "%.*s (%d) ", name_length, e.name, e.team);
  else
    n = std::snprintf(label, sizeof label, "%.*s ", name_length, e.name);
  if (with_comment && n >= 0 && static_cast<size_t>(n) < sizeof label) {
    // The cursor of a line with nothing typed says nothing.
    const char* comment = Comment_Blank(player_comments[index]) ? "" : player_comments[index];
    const int comment_length = static_cast<int>(strnlen(comment, COMMENT_BYTES));
    std::snprintf(label + n, sizeof label - static_cast<size_t>(n), " - %.*s", comment_length, comment);
  }
  return label;
}

int Net_Watch() {
  if (!in_roster(own_index)) return NO_ROSTER_SLOT;
  Repeat_Roster_Changes();
  const int32_t now = rtl_clock();
  if (clock_since(now, roster_last_heard[own_index]) >= stall_time()) return NO_ROSTER_SLOT;
  const int watched = own_index == 0 ? humans() - 1 : own_index - 1;
  if (watched < 0 || watched == own_index || watched >= entries()) return NO_ROSTER_SLOT;
  const int32_t silence = clock_since(now, roster_last_heard[watched]);
  if (silence > drop_time()) {
    send_id_message(PKT_DROPPED, roster[watched].id);
    Remove_Player(watched);
    return watched;
  }
  if (silence > ping_time()) Ping_Player(watched);
  return NO_ROSTER_SLOT;
}

void Send_Keep_Alive(int intervals) {
  if (!in_roster(own_index)) return;
  const int32_t now = rtl_clock();
  if (clock_since(now, roster_last_heard[own_index]) <= intervals * send_interval) return;
  send_id_message(PKT_KEEP_ALIVE, static_cast<int16_t>(own_id));
  roster_last_heard[own_index] = now;
}

void Heard_Playing(int index) {
  if (in_roster(index) && roster[index].state == PLAYER_LOADING) roster[index].state = PLAYER_IN_MISSION;
}

void Send_Mission_Vote(uint8_t mission) {
  if (!in_roster(own_index)) return;
  const RosterEntry& own = roster[own_index];
  le::store_u16(last_vote, own_id);
  last_vote[2] = own.chassis;
  last_vote[3] = mission;
  last_vote[4] = votes[own_index].difficulty;
  last_vote[5] = own.main_gun;
  std::memcpy(last_vote + 6, own.mounts, 4);
  last_vote[10] = own.reactor;
  last_vote[11] = own.shield;
  vote_sent = true;
  Send_Message_All(Build_Message(PKT_MISSION_VOTE, 1, static_cast<const void*>(last_vote), 12));
}

bool Take_Mission_Vote(int sender, int length, int32_t missions) {
  if (!in_roster(sender) || length < MESSAGE_KINDS[PKT_MISSION_VOTE].min_length) return false;
  const uint8_t* m = net_message;
  const int mission = m[4];
  // A design a bot can fly: a chassis, a reactor and a shield, and a gun and launchers (or none).
  const bool flies = m[3] != 0 && m[11] != 0 && m[12] != 0 && Loadout_In_Range(m[3], m[6], m + 7, m[12], m[11]);
  if (mission < 1 || mission > missions || !flies) return false;
  RosterEntry& e = roster[sender];
  e.chassis = m[3];
  e.main_gun = m[6];
  std::memcpy(e.mounts, m + 7, 4);
  e.reactor = m[11];
  e.shield = m[12];
  votes[sender].mission = static_cast<uint8_t>(mission);
  votes[sender].difficulty = std::min<uint8_t>(m[5], 3);
  return true;
}

void Repeat_Mission_Vote() {
  if (vote_sent && own_state() == PLAYER_LOADING)
    Send_Message_All(Build_Message(PKT_MISSION_VOTE, 1, static_cast<const void*>(last_vote), 12));
}

void Send_Keep_Alive_Now() {
  if (play_mode == 0) return;
  send_id_message(PKT_KEEP_ALIVE, static_cast<int16_t>(own_id));
  net_flush();
}

void roster_reset() {
  hostings.clear();
  std::fill(std::begin(votes), std::end(votes), VoteRecord{});
  game_options = VoteRecord{};
  transfer_joiner = NO_ROSTER_SLOT;
  coop_mission_in_progress = 0;
  rx_from_ipx = 0;
  last_ping_clock = 0;
  pinged_yet = false;
  vote_sent = false;
  change_count = 0;
  tail_pending = false;
  std::memset(pending_tail_node, 0, sizeof pending_tail_node);
  stranger_count = 0;
}
