#include "net/receive.h"

#include <algorithm>

#include "net/net.h"
#include "net/roster.h"

namespace {

bool in_roster(int index) { return index >= 0 && index < std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }

bool known_type(uint8_t type) { return type < PKT_TYPES && MESSAGE_KINDS[type].min_length != 0; }

// Whether the row's rule lets the sender through; a stranger may be told it is not in the game.
// This is the one place that tells it (Send_Drop_Notice): at most once a send interval.
bool sender_passes(From from, int sender) {
  switch (from) {
    case From::Anyone: return true;
    case From::AnyoneAnswered:
      if (!in_roster(sender)) Send_Drop_Notice(NO_ROSTER_SLOT);
      return true;
    case From::Roster: return in_roster(sender);
    case From::RosterAnswered:
      if (in_roster(sender)) return true;
      Send_Drop_Notice(NO_ROSTER_SLOT);
      return false;
    case From::Host: return sender == 0 && in_roster(sender);
  }
  return false;
}

}  // namespace

bool Take_Received(const MessageTable& table, int length, void* phase) {
  const uint8_t type = net_message[0];
  if (!table.own_echoes && static_cast<uint16_t>(last_sender_id) == own_id && type != PKT_JOIN_REQUEST) return true;
  // Looked up before the handler runs: a handler may remove entries and move the rest.
  const int sender = Find_Sender();
  // A stranger's junk is dropped unseen: only a player's bad packet is worth a word.
  const auto unread = [&] { return in_roster(sender) && table.unread ? table.unread(type) : true; };
  if (!known_type(type)) return unread();
  if (in_roster(sender) && sender != own_index) {
    Heard_From(sender);
    if (Sent_While_Playing(type)) Heard_Playing(sender);
  }
  const MessageRow& row = table.rows[type];
  if (!row.take) return unread();
  if (!sender_passes(row.from, sender)) return true;
  return row.take({type, length, sender, phase});
}

bool Receive_Messages(const MessageTable& table, void* phase, bool (*reading)(void* phase)) {
  for (int length; (!reading || reading(phase)) && (length = net_receive(net_message)) != 0;) {
    if (length < 0) continue;
    if (!Take_Received(table, length, phase)) return false;
  }
  return true;
}

bool Take_Comment_Message(const Received& m) {
  Take_Comment(m.sender, m.length);
  return true;
}

bool Take_Team_Message(const Received& m) {
  Take_Team(m.sender, m.length);
  return true;
}

bool Take_Kill_Message(const Received& m) {
  Take_Kill(m.sender, m.length);
  return true;
}

bool Heard_Only(const Received&) { return true; }

bool Take_Roster_Message(const Received& m) {
  Handle_Roster_Message(m.length);
  return true;
}
