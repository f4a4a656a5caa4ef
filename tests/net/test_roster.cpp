// The roster's services on one machine: records as they travel, adding and removing players
// with the tables that follow them, the host's join answers, the sender lookup and the watch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "mission/mission.h"
#include "net/net.h"
#include "net/receive.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "tests/support/reset.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> profile_calls;

RosterEntry human(const char* name, int16_t id, uint8_t node0) {
  RosterEntry e;
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.node[0] = e.send_address[0] = node0;
  e.network[0] = 9;
  e.state = PLAYER_SETUP;
  e.id = id;
  return e;
}

RosterEntry computer(uint8_t profile) {
  RosterEntry e;
  e.state = PLAYER_COMPUTER;
  e.host = profile;  // the profile number travels in the host byte until the entry is added
  e.id = static_cast<int16_t>(100 + profile);
  return e;
}

class Roster : public testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    start_headless_machine();
    profile_calls.clear();
    load_profile_hook = [](int slot, int at, int index) {
      profile_calls.push_back("load " + std::to_string(slot) + " at " + std::to_string(at) + " row " +
                              std::to_string(index));
      std::snprintf(roster[index].name, sizeof roster[index].name, "CPU%d", slot);
    };
    free_profile_hook = [](int at) { profile_calls.push_back("free at " + std::to_string(at)); };
    play_mode = 1;
    roster_count = 0;
    human_count = 0;
    own_index = 0;
    std::snprintf(player_handle, sizeof player_handle, "%s", "HOST");
    Add_Player(human("HOST", 1, 1));
    own_index = 0;
    own_id = 1;
    send_interval = 100;
  }
  void TearDown() override {
    load_profile_hook = nullptr;
    free_profile_hook = nullptr;
    reset_modules();
    machine_shutdown();
  }

  int request(const char* name, uint8_t node0, int version = NET_VERSION) {
    std::memset(net_message, 0, 40);
    net_message[0] = PKT_JOIN_REQUEST;
    net_message[1] = static_cast<uint8_t>(version);
    net_message[2] = node0;
    net_message[8] = 9;
    std::snprintf(reinterpret_cast<char*>(net_message + 12), 18, "%s", name);
    return Handle_Join_Request(JOIN_REQUEST_BYTES, 0);
  }
  // The type and the reason (message 12) of the last direct send.
  static std::pair<int, int> last_direct() {
    const auto& d = Direct_Messages();
    if (d.empty()) return {-1, -1};
    const auto& m = d.back();
    return {m[1], m.size() >= 6 ? static_cast<int>(le::get_u32(m.data() + 2)) : 0};
  }
};

TEST_F(Roster, RecordTravelsFieldByField) {
  RosterEntry e = human("ABCDEFGHIJKLMNOPQ", -2, 0x11);
  e.node[5] = 0x16;
  e.network[3] = 0x24;
  e.send_address[5] = 0x33;
  e.host = 3;
  e.team = 5;
  e.chassis = 7;
  e.main_gun = 12;
  e.mounts[3] = 44;
  e.reactor = 104;
  e.shield = 102;
  uint8_t b[ROSTER_RECORD_BYTES];
  Encode_Roster_Entry(e, b);
  EXPECT_EQ(b[16], 'Q');
  EXPECT_EQ(b[17], 0);
  EXPECT_EQ(b[18], 0x11);
  EXPECT_EQ(b[23], 0x16);
  EXPECT_EQ(b[27], 0x24);
  EXPECT_EQ(b[33], 0x33);
  EXPECT_EQ(b[34], PLAYER_SETUP);
  EXPECT_EQ(b[35], 3);
  EXPECT_EQ(b[36], 5);
  EXPECT_EQ(b[37], 7);
  EXPECT_EQ(b[38], 0xFE);
  EXPECT_EQ(b[39], 0xFF);
  EXPECT_EQ(b[40], 12);
  EXPECT_EQ(b[44], 44);
  EXPECT_EQ(b[45], 104);
  EXPECT_EQ(b[46], 102);
  // A name without an end from a peer is ended at 17 characters.
  std::memset(b, 'X', 18);
  const RosterEntry d = Decode_Roster_Entry(b);
  EXPECT_EQ(std::strlen(d.name), 17u);
  EXPECT_EQ(d.id, -2);
  EXPECT_EQ(d.shield, 102);
}

TEST_F(Roster, HumanJoiningTakesTheFirstComputerPlace) {
  game_mode = 2;
  Add_Player(computer(4));
  Add_Player(computer(7));
  scores[1] = 5;
  deaths[2] = 3;
  kill_matrix[1 * 16 + 2] = 9;  // computer 1 killed by computer 2
  const int at = Add_Player(human("NEW", 5, 2));
  EXPECT_EQ(at, 1);
  EXPECT_EQ(human_count, 2);
  EXPECT_EQ(roster_count, 4);
  EXPECT_STREQ(roster[2].name, "CPU4");
  EXPECT_STREQ(roster[3].name, "CPU7");
  EXPECT_EQ(scores[1], 0);
  EXPECT_EQ(deaths[1], 0);
  EXPECT_EQ(scores[2], 5);
  EXPECT_EQ(deaths[3], 3);
  EXPECT_EQ(kill_matrix[2 * 16 + 3], 9);
  EXPECT_EQ(kill_matrix[1 * 16 + 2], 0);
  EXPECT_EQ(last_player_id, 107);
  // A computer player's node byte 18 keeps its profile, its host byte names its human.
  EXPECT_EQ(roster[2].node[0], 4);
  EXPECT_EQ(roster[2].host, 0);
}

TEST_F(Roster, RemovingAComputerPlayerRemovesThatOne) {
  Add_Player(computer(3));
  Add_Player(computer(8));
  Add_Player(computer(11));
  profile_calls.clear();
  Remove_Player(2);
  EXPECT_EQ(roster_count, 3);
  EXPECT_STREQ(roster[1].name, "CPU3");
  EXPECT_STREQ(roster[2].name, "CPU11");
  EXPECT_EQ(roster[2].node[0], 11);
  ASSERT_EQ(profile_calls.size(), 1u);
  EXPECT_EQ(profile_calls[0], "free at 1");
}

TEST_F(Roster, RemovingBelowTheOwnEntryLowersIt) {
  Add_Player(human("B", 2, 2));
  Add_Player(human("C", 3, 3));
  own_index = 2;
  Remove_Player(1);
  EXPECT_EQ(own_index, 1);
  EXPECT_EQ(human_count, 2);
  EXPECT_STREQ(roster[1].name, "C");
}

TEST_F(Roster, JoinRequestAnswers) {
  Add_Player(human("TAKEN", 2, 2));
  struct Case {
    const char* name;
    uint8_t node;
    int version;
    uint8_t host_state;
    bool full;
    int type;    // -1: no answer
    int reason;  // message 12's reason
  };
  const Case cases[] = {
      {"TAKEN", 7, NET_VERSION, PLAYER_SETUP, false, PKT_REJECTED, 2},
      {"TAKEN", 2, NET_VERSION, PLAYER_SETUP, false, -1, 0},  // asked again: no answer
      {"NEW", 7, NET_VERSION, PLAYER_LOADING, false, PKT_REJECTED, 5},
      {"NEW", 7, 47, PLAYER_SETUP, false, PKT_REJECTED, 6},
      {"NEW", 7, 47, PLAYER_SETUP, true, PKT_REJECTED, 1},  // the later test wins
      // TAKEN's machine under another name: one machine is one human.
      {"OTHER", 2, NET_VERSION, PLAYER_SETUP, false, PKT_REJECTED, 5},
      {"HOST2", 1, NET_VERSION, PLAYER_SETUP, false, PKT_REJECTED, 5},
      {"OTHER", 2, 47, PLAYER_SETUP, false, PKT_REJECTED, 6},
      {"OTHER", 2, NET_VERSION, PLAYER_SETUP, true, PKT_REJECTED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::to_string(c.node));
    roster[0].state = c.host_state;
    const int before = roster_count;
    if (c.full) roster_count = MAX_PLAYERS;
    const size_t sent = Direct_Messages().size();
    EXPECT_EQ(request(c.name, c.node, c.version), NO_ROSTER_SLOT);
    if (c.type < 0) {
      EXPECT_EQ(Direct_Messages().size(), sent);
    } else {
      EXPECT_EQ(last_direct(), std::make_pair(c.type, c.reason));
    }
    roster_count = before;
  }
}

// Fourteen names from one machine: the first joins, the others are turned away as busy and the
// roster keeps its places for other machines. A computer player's node byte holds its profile
// number, which names no machine: a machine whose node looks the same joins.
TEST_F(Roster, OneMachineJoinsUnderOneNameOnly) {
  roster[0].state = PLAYER_SETUP;
  Add_Player(computer(7));
  char name[18];
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE(k);
    std::snprintf(name, sizeof name, "PH%02d", k);
    const int at = request(name, 5);
    if (k == 0) {
      EXPECT_EQ(at, 1);
    } else {
      EXPECT_EQ(at, NO_ROSTER_SLOT);
      EXPECT_EQ(last_direct(), std::make_pair(int(PKT_REJECTED), 5));
    }
  }
  EXPECT_EQ(human_count, 2);
  EXPECT_EQ(roster_count, 3);
  EXPECT_EQ(roster[2].node[0], 7);
  EXPECT_EQ(request("NEW", 7), 2);
  EXPECT_EQ(human_count, 3);
}

TEST_F(Roster, AcceptedJoinGetsTheRosterAndANewId) {
  last_player_id = 4;
  roster[0].state = PLAYER_SETUP;
  const int at = request("NEW", 7);
  ASSERT_EQ(at, 1);
  EXPECT_EQ(roster[1].id, 5);
  EXPECT_EQ(roster[1].state, PLAYER_SETUP);
  EXPECT_EQ(roster[1].chassis, 1);
  const auto& d = Direct_Messages();
  ASSERT_GE(d.size(), 2u);
  const auto& tail = d[d.size() - 2];
  const auto& answer = d.back();
  EXPECT_EQ(tail[0], 7);  // to the joiner's node
  EXPECT_EQ(tail[1], PKT_ROSTER_TAIL);
  EXPECT_EQ(tail.size(), 1u + ROSTER_TAIL_BYTES);
  EXPECT_EQ(answer[1], PKT_JOIN_SETUP);
  EXPECT_EQ(answer.size(), 1u + JOIN_ANSWER_BYTES);
  EXPECT_EQ(answer[2], 2);  // players
  EXPECT_EQ(answer[3], 2);  // humans
  EXPECT_EQ(answer[4], 1);  // its index
  EXPECT_EQ(le::get_u16(answer.data() + 5), 5);
  EXPECT_EQ(le::get_u16(answer.data() + 1 + 492), 5);
}

TEST_F(Roster, JoinerTakesTheAnswerOnlyWhenItHolds) {
  // The host's roster of three humans and a computer player, answered to "JOE" at index 2.
  Add_Player(human("B", 2, 2));
  Add_Player(human("JOE", 3, 3));
  Add_Player(computer(5));
  last_player_id = 3;
  Send_Join_Answer(PKT_JOIN_SETUP, 2, 3);
  const std::vector<uint8_t> tail(Direct_Messages()[Direct_Messages().size() - 2].begin() + 1,
                                  Direct_Messages()[Direct_Messages().size() - 2].end());
  const std::vector<uint8_t> answer(Direct_Messages().back().begin() + 1, Direct_Messages().back().end());

  struct Case {
    const char* what;
    int at;
    uint8_t value;
    bool taken;
  };
  const Case cases[] = {
      {"as sent", 0, 0, true},
      {"more humans than players", 2, 5, false},
      {"seventeen players", 1, 17, false},
      {"own index past the humans", 3, 3, false},
      {"another machine's entry", 3, 1, false},
      {"a vote out of range", 6 + 2 * 12 + 2, 4, false},
      {"options out of range", 198 + 9, 21, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_modules();
    std::snprintf(player_handle, sizeof player_handle, "%s", "JOE");
    play_mode = 1;
    std::memcpy(net_message, tail.data(), tail.size());
    ASSERT_TRUE(Apply_Roster_Tail(ROSTER_TAIL_BYTES));
    std::memcpy(net_message, answer.data(), answer.size());
    if (c.at) net_message[c.at] = c.value;
    profile_calls.clear();
    EXPECT_EQ(Apply_Join_Answer(JOIN_ANSWER_BYTES), c.taken);
    if (c.taken) {
      EXPECT_EQ(roster_count, 4);
      EXPECT_EQ(human_count, 3);
      EXPECT_EQ(own_index, 2);
      EXPECT_EQ(own_id, 3);
      ASSERT_EQ(profile_calls.size(), 1u);
      EXPECT_EQ(profile_calls[0], "load 5 at 0 row 3");
    } else {
      EXPECT_EQ(roster_count, 0);
      EXPECT_TRUE(profile_calls.empty());
    }
  }
}

TEST_F(Roster, PlayerAddedOnlyFromTheHost) {
  ipx_link = 1;
  rx_from_ipx = 1;
  Add_Player(human("B", 2, 2));
  own_index = 1;
  uint8_t record[ROSTER_RECORD_BYTES];
  const auto offer = [&](int16_t sender, uint8_t node0, RosterEntry e) {
    Encode_Roster_Entry(e, record);
    const uint8_t at = 2;
    const int n = Build_Message(PKT_PLAYER_ADDED, 2, static_cast<const void*>(&at), 1,
                                static_cast<const void*>(record), ROSTER_RECORD_BYTES);
    last_sender_id = sender;
    std::memset(rx_source_node, 0, 6);
    rx_source_node[0] = node0;
    return Add_Player_From_Message(n);
  };
  EXPECT_EQ(offer(2, 2, human("C", 3, 3)), NO_ROSTER_SLOT) << "from a guest";
  EXPECT_EQ(offer(1, 5, human("C", 3, 3)), NO_ROSTER_SLOT) << "the host's id from another address";
  EXPECT_EQ(offer(1, 1, human("B2", 2, 3)), NO_ROSTER_SLOT) << "an id already in the roster";
  RosterEntry bad_team = human("C", 3, 3);
  bad_team.team = 16;
  EXPECT_EQ(offer(1, 1, bad_team), NO_ROSTER_SLOT) << "team past the lists";
  EXPECT_EQ(roster_count, 2);
  EXPECT_EQ(offer(1, 1, human("C", 3, 3)), 2);
  EXPECT_EQ(roster_count, 3);
}

// A side that a player takes adds the team lists up to it; a lower one keeps those in use.
TEST_F(Roster, ATakenTeamGrowsTheTeamListsAndNeverShrinksThem) {
  Add_Player(human("B", 2, 2));
  ASSERT_EQ(team_count, 2);
  const struct {
    uint8_t team;
    int32_t lists;
  } steps[] = {{5, 6}, {1, 6}, {15, 16}, {0, 16}};
  for (const auto& step : steps) {
    SCOPED_TRACE(int(step.team));
    net_message[0] = PKT_TEAM;
    le::store_u16(net_message + 1, 2);
    net_message[3] = step.team;
    Take_Team(1, 4);
    EXPECT_EQ(roster[1].team, step.team);
    EXPECT_EQ(team_count, step.lists);
  }
}

TEST_F(Roster, FindSenderOverIpxNeedsTheAddress) {
  Add_Player(human("B", 2, 2));
  last_sender_id = 2;
  rx_from_ipx = 1;
  ipx_link = 1;
  rx_source_node[0] = 2;
  EXPECT_EQ(Find_Sender(), 1);
  rx_source_node[0] = 3;
  EXPECT_EQ(Find_Sender(), NO_ROSTER_SLOT) << "an impostor";
  rx_from_ipx = 0;
  EXPECT_EQ(Find_Sender(), 1) << "a lookup by id alone";
  EXPECT_EQ(Find_Player_Index(2), 1);
  EXPECT_EQ(Find_Player_Index(9), NO_ROSTER_SLOT);
}

TEST_F(Roster, WatchPingsThenDropsThePredecessor) {
  // One human alone watches nobody.
  roster_last_heard[0] = rtl_clock();
  machine_advance_us(30'000'000);
  roster_last_heard[0] = rtl_clock();
  Net_Watch();
  EXPECT_EQ(roster_count, 1);

  Add_Player(human("B", 2, 2));
  const int32_t start = rtl_clock();
  roster_last_heard[1] = start;
  const size_t direct = Direct_Messages().size();
  machine_advance_us(10'500'000);  // 10.5 s: past half the time-out
  roster_last_heard[0] = rtl_clock();
  Net_Watch();
  ASSERT_EQ(Direct_Messages().size(), direct + 1);
  EXPECT_EQ(Direct_Messages().back()[1], PKT_PING);
  EXPECT_EQ(roster_count, 2);

  // A machine that itself stalled judges nobody.
  machine_advance_us(10'000'000);
  Net_Watch();
  EXPECT_EQ(roster_count, 2);

  roster_last_heard[0] = rtl_clock();
  Clear_Queued_Messages();
  Net_Watch();
  EXPECT_EQ(roster_count, 1);
  ASSERT_FALSE(Queued_Messages().empty());
  EXPECT_EQ(Queued_Messages().back(), (std::vector<uint8_t>{PKT_DROPPED, 2, 0}));
}

TEST_F(Roster, ComputerPlayersAreSharedAmongTheHumans) {
  Add_Player(human("B", 2, 2));
  for (uint8_t p = 0; p < 3; ++p) Add_Player(computer(p));
  EXPECT_EQ(Share_Computer_Players(2), 2);
  EXPECT_EQ(roster[2].host, 0);
  EXPECT_EQ(roster[3].host, 1);
  EXPECT_EQ(roster[4].host, 0);
  EXPECT_EQ(Share_Computer_Players(3), 0) << "a row hosted elsewhere becomes the own one";
}

TEST_F(Roster, RejectionTexts) {
  EXPECT_STREQ(Rejection_Text(2), "name already in use");
  EXPECT_STREQ(Rejection_Text(1), "game full");
  EXPECT_EQ(Rejection_Text(7), nullptr);
  EXPECT_EQ(Rejection_Text(-1), nullptr);
  EXPECT_EQ(Rejection_Text(9), nullptr);
}

}  // namespace

namespace {

// Four humans (ids 1..4, nodes 1..4) and a computer player (id 100); this machine is index 1.
class RosterAuthority : public Roster {
 protected:
  void SetUp() override {
    Roster::SetUp();
    for (int16_t id = 2; id <= 4; ++id) Add_Player(human(("P" + std::to_string(id)).c_str(), id, static_cast<uint8_t>(id)));
    Add_Player(computer(0));
    own_index = 1;
    own_id = 2;
    ipx_link = 1;
    rx_from_ipx = 1;
  }
  // Message `type` naming `id`, sent by the player with `sender_id` from `node0`, taken by the
  // receive loop with the pumps' roster rows (or by the roster's handler alone).
  void receive(uint8_t type, int16_t id, int16_t sender_id, uint8_t node0, bool handler_alone = false) {
    uint8_t bytes[2];
    le::store_u16(bytes, static_cast<uint16_t>(id));
    Build_Message(type, 1, static_cast<const void*>(bytes), 2);
    last_sender_id = sender_id;
    std::memset(rx_source_node, 0, 6);
    rx_source_node[0] = node0;
    if (handler_alone) {
      Handle_Roster_Message(3);
      return;
    }
    MessageTable rows;
    Add_Roster_Rows(rows);
    Take_Received(rows, 3);
  }
  static int32_t notices() { return net_type_counts[PKT_DROPPED].sent; }
};

// A leave told again (message 14 with a fourth byte 1) by P3, neither the host nor P4's
// watcher: it removes P4 only when P4 has been silent here for longer than the stall time
// (five send intervals), as a leaver is; a plain drop from P3 removes nobody.
TEST_F(RosterAuthority, ALeaveToldAgainByAnyHumanRemovesOnlyAPlayerSilentHere) {
  struct Case {
    const char* what;
    bool leave;
    int32_t silent;  // ticks since P4 was heard
    bool removed;
  };
  const Case cases[] = {
      {"a leave, P4 heard lately", true, 4 * send_interval, false},
      {"a drop, P4 silent", false, 6 * send_interval, false},
      {"a leave, P4 silent", true, 6 * send_interval, true},
  };
  MessageTable rows;
  Add_Roster_Rows(rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Find_Player_Index(4), 3);
    roster_last_heard[3] = rtl_clock() - c.silent;
    const uint8_t m[4] = {PKT_DROPPED, 4, 0, 1};
    std::memcpy(net_message, m, sizeof m);
    last_sender_id = 3;
    std::memset(rx_source_node, 0, 6);
    rx_source_node[0] = 3;
    Take_Received(rows, c.leave ? 4 : 3);
    EXPECT_EQ(Find_Player_Index(4) == NO_ROSTER_SLOT, c.removed);
  }
}

// The computer player passes from P1, which left the mission, to P2: P1 still speaks for it for
// the drop time (what it told before may come late, told again after a cut), P3 only once its
// host has been silent here for longer than the stall time.
TEST_F(RosterAuthority, AFormerHostSpeaksForItsComputerPlayerForTheDropTime) {
  for (int i = 0; i < 4; ++i) roster[i].state = PLAYER_IN_MISSION;
  Assign_Drones(0, 0);
  EXPECT_TRUE(Speaks_For(0, 4));
  roster[0].state = PLAYER_EXITED;
  Assign_Drones(0, -MAX_PLAYERS);
  ASSERT_EQ(roster[4].host, 1);
  EXPECT_TRUE(Speaks_For(1, 4));
  EXPECT_TRUE(Speaks_For(0, 4));
  EXPECT_FALSE(Speaks_For(2, 4));
  machine_advance_us(int64_t(net_timeout) * send_interval * 10'000 + 10'000);
  for (int i = 0; i < 4; ++i) roster_last_heard[i] = rtl_clock();
  Assign_Drones(0, 0);
  EXPECT_FALSE(Speaks_For(0, 4));
  EXPECT_TRUE(Speaks_For(1, 4));
  // Hosted by P4, silent here for longer than the stall time (five send intervals), it may
  // have passed on meanwhile: any human speaks for it.
  roster[4].host = 3;
  EXPECT_FALSE(Speaks_For(2, 4));
  roster_last_heard[3] = rtl_clock() - 6 * send_interval;
  EXPECT_TRUE(Speaks_For(2, 4));
}

TEST_F(RosterAuthority, DropsAndLeavesOnlyFromThoseAllowed) {
  struct Case {
    const char* what;
    uint8_t type;
    int16_t named, sender;
    uint8_t node;
    int16_t gone;  // 0: nobody removed
  };
  const Case cases[] = {
      {"14 from the named one's watcher", PKT_DROPPED, 3, 4, 4, 3},
      {"14 from another human", PKT_DROPPED, 3, 1 + 0, 5, 0},  // host id from a foreign node
      {"14 from a human not its watcher", PKT_DROPPED, 4, 2, 2, 0},
      {"14 from the host", PKT_DROPPED, 4, 1, 1, 4},
      {"14 naming a computer player from a human", PKT_DROPPED, 100, 4, 4, 0},
      {"14 naming a computer player from the host", PKT_DROPPED, 100, 1, 1, 100},
      {"14 naming nobody", PKT_DROPPED, 77, 1, 1, 0},
      {"17 from its sender", PKT_LEAVE, 0, 4, 4, 4},
      {"17 from an impostor", PKT_LEAVE, 0, 4, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    receive(c.type, c.named, c.sender, c.node);
    if (c.gone == 0) {
      EXPECT_EQ(roster_count, 5);
    } else {
      EXPECT_EQ(roster_count, 4);
      EXPECT_EQ(Find_Player_Index(c.gone), NO_ROSTER_SLOT);
    }
  }
}

// The receive loop tells a stranger, at most once a send interval by the node it sends from;
// the roster's handler itself tells nobody. A stranger's ping is answered to it alone, at most
// once a send interval; a player's to all.
TEST_F(RosterAuthority, UnknownSendersGetADropNoticeOnceASendInterval) {
  debug_mode = 1;
  last_player_id = 6;
  const int32_t before = notices();
  receive(PKT_KEEP_ALIVE, 0, 5, 5);  // id 5 was handed out and is no longer here
  EXPECT_EQ(notices(), before + 1);
  // Within the interval: nothing more told; the ping answered to node 5 alone.
  Clear_Queued_Messages();
  const size_t directs = Direct_Messages().size();
  receive(PKT_PING, 0, 5, 5);
  receive(PKT_KEEP_ALIVE, 0, 5, 5);
  receive(PKT_PING, 0, 5, 5);
  EXPECT_EQ(notices(), before + 1);
  EXPECT_TRUE(Queued_Messages().empty());
  ASSERT_EQ(Direct_Messages().size(), directs + 1);
  EXPECT_EQ(Direct_Messages().back(), (std::vector<uint8_t>{5, PKT_KEEP_ALIVE, 2, 0}));
  // Another node is another sender.
  receive(PKT_KEEP_ALIVE, 0, 6, 6);
  EXPECT_EQ(notices(), before + 2);
  // 99 ticks on, still nothing; 100 on, told and answered again.
  machine_advance_us(990'000);
  receive(PKT_PING, 0, 5, 5);
  EXPECT_EQ(notices(), before + 2);
  machine_advance_us(10'000);
  receive(PKT_PING, 0, 5, 5);
  EXPECT_EQ(notices(), before + 3);
  EXPECT_EQ(Direct_Messages().size(), directs + 2);
  // A player's ping: a keep-alive queued for all.
  receive(PKT_PING, 0, 3, 3);
  ASSERT_EQ(Queued_Messages().size(), 1u);
  EXPECT_EQ(Queued_Messages().back(), (std::vector<uint8_t>{PKT_KEEP_ALIVE, 2, 0}));
  // The handler alone: no notice.
  machine_advance_us(1'000'000);
  receive(PKT_PING, 0, 5, 5, true);
  receive(PKT_KEEP_ALIVE, 0, 5, 5, true);
  EXPECT_EQ(notices(), before + 3);
  // One not yet added here (an id above last_player_id), or under a negative id, learns
  // nothing; nor does a player of the roster, nor a leave, drop or addition from a stranger.
  machine_advance_us(1'000'000);
  receive(PKT_KEEP_ALIVE, 0, 9, 9);
  receive(PKT_PING, 0, 9, 9);
  receive(PKT_KEEP_ALIVE, 0, -1, 10);
  receive(PKT_PING, 0, -1, 10);
  receive(PKT_KEEP_ALIVE, 0, 4, 4);
  receive(PKT_LEAVE, 0, 5, 5);
  receive(PKT_DROPPED, 3, 5, 5);
  EXPECT_EQ(notices(), before + 3);
  EXPECT_EQ(roster_count, 5);
}

TEST_F(RosterAuthority, ADropNoticeNeverNamesAPlayerOfTheRoster) {
  debug_mode = 1;
  last_player_id = 6;
  const int32_t before = notices();
  // P3's id from a foreign node is somebody else speaking, not a dropped P3: a notice naming
  // id 3 would drop the real P3 everywhere.
  receive(PKT_KEEP_ALIVE, 0, 3, 9);
  receive(PKT_PING, 0, 3, 9);
  EXPECT_EQ(notices(), before);
  EXPECT_EQ(roster_count, 5);
  // Id 5 was handed out and is no longer here: that player learns of its drop, by a notice of
  // its own (the message handled stays in net_message).
  receive(PKT_KEEP_ALIVE, 0, 5, 5);
  EXPECT_EQ(notices(), before + 1);
  EXPECT_EQ(net_message[0], PKT_KEEP_ALIVE);
  machine_advance_us(1'000'000);
  last_sender_id = 5;
  Send_Drop_Notice(255);
  EXPECT_EQ(notices(), before + 2);
  // Sent at once, not queued.
  for (const auto& m : Queued_Messages()) EXPECT_NE(m[0], PKT_DROPPED);
}

}  // namespace

namespace {

// The messages of `type` sent directly since `from`, by the first byte of their address.
std::vector<int> directs_of(uint8_t type, size_t from) {
  std::vector<int> to;
  const auto& d = Direct_Messages();
  for (size_t i = from; i < d.size(); ++i)
    if (d[i].size() > 1 && d[i][1] == type) to.push_back(d[i][0]);
  return to;
}

}  // namespace

// The host adds D while B and C are in the game, and later B goes. Once a send interval (1 s
// here) for the drop time (20 intervals) after each change, the host tells D's record again to
// every other human but D, and B's removal to all; then it stops.
TEST_F(Roster, AddsAndRemovalsAreToldAgainForTheDropTime) {
  Add_Player(human("B", 2, 2));
  Add_Player(human("C", 3, 3));
  last_player_id = 3;
  ASSERT_EQ(request("D", 4), 3);
  size_t seen = Direct_Messages().size();
  EXPECT_EQ(directs_of(PKT_PLAYER_ADDED, 0), (std::vector<int>{2, 3}));

  machine_advance_us(500'000);
  Repeat_Roster_Changes();
  EXPECT_TRUE(directs_of(PKT_PLAYER_ADDED, seen).empty()) << "not before a send interval";
  machine_advance_us(600'000);
  Repeat_Roster_Changes();
  const auto again = directs_of(PKT_PLAYER_ADDED, seen);
  EXPECT_EQ(again, (std::vector<int>{2, 3}));
  // The record as it stands: index 3, id 4, named D.
  const auto& told = Direct_Messages().back();
  ASSERT_EQ(told.size(), 1u + 49);
  EXPECT_EQ(told[2], 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(told.data() + 3), "D");
  EXPECT_EQ(le::get_i16(told.data() + 3 + 38), 4);

  Remove_Player(1);  // B
  Clear_Queued_Messages();
  seen = Direct_Messages().size();
  machine_advance_us(1'100'000);
  Repeat_Roster_Changes();
  EXPECT_EQ(directs_of(PKT_PLAYER_ADDED, seen), (std::vector<int>{3})) << "B is gone";
  EXPECT_EQ(Queued_Messages(), (std::vector<std::vector<uint8_t>>{{PKT_DROPPED, 2, 0}}));

  // 20.2 s after the join its news stops; B's, 19.1 s old, goes on until 20 s after it.
  machine_advance_us(18'000'000);
  seen = Direct_Messages().size();
  Clear_Queued_Messages();
  Repeat_Roster_Changes();
  EXPECT_TRUE(directs_of(PKT_PLAYER_ADDED, seen).empty());
  EXPECT_EQ(Queued_Messages().size(), 1u);
  machine_advance_us(1'000'000);
  Clear_Queued_Messages();
  Repeat_Roster_Changes();
  EXPECT_TRUE(Queued_Messages().empty());
}

// A player added and gone again before the next send interval: its removal is told, its
// addition no longer (it has no entry to tell).
TEST_F(Roster, APlayerAddedAndGoneIsToldRemovedOnly) {
  Add_Player(human("B", 2, 2));
  last_player_id = 2;
  ASSERT_EQ(request("D", 4), 2);
  Remove_Player(2);
  Clear_Queued_Messages();
  const size_t seen = Direct_Messages().size();
  machine_advance_us(1'100'000);
  Repeat_Roster_Changes();
  EXPECT_TRUE(directs_of(PKT_PLAYER_ADDED, seen).empty());
  EXPECT_EQ(Queued_Messages(), (std::vector<std::vector<uint8_t>>{{PKT_DROPPED, 3, 0}}));
}
