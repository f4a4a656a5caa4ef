// The network setup screen: the host's tally of the votes (ties, the computer players' count and
// the room left for them), the vote buttons' steps and limits, and a whole run from the ready
// button through the countdown to the applied options.
#include <cstring>

#include "frontend/globe.h"
#include "frontend/netsearch.h"
#include "frontend/netsetup.h"
#include "mission/mission.h"
#include "mission/profiles.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/world.h"
#include "tests/frontend/settings_fixture.h"

namespace {

// Runs Tally_Options directly on a lobby built by humans(), this machine as host, with no screen
// involved.
class Tally : public FrontEndTest {
 protected:
  // The profiles' files are not the subject here: computer players come without them.
  void SetUp() override {
    FrontEndTest::SetUp();
    play_mode = 1;
    // The hooks are saved here and restored in TearDown, so later tests get them back.
    saved_load_ = load_profile_hook;
    saved_free_ = free_profile_hook;
    load_profile_hook = nullptr;
    free_profile_hook = nullptr;
  }
  void TearDown() override {
    load_profile_hook = saved_load_;
    free_profile_hook = saved_free_;
    FrontEndTest::TearDown();
  }
  void (*saved_load_)(int, int, int) = nullptr;
  void (*saved_free_)(int) = nullptr;
  // `n` humans in the lobby, this machine the host.
  static void humans(int n) {
    // Every row and vote up to MAX_PLAYERS is cleared, so computer rows added by an earlier tally
    // do not survive into the next case.
    for (int i = 0; i < MAX_PLAYERS; ++i) {
      roster[i] = RosterEntry{};
      votes[i] = VoteRecord{};
    }
    for (int i = 0; i < n; ++i) {
      roster[i].id = static_cast<int16_t>(i);
      roster[i].state = PLAYER_SETUP;
      std::snprintf(roster[i].name, sizeof roster[i].name, "H%d", i);
    }
    roster_count = human_count = n;
    own_index = 0;
    // The next id handed out is n, which the computer-player test expects for the first computer
    // row.
    last_player_id = n - 1;
  }
  static int computer_rows() {
    int n = 0;
    // Counts only rows below roster_count.
    for (int i = 0; i < roster_count; ++i) n += roster[i].state == PLAYER_COMPUTER;
    return n;
  }
};

// Votes are counted in roster order, and in a tie the value whose count first reached the top
// total wins: for 1, 0, 0, 1 the value 0 has two after the third vote while 1 reaches two only at
// the fourth, so 0 is agreed.
TEST_F(Tally, ATieKeepsTheValueThatReachedTheTopFirst) {
  struct Case {
    const char* what;
    uint8_t coop[4];
    uint8_t agreed;
  } cases[] = {
      {"1, 0, 0, 1: 0 reaches two first", {1, 0, 0, 1}, 0},
      {"1, 1, 0, 0: 1 reaches two first", {1, 1, 0, 0}, 1},
      {"0, 1, 1, 0", {0, 1, 1, 0}, 1},
      {"three for 1", {1, 1, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    humans(4);
    for (int i = 0; i < 4; ++i) votes[i].coop = c.coop[i];
    Tally_Options(nullptr);
    EXPECT_EQ(game_options.coop, c.agreed);
  }
}

// The humans first decide some against none by the same tie rule; the count is then the sum of all
// wishes divided by how many wished for some, rounded down, so 1 and 2 give 3 / 2 = 1.
TEST_F(Tally, ComputerPlayersAreTheMeanOfTheWishesOfThoseWhoWantSome) {
  struct Case {
    const char* what;
    int humans;
    uint8_t wishes[4];
    uint8_t coop;
    int agreed;
  } cases[] = {
      {"2, 0, 4: some win 2 to 1, (2 + 0 + 4) / 2", 3, {2, 0, 4}, 0, 3},
      {"2, 0, 4, 0: a tie keeps some, which led first", 4, {2, 0, 4, 0}, 0, 3},
      {"0, 2, 4, 0: some reaches two first", 4, {0, 2, 4, 0}, 0, 3},
      {"2, 0, 0, 4: none reaches two first and keeps the tie", 4, {2, 0, 0, 4}, 0, 0},
      {"0, 0, 5: none wins", 3, {0, 0, 5}, 0, 0},
      {"a cooperative game has none", 3, {2, 4, 4}, 1, 0},
      {"1, 2: (1 + 2) / 2", 2, {1, 2}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    humans(c.humans);
    for (int i = 0; i < c.humans; ++i) {
      votes[i].computer_players = c.wishes[i];
      votes[i].coop = c.coop;
    }
    Tally_Options(nullptr);
    EXPECT_EQ(game_options.computer_players, c.agreed);
    EXPECT_EQ(computer_rows(), c.agreed);
    EXPECT_EQ(roster_count, c.humans + c.agreed);
    for (int i = c.humans; i < roster_count; ++i) {
      EXPECT_EQ(roster[i].state, PLAYER_COMPUTER);
      // With last_player_id at humans − 1, the computer rows take the next ids in order: for three
      // humans they are 3, 4, 5.
      EXPECT_EQ(roster[i].id, c.humans - 1 + (i - c.humans + 1));  // the next ids handed out
      // Hosting is dealt round the humans: computer row k is hosted by human k mod humans, so
      // three humans and three computers give hosts 0, 1, 2.
      EXPECT_EQ(roster[i].host, (i - c.humans) % c.humans);
    }
  }
}

TEST_F(Tally, ComputerPlayersAreAddedOnlyWhileTheRosterHasRoomAndRemovedFromTheLast) {
  // Fifteen humans, eight of whom wished for two before the last ones joined: one place is left.
  humans(15);
  for (int i = 0; i < 8; ++i) votes[i].computer_players = 2;
  Tally_Options(nullptr);
  EXPECT_EQ(game_options.computer_players, 2);
  EXPECT_EQ(roster_count, MAX_PLAYERS);
  EXPECT_EQ(computer_rows(), 1);

  // Fewer wanted: the last ones go, each with a drop notice to everybody.
  humans(2);
  votes[0].computer_players = 4;
  // Wishes of 4 and 0: the tie keeps some, which led first, and the mean is 4 / 1 = 4, so the
  // roster grows to 6.
  Tally_Options(nullptr);
  ASSERT_EQ(roster_count, 6);
  // The first computer row's id, which shows that rows are removed from the end.
  const int16_t kept = roster[2].id;
  // Cleared so that only the next tally's drop notices are counted.
  Clear_Queued_Messages();
  votes[0].computer_players = 2;
  votes[1].computer_players = 2;
  // Both wishing 2 gives 4 / 2 = 2, so rows 4 and 5 go and rows 2 and 3 stay.
  Tally_Options(nullptr);
  EXPECT_EQ(roster_count, 4);
  EXPECT_EQ(roster[2].id, kept);
  int drops = 0;
  // One PKT_DROPPED per removed row.
  for (const auto& m : Queued_Messages()) drops += m[0] == PKT_DROPPED;
  EXPECT_EQ(drops, 2);
}

TEST_F(Tally, WorldAndMissionZeroBecomeOne) {
  humans(2);
  votes[0].world = votes[1].world = 0;
  votes[0].mission = votes[1].mission = 0;
  Tally_Options(nullptr);
  EXPECT_EQ(game_options.world, 1);
  EXPECT_EQ(game_options.mission, 1);
}

class SetupButtons : public Tally {};

TEST_F(SetupButtons, TheWorldSelectorCyclesOnlyThroughTheWorldsThereAre) {
  struct Case {
    uint8_t world6;
    int32_t button;
    uint8_t from, to;
  } cases[] = {
      {0, 40, 1, 5}, {0, 40, 5, 5}, {1, 40, 5, 6}, {1, 40, 6, 6},
      {1, 41, 6, 5}, {1, 41, 5, 1}, {0, 41, 1, 1},
  };
  humans(1);
  // The vote is cooperative, so buttons 40 and 41 move the world; in an anarchy vote they step the
  // mission. By the cases, up from 1 gives 5, then 6 only while world6_available is set, down goes
  // 6, 5, 1, and each end holds.
  votes[0].coop = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "world " << int(c.from) << " button " << c.button);
    world6_available = c.world6;
    votes[0].world = c.from;
    net_setup_screen.Press(c.button);
    EXPECT_EQ(votes[0].world, c.to);
  }
}

TEST_F(SetupButtons, StepsStopAtTheirLimits) {
  // Fourteen humans leave room for 16 − 14 = 2 computer players. The cases run one after another
  // on the same vote, so each starts where the last stopped: the mission comes down from 20, three
  // presses leave free reserve at 1, two leave regeneration at 0.
  humans(14);
  struct Case {
    const char* what;
    int32_t button;
    int presses;
    // The VoteRecord field each case checks, read through votes[0].*field.
    uint8_t VoteRecord::*field;
    uint8_t expected;
  } cases[] = {
      {"computer players up to 16 less the humans", 28, 5, &VoteRecord::computer_players, 2},
      {"and down to 0", 29, 5, &VoteRecord::computer_players, 0},
      {"anarchy mission up to 20", 40, 25, &VoteRecord::mission, 20},
      {"and down to 1", 41, 25, &VoteRecord::mission, 1},
      {"map", 26, 1, &VoteRecord::map, 2},
      {"item class", 32, 1, &VoteRecord::item_class, 2},
      {"chassis class", 34, 1, &VoteRecord::chassis_class, 1},
      {"free reserve toggles", 36, 3, &VoteRecord::free_reserve, 1},
      {"regeneration toggles", 23, 2, &VoteRecord::no_regeneration, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < c.presses; ++k) net_setup_screen.Press(c.button);
    EXPECT_EQ(votes[0].*c.field, c.expected);
  }
  // The team of the selected row: 0..15, and everybody hears of each change.
  net_setup_screen.selected = 0;
  Clear_Queued_Messages();
  for (int k = 0; k < 20; ++k) net_setup_screen.Press(38);
  EXPECT_EQ(roster[0].team, 15);
  net_setup_screen.Press(39);
  EXPECT_EQ(roster[0].team, 14);
  ASSERT_FALSE(Queued_Messages().empty());
  const auto& last = Queued_Messages().back();
  // The last message queued is the team change, ending in the new team 14.
  EXPECT_EQ(last, (std::vector<uint8_t>{PKT_TEAM, 0, 0, 14}));
}

TEST_F(SetupButtons, OnlyHumanRowsTheOptionsRowAndComputerPlayersHostedHereCanBeSelected) {
  humans(2);
  own_index = 1;
  roster[2].state = PLAYER_COMPUTER;
  roster[2].host = 0;
  roster[3].state = PLAYER_COMPUTER;
  roster[3].host = 1;
  roster_count = 4;
  struct Case {
    int32_t row, selected;
  } cases[] = {{0, 0}, {2, 0}, {3, 3}, {4, 3}, {16, 16}, {1, 1}};
  // Starting from row 1: row 2 is a computer hosted by row 0, not by this machine at own_index 1,
  // so pressing it keeps row 0; row 3, hosted by 1, is taken; row 4 is past roster_count; 16 is
  // the options row.
  net_setup_screen.selected = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    net_setup_screen.Press(c.row);
    EXPECT_EQ(net_setup_screen.selected, c.selected);
  }
}

class SetupRun : public SettingsScreensTest {
 protected:
  // A single-player lobby of this machine alone with `vote`; ready is pressed at 2 s, after the
  // first tally.
  void run_with(const VoteRecord& vote) {
    // Input script: the left button goes down over the ready button at 2 s and up at 2.1 s.
    start("2 mouse left down\n2.1 mouse left up\n", 12);
    play_mode = 1;
    solo_game = 1;
    // No IPX link: the single-player lobby runs without the network.
    ipx_link = 0;
    roster[0] = RosterEntry{};
    std::snprintf(roster[0].name, sizeof roster[0].name, "%s", "ME");
    roster[0].state = PLAYER_SETUP;
    // The row's team, carried into local_team and the team count once the options apply.
    roster[0].team = 3;
    roster_count = human_count = 1;
    own_index = 0;
    votes[0] = vote;
    cursor_x = 107;  // the ready button (57, 448)-(157, 468)
    cursor_y = 458;
    current_screen = SCREEN_NET_SETUP;
    net_setup_screen.Enter();
    net_setup_screen.Run();
    net_setup_screen.Leave();
  }
};

// An anarchy vote with teams and a mission: ready starts the countdown, and when it ends each vote
// field is applied to its game setting before the arming bay opens.
TEST_F(SetupRun, ReadyStartsTheCountdownAndAnAnarchyGameGoesToTheArmingBay) {
  VoteRecord v;
  v.teams = 1;
  v.map = 2;
  v.item_class = 2;
  v.chassis_class = 1;
  v.free_reserve = 1;
  v.no_regeneration = 1;
  v.mission = 7;
  run_with(v);
  EXPECT_TRUE(logged(231, 432, 255, "FINAL")) << text_log();
  EXPECT_TRUE(logged(231, 432, 255, "CURRENT"));
  // The countdown: "FINAL" from the ready press for five seconds of frames at 70 a second.
  EXPECT_NEAR(count_at(231, 432, 255, "FINAL"), 5 * 70, 10);
  EXPECT_EQ(current_screen, SCREEN_ARMING_BAY);
  // game_mode 2 for this anarchy game; the cooperative test below expects 1.
  EXPECT_EQ(game_mode, 2);
  // The anarchy game is set to world 4 while its mission, 7, comes from the vote.
  EXPECT_EQ(current_world, 4);
  EXPECT_EQ(current_mission, 7);
  EXPECT_EQ(weapon_class, 2);
  EXPECT_EQ(chassis_class, 1);
  // With free_reserve set this anarchy game gets net_energy_drain and network_shields of 0, while
  // the cooperative test below gets net_energy_drain 1 from the same field.
  EXPECT_EQ(net_energy_drain, 0);
  EXPECT_EQ(network_shields, 0);
  EXPECT_EQ(team_game, 1);
  EXPECT_EQ(net_map_mode, 2);
  EXPECT_EQ(no_regeneration, 1);
  EXPECT_EQ(team_count, 4);  // the highest team, 3, and one
  EXPECT_EQ(local_team, 3);
  EXPECT_EQ(play_mode, 1);
}

TEST_F(SetupRun, ACooperativeGameGoesToTheShipRoomWithRegenerationOff) {
  VoteRecord v;
  v.coop = 1;
  v.world = 5;
  v.map = 3;
  v.free_reserve = 1;
  run_with(v);
  // Regeneration is expected off although this vote does not set no_regeneration, and its map vote
  // of 3 gives net_map_mode 0.
  EXPECT_EQ(current_screen, SCREEN_SHIP_ROOM);
  EXPECT_EQ(game_mode, 1);
  EXPECT_EQ(current_world, 5);
  EXPECT_EQ(current_mission, 1);
  EXPECT_EQ(no_regeneration, 1);
  EXPECT_EQ(net_map_mode, 0);
  EXPECT_EQ(net_energy_drain, 1);
  EXPECT_EQ(team_count, 2);
  EXPECT_EQ(roster[0].team, 0);  // no teams: everybody on one side
  EXPECT_EQ(local_team, 0);
}

TEST_F(SetupRun, EscLeavesTheGameForTheLogin) {
  start("1 key Escape down\n1.1 key Escape up\n", 5);
  play_mode = 1;
  solo_game = 1;
  roster[0] = RosterEntry{};
  roster[0].state = PLAYER_SETUP;
  roster_count = human_count = 1;
  own_index = 0;
  net_setup_screen.Enter();
  net_setup_screen.Run();
  net_setup_screen.Leave();
  // Escape at 1 s leaves the lobby for the login with play_mode back at 0.
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_EQ(play_mode, 0);
  EXPECT_EQ(game_mode, 1);
}

}  // namespace
