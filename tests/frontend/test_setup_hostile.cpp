// Hostile traffic on the setup screen, put on the wire by peers in the test: forged senders,
// players acting beyond their authority and bytes out of their ranges change no roster entry,
// vote or agreed option, and do not end the screen; the same messages sent as they should be
// are taken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/netsetup.h"
#include "net/roster.h"
#include "platform/bytes.h"
#include "tests/net/net_fixture.h"

namespace {

// Player ids as the roster holds them: the host, this machine, a second human and the computer
// player the host runs. Each case's claimed sender id is checked against these, and the node it
// arrives from must match as well.
constexpr uint16_t HOST = 0x0300, ME = 0x0301, OTHER = 0x0302, CPU = 0x0310;

// A fixture that sets up a four-entry roster as seen by a machine that is not the host. `from()`
// delivers one message and lets the setup screen handle it. `state()` snapshots everything a
// message could alter, so each case is judged by comparing the state before and after.
class SetupHostile : public NetMachine {
 protected:
  // The host on slot 1, this machine (index 1) on slot 0, another human on slot 2 and a
  // computer player the host runs.
  void SetUp() override {
    NetMachine::SetUp();
    open_link(3);
    const int slots[3] = {1, 0, 2};
    const uint16_t ids[3] = {HOST, ME, OTHER};
    for (int i = 0; i < 3; ++i) {
      // The slot's node is written as both the send address and the node. A datagram from that
      // slot then matches this entry, while one from another slot under the same id does not.
      net_slot_node(slots[i], roster[i].send_address);
      net_slot_node(slots[i], roster[i].node);
      roster[i].id = static_cast<int16_t>(ids[i]);
      roster[i].state = PLAYER_SETUP;
      std::snprintf(roster[i].name, sizeof roster[i].name, "P%d", i);
      roster_last_heard[i] = rtl_clock();
    }
    roster[3].state = PLAYER_COMPUTER;
    // The computer player's host field is 0, the host's roster index. Only the host may drop it:
    // the host's drop is taken in the second test, and another player's drop is refused.
    roster[3].host = 0;
    roster[3].id = static_cast<int16_t>(CPU);
    std::snprintf(roster[3].name, sizeof roster[3].name, "%s", "CPU");
    roster_count = 4;
    own_index = 1;
    own_id = ME;
    // The highest id issued so far is the computer player's, the last one in the roster.
    last_player_id = CPU;
    // Cleared so a test can see whether a message ended the screen. A countdown of 0 means none is
    // running; the join test sets it to 1.
    net_setup_screen.done = 0;
    net_setup_screen.final_countdown = 0;
    net_setup_screen.selected = 1;
  }
  // Sends a single datagram from the wire slot `slot` carrying the claimed sender id, waits for it
  // to arrive, then runs one pump of the setup screen, so the message is fully handled on return.
  // A forgery is made by giving a slot whose node does not belong to the claimed id.
  void from(int slot, uint16_t claimed, const std::vector<uint8_t>& message) {
    WirePeer peer(base, slot);
    peer.send_ipx(0, TEST_SOCKET, 1, WirePeer::datagram({message}, claimed));
    arrive();
    net_setup_screen.Pump_Messages();
  }
  // Everything the messages could change.
  static std::vector<uint8_t> state() {
    // Concatenates the three counts, every roster entry and vote in encoded record form, and the
    // agreed options. Entries beyond `roster_count` are included too, so a write into an unused
    // entry also shows up as a difference.
    std::vector<uint8_t> s = {static_cast<uint8_t>(roster_count), static_cast<uint8_t>(human_count),
                              static_cast<uint8_t>(own_index)};
    uint8_t record[ROSTER_RECORD_BYTES];
    for (const RosterEntry& e : roster) {
      Encode_Roster_Entry(e, record);
      s.insert(s.end(), record, record + ROSTER_RECORD_BYTES);
    }
    uint8_t vote[VOTE_RECORD_BYTES];
    for (const VoteRecord& v : votes) {
      Encode_Vote_Record(v, vote);
      s.insert(s.end(), vote, vote + VOTE_RECORD_BYTES);
    }
    Encode_Vote_Record(game_options, vote);
    s.insert(s.end(), vote, vote + VOTE_RECORD_BYTES);
    return s;
  }
  static std::vector<uint8_t> vote_message(uint8_t type, VoteRecord v) {
    // A vote message takes 15 bytes and an options message 13. Both carry the encoded record from
    // byte 1, with the rest left zero.
    std::vector<uint8_t> m(type == PKT_VOTE ? 15 : 13, 0);
    m[0] = type;
    Encode_Vote_Record(v, m.data() + 1);
    return m;
  }
  static std::vector<uint8_t> id_message(uint8_t type, uint16_t id) {
    // The id goes low byte first.
    return {type, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
  }
  static std::vector<uint8_t> team(uint16_t id, uint8_t value) {
    return {PKT_TEAM, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), value};
  }
  // A 49-byte player-added message: the type, byte 1 set to 3, and the encoded entry from byte 2.
  static std::vector<uint8_t> added(RosterEntry e) {
    std::vector<uint8_t> m(49, 0);
    m[0] = PKT_PLAYER_ADDED;
    m[1] = 3;
    Encode_Roster_Entry(e, m.data() + 2);
    return m;
  }
  // Starts from a default `VoteRecord` and sets one byte field through a member pointer, so each
  // case differs from the default in that single field.
  static VoteRecord with(uint8_t VoteRecord::*field, uint8_t value) {
    VoteRecord v;
    v.*field = value;
    return v;
  }
  // The default id 0x0320 is not in use by any roster entry, so only the case that passes `OTHER`
  // collides.
  static RosterEntry newcomer(uint8_t state, uint8_t team, uint8_t host, uint16_t id = 0x0320) {
    RosterEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", "NEW");
    e.state = state;
    e.team = team;
    e.host = host;
    e.id = static_cast<int16_t>(id);
    return e;
  }
};

TEST_F(SetupHostile, ForgeriesAndBytesOutOfRangeChangeNothing) {
  const VoteRecord coop = with(&VoteRecord::coop, 1);
  struct Case {
    const char* what;
    int slot;
    uint16_t claimed;
    std::vector<uint8_t> message;
  } cases[] = {
      {"a vote from an unknown sender", 5, 0x0999, vote_message(PKT_VOTE, coop)},
      {"ready from an unknown sender", 5, 0x0999, id_message(PKT_READY, 0)},
      {"a vote under another's id from another node", 2, HOST, vote_message(PKT_VOTE, coop)},
      {"a vote for map 4", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::map, 4))},
      {"a vote for item class 3", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::item_class, 3))},
      {"a vote for chassis class 3", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::chassis_class, 3))},
      {"a vote for mission 0", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::mission, 0))},
      {"a vote for mission 21", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::mission, 21))},
      {"a vote for world 2", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::world, 2))},
      {"a vote for difficulty 4", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::difficulty, 4))},
      {"a vote with teams 2", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::teams, 2))},
      {"a vote with unlimited ammunition 2", 2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::unlimited_ammo, 2))},
      {"a vote for 14 computer players beside 3 humans", 2, OTHER,
       vote_message(PKT_VOTE, with(&VoteRecord::computer_players, 14))},
      {"options from a player other than the host", 2, OTHER, vote_message(PKT_OPTIONS, coop)},
      {"options under the host's id from another node", 2, HOST, vote_message(PKT_OPTIONS, coop)},
      {"options from the host with map 9", 1, HOST, vote_message(PKT_OPTIONS, with(&VoteRecord::map, 9))},
      {"a player added by one who is not the host", 2, OTHER, added(newcomer(PLAYER_SETUP, 0, 0))},
      {"a player added with team 16", 1, HOST, added(newcomer(PLAYER_SETUP, 16, 0))},
      {"a computer player with profile 16", 1, HOST, added(newcomer(PLAYER_COMPUTER, 0, 16))},
      {"a player added under an id in use", 1, HOST, added(newcomer(PLAYER_SETUP, 0, 0, OTHER))},
      {"a leave under the host's id from another node", 2, HOST, id_message(PKT_LEAVE, HOST)},
      {"a drop of the host from one who does not watch it", 2, OTHER, id_message(PKT_DROPPED, HOST)},
      {"a drop of a computer player from one who is not the host", 2, OTHER, id_message(PKT_DROPPED, CPU)},
      {"a drop of this machine from an unknown sender while others remain", 5, 0x0999, id_message(PKT_DROPPED, ME)},
      {"a team for another human", 2, OTHER, team(HOST, 1)},
      {"a team for a computer player another runs", 2, OTHER, team(CPU, 1)},
      {"a team of 16", 2, OTHER, team(OTHER, 16)},
      {"a join answer from a player other than the host", 2, OTHER, std::vector<uint8_t>(494, PKT_JOIN_SETUP)},
  };
  // The cases run in order on the same roster, and a fresh snapshot is taken before each one. A
  // change made by one case therefore fails that case, not a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = state();
    from(c.slot, c.claimed, c.message);
    EXPECT_EQ(state(), before);
    // Even a forged drop of this machine must leave the screen running.
    EXPECT_EQ(net_setup_screen.done, 0);
  }
}

// The steps depend on each other. The options message makes the game cooperative before the team
// message, and the computer player's drop leaves three entries before this machine is dropped.
TEST_F(SetupHostile, TheSameMessagesFromThoseEntitledAreTaken) {
  from(2, OTHER, vote_message(PKT_VOTE, with(&VoteRecord::map, 3)));
  EXPECT_EQ(votes[2].map, 3);
  from(1, HOST, vote_message(PKT_OPTIONS, with(&VoteRecord::coop, 1)));
  EXPECT_EQ(game_options.coop, 1);
  from(2, OTHER, team(OTHER, 7));
  EXPECT_EQ(roster[2].team, 1) << "a cooperative game keeps the side bit";
  from(2, OTHER, id_message(PKT_READY, 0));
  EXPECT_EQ(roster[2].state, PLAYER_READY);
  // The drop comes from the host's node, and the computer player's host field is the host's index,
  // so the entry is removed.
  from(1, HOST, id_message(PKT_DROPPED, CPU));
  EXPECT_EQ(roster_count, 3);
  // The host drops this machine: the screen ends.
  from(1, HOST, id_message(PKT_DROPPED, ME));
  EXPECT_EQ(net_setup_screen.done, 1);
}

// A join request that comes during the countdown is answered as for a running game: 19 while
// the host arms, 20 once it plays.
TEST_F(SetupHostile, AJoinDuringTheCountdownGetsTheRunningGamesAnswer) {
  // This machine becomes the host at index 0 on slot 0, and the former host entry moves to slot 1.
  net_slot_node(0, roster[0].send_address);
  net_slot_node(1, roster[1].send_address);
  own_index = 0;
  own_id = HOST;
  net_setup_screen.final_countdown = 1;
  // The request layout is the type, the version, the requester's node from byte 2, and from byte
  // 12 a name of up to 17 characters plus its terminator.
  std::vector<uint8_t> request(32, 0);
  request[0] = PKT_JOIN_REQUEST;
  request[1] = NET_VERSION;
  net_slot_node(3, request.data() + 2);
  std::snprintf(reinterpret_cast<char*>(request.data() + 12), 18, "%s", "LATE");
  struct Case {
    uint8_t host_state;
    uint8_t answer;
  } cases[] = {{PLAYER_READY, PKT_JOIN_ARMING}, {PLAYER_IN_MISSION, PKT_JOIN_IN_PROGRESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.host_state));
    roster[0].state = c.host_state;
    from(3, 0, request);
    ASSERT_FALSE(Direct_Messages().empty());
    // The answer's kind is carried in the second byte of the last message sent directly to the
    // requester.
    EXPECT_EQ(Direct_Messages().back().at(1), c.answer);
    EXPECT_STREQ(roster[3].name, "LATE");
    EXPECT_EQ(roster[4].id, static_cast<int16_t>(CPU)) << "the computer player moved up";
    // Removes the late joiner so the second case starts again with the computer player at index 3.
    Remove_Player(3);
  }
}

}  // namespace
