// The messages the machines of a network game exchange: one type byte, then fixed fields,
// little-endian and packed. The length is what the sender hands to the message layer, type
// byte included; the layer appends the sender's id behind it.
#pragma once

#include <cstdint>

constexpr uint8_t PKT_BOT_STATE = 0;
constexpr uint8_t PKT_FIRE = 1;
constexpr uint8_t PKT_DRONE_STATE = 2;
constexpr uint8_t PKT_TRIGGER = 3;
constexpr uint8_t PKT_PICKUP = 4;
constexpr uint8_t PKT_KILL = 5;
constexpr uint8_t PKT_COMMENT = 6;
constexpr uint8_t PKT_VOTE = 7;
constexpr uint8_t PKT_OPTIONS = 8;
constexpr uint8_t PKT_JOIN_REQUEST = 9;
constexpr uint8_t PKT_KEEP_ALIVE = 10;
constexpr uint8_t PKT_EXITED_MISSION = 11;
constexpr uint8_t PKT_REJECTED = 12;
// 13 is never sent and counts as a bad type.
constexpr uint8_t PKT_DROPPED = 14;
constexpr uint8_t PKT_PLAYER_ADDED = 15;
constexpr uint8_t PKT_TEAM = 16;
constexpr uint8_t PKT_LEAVE = 17;
constexpr uint8_t PKT_JOIN_SETUP = 18;
constexpr uint8_t PKT_JOIN_ARMING = 19;
constexpr uint8_t PKT_JOIN_IN_PROGRESS = 20;
constexpr uint8_t PKT_MISSION_VOTE = 21;
constexpr uint8_t PKT_ROSTER_TAIL = 22;
constexpr uint8_t PKT_CRATER = 23;
constexpr uint8_t PKT_REQUEST_GAME_DATA = 24;
constexpr uint8_t PKT_GAME_DATA = 25;
constexpr uint8_t PKT_GAME_DATA_END = 26;
constexpr uint8_t PKT_JOINER = 27;
constexpr uint8_t PKT_VICTORY = 28;
constexpr uint8_t PKT_PING = 29;
constexpr uint8_t PKT_READY = 30;
constexpr uint8_t PKT_MISSION_STATES = 31;
constexpr uint8_t PKT_PICKUP_TAKEN = 32;
constexpr uint8_t PKT_OBJECT_REMOVED = 33;
constexpr uint8_t PKT_DRONE_REMOVED = 34;
constexpr uint8_t PKT_REQUEST_MISSION_STATES = 35;
constexpr uint8_t PKT_LOBBY_COMMENT = 36;
constexpr uint8_t PKT_IN_MISSION = 37;
constexpr uint8_t PKT_MISSION_STATUS = 38;
constexpr uint8_t PKT_SPAWN_PLAYER_BOT = 39;
constexpr int PKT_TYPES = 40;

// How a message travels: queued for every other human (Send_Message_All), broadcast at once
// (net_send_now), sent at once to one roster entry (net_send_to), or to every human in the
// mission (Send_To_In_Mission).
enum class Route : uint8_t { None, All, Now, Direct, InMission, AllOrNow, DirectOrAll, AllOrDirect };

struct MessageKind {
  int16_t min_length;  // 0: never sent
  int16_t max_length;
  Route route;
};

// Per type, the lengths its senders state and its route. Message 2 is 2 x (parts + 1) + 4
// bytes (6..106), 11 is 3 or 4, 25 is 6..386 by its sub-type and 31 is 2 x count + 146.
constexpr MessageKind MESSAGE_KINDS[PKT_TYPES] = {
    {82, 82, Route::All},        {27, 27, Route::All},       {6, 106, Route::All},      {10, 10, Route::All},
    {16, 16, Route::All},        {5, 5, Route::All},         {63, 63, Route::All},      {15, 15, Route::All},
    {13, 13, Route::All},        {32, 32, Route::Now},       {3, 3, Route::All},        {3, 4, Route::All},
    {5, 5, Route::Direct},       {0, 0, Route::None},        {3, 3, Route::AllOrNow},   {49, 49, Route::DirectOrAll},
    {4, 4, Route::All},          {3, 3, Route::All},         {494, 494, Route::Direct}, {494, 494, Route::Direct},
    {494, 494, Route::Direct},   {13, 13, Route::All},       {471, 471, Route::Direct}, {15, 15, Route::All},
    {3, 3, Route::Direct},       {6, 386, Route::Direct},    {1, 1, Route::All},        {3, 3, Route::InMission},
    {2, 2, Route::All},          {1, 1, Route::Direct},      {3, 3, Route::All},        {146, 510, Route::AllOrDirect},
    {14, 14, Route::All},        {6, 6, Route::All},         {6, 6, Route::All},        {1, 1, Route::Direct},
    {63, 63, Route::All},        {3, 3, Route::All},         {26, 26, Route::All},      {11, 11, Route::All},
};

// Whether only a machine that has loaded its mission sends the type: its message 37, and what
// its mission's frames send (states, shots, events, kills, craters, removals, its status).
constexpr bool Sent_While_Playing(uint8_t type) {
  switch (type) {
    case PKT_BOT_STATE: case PKT_FIRE: case PKT_DRONE_STATE: case PKT_TRIGGER: case PKT_PICKUP:
    case PKT_KILL: case PKT_CRATER: case PKT_PICKUP_TAKEN: case PKT_OBJECT_REMOVED:
    case PKT_DRONE_REMOVED: case PKT_IN_MISSION: case PKT_MISSION_STATUS: case PKT_SPAWN_PLAYER_BOT:
      return true;
    default: return false;
  }
}

// Copies the message's fields in net_message, from byte 1 on, into `count` destinations given
// as pairs (void* destination, int byte count). False, with nothing copied, when the fields
// reach past the `received` bytes of the message.
bool Parse_Message(int received, int count, ...);
