// The network layer's entry points and option globals used by start-up and shut-down.
#pragma once

#include <cstdint>
#include <vector>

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

constexpr uint8_t PKT_BOT_STATE = 0;
constexpr uint8_t PKT_DRONE_STATE = 2;
constexpr uint8_t PKT_KEEP_ALIVE = 10;
constexpr uint8_t PKT_EXITED_MISSION = 11;
constexpr uint8_t PKT_LEAVE = 17;
constexpr uint8_t PKT_PING = 29;
constexpr uint8_t PKT_OBJECT_REMOVED = 33;
constexpr uint8_t PKT_DRONE_REMOVED = 34;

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
// Victim * 16 + killer; the first byte of participant i's row is its kill count.
extern uint8_t kill_matrix[MAX_PLAYERS * MAX_PLAYERS];
// A participant's kill count: the first byte of its row, values above 200 counting as negative;
// 0 for an index outside the roster.
int Get_Player_Kills(int participant);
// Shields work in a network game; shields drain energy in a network game (the two follow one
// option switch).
extern int32_t network_shields;
extern int32_t net_energy_drain;
// Packets per frame as the cockpit's debug lines show them.
struct PacketCount {
  int32_t min = 0, sum = 0, samples = 0, max = 0;
};
struct NetPacketStats {
  int32_t errors = 0;
  PacketCount sent, received;
};
extern NetPacketStats net_packet_stats;
// Credits a kill between two roster indexes in a network game's tables. Not built yet: nothing
// is recorded.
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
// Player id of the sender of the message being handled.
extern int32_t last_sender_id;

// The roster index whose id is last_sender_id; NO_ROSTER_SLOT when none has it.
int Find_Sender();
// Rank of the in-game human whose machine simulates the object with this id. Fewer than one
// human in the game counts as one, so every object is then simulated here.
int32_t Owner_Rank(int32_t net_id);
// Whether this machine simulates the object with this id.
bool Simulated_Here(int32_t net_id);

// The shared message buffer that Build_Message fills.
constexpr int NET_MESSAGE_SIZE = 512;
extern uint8_t net_message[NET_MESSAGE_SIZE];

int ipx_alloc_packets();
// Shares out the simulation of the mission's objects among the machines. Not built yet: every
// machine simulates what Simulated_Here says.
void Assign_Drones(int32_t first, int32_t own);
void clear_net_stats();
void write_net_stats();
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
// Removes a participant; the entries behind it move down with their times and comments.
void Remove_Player(int index);
// The participant's name with its team, and with `with_comment` " - " and its comment, in a
// shared buffer; empty outside a network game or for an index outside the roster.
const char* Format_Player_Label(int index, int with_comment);

// Builds a message in the shared buffer: the type, then `count` pairs (const void* source,
// int byte count); returns its length. Bytes beyond the buffer are dropped.
int Build_Message(int type, int count, ...);
// Queues the message in the shared buffer for every other machine.
void Send_Message_All(int length);
// Sends the pending datagram to the other machines.
void net_flush();
// Sends the message in the shared buffer to one machine's send address. Not built yet: it is
// only kept (Direct_Messages).
void net_send_to(const uint8_t* address, int length);
// Offers a crater to the other machines: 1 when this machine announced it (and so makes it),
// 0 when another machine will send it.
int Send_Crater(FixVector position, int16_t radius);

// --- Unit and building state messages ---

struct BotNetState;

constexpr int BOT_STATE_MESSAGE_BYTES = 82;
constexpr int DRONE_STATE_RECORD_BYTES = 106;
constexpr int MAX_DRONE_STATE_WORDS = 51;  // the body's word and 50 parts

// Message 0 of a unit's state record.
void Encode_Bot_State(const BotNetState& record, uint8_t* message);
// False, with nothing decoded, when the message is shorter than 82 bytes. 16- and 8-bit
// fields are widened with their sign.
bool Decode_Bot_State(const uint8_t* message, int length, BotNetState* record);
// Message 2: type, the list's first 16-bit word (the net id), then the list's words from byte 4
// on, 2 * word_count + 4 bytes in all; word_count is held to 1..51. Returns the length.
int Encode_Drone_State(int word_count, const uint8_t* part_states, uint8_t* message);
// Fills a part-state list: the net id (widened with its sign) and the words the message
// carries; the rest is 0. `words` (when given) gets how many whole words it carried. False
// when the message is too short to carry an id.
bool Decode_Drone_State(const uint8_t* message, int length, uint8_t* part_states, int* words = nullptr);

void Send_Bot_State(const BotNetState& record);
void Send_Drone_State(int word_count, const uint8_t* part_states);

// A received message 0 or 2 is applied by the object layer (Apply_Bot_State, Apply_Drone_State).

// What Send_Message_All queued, oldest first (the most recent messages only).
const std::vector<std::vector<uint8_t>>& Queued_Messages();
void Clear_Queued_Messages();
// What net_send_to sent, oldest first, with the send address's first byte in front.
const std::vector<std::vector<uint8_t>>& Direct_Messages();

// Back to the start state (tests and benchmarks): every global of the network layer as at
// program start, an empty roster and kill table, nothing queued.
void net_reset();

// --- Fire messages ---

constexpr uint8_t PKT_FIRE = 1;
constexpr int FIRE_MESSAGE_BYTES = 27;
// A discharge: weapon type, origin x, y, z, the nine orientation entries in storage order,
// owner id.
constexpr int FIRE_RECORD_VALUES = 14;

// Message 1: the type's low byte, the origin, each orientation entry >> 3 as a signed byte
// (held to -128..127), two bytes of 0 and the owner id's low 16 bits.
void Encode_Fire_Record(const int32_t* record, uint8_t* message);
// False, with nothing decoded, when the message is shorter than 27 bytes. The type is read as
// a signed byte, each orientation entry as its signed byte times 8, the owner id widened from
// 16 bits with its sign.
bool Decode_Fire_Record(const uint8_t* message, int length, int32_t* record);
// Queues message 1 for every other machine.
void Send_Fire_Record(const int32_t* record);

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
// The modem dialogues: 1 (true) when connected, the port then open. Without a modem driver
// they say the modem cannot be verified, wait a second and fail.
int modem_dial();
bool modem_answer();
// Back to the start values (tests).
void link_settings_reset();
