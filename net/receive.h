// The one receive loop. Every phase that reads the network (the search, the setup screen, the
// screens between missions, the mission) hands it a table of handlers by message type; the loop
// drops the own echoes, finds the sender, notes it as heard and applies the row's sender rule,
// so what a type asks of its sender is written once, in its row.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "net/messages.h"

// Who may send a message of a row's type (the sender is the roster index Find_Sender gives).
enum class From : uint8_t {
  Anyone,     // the handler gets the sender, NO_ROSTER_SLOT for a stranger
  Roster,     // a roster entry; a stranger's message is dropped
  RosterAnswered,  // a roster entry; a stranger gets a drop notice and its message is dropped
  AnyoneAnswered,  // the handler gets the sender, NO_ROSTER_SLOT for a stranger, which also
                   // gets a drop notice (before the handler runs)
  Host,       // roster entry 0 alone
};

// A received message in net_message as a handler sees it.
struct Received {
  uint8_t type;
  int length;   // without the sender's id
  int sender;   // roster index, NO_ROSTER_SLOT when not in the roster
  void* phase;  // what the phase handed to the loop
};

// Takes a message; false ends the reading (the phase is over).
using Take_Fn = bool (*)(const Received& message);

struct MessageRow {
  From from = From::Anyone;
  Take_Fn take = nullptr;  // null: the phase does not read this type
};

struct MessageTable {
  MessageRow rows[PKT_TYPES] = {};
  // A type outside the table, or one the phase does not read, from a roster entry (a
  // stranger's is dropped); null to drop it. False ends the reading.
  bool (*unread)(uint8_t type) = nullptr;
  // The phase reads messages carrying its own id too (the search, before ids are handed out).
  // Otherwise only an own join request is read: the host elects itself by it.
  bool own_echoes = false;
};

// Takes the message in net_message (`length` bytes without the sender's id): a message of a
// known type from a roster entry other than the own refreshes its last-heard time, and one only
// a machine in its mission sends shows that entry loaded (Heard_Playing), whether or not the
// phase reads the type. False when the handler ended the reading.
bool Take_Received(const MessageTable& table, int length, void* phase = nullptr);
// Reads what waits, message by message, while `reading(phase)` holds (null: always). Messages
// that did not decode are skipped. False when a handler ended the reading.
bool Receive_Messages(const MessageTable& table, void* phase = nullptr, bool (*reading)(void* phase) = nullptr);

// Rows that read alike in every phase.
// Message 6 or 36: a roster entry's comment (Take_Comment).
bool Take_Comment_Message(const Received& message);
// Message 16: a team a roster entry speaks for (Take_Team).
bool Take_Team_Message(const Received& message);
// Message 5: a kill the sender speaks for (Take_Kill).
bool Take_Kill_Message(const Received& message);
// A row whose message only shows its sender alive (and, for 37, playing: Take_Received notes it).
bool Heard_Only(const Received& message);
// Messages 10, 14, 15, 17 and 29 (Handle_Roster_Message).
bool Take_Roster_Message(const Received& message);
constexpr MessageRow COMMENT_ROW = {From::RosterAnswered, Take_Comment_Message};
constexpr MessageRow TEAM_ROW = {From::Anyone, Take_Team_Message};
constexpr MessageRow KILL_ROW = {From::Anyone, Take_Kill_Message};
constexpr MessageRow IN_MISSION_ROW = {From::RosterAnswered, Heard_Only};
// The sender rule of a roster message's row (10, 14, 15, 17 or 29): anybody's is read, and a
// stranger's keep-alive or ping also tells it that it is not in the game (the ping is answered
// all the same).
constexpr From Roster_Message_From(uint8_t type) {
  return type == PKT_KEEP_ALIVE || type == PKT_PING ? From::AnyoneAnswered : From::Anyone;
}
// The rows of the roster messages every pump reads (10, 14, 15, 17, 29), each taken by `take`.
constexpr void Add_Roster_Rows(MessageTable& table, Take_Fn take = Take_Roster_Message) {
  for (uint8_t type : {PKT_KEEP_ALIVE, PKT_DROPPED, PKT_PLAYER_ADDED, PKT_LEAVE, PKT_PING})
    table.rows[type] = {Roster_Message_From(type), take};
}
