// The roster of a network game and its services: the records as they travel, the votes and
// agreed options, joining, removing, the sender lookup and the ring of time-out watchers.
#pragma once

#include <cstdint>

#include "mission/state.h"
#include "net/net.h"

constexpr int32_t NET_VERSION = 48;
constexpr int ROSTER_RECORD_BYTES = 47;
constexpr int VOTE_RECORD_BYTES = 12;
constexpr int VOTE_BLOCK_BYTES = (MAX_PLAYERS + 1) * VOTE_RECORD_BYTES;  // 16 votes, then game_options
constexpr int JOIN_ANSWER_BYTES = 494;
constexpr int ROSTER_TAIL_BYTES = 471;
constexpr int JOIN_REQUEST_BYTES = 32;
constexpr int ROSTER_HEAD_RECORDS = 6;  // records 0-5 travel in the join answer, 6-15 in the tail
// The longest name a roster record keeps, its terminator aside.
constexpr int ROSTER_NAME_CHARS = 17;
// The longest typed comment that travels (messages 6 and 36).
constexpr int COMMENT_CHARS = 60;

// Send intervals of silence after which a machine counts as stalled: its own (it judges nobody
// then), or a peer's (shown "about to timeout", and sent what it missed once heard again).
constexpr int32_t STALL_INTERVALS = 5;
// Ticks of silence after which a peer is dropped, pinged, and counted as stalled; all follow
// the send interval, which a mission raises.
inline int32_t drop_time() { return net_timeout * send_interval; }
inline int32_t ping_time() { return net_timeout_half * send_interval; }
inline int32_t stall_time() { return STALL_INTERVALS * send_interval; }
// Ticks from clock reading `then` to `now`; the clock wraps, and so does the difference.
constexpr int32_t clock_since(int32_t now, int32_t then) {
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// Player states (a roster record's state byte).
constexpr uint8_t PLAYER_SEARCHING = 1, PLAYER_SETUP = 2, PLAYER_READY = 3, PLAYER_JOINING = 4,
                  PLAYER_VOTED = 5, PLAYER_EXITED = 6, PLAYER_IN_MISSION = 7, PLAYER_LOADING = 8,
                  PLAYER_COMPUTER = 9;

// One player's wishes for the game, and (as game_options) the agreed ones.
struct VoteRecord {
  uint8_t coop = 0;
  uint8_t teams = 0;
  uint8_t map = 0;
  uint8_t no_regeneration = 0;
  uint8_t computer_players = 0;
  uint8_t item_class = 0;
  uint8_t chassis_class = 0;
  uint8_t free_reserve = 0;
  uint8_t unlimited_ammo = 0;
  uint8_t mission = 1;
  uint8_t world = 1;
  uint8_t difficulty = 0;
};
extern VoteRecord votes[MAX_PLAYERS];
extern VoteRecord game_options;

// The highest player id handed out.
extern int32_t last_player_id;
// The roster index of the joiner a game-data transfer runs for; NO_ROSTER_SLOT when none.
extern int32_t transfer_joiner;
// A cooperative mission is being played (joiners then wait for its end).
extern int32_t coop_mission_in_progress;
// Set by the message layer: the message being handled came over IPX, from rx_source_node.
extern uint8_t rx_from_ipx;

// Calls upward (set by the program): a computer player's profile is read into the profile
// table at `computer_index` for the roster entry; the profile at `computer_index` is freed and
// those behind it move down; the team lists in use grow to at least `count` (Grow_Team_Lists).
extern void (*load_profile_hook)(int profile_number, int computer_index, int roster_index);
extern void (*free_profile_hook)(int computer_index);
extern void (*team_lists_hook)(int count);

// The records as they travel: 47 bytes, field by field. Decoding ends the name.
void Encode_Roster_Entry(const RosterEntry& entry, uint8_t* out);
RosterEntry Decode_Roster_Entry(const uint8_t* in);
void Encode_Vote_Record(const VoteRecord& vote, uint8_t* out);
VoteRecord Decode_Vote_Record(const uint8_t* in);
// Whether every byte of a vote lies in its table; computer players up to 16 - human_count.
bool Vote_In_Range(const VoteRecord& vote);

// The text of a join rejection reason; null for a reason without one.
const char* Rejection_Text(int reason);

// Adds a record on this machine and returns its index; stops the program when 16 are in use.
int Add_Player(const RosterEntry& record);
// Message 15 in net_message (`length` bytes): adds its record. Returns the index, or
// NO_ROSTER_SLOT when the message is refused.
int Add_Player_From_Message(int length);
// The host's answer to the join request in net_message: the new index, or NO_ROSTER_SLOT. A
// node whose human is in the roster under another name is refused as busy (5): one machine is
// one human.
int Handle_Join_Request(int length, int running);
void Send_Join_Answer(int type, int index, int16_t id);
// The joiner's side: a join answer (18-20) and the roster tail (22) in net_message. False, with
// nothing changed, when the message does not hold.
bool Apply_Join_Answer(int length);
bool Apply_Roster_Tail(int length);
// The roster messages every pump reads (10, 14, 15, 17, 29) in net_message, with their sender's
// authority: 15 only from the host; 17 removes its own sender; 14 naming a human only from that
// human's watcher or the host, naming a computer player only from the host, never from an
// unknown sender. A player's ping is answered with a keep-alive to all, an unknown sender's
// with one to that sender alone, at most once a send interval. The receive loop has noted the
// sender heard, and tells an unknown one of its drop (Add_Roster_Rows, net/receive.h). False
// for other types.
bool Handle_Roster_Message(int length);
// Whether message 14 in net_message (`length` bytes) tells of a player who left of its own
// accord: a fourth byte 1, which a machine that removed it after its message 17 adds when it
// tells the removal again.
bool Dropped_As_Leave(int length);
// Whether message 14 in net_message (`length` bytes) from roster index `sender` removes the
// entry `named`: a drop it may make (Drop_Allowed), or a leave any human tells again of a
// player silent here for longer than the stall time.
bool Removal_Allowed(int named, int sender, int length);
// Whether `sender` (a roster index, NO_ROSTER_SLOT when unknown) may drop the entry `named`:
// the host anybody, and a human's watcher (the next human in the ring) that human. Nobody
// outside the roster may: not even a lone player's drop comes from a stranger.
bool Drop_Allowed(int named, int sender);
// Message 5 in net_message: the roster indexes of the victim (bytes 1-2) and the killer (bytes
// 3-4), the last match of each; true only when both are found.
bool Find_Kill_Pair(int length, int* victim, int* killer);
// Whether the roster entry `named` is the sender's own or a computer player the sender hosts,
// hosted within the drop time, or whose host here has been silent for longer than the stall
// time (a human sender): the entries whose bots, teams and kills a sender may speak for. What
// a host told before a computer player passed on, or its new host told before this machine
// learnt of it, may arrive late, after a cut.
bool Speaks_For(int sender, int named);
// Notes who hosts each computer player now (Assign_Drones), and since when a former host no
// longer does.
void Note_Computer_Hosts();
// Message 16 in net_message from roster index `sender`: the named entry's team, taken only when
// the sender speaks for it and the team is a team number (in a cooperative game its side bit
// alone).
void Take_Team(int sender, int length);
// Message 6 or 36 from a roster entry: its comment, 60 characters at most and always ended, and
// the comment's time. A message too short for the sender's id is dropped; a blank comment
// empties the entry's comment and leaves its time.
void Take_Comment(int sender, int length);
// The own roster entry's comment, which the keep-alives carry to the others: only in a network
// game.
void Set_Own_Comment(const char* text);
// Whether a comment says nothing: it is empty, or holds only the typing cursor ("_").
bool Comment_Blank(const char* text);
// A message of `type` to all that carries one player id (u16): keep-alives, drops, leaving and
// ready; the second form carries this machine's own.
void send_id_message(uint8_t type, int16_t id);
inline void send_own_id_message(uint8_t type) { send_id_message(type, static_cast<int16_t>(own_id)); }
// Message 6 or 36 to all: the own id and the comment's first 60 characters; a blank comment
// travels as 60 zeros.
void Send_Comment(uint8_t type, const char* text);
// Message 5 from roster index `sender`: the kill is recorded when both players are known and
// the sender speaks for the victim (the machine that ran the dead bot tells of it).
void Take_Kill(int sender, int length);
// Whether a bot design from a peer holds: chassis 0..7, main gun 0 or 1..10, mounts 0 or
// 50..75, shield 0 or 100..102, reactor 0 or 103..105.
bool Loadout_In_Range(uint8_t chassis, uint8_t main_gun, const uint8_t* mounts, uint8_t shield, uint8_t reactor);
// Whether an item may travel as a pickup: a gun 1..10 or a launcher 50..75.
bool Pickup_Item_In_Range(int32_t item);

// Message 14 to a sender that is not in the roster (255: look it up first), at once: silent for
// a sender in the roster, for an id above last_player_id (its addition has not arrived here
// yet) or below 0 (nobody's), for an id a roster entry holds (heard from another address), and
// for a sender (by its node) told within the send interval. The receive loop calls it for a
// message whose row answers a stranger (net/receive.h).
void Send_Drop_Notice(int index);
// Hands every computer player to a human; returns the selected row, moved to own_index when it
// names a computer player hosted elsewhere.
int Share_Computer_Players(int selected);
// Removes every computer player (from the end).
void Remove_Computer_Players();
// The ring watch between missions: pings, then drops, the own predecessor when it falls silent.
// Returns the index it dropped, NO_ROSTER_SLOT when none.
int Net_Watch();
// Message 10 with the own id and comment when the own last-heard time is `intervals` send
// intervals old.
void Send_Keep_Alive(int intervals);
// Message 10 with the own id, sent and flushed at once, in a network game only: for a machine
// busy with something else (a text box, a pause in a transfer) whose peers must not time it out.
void Send_Keep_Alive_Now();
// Notes that a roster entry was heard from now (never moving the time back); one silent for
// longer than the stall time is sent what it missed of the mission (net/catchup.h).
void Heard_From(int index);
// Tells again the players this machine added (the host's message 15) or removed (message 14)
// within the drop time, once a send interval: a machine cut off meanwhile learns of them when
// it is heard again. Run by every time-out watch.
void Repeat_Roster_Changes();

// A roster entry heard playing its mission (its message 37, or what only a mission sends): one
// still counted as loading has loaded, though its one message 37 went astray.
void Heard_Playing(int index);
// Message 21, the own mission vote, to all: own id, the own entry's chassis, `mission`, the own
// difficulty vote, main gun, the four mounts, reactor and shield. Repeat_Mission_Vote sends the
// last one again while the own entry is loading: the vote screen stops sending once every vote
// is in here, and a peer that missed its copies would wait for it for ever.
void Send_Mission_Vote(uint8_t mission);
void Repeat_Mission_Vote();
// Message 21 in net_message (`length` bytes) from roster entry `sender`, the one check every
// phase makes of it: a mission 1..`missions` (the world's count) and a design a bot can fly (a
// chassis, a reactor and a shield, and a gun and launchers or none, as Loadout_In_Range holds
// them). Then the entry's design and its mission and difficulty votes take the message's values
// and the result is true; otherwise nothing changes.
bool Take_Mission_Vote(int sender, int length, int32_t missions);

// Back to the start state (tests).
void roster_reset();
