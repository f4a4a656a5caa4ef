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

// Peer 1's keep-alive telling that its highest number is `top`.
Bytes told_numbers(uint16_t top) {
  return {PKT_KEEP_ALIVE, (OWN_ID + 1) & 0xFF, (OWN_ID + 1) >> 8, static_cast<uint8_t>(top), static_cast<uint8_t>(top >> 8)};
}

// Peer 1, heard every second, tells removals numbered 1, 2 and 4 (3 is lost with its datagram)
// and then that its highest is 4: it is asked for what lies above 2, the floor here, once a
// send interval (2 s) while 3 is missing, but not while this machine is a joiner waiting for
// its world. With 3 in, nothing is asked; told 6 while 5 and 6
// are lost (the end of a cut: no later number shows the gap), it is asked above 4, until the
// drop time (40 s) has passed without them: then they count as applied, and are not asked for.
TEST_F(CatchUp, AnyNumberMissingBelowAPeersHighestIsAskedFor) {
  WirePeer one(base, 1);
  ASSERT_TRUE(one.bound());
  open_link(2);
  Forget_Kept_Messages();
  const uint16_t peer = OWN_ID + 1;
  const auto tell = [&](const Bytes& m) {
    std::memcpy(net_message, m.data(), m.size());
    last_sender_id = peer;
    Heard_From(1);
    Take_Catch_Up_Ask(1, static_cast<int>(m.size()));
  };
  for (uint16_t n : {1, 2, 4}) {
    int sender = 1;
    ASSERT_TRUE(take(told(removed(static_cast<uint8_t>(n)), n, peer), &sender));
  }
  struct Step {
    const char* what;
    double seconds;        // after the step before
    uint16_t applied = 0;  // a number applied first (0: none)
    uint16_t top;          // the highest peer 1 tells
    Datagrams sent;        // what this machine sends peer 1
    bool joining = false;
  };
  const Step steps[] = {
      {"3 missing, the world not here yet", 1, 0, 4, {}, true},
      {"3 missing", 1, 0, 4, {datagram({ask(1, 2)})}},
      {"asked a second before", 1, 0, 4, {}},
      {"a send interval on", 1, 0, 4, {datagram({ask(1, 2)})}},
      {"3 in", 1, 3, 4, {}},
      {"5 and 6 lost", 1, 0, 6, {datagram({ask(1, 4)})}},
      {"still missing at 38 s", 38, 0, 6, {datagram({ask(1, 4)})}},
      {"missing past the drop time", 3, 0, 6, {}},
      {"a send interval on", 2, 0, 6, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    machine_advance_us(static_cast<int64_t>(step.seconds * 1e6));
    if (step.applied) {
      int sender = 1;
      ASSERT_TRUE(take(told(removed(static_cast<uint8_t>(step.applied)), step.applied, peer), &sender));
    }
    play_mode = step.joining ? 2 : 1;
    tell(told_numbers(step.top));
    EXPECT_EQ(drain(one), step.sent);
  }
  int sender = 1;
  EXPECT_FALSE(take(told(removed(5), 5, peer), &sender));
  EXPECT_TRUE(take(told(removed(7), 7, peer), &sender));
}

// Once a send interval (2 s) this machine tells the others its highest number, as a 5-byte
// keep-alive queued with the rest, while a number of its is younger than the drop time (40 s):
// nothing before it has numbered anything, nothing twice in an interval, nothing when the
// last number is older.
TEST_F(CatchUp, ThisMachineTellsItsHighestNumberOnceASendIntervalWhileItIsRecent) {
  WirePeer one(base, 1);
  ASSERT_TRUE(one.bound());
  open_link(2);
  Forget_Kept_Messages();
  const Bytes highest_2 = {PKT_KEEP_ALIVE, OWN_ID & 0xFF, OWN_ID >> 8, 2, 0};
  struct Step {
    const char* what;
    double seconds;
    int numbered;  // messages numbered first
    Datagrams sent;
  };
  const Step steps[] = {
      {"nothing numbered", 1, 0, {}},
      {"two numbered", 1, 2, {datagram({told(removed(1), 1), told(removed(2), 2), highest_2})}},
      {"a second on", 1, 0, {}},
      {"a send interval on", 1, 0, {datagram({highest_2})}},
      {"38 s after the last number", 36, 0, {datagram({highest_2})}},
      {"past the drop time", 3, 0, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    machine_advance_us(static_cast<int64_t>(step.seconds * 1e6));
    for (int i = 1; i <= step.numbered; ++i) queue(removed(static_cast<uint8_t>(i)));
    Tell_Numbers();
    net_flush();
    EXPECT_EQ(drain(one), step.sent);
  }
}

// The machine that sends a world has applied peer 1's numbers 1, 2 and 4 and told 3 of its
// own; it hands over its own (floor and top 3) and peer 1's (floor 2, top 4, and of the numbers
// above the floor 4: bit 1). The joiner (another id) then applies none of them again when they
// are told, but peer 1's 3 and 5 and the sender's 4 it applies; a record whose floor lies above
// its top is passed over.
TEST_F(CatchUp, AJoinerAppliesNoneOfTheNumbersItsWorldHolds) {
  open_link(3);
  Forget_Kept_Messages();
  const uint16_t sender_id = OWN_ID, peer = OWN_ID + 1;
  for (uint16_t n : {1, 2, 4}) {
    int sender = 1;
    ASSERT_TRUE(take(told(removed(static_cast<uint8_t>(n)), n, peer), &sender));
  }
  for (uint8_t id : {7, 8, 9}) queue(removed(id));
  HandedNumbers handed[HANDED_NUMBERS_MAX + 1];
  ASSERT_EQ(Applied_Numbers(handed, HANDED_NUMBERS_MAX), 2);
  EXPECT_EQ(handed[0].origin, static_cast<int16_t>(sender_id));
  EXPECT_EQ(handed[0].floor, 3);
  EXPECT_EQ(handed[0].top, 3);
  EXPECT_EQ(handed[1].origin, static_cast<int16_t>(peer));
  EXPECT_EQ(handed[1].floor, 2);
  EXPECT_EQ(handed[1].top, 4);
  EXPECT_EQ(handed[1].above, 2u);
  handed[2] = {static_cast<int16_t>(OWN_ID + 5), 9, 8, 0};

  // The joiner, roster entry 2.
  Forget_Kept_Messages();
  own_id = OWN_ID + 2;
  own_index = 2;
  Take_Applied_Numbers(handed, 3);
  struct Row {
    uint16_t origin, number;
    int from;  // the roster index that tells it
    bool applied;
  };
  const Row rows[] = {{peer, 1, 1, false},       {peer, 2, 0, false},       {peer, 4, 1, false},
                      {peer, 3, 1, true},        {peer, 5, 1, true},        {sender_id, 1, 0, false},
                      {sender_id, 3, 0, false},  {sender_id, 4, 0, true},   {OWN_ID + 5, 9, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.origin << " " << row.number);
    int sender = row.from;
    roster_count = 3;
    roster[1].id = static_cast<int16_t>(peer);
    if (row.origin == OWN_ID + 5) {
      roster_count = 4;
      roster[3].id = static_cast<int16_t>(OWN_ID + 5);
      roster[3].state = PLAYER_IN_MISSION;
      sender = 3;
    }
    EXPECT_EQ(take(told(removed(1), row.number, row.origin), &sender), row.applied);
  }
}

}  // namespace
