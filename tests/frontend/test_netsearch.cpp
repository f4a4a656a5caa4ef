// The network search: node values, the election, what each answer leads to and the texts shown,
// the refusal of answers that do not hold, and the single-player game that never opens IPX.
#include <cstring>
#include <vector>

#include "frontend/netsearch.h"
#include "net/roster.h"
#include "platform/dpmi.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "tests/frontend/settings_fixture.h"
#include "tests/support/net_ports.h"

namespace {

// Byte i of the node is weighted 2 to the power i, so the weights run 1, 2, 4, 8, 16, 32: for {2,
// 1, 0, 0, 0, 0} that is 2·1 + 1·2 = 4, and six bytes of 255 give 255·63 = 16065, the largest
// value there is.
TEST(NodeValue, WeighsTheBytesOneToThirtyTwoInAddressOrder) {
  struct Case {
    uint8_t node[6];
    int32_t value;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0}, 1},
      {{0, 0, 0, 0, 0, 1}, 32},
      {{2, 1, 0, 0, 0, 0}, 4},
      {{255, 255, 255, 255, 255, 255}, 255 * 63},
      // Two different nodes may share a value: 2 + 0 against 0 + 2.
      {{0, 1, 0, 0, 0, 0}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Node_Value(c.node), c.value);
}

// Tests the search's message handling without a network: each message is written into net_message
// by hand and handed to Take_Message, and the join answers are made by the host's own
// Send_Join_Answer.
class SearchMessages : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The handle matches the roster name searching() sets and the name most answers are built for;
    // an answer built for another name ("YOU") is no result for this machine.
    std::snprintf(player_handle, sizeof player_handle, "%s", "ME");
    searching();
  }
  // This machine searching: its own entry alone, node value 3.
  void searching() {
    roster[0] = RosterEntry{};
    std::snprintf(roster[0].name, sizeof roster[0].name, "%s", "ME");
    // Node byte 0 of 3 gives node value 3 at weight 1, the value put in own_value and lowest_value
    // below.
    roster[0].node[0] = 3;
    roster[0].state = PLAYER_SEARCHING;
    roster_count = human_count = 1;
    own_index = 0;
    // lowest_value equal to own_value means no lower searcher has been heard yet. requested set
    // means the join request counts as sent, which the rejection test shows a rejection needs
    // before it is held.
    net_search_screen.result = SEARCH_NONE;
    net_search_screen.own_value = net_search_screen.lowest_value = 3;
    net_search_screen.requested = true;
  }
  void take(const std::vector<uint8_t>& m, const uint8_t* source = nullptr) {
    // The whole buffer is zeroed first, so bytes past the message read as 0 and not as the
    // previous message's.
    std::memset(net_message, 0, NET_MESSAGE_SIZE);
    std::memcpy(net_message, m.data(), m.size());
    // A null source stands for a message not received over IPX, and rx_source_node is then left as
    // it was.
    rx_from_ipx = source ? 1 : 0;
    if (source) std::memcpy(rx_source_node, source, 6);
    // The true length is passed, so Take_Message can refuse a message too short for its type, as
    // the truncated cases check.
    net_search_screen.Take_Message(static_cast<int>(m.size()));
  }
  static std::vector<uint8_t> request(uint8_t first_node_byte) {
    // A full-length request of zeros but its type, version and first node byte, so its node value
    // equals first_node_byte.
    std::vector<uint8_t> m(JOIN_REQUEST_BYTES, 0);
    m[0] = PKT_JOIN_REQUEST;
    m[1] = NET_VERSION;
    m[2] = first_node_byte;
    return m;
  }
  static std::vector<uint8_t> rejection(int32_t reason) {
    std::vector<uint8_t> m(5);
    // Five bytes: the type, then the reason as a little-endian 32-bit word in bytes 1 to 4.
    m[0] = PKT_REJECTED;
    le::store_u32(m.data() + 1, static_cast<uint32_t>(reason));
    return m;
  }
  // A host's tail and answer of `type` for a joiner called `name` that takes index 1, as the
  // host sends them, with `coop` agreed.
  static std::vector<std::vector<uint8_t>> answer(uint8_t type, const char* name, uint8_t coop = 0) {
    // Building an answer rewrites the roster as the host sees it, so the tests call answer()
    // before searching(), which puts this machine back into its searching state.
    roster[0] = RosterEntry{};
    std::snprintf(roster[0].name, sizeof roster[0].name, "%s", "HOST");
    roster[0].state = PLAYER_SETUP;
    roster[1] = RosterEntry{};
    std::snprintf(roster[1].name, sizeof roster[1].name, "%s", name);
    // Node byte 0 of 3 matches the searcher's own node from searching(), along with the name
    // given.
    roster[1].node[0] = 3;
    roster[1].id = 1;
    roster[1].state = PLAYER_SETUP;
    roster_count = human_count = 2;
    game_options = VoteRecord{};
    game_options.coop = coop;
    for (VoteRecord& v : votes) v = VoteRecord{};
    // Only messages added by this call are collected, so earlier sends in the same test are not
    // mixed in.
    const size_t before = Direct_Messages().size();
    Send_Join_Answer(type, 1, 1);
    std::vector<std::vector<uint8_t>> sent;
    for (size_t i = before; i < Direct_Messages().size(); ++i)
      sent.emplace_back(Direct_Messages()[i].begin() + 1, Direct_Messages()[i].end());  // less the address byte
    return sent;
  }
};

// A request lowers lowest_value only when its node value is below own_value (3) and it came from
// the node it names. After each message the result is forced to SEARCH_NOBODY, so Result_Text
// shows whether a lower searcher was counted.
TEST_F(SearchMessages, TheElectionCountsOnlyAnotherSearchersOwnNode) {
  const uint8_t node1[6] = {1, 0, 0, 0, 0, 0}, node5[6] = {5, 0, 0, 0, 0, 0}, node3[6] = {3, 0, 0, 0, 0, 0};
  std::vector<uint8_t> short_request = request(1);
  // Cut to 20 bytes, too short to carry a node, so it must be ignored although byte 2 names node
  // 1.
  short_request.resize(20);
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    const uint8_t* source;
    int32_t lowest;
    const char* text;
  } cases[] = {
      {"a lower node from that node", request(1), node1, 1, "Trying again.."},
      {"a lower node claimed from another", request(1), node5, 3, "Starting game.."},
      {"a higher node", request(5), node5, 3, "Starting game.."},
      {"an equal node is not lower", request(3), node3, 3, "Starting game.."},
      {"too short to name a node", short_request, node1, 3, "Starting game.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh search with lowest_value back at 3.
    searching();
    take(c.message, c.source);
    EXPECT_EQ(net_search_screen.lowest_value, c.lowest);
    // With no other result the text is "Trying again.." when a lower node was counted and
    // "Starting game.." otherwise.
    net_search_screen.result = SEARCH_NOBODY;
    EXPECT_STREQ(net_search_screen.Result_Text(), c.text);
  }
}

// A rejection answers the join request, and nothing tells a host's from another machine's: one
// with a reason of the table, once the request went out, is held from any machine and the round
// goes on; anything else is dropped and counted as a message that does not hold. At the round's
// end a held rejection is the result, the last one held, even when a lower searcher was heard.
TEST_F(SearchMessages, ARejectionIsHeldToTheRoundsEndOnlyWithAReasonOfTheTable) {
  const uint8_t stranger[6] = {2, 0, 0, 0, 0, 0}, lower[6] = {1, 0, 0, 0, 0, 0};
  std::vector<uint8_t> short_one = rejection(1);
  short_one.resize(4);
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> messages;
    bool requested;
    int junk;          // messages counted as not holding
    const char* text;  // at the round's end
  } cases[] = {
      {"1", {rejection(1)}, true, 0, "Rejected:  game full"},
      {"2", {rejection(2)}, true, 0, "Rejected:  name already in use"},
      {"3", {rejection(3)}, true, 0, "Rejected:  no-regeneration game in progress, please try again"},
      {"4", {rejection(4)}, true, 0, "Rejected:  coop mission in progress, join when complete"},
      {"5", {rejection(5)}, true, 0, "Rejected:  busy"},
      {"6", {rejection(6)}, true, 0, "Rejected:  incompatible version"},
      {"8", {rejection(8)}, true, 0, "Rejected:  Can not join serial game in progress"},
      {"the last held", {rejection(5), rejection(1)}, true, 0, "Rejected:  game full"},
      {"a lower searcher heard too", {request(1), rejection(2)}, true, 0, "Rejected:  name already in use"},
      {"junk after a reason held", {rejection(4), rejection(7)}, true, 1,
       "Rejected:  coop mission in progress, join when complete"},
      {"0 is not rejected", {rejection(0)}, true, 1, "Starting game.."},
      {"7 has no text", {rejection(7)}, true, 1, "Starting game.."},
      {"9 is past the table", {rejection(9)}, true, 1, "Starting game.."},
      {"-1", {rejection(-1)}, true, 1, "Starting game.."},
      {"bytes of 0x80", {rejection(-2139062144)}, true, 1, "Starting game.."},
      {"too short for its reason", {short_one}, true, 1, "Starting game.."},
      {"before the request went out", {rejection(1)}, false, 1, "Starting game.."},
  };
  // The reason -2139062144 is 0x80808080 as an unsigned word, so each of the message's four reason
  // bytes is 0x80.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the rejection held in the previous case; without it a held reason would carry into
    // this case's round end.
    netsearch_reset();
    searching();
    net_search_screen.requested = c.requested;
    // Index 2 of ipx_error_counts is the count the junk column checks.
    ipx_error_counts[2] = 0;
    for (const auto& m : c.messages) {
      // The join request comes from the lower node it names, so it counts as a lower searcher;
      // every rejection comes from node 2, which sends nothing else.
      take(m, m[0] == PKT_JOIN_REQUEST ? lower : stranger);
      // A rejection is only held while messages arrive; it becomes the result at End_Round.
      EXPECT_EQ(net_search_screen.result, SEARCH_NONE) << "the search goes on";
    }
    EXPECT_EQ(ipx_error_counts[2], c.junk);
    net_search_screen.End_Round();
    // The expected result follows from the text: a case ending in a held rejection is
    // SEARCH_REJECTED, every other one SEARCH_NOBODY.
    EXPECT_EQ(net_search_screen.result, std::strncmp(c.text, "Rejected", 8) == 0 ? SEARCH_REJECTED : SEARCH_NOBODY);
    EXPECT_STREQ(net_search_screen.Result_Text(), c.text);
  }
}

// A host that takes this machine wins over a rejection held in the same round, whoever sent it;
// once joined, what comes after is dropped and the round's end changes nothing.
TEST_F(SearchMessages, AJoinAnswerWinsOverARejectionHeld) {
  // The rejection comes from a node other than the host's, so it cannot pass for part of the
  // host's answer.
  const uint8_t host[6] = {7, 0, 0, 0, 0, 0}, stranger[6] = {9, 0, 0, 0, 0, 0};
  for (bool rejection_first : {true, false}) {
    SCOPED_TRACE(rejection_first);
    netsearch_reset();
    // Built before searching(), since answer() overwrites the roster.
    const auto sent = answer(PKT_JOIN_SETUP, "ME");
    searching();
    if (rejection_first) take(rejection(1), stranger);
    // The host's two messages are taken in the order it sent them: the tail first, then the
    // answer.
    take(sent[0], host);
    take(sent[1], host);
    // Arriving after the join, this rejection is dropped and End_Round keeps SEARCH_SETUP.
    if (!rejection_first) take(rejection(1), stranger);
    net_search_screen.End_Round();
    EXPECT_EQ(net_search_screen.result, SEARCH_SETUP);
    EXPECT_STREQ(net_search_screen.Result_Text(), "Joining game (voting)");
    // own_index moves to the index the host gave this machine in its answer.
    EXPECT_EQ(own_index, 1);
  }
}

// Each answer type leads to its own result; for SEARCH_ARMING the text also depends on the coop
// flag the host had agreed.
TEST_F(SearchMessages, EachAnswerJoinsWithItsOwnText) {
  struct Case {
    uint8_t type, coop;
    int32_t result;
    const char* text;
  } cases[] = {
      {PKT_JOIN_SETUP, 0, SEARCH_SETUP, "Joining game (voting)"},
      {PKT_JOIN_ARMING, 0, SEARCH_ARMING, "Joining anarchy game (still arming)"},
      {PKT_JOIN_ARMING, 1, SEARCH_ARMING, "Joining Coop Game"},
      {PKT_JOIN_IN_PROGRESS, 0, SEARCH_IN_PROGRESS, "Joining anarchy game (in progress)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto sent = answer(c.type, "ME", c.coop);
    // Exactly two messages, the tail and the answer; the two takes below rely on that count.
    ASSERT_EQ(sent.size(), 2u);
    searching();
    // No source: the messages are taken as not from IPX, and the join still holds.
    take(sent[0]);
    take(sent[1]);
    EXPECT_EQ(net_search_screen.result, c.result);
    EXPECT_STREQ(net_search_screen.Result_Text(), c.text);
    // On joining, the host's roster replaces this machine's: two entries, the host at 0 and this
    // machine at 1.
    EXPECT_EQ(roster_count, 2);
    EXPECT_EQ(own_index, 1);
    EXPECT_STREQ(roster[0].name, "HOST");
  }
}

TEST_F(SearchMessages, AnAnswerForAnotherNameIsNoResultAndLaterMessagesAreDropped) {
  // The answer names "YOU", not this machine's handle, so it is ignored and the one-entry roster
  // stays.
  const auto other = answer(PKT_JOIN_SETUP, "YOU");
  searching();
  take(other[0]);
  take(other[1]);
  EXPECT_EQ(net_search_screen.result, SEARCH_NONE);
  EXPECT_EQ(roster_count, 1);
  EXPECT_STREQ(roster[0].name, "ME");
  // A join answer, then another host's that would hold: the first result stays.
  const auto mine = answer(PKT_JOIN_SETUP, "ME");
  const auto later = answer(PKT_JOIN_IN_PROGRESS, "ME");
  searching();
  take(mine[0]);
  take(mine[1]);
  // Once joined, a later answer is dropped although it names this machine.
  take(later[0]);
  take(later[1]);
  EXPECT_EQ(net_search_screen.result, SEARCH_SETUP);
}

// Conclude returns true only to search again, for SEARCH_NOBODY with lowest_value (1) below
// own_value (3); otherwise it sets this machine's row state, play_mode, coop_join_pending and
// fresh_team_per_player for the result and moves to the setup screen.
TEST_F(SearchMessages, EachResultLeadsToTheSetupScreenInItsState) {
  struct Case {
    const char* what;
    int32_t result, lowest;
    uint8_t coop;
    int humans;
    bool again;
    uint8_t state;
    int32_t mode, pending;
    uint8_t fresh;
  } cases[] = {
      {"a lower node was heard: search again", SEARCH_NOBODY, 1, 0, 1, true, PLAYER_SEARCHING, 0, 0, 1},
      {"nobody lower: host", SEARCH_NOBODY, 3, 0, 1, false, PLAYER_SETUP, 1, 0, 1},
      {"joined the vote", SEARCH_SETUP, 3, 0, 2, false, PLAYER_SETUP, 1, 0, 1},
      {"joined an anarchy game while they arm", SEARCH_ARMING, 3, 0, 2, false, PLAYER_JOINING, 1, 0, 0},
      {"joined a cooperative game while they arm", SEARCH_ARMING, 3, 1, 2, false, PLAYER_JOINING, 1, 1, 0},
      {"joined a game in progress", SEARCH_IN_PROGRESS, 3, 0, 2, false, PLAYER_IN_MISSION, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    searching();
    // Reset each case, so the values Conclude sets are not mistaken for ones left from the case
    // before.
    play_mode = 0;
    current_screen = SCREEN_LOGIN;
    human_count = roster_count = c.humans;
    game_options.coop = c.coop;
    net_search_screen.result = c.result;
    net_search_screen.lowest_value = c.lowest;
    EXPECT_EQ(net_search_screen.Conclude(), c.again);
    EXPECT_EQ(roster[own_index].state, c.state);
    EXPECT_EQ(play_mode, c.mode);
    // coop_join_pending is 1 only for an arming cooperative game, and fresh_team_per_player is 1
    // only when hosting or joining the vote.
    EXPECT_EQ(coop_join_pending, c.pending);
    EXPECT_EQ(fresh_team_per_player, c.fresh);
    EXPECT_EQ(current_screen, c.again ? SCREEN_LOGIN : SCREEN_NET_SETUP);
    if (!c.again) {
      EXPECT_EQ(roster_last_heard[own_index], rtl_clock() + 200) << "two seconds' grace";
    }
  }
}

class SearchScreen : public SettingsScreensTest {};

// With solo_game set the search ends at once in hosting: no IPX link or socket is opened, this
// machine alone fills the roster, and its vote asks for three computer players in a game that is
// not cooperative.
TEST_F(SearchScreen, ASinglePlayerGameHostsAtOnceWithoutIpxAndAsksForThreeComputerPlayers) {
  // No scripted input: the result comes without any key or mouse event.
  start("", 5);
  std::snprintf(player_handle, sizeof player_handle, "%s", "SOLO");
  solo_game = 1;
  current_screen = SCREEN_NET_SEARCH;
  net_search_screen.Enter();
  net_search_screen.Run();
  net_search_screen.Leave();
  EXPECT_EQ(current_screen, SCREEN_NET_SETUP);
  EXPECT_TRUE(logged(160, 350, 47, "Starting game..")) << text_log();
  EXPECT_EQ(ipx_link, 0);
  EXPECT_EQ(ipx_socket_open, 0);
  EXPECT_EQ(play_mode, 1);
  EXPECT_EQ(roster_count, 1);
  EXPECT_EQ(human_count, 1);
  EXPECT_STREQ(roster[0].name, "SOLO");
  EXPECT_EQ(roster[0].state, PLAYER_SETUP);
  EXPECT_EQ(votes[0].computer_players, 3);
  EXPECT_EQ(votes[0].coop, 0);
}

TEST_F(SearchScreen, EscAbortsTheSearch) {
  // A test port base, so this search, which is not solo, can open its network socket here.
  net_port_base_ = test_port_base();
  start("0.5 key Escape down\n0.6 key Escape up\n", 5);
  // The DPMI layer is set up before Enter because this search uses the network; net_reset and
  // dpmi_exit undo both at the end.
  dpmi_init();
  solo_game = 0;
  current_screen = SCREEN_NET_SEARCH;
  net_search_screen.Enter();
  net_search_screen.Run();
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  // Both texts are shown: the search heading while it ran, then the abort message.
  EXPECT_TRUE(logged(160, 350, 47, "Search aborted")) << text_log();
  EXPECT_TRUE(logged(255, 186, 252, "Searching for network game"));
  // An abort leaves play_mode at 0 and no IPX link.
  EXPECT_EQ(play_mode, 0);
  EXPECT_EQ(ipx_link, 0);
  net_reset();
  dpmi_exit();
}

}  // namespace
