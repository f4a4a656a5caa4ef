// What a machine sends a peer heard again after a silence in a mission: the messages that change
// the world for good and left since the peer was last heard, directly, in one datagram; never
// what the send buffer still holds (the flush brings that), nor what left before. Each such
// message carries its first sender's id and number, and a machine applies it once.
#include <cstring>
#include <vector>

#include "mission/state.h"
#include "net/catchup.h"
#include "net/roster.h"
#include "platform/bytes.h"
#include "tests/net/net_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Datagrams = std::vector<Bytes>;

class CatchUp : public NetMachine {
 protected:
  void SetUp() override {
    NetMachine::SetUp();
    send_interval = 200;  // the stall time is 10 s, the drop time 40 s
    net_timeout = 20;
    mission_running = 1;
  }
  // Message 33 naming object `id`, as its sender builds it.
  static Bytes removed(uint8_t id) { return {PKT_OBJECT_REMOVED, id, 0, 0, 0, 0}; }
  // A message as it travels: behind its fields the id of the player who first told it and its
  // number.
  static Bytes told(Bytes m, uint16_t number, uint16_t by = OWN_ID) {
    for (uint16_t v : {by, number}) {
      m.push_back(static_cast<uint8_t>(v));
      m.push_back(static_cast<uint8_t>(v >> 8));
    }
    return m;
  }
  static void queue(const Bytes& m) {
    std::memcpy(net_message, m.data(), m.size());
    Send_Message_All(static_cast<int>(m.size()));
  }
  // Everything waiting at the peer, datagram by datagram.
  static Datagrams drain(WirePeer& p) {
    Datagrams got;
    for (Bytes d; p.receive(d, nullptr, nullptr, 100);) got.push_back(d);
    return got;
  }
  // The message in net_message as the receive loop hands it on from roster index `sender`:
  // whether it is applied, and as whose.
  static bool take(const Bytes& m, int* sender) {
    std::memcpy(net_message, m.data(), m.size());
    return Take_Telling(static_cast<int>(m.size()), sender);
  }
};

// One datagram of messages, each with this machine's id behind it.
Bytes datagram(const Datagrams& messages) { return WirePeer::datagram(messages, OWN_ID); }

// This machine's keep-alive to roster entry `index` asking for what it told above `number`.
Bytes ask(int index, uint16_t number) {
  Bytes m = {PKT_KEEP_ALIVE, OWN_ID & 0xFF, OWN_ID >> 8, 0, 0, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
  le::store_u16(m.data() + 3, static_cast<uint16_t>(OWN_ID + index));
  return m;
}

// Peer 1 is heard at 1 s and then not until 13 s; peer 2 at 1 s and 9 s. Object 7 goes at 0 s,
// 8 at 3 s and 9 at 12.5 s (both flushed); a keep-alive and a removal of 10 wait to be flushed
// as peer 1 is heard again. Peer 1 gets the waiting datagram as everybody does, then 8 and 9
// directly, and is asked for what it told; peer 2, heard 4 s before, only the waiting datagram.
TEST_F(CatchUp, APeerHeardAgainGetsWhatLeftSinceItsSilenceAndNothingTwice) {
  WirePeer one(base, 1), two(base, 2);
  ASSERT_TRUE(one.bound() && two.bound());
  open_link(3);
  Forget_Kept_Messages();
  queue(removed(7));
  net_flush();
  machine_advance_us(1'000'000);
  Heard_From(1);
  Heard_From(2);
  machine_advance_us(2'000'000);
  queue(removed(8));
  net_flush();
  machine_advance_us(6'000'000);
  Heard_From(2);
  machine_advance_us(3'500'000);
  queue(removed(9));
  net_flush();
  drain(one);
  drain(two);
  const Bytes state = {PKT_KEEP_ALIVE, OWN_ID & 0xFF, OWN_ID >> 8};
  queue(state);
  queue(removed(10));
  EXPECT_EQ(Kept_Message_Count(), 4);

  machine_advance_us(500'000);
  Heard_From(2);
  Heard_From(1);
  const auto waiting = datagram({state, told(removed(10), 4)});
  EXPECT_EQ(drain(one), (Datagrams{waiting, datagram({told(removed(8), 2), told(removed(9), 3)}), datagram({ask(1, 0)})}));
  EXPECT_EQ(drain(two), (Datagrams{waiting}));
}

// Nobody is heard from 1 s to 16 s; object 8 goes at 5 s and 9 at 17 s. A player added at 18 s
// gets both, directly: it was not in the roster when they went, and the world it was handed was
// made without them.
TEST_F(CatchUp, APlayerAddedAfterThisMachinesSilenceGetsWhatWentOutDuringIt) {
  WirePeer one(base, 1), late(base, 2);
  ASSERT_TRUE(one.bound() && late.bound());
  open_link(2);
  Forget_Kept_Messages();
  machine_advance_us(1'000'000);
  Heard_From(1);
  machine_advance_us(4'000'000);
  queue(removed(8));
  net_flush();
  machine_advance_us(11'000'000);
  Heard_From(1);  // silent as long, it is sent 8 again
  drain(one);
  machine_advance_us(1'000'000);
  queue(removed(9));
  net_flush();
  drain(one);
  machine_advance_us(1'000'000);
  RosterEntry joiner;
  joiner.state = PLAYER_IN_MISSION;
  joiner.id = OWN_ID + 5;
  net_slot_node(2, joiner.send_address);
  ASSERT_EQ(Add_Player(joiner), 2);
  EXPECT_EQ(drain(late), (Datagrams{datagram({told(removed(8), 1), told(removed(9), 2)})}));

  // Heard every second for longer than the drop time, this machine has no silence to make up
  // for: a player added then gets nothing, though object 10 went a second before.
  Remove_Player(2);
  for (int s = 0; s < 41; ++s) {
    machine_advance_us(1'000'000);
    Heard_From(1);
  }
  queue(removed(10));
  net_flush();
  machine_advance_us(1'000'000);
  Heard_From(1);
  drain(one);
  ASSERT_EQ(Add_Player(joiner), 2);
  EXPECT_TRUE(drain(late).empty());
}

// Which types are numbered, kept and sent again: those that change the world for good (a
// pickup laid, a kill, a pickup taken, a unit or a building removed, a bot brought in). Each
// row sends one message of the type at its catalogue length; peer 1, silent since, is heard
// 11 s later.
TEST_F(CatchUp, OnlyWhatChangesTheWorldForGoodIsNumberedAndSentAgain) {
  WirePeer one(base, 1);
  ASSERT_TRUE(one.bound());
  open_link(2);
  struct Row {
    uint8_t type;
    bool kept;
  };
  const Row rows[] = {{PKT_BOT_STATE, false},  {PKT_FIRE, false},         {PKT_DRONE_STATE, false},
                      {PKT_TRIGGER, false},    {PKT_PICKUP, true},        {PKT_KILL, true},
                      {PKT_COMMENT, false},    {PKT_KEEP_ALIVE, false},   {PKT_EXITED_MISSION, false},
                      {PKT_DROPPED, false},    {PKT_TEAM, false},         {PKT_LEAVE, false},
                      {PKT_MISSION_VOTE, false}, {PKT_CRATER, false},     {PKT_GAME_DATA_END, false},
                      {PKT_VICTORY, false},    {PKT_PICKUP_TAKEN, true},  {PKT_OBJECT_REMOVED, true},
                      {PKT_DRONE_REMOVED, true}, {PKT_IN_MISSION, false}, {PKT_MISSION_STATUS, false},
                      {PKT_SPAWN_PLAYER_BOT, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.type));
    Forget_Kept_Messages();
    Heard_From(1);
    Bytes m(size_t(MESSAGE_KINDS[row.type].max_length), 0x21);
    m[0] = row.type;
    queue(m);
    net_flush();
    EXPECT_EQ(drain(one), (Datagrams{datagram({row.kept ? told(m, 1) : m})}));
    machine_advance_us(11'000'000);
    Heard_From(1);
    Datagrams again = {datagram({ask(1, 0)})};
    if (row.kept) again.insert(again.begin(), datagram({told(m, 1)}));
    EXPECT_EQ(drain(one), again);
  }
}

// A kill told by peer 1 (number 5) is applied once, whoever tells it again; told for peer 1 by
// peer 2 it speaks for peer 1. Nothing is applied of an own message told back, of one told for
// a computer player or for a player not in the roster; a stranger's telling is the handler's to
// judge and marks nothing applied.
TEST_F(CatchUp, AMessageToldAgainIsAppliedOnce) {
  open_link(3);
  roster_count = 4;
  roster[3].state = PLAYER_COMPUTER;
  roster[3].id = OWN_ID + 3;
  Forget_Kept_Messages();
  const Bytes kill = {PKT_KILL, 1, 0, 2, 0};
  const uint16_t peer = OWN_ID + 1;
  struct Row {
    const char* what;
    Bytes message;
    int sender;
    bool applied;
    int as;  // the roster index it is applied as
  };
  const Row rows[] = {
      {"a stranger's", told(kill, 5, peer), NO_ROSTER_SLOT, true, NO_ROSTER_SLOT},
      {"first told", told(kill, 5, peer), 1, true, 1},
      {"told again", told(kill, 5, peer), 1, false, 1},
      {"told again by another", told(kill, 5, peer), 2, false, 2},
      {"another number, told for peer 1", told(kill, 6, peer), 2, true, 1},
      {"an older number, late", told(kill, 2, peer), 1, true, 1},
      {"the older number again", told(kill, 2, peer), 2, false, 2},
      {"an own message told back", told(kill, 1), 1, false, 1},
      {"told for a computer player", told(kill, 1, OWN_ID + 3), 2, false, 2},
      {"told for nobody here", told(kill, 1, OWN_ID + 9), 2, false, 2},
      {"untold", kill, 1, true, 1},
      {"untold, again", kill, 1, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int sender = row.sender;
    EXPECT_EQ(take(row.message, &sender), row.applied);
    if (row.applied) {
      EXPECT_EQ(sender, row.as);
    }
  }
}

// Peer 1 asks for what this machine told above its number 1: numbers 2 and 3 go to it
// directly; an ask naming another player, or one from outside the roster, is not answered.
TEST_F(CatchUp, AnAskIsAnsweredWithWhatWasToldAboveItsNumber) {
  WirePeer one(base, 1);
  ASSERT_TRUE(one.bound());
  open_link(2);
  Forget_Kept_Messages();
  for (uint8_t id : {7, 8, 9}) queue(removed(id));
  net_flush();
  drain(one);
  const auto asks = [](uint16_t named, uint16_t number, int sender) {
    const Bytes m = {PKT_KEEP_ALIVE, 0, 0, static_cast<uint8_t>(named), static_cast<uint8_t>(named >> 8),
                     static_cast<uint8_t>(number), 0};
    std::memcpy(net_message, m.data(), m.size());
    Take_Catch_Up_Ask(sender, static_cast<int>(m.size()));
  };
  asks(OWN_ID + 1, 1, 1);
  asks(OWN_ID, 1, NO_ROSTER_SLOT);
  EXPECT_TRUE(drain(one).empty());
  asks(OWN_ID, 1, 1);
  EXPECT_EQ(drain(one), (Datagrams{datagram({told(removed(8), 2), told(removed(9), 3)})}));
}

// Peer 3 tells a kill at 10 s and leaves at 11 s; peer 1 was last heard at 1 s, peer 2 every
// second. The news of the leave (message 14, its fourth byte 1: a leave, not a drop) goes to
// peer 2 alone. Heard again at 16 s, peer 1 is sent the leaver's kill as peer 3 told it and
// the news of the leave right behind it, before anything told later (which may follow from
// the leave); the news comes again at the next send interval.
TEST_F(CatchUp, APeerBackFromACutGetsWhatALeaverSentBeforeTheLeave) {
  WirePeer one(base, 1), two(base, 2);
  ASSERT_TRUE(one.bound() && two.bound());
  open_link(4);
  Forget_Kept_Messages();
  const uint16_t leaver = OWN_ID + 3;
  machine_advance_us(1'000'000);
  Heard_From(1);
  const Bytes kill = told({PKT_KILL, 3, 1, 1, 1}, 1, leaver);
  for (int s = 2; s <= 11; ++s) {
    machine_advance_us(1'000'000);
    Heard_From(2);
    Heard_From(3);
    if (s == 10) {
      int sender = 3;
      ASSERT_TRUE(take(kill, &sender));
    }
  }
  last_sender_id = leaver;
  net_message[0] = PKT_LEAVE;
  le::store_u16(net_message + 1, leaver);
  ASSERT_TRUE(Handle_Roster_Message(3));
  ASSERT_EQ(Find_Player_Index(leaver), NO_ROSTER_SLOT);
  const Bytes left = {PKT_DROPPED, static_cast<uint8_t>(leaver), static_cast<uint8_t>(leaver >> 8), 1};
  for (int s = 12; s <= 15; ++s) {
    machine_advance_us(1'000'000);
    Heard_From(2);
    Repeat_Roster_Changes();
  }
  EXPECT_TRUE(drain(one).empty());
  EXPECT_EQ(drain(two), (Datagrams{datagram({left}), datagram({left})}));
  machine_advance_us(1'000'000);
  Heard_From(1);
  Repeat_Roster_Changes();  // the news waits for the next send interval
  machine_advance_us(1'000'000);
  Heard_From(1);
  Heard_From(2);
  Repeat_Roster_Changes();
  net_flush();
  EXPECT_EQ(drain(one), (Datagrams{datagram({kill, left}), datagram({ask(1, 0)}), datagram({left})}));
}

}  // namespace
