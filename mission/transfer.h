// The world handed to a machine that joins an anarchy game while its mission runs: the joiner
// asks, one in-mission machine sends every object and the kill tables, the others wait, then
// all make the joiner's bot and share the objects out again.
#pragma once

#include <cstdint>

#include "net/catchup.h"
#include "net/net.h"
#include "platform/fixmath.h"

class Player;

// Set while a transfer runs; message 26 clears it.
extern int32_t transfer_running;
// Set when the sender's last record has arrived.
extern uint8_t game_data_end;

// The joiner's side, after the mission has loaded; on failure it sets mission_done.
void Receive_Game_Data();
// The in-mission human asked by message 24 sends the world to the joiner (transfer_joiner).
void Send_Game_Data();
// Every other in-mission human waits while the transfer to transfer_joiner (message 27) runs.
void Wait_For_Game_Data_Sent();
// One message 25 on the joiner. A record that is short, of an unknown kind or out of range
// changes nothing.
void Apply_Game_Data(const uint8_t* message, int length);
// Reloads the height map (the craters made so far go) and makes the joiner's bot.
void Start_Joiner(int32_t index);
// A remote player's bot for a roster index, at that index's start slot; null for an index
// outside the roster.
Player* Create_Network_Player(int32_t index);
// Message 27 to every other in-mission human; message 26 to all.
void Send_Joiner_Notice(int32_t player_id);
void Send_Game_Data_End();

// --- Message 25: one record of the world per message ---

constexpr uint8_t GAME_DATA_PLAYER = 0;    // a player's bot
constexpr uint8_t GAME_DATA_UNIT = 1;      // any other unit, or a placed mine
constexpr uint8_t GAME_DATA_BUILDING = 2;
constexpr uint8_t GAME_DATA_EFFECT = 3;    // a pickup or a ground fire
constexpr uint8_t GAME_DATA_SHOT = 4;      // a shot in flight or a thrown mine
constexpr uint8_t GAME_DATA_KILLS = 5;     // the kill matrix, scores and deaths
constexpr uint8_t GAME_DATA_COUNTER = 6;   // the object counter; the last record
// Behind the counter's fields, while anything was numbered: a count (u8), then so many records
// of the numbered messages the world holds (net/catchup.h), each its player id (i16), floor,
// top (u16 each) and the 32 bits above the floor (u32). A joiner that reads only the counter
// takes the record as before.
constexpr int GAME_DATA_NUMBERS_AT = 6;
constexpr int GAME_DATA_KINDS = 7;
// Each kind's length, type byte included.
constexpr int GAME_DATA_LENGTHS[GAME_DATA_KINDS] = {23, 25, 24, 18, 56, 386, 6};
// Past this many datagrams in a frame the sender pauses a second, so that the joiner's receive
// buffers keep up.
constexpr int32_t TRANSFER_BURST = 32;
// How long the joiner and the waiting machines wait after the sender's last message.
constexpr int32_t TRANSFER_TIMEOUT_TICKS = 1500;

struct GameDataRecord {
  uint8_t kind = 0;
  int32_t index = 0;  // player: roster index
  int32_t type = 0;   // unit: spawn type; building: building type; effect: type; shot: weapon
  FixVector position = zero_vector;
  int32_t script = 0;     // unit
  int32_t rows[2] = {};   // player, unit, building: the death event rows
  int32_t heading = 0;    // player, unit, building
  int32_t id = 0;         // player, unit, building: object id (16 bits travel)
  int32_t amount = 0;     // effect: a pickup's load (-1 full), 0 for other types
  FixMatrix orientation = mat_identity;  // shot
  int32_t owner = 0;      // shot
  int32_t counter = 0;    // counter
  int32_t numbered = 0;   // counter: the records of numbers behind it
  HandedNumbers numbers[HANDED_NUMBERS_MAX] = {};
  uint8_t kills[MAX_PLAYERS * MAX_PLAYERS] = {};  // kills: victim * 16 + killer
  int32_t scores[MAX_PLAYERS] = {};
  int32_t deaths[MAX_PLAYERS] = {};
};

// Writes the record's message 25 (the kind's length, at most 386 bytes) and returns its length.
int Encode_Game_Data(const GameDataRecord& record, uint8_t* message);
// False, with nothing read, for a message that is not 25, of an unknown kind or shorter than
// its kind. The object ids and a pickup's load are read as 16 bits, the ids unsigned.
bool Decode_Game_Data(const uint8_t* message, int length, GameDataRecord* record);

// With "-debug", one console line about the world: "digest <when>: lists <list>:<count> ...
// here <n> hash <8 hex digits>" (README, "Network games").
void Log_World_Digest(const char* when);
// The digest line itself, whatever the mode.
const char* World_Digest(const char* when);

// Back to the start state (tests).
void transfer_reset();
