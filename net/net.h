// The network layer's entry points and option globals used by start-up and shut-down.
#pragma once

#include <cstdint>
#include <vector>

#include "net/messages.h"
#include "platform/fixmath.h"

constexpr int32_t IPX_SOCKET_BASE = 0x6900;
constexpr int32_t IPX_SOCKET_LAST = 0x6999;
constexpr int PLAYER_HANDLE_CHARS = 8;

extern int32_t ipx_socket;
extern char player_handle[PLAYER_HANDLE_CHARS + 1];
extern int32_t net_timeout;
extern int32_t net_timeout_half;
extern int32_t play_mode;  // 0 single player, 1 network game, 2 joining a game in progress
extern int32_t ipx_error_counts[3];
extern uint16_t own_id;  // the local participant's player id


constexpr int MAX_PLAYERS = 16;
constexpr int NO_ROSTER_SLOT = 16;

// One participant of a network game.
struct RosterEntry {
  char name[18] = {};
  uint8_t node[6] = {};
  uint8_t network[4] = {};
  uint8_t send_address[6] = {};
  uint8_t state = 0;  // 6 left the mission, 7 in it, 8 loading, 9 computer player
  uint8_t host = 0;   // a human's rank among the in-game humans
  uint8_t team = 0;
  uint8_t chassis = 0;  // 0 = out
  int16_t id = 0;
  uint8_t main_gun = 0;
  uint8_t mounts[4] = {};
  uint8_t reactor = 0;
  uint8_t shield = 0;
};

extern RosterEntry roster[MAX_PLAYERS];
extern int32_t roster_count;    // entries in use, humans and computer players
extern int32_t own_index;       // the local participant's roster index
extern int32_t in_game_humans;  // humans ranked in the running mission
extern int32_t game_mode;       // 1 single player or cooperative, 2 anarchy
extern int32_t team_game;       // 1 when the players play in teams
extern int32_t no_regeneration;  // network option: spent weapons do not come back
// Network option: the map, 0 full, 1 no map, 2 half, 3 none (0 in cooperative games).
extern int32_t net_map_mode;
extern uint8_t ipx_link;        // the IPX link is the active one
extern uint8_t serial_link;     // the serial link is the active one
// Victim * 16 + killer: how often each participant killed each other.
extern uint8_t kill_matrix[MAX_PLAYERS * MAX_PLAYERS];
// Each participant's count of units destroyed in a cooperative game (+1 the other side's, -1 the
// own side's), by roster index; kept apart from the matrix, whose column 0 holds the kills by
// participant 0.
extern uint8_t kill_counts[MAX_PLAYERS];
// A participant's kill count, values above 200 counting as negative; 0 for an index outside the
// roster.
int Get_Player_Kills(int participant);
// Shields work in a network game; shields drain energy in a network game (the two follow one
// option switch).
extern int32_t network_shields;
extern int32_t net_energy_drain;
// Datagrams per frame as the cockpit's debug lines show them (kept in debug mode).
struct PacketCount {
  int32_t min = 0, sum = 0, samples = 0, max = 0;
};
struct NetPacketStats {
  int32_t errors = 0;
  PacketCount sent, received;
};
extern NetPacketStats net_packet_stats;
// Messages by type, kept in debug mode.
struct NetTypeCount {
  uint16_t sent = 0, received = 0;
};
constexpr int NET_COUNTED_TYPES = 100;
extern NetTypeCount net_type_counts[NET_COUNTED_TYPES];
// The datagrams of the frame under way.
extern int32_t net_frame_sent;
extern int32_t net_frame_received;
// Credits a kill between two roster indexes below roster_count: the matrix, the killer's score
// (-1 for a team mate or himself, else +1 and a longer kill streak), the victim's deaths and
// death streak; the runs they end enter the best lists. Shows "<victim> killed by <killer>".
void Record_Kill(int victim, int killer);
// Per participant: the score (+1 a kill of another side, -1 of the own side) and deaths, and the
// current runs of kills and of deaths without a kill.
extern int32_t scores[MAX_PLAYERS];
extern int32_t deaths[MAX_PLAYERS];
extern int16_t kill_streaks[MAX_PLAYERS];
extern int16_t death_streaks[MAX_PLAYERS];
// The three best runs of each kind, in ascending order: the best is entry 2.
constexpr int BEST_STREAKS = 3;
struct StreakEntry {
  char name[18] = {};
  int16_t length = 0;
};
extern StreakEntry best_kill_streaks[BEST_STREAKS];
extern StreakEntry best_death_streaks[BEST_STREAKS];
// Enters a run of `length` by the participant into a best list: above every shorter entry, below
// an equal one; the shortest entry drops out. A run no longer than the shortest is not entered.
void Add_Streak(int index, int length, StreakEntry* list);
// Player id of the sender of the message being handled.
extern int32_t last_sender_id;

// The roster index of the sender of the message being handled, NO_ROSTER_SLOT when none: the
// entry with id last_sender_id, and for a message that came over IPX also with its send address
// at rx_source_node.
int Find_Sender();
// The roster index of the player with this id (the last match), NO_ROSTER_SLOT when none.
int Find_Player_Index(int32_t id);
// Rank of the in-game human whose machine simulates the object with this id. Fewer than one
// human in the game counts as one, so every object is then simulated here.
int32_t Owner_Rank(int32_t net_id);
// Whether this machine simulates the object with this id.
bool Simulated_Here(int32_t net_id);

// The shared message buffer that Build_Message fills.
constexpr int NET_MESSAGE_SIZE = 512;
extern uint8_t net_message[NET_MESSAGE_SIZE];

// After a roster change (change +1: an entry was inserted at `index`, -1: `index` was removed, 0:
// none; an index below 0 names entry index + 16 as a player who left the mission): ranks the
// humans in the mission (their host bytes, 16 for the others; in_game_humans, own_rank), hands
// each computer player to a human by rank, then lets the mission share its objects out
// (assign_objects_hook). With no human in the mission the ranks stay as they were.
void Assign_Drones(int32_t change, int32_t index);
// The objects' part of Assign_Drones (mission layer, set by the program).
extern void (*assign_objects_hook)(int32_t change, int32_t index);
// This machine's rank among the humans in the mission, as Assign_Drones last found it.
extern int32_t own_rank;
// The last victory value received (message 28).
extern int32_t net_victory;
// Clears the debug statistics; writes them to "stats.log" in the current directory.
void clear_net_stats();
void write_net_stats();
// Ends a frame of the debug statistics: the frame's datagram counts join the totals.
void net_end_frame();
void Alloc_Player_Comments();
void Free_Player_Comments();

// --- What the roster keeps beside its records (same index) ---

// frame_clock of the newest message from each participant.
extern int32_t roster_last_heard[MAX_PLAYERS];
// Each participant's comment (its last typed line) and the clock when it was set.
constexpr int COMMENT_BYTES = 200;
extern char player_comments[MAX_PLAYERS][COMMENT_BYTES];
extern int32_t comment_time[MAX_PLAYERS];

// Message 29 to one participant, at most once per send interval over all of them.
void Ping_Player(int index);
// Removes a participant on this machine; the entries behind it move down with their votes,
// times and comments, and the kill tables with them. A computer player's profile is freed.
void Remove_Player(int index);
// The participant's name with its team, and with `with_comment` " - " and its comment, in a
// shared buffer (a comment of the typing cursor alone as none); empty outside a network game or
// for an index outside the roster.
const char* Format_Player_Label(int index, int with_comment);

// Builds a message in the shared buffer: the type, then `count` pairs (const void* source,
// int byte count); returns its length. Bytes beyond the buffer are dropped.
int Build_Message(int type, int count, ...);
// --- The message layer ---
//
// Over IPX, messages for everybody gather in one datagram, sent to each other human at every
// flush: a count byte, then per message a u16 length L and L bytes, the message followed by
// the sender's own_id (u16). Over the serial link every message travels run-length coded in a
// frame of its own, with the low byte of own_id.

constexpr int NET_BUFFER_BYTES = 512;
extern uint8_t ipx_socket_open;  // the IPX socket is open (the search screen opened it)
extern uint8_t send_buffer[NET_BUFFER_BYTES];
extern uint8_t recv_buffer[NET_BUFFER_BYTES];
// The IPX node the message last returned by net_receive came from.
extern uint8_t rx_source_node[6];

// Queues a message for every other machine: 1, or 0 without a link (or, over the serial link,
// for a message longer than the receiver can join). A serial message too long for one frame
// goes in numbered pieces of type 100, which net_receive joins again.
int net_send_all(const uint8_t* buffer, int length, int repeats);
// Queues the message in the shared buffer for every other machine.
void Send_Message_All(int length);
// Sends the pending datagram to every other human and empties it.
void net_flush();
// How often net_flush ran: what was queued before a change of the count has left.
uint32_t net_flushes();
// Sends messages (each without the sender's id) directly to one address, after what is
// pending, packed into as few datagrams as they fit (over the serial link a frame each).
void net_send_batch_to(const std::vector<std::vector<uint8_t>>& messages, const uint8_t* address);
// Sends a message at once to everybody (after what is pending), or to one send address.
int net_send_now(const uint8_t* buffer, int length, int repeats);
int net_send_to(const uint8_t* buffer, int length, const uint8_t* address, int repeats);
// net_send_to of the shared buffer to every other human in the mission.
void Send_To_In_Mission(int length);
// The next received message, copied into `buffer` (512 bytes) with the sender's id behind it:
// the message's length without the id (the sender's id goes to last_sender_id), 0 when none
// waits, -2 for a serial message that did not decode. A datagram whose layout is broken is
// dropped from the bad message on (counted as IPX error 2).
int net_receive(uint8_t* buffer);
// Datagrams read over IPX since the last call, by their senders: the other humans of the
// roster, or anybody else. The counts start again from 0.
struct DatagramSources {
  int32_t members = 0, strangers = 0;
};
DatagramSources net_take_datagram_sources();
// Reads and drops everything that waits.
void net_drain();
// Closes the IPX socket and the serial port the login opened, and leaves the network game.
void Close_Network();
// The network's fatal stop: the text on a black screen for a second, then on the console; the
// sound stops and the program ends with code 0.
[[noreturn]] void Show_Fatal_Error(const char* text);

// The serial coding of a message (in place): the coded length, the byte sum, then every
// non-zero byte and every run of zeros as 0 and its length (1..80). Returns the coded length,
// or 0 when the coded form would pass 200 bytes.
constexpr int SERIAL_CODED_MAX = 200;
constexpr int SERIAL_MESSAGE_MAX = 100;  // decoded, the sender's id byte included
int net_compress(uint8_t* buffer, int length);
// Decodes a frame's `length` bytes in place: the decoded length, or -2 (byte 0 becomes 255)
// for a bad message.
int net_expand(uint8_t* buffer, int length);
// Offers a crater to the other machines: the human of rank 0 sends message 23 and returns 1 (it
// makes the crater); every other machine returns 0 and makes it when the message arrives.
int Send_Crater(FixVector position, int16_t radius);

// --- Unit and building state messages ---

struct BotNetState;

constexpr int BOT_STATE_MESSAGE_BYTES = 82;
constexpr int DRONE_STATE_RECORD_BYTES = 106;
constexpr int MAX_DRONE_STATE_WORDS = 51;  // the body's word and 50 parts

// Message 0 of a unit's state record.
void Encode_Bot_State(const BotNetState& record, uint8_t* message);
// False, with nothing decoded, when the message is shorter than 82 bytes. The object ids and
// the heading are read unsigned (object ids run past 32767); the other 16- and 8-bit fields
// are widened with their sign.
bool Decode_Bot_State(const uint8_t* message, int length, BotNetState* record);
// Message 2: type, the list's first 16-bit word (the net id), then the list's words from byte 4
// on, 2 * word_count + 4 bytes in all; word_count is held to 1..51. Returns the length.
int Encode_Drone_State(int word_count, const uint8_t* part_states, uint8_t* message);
// Fills a part-state list: the net id (read unsigned) and the words the message
// carries; the rest is 0. `words` (when given) gets how many whole words it carried. False
// when the message is too short to carry an id.
bool Decode_Drone_State(const uint8_t* message, int length, uint8_t* part_states, int* words = nullptr);

void Send_Bot_State(const BotNetState& record);
void Send_Drone_State(int word_count, const uint8_t* part_states);

// A received message 0 or 2 is applied by the object layer (Apply_Bot_State, Apply_Drone_State).

// What Send_Message_All queued, oldest first (the most recent messages only).
const std::vector<std::vector<uint8_t>>& Queued_Messages();
void Clear_Queued_Messages();
// What the net_send_to calls were handed, oldest first, with the send address's first byte in
// front.
const std::vector<std::vector<uint8_t>>& Direct_Messages();

// Keeps a copy of what a sender hands to net_send_to (Direct_Messages).
void net_record_direct(const uint8_t* buffer, int length, const uint8_t* address);

// Back to the start state (tests and benchmarks): every global of the network layer as at
// program start, an empty roster and kill table, nothing queued, the IPX socket closed.
void net_reset();
// The message layer's and the IPX driver's part of it.
void net_link_reset();

// --- Fire messages ---

constexpr int FIRE_MESSAGE_BYTES = 27;
// A discharge as message 1 carries it: the weapon, where it leaves the muzzle, the firing
// orientation (axis1 along the shot) and the id of the unit it is credited to.
struct FireRecord {
  int32_t weapon_type = 0;
  FixVector origin = zero_vector;
  FixMatrix orientation = {zero_vector, zero_vector, zero_vector};
  int32_t owner_id = 0;
};

// Message 1: the type's low byte, the origin, each orientation entry >> 3 as a signed byte
// (held to -128..127), two bytes of 0 and the owner id's low 16 bits.
void Encode_Fire_Record(const FireRecord& record, uint8_t* message);
// False, with nothing decoded, when the message is shorter than 27 bytes. The type is read as
// a signed byte, each orientation entry as its signed byte times 8, the owner id as an unsigned
// 16-bit value (object ids run past 32767).
bool Decode_Fire_Record(const uint8_t* message, int length, FireRecord* record);
// Queues message 1 for every other machine.
void Send_Fire_Record(const FireRecord& record);

// --- The login screen's link settings, kept for the whole run ---

constexpr int MODEM_INIT_CHARS = 20;
constexpr int PHONE_NUMBER_CHARS = 14;
extern int32_t link_com_port;  // COM index 0..3
extern int32_t link_baud;      // 9600, 19200 or 38400
// Each with room for its longest text, the text box's cursor and the terminator.
extern char modem_init_string[MODEM_INIT_CHARS + 2];
extern char phone_number[PHONE_NUMBER_CHARS + 2];
extern int32_t solo_game;       // a single-player game against computer players
extern int32_t last_player_id;  // the last player id handed out
// The modem dialogues (net/modem.h): 1 (true) when connected, the port then open; every
// failure closes the port and leaves its reason on the screen.
int modem_dial();
bool modem_answer();
// Back to the start values (tests).
void link_settings_reset();
