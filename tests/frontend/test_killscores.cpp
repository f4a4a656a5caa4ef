// The kill score screen: the table drawn from the kill tables (row the killer, column the
// victim), the team totals, the best runs' order, who has finished, and whole runs: a click
// once all have finished returns to the setup screen, ESC twice before that leaves the game, and
// a machine that left the game during the mission goes straight to the login.
#include <cstring>
#include <functional>

#include "frontend/killscores.h"
#include "frontend/lobby.h"
#include "net/roster.h"
#include "net/session.h"
#include "tests/frontend/settings_fixture.h"

namespace {

class KillScores : public SettingsScreensTest {
 protected:
  // `n` humans and `computers` computer players of an anarchy game, this machine the first.
  static void players(int n, int computers = 0) {
    for (int i = 0; i < MAX_PLAYERS; ++i) roster[i] = RosterEntry{};
    for (int i = 0; i < n + computers; ++i) {
      roster[i].id = static_cast<int16_t>(i + 1);
      roster[i].state = i < n ? PLAYER_IN_MISSION : PLAYER_COMPUTER;
      roster[i].team = static_cast<uint8_t>(i);
      std::snprintf(roster[i].name, sizeof roster[i].name, "P%d", i);
    }
    roster_count = n + computers;
    human_count = n;
    own_index = 0;
    own_id = 1;
    play_mode = 1;
    game_mode = 2;
    solo_game = 1;
    ipx_link = 0;
  }
  void run(const std::string& script, double seconds) {
    start(script, seconds);
    setup_();
    current_screen = SCREEN_KILL_SCORES;
    kill_score_screen.Enter();
    kill_score_screen.Run();
    kill_score_screen.Leave();
  }
  std::function<void()> setup_ = [] {};
  static int sent(uint8_t type) {
    int n = 0;
    for (const auto& m : Queued_Messages()) n += m[0] == type;
    return n;
  }
};

TEST_F(KillScores, TheTableShowsWhoKilledWhomScoresDeathsAndTeamTotals) {
  players(3);
  team_game = 1;
  roster[0].team = 1;
  roster[1].team = 1;
  roster[2].team = 20;  // out of the team numbers: counted in no total
  // 0 killed 1 twice; 2 killed 0 once.
  kill_matrix[1 * MAX_PLAYERS + 0] = 2;
  kill_matrix[0 * MAX_PLAYERS + 2] = 1;
  scores[0] = 2;
  scores[1] = -1;
  scores[2] = 7;
  deaths[0] = 1;
  deaths[1] = 2;
  kill_score_screen.Draw_Table();
  // Row 0 (y 30): column 1 (x 106) shows 2, its own column 0; row 2 (y 54): column 0 shows 1.
  EXPECT_TRUE(logged(106, 30, 255, "2")) << text_log();
  EXPECT_TRUE(logged(76, 30, 255, "0"));
  EXPECT_TRUE(logged(76, 54, 255, "1"));
  EXPECT_TRUE(logged(106, 54, 255, "0"));
  // Scores, deaths, team totals and numbers.
  EXPECT_TRUE(logged(556, 30, 255, "2"));
  EXPECT_TRUE(logged(556, 42, 255, "-1"));
  EXPECT_TRUE(logged(76, 222, 255, "1"));
  EXPECT_TRUE(logged(106, 222, 255, "2"));
  EXPECT_TRUE(logged(586, 30, 255, "1"));
  EXPECT_TRUE(logged(586, 42, 255, "1"));
  EXPECT_TRUE(logged(586, 54, 255, "0"));
  EXPECT_TRUE(logged(1, 54, 255, "20"));
  // Names: rows at x 10, columns alternating at y 5 and 15.
  EXPECT_TRUE(logged(10, 42, 255, "P1"));
  EXPECT_TRUE(logged(76, 5, 255, "P0"));
  EXPECT_TRUE(logged(106, 15, 255, "P1"));
  EXPECT_TRUE(logged(136, 5, 255, "P2"));
  EXPECT_TRUE(logged(556, 15, 255, "TOTAL"));
  EXPECT_TRUE(logged(1, 222, 255, "TOTAL"));
  EXPECT_TRUE(logged(586, 15, 255, "Team"));
  EXPECT_TRUE(logged(1, 15, 255, "Team #"));
}

TEST_F(KillScores, TwoKillsOfOnePlayerByAnotherShowInTheKillersRow) {
  // Anarchy: 0 kills 1 twice. Row 0 (y 30), column 1 (x 106) shows 2; 0's score is 2, 1's
  // deaths 2; no unit was destroyed, so the unit counts stay 0.
  players(2);
  Record_Kill(1, 0);
  Record_Kill(1, 0);
  kill_score_screen.Draw_Table();
  EXPECT_TRUE(logged(106, 30, 255, "2")) << text_log();
  EXPECT_TRUE(logged(76, 42, 255, "0"));
  EXPECT_TRUE(logged(556, 30, 255, "2"));
  EXPECT_TRUE(logged(106, 222, 255, "2"));
  EXPECT_TRUE(logged(76, 222, 255, "0"));
  for (int i = 0; i < MAX_PLAYERS; ++i) EXPECT_EQ(kill_counts[i], 0) << i;
}

TEST_F(KillScores, TeamTotalsCountTeamsZeroToFifteenOnly) {
  players(4);
  const uint8_t teams[4] = {0, 15, 15, 16};
  const int32_t score[4] = {3, 4, -1, 9};
  for (int i = 0; i < 4; ++i) {
    roster[i].team = teams[i];
    scores[i] = score[i];
  }
  int32_t totals[16];
  Team_Totals(totals);
  EXPECT_EQ(totals[0], 3);
  EXPECT_EQ(totals[15], 3);
  int32_t sum = 0;
  for (int32_t t : totals) sum += t;
  EXPECT_EQ(sum, 6) << "team 16 counts for none";
}

TEST_F(KillScores, EachStreakListShowsItsBestOnTheTopLine) {
  const struct {
    const char* name;
    int16_t length;
  } kills[3] = {{"LOW", 1}, {"MID", 3}, {"TOP", 12}}, killed[3] = {{"ONE", 2}, {"TWO", 4}, {"WORST", 5}};
  for (int k = 0; k < 3; ++k) {
    std::snprintf(best_kill_streaks[k].name, sizeof best_kill_streaks[k].name, "%s", kills[k].name);
    best_kill_streaks[k].length = kills[k].length;
    std::snprintf(best_death_streaks[k].name, sizeof best_death_streaks[k].name, "%s", killed[k].name);
    best_death_streaks[k].length = killed[k].length;
  }
  kill_score_screen.Draw_Streaks();
  EXPECT_TRUE(logged(540, 264, 254, "KILLS STREAK")) << text_log();
  EXPECT_TRUE(logged(540, 364, 254, "KILLED STREAK"));
  EXPECT_TRUE(logged(540, 276, 255, "12 TOP"));
  EXPECT_TRUE(logged(540, 288, 255, "3  MID"));
  EXPECT_TRUE(logged(540, 300, 255, "1  LOW"));
  EXPECT_TRUE(logged(540, 376, 255, "5  WORST"));
  EXPECT_TRUE(logged(540, 400, 255, "2  ONE"));
}

TEST_F(KillScores, AClickOnceEveryHumanHasFinishedReturnsToTheSetupScreen) {
  // One human and a computer player: finished at once; the click at 2 s leaves.
  setup_ = [] { players(1, 1); };
  run("2 mouse left down\n2.1 mouse left up\n", 12);
  EXPECT_EQ(current_screen, SCREEN_NET_SETUP);
  EXPECT_EQ(play_mode, 1);
  EXPECT_EQ(roster[0].state, PLAYER_SETUP);
  EXPECT_EQ(roster[1].state, PLAYER_COMPUTER);
  EXPECT_TRUE(logged(320, 240, 255, "P0 finished")) << text_log();
  EXPECT_TRUE(logged(320, 252, 255, "P1 finished"));
  EXPECT_NEAR(frame_of("P0 finished") + 2 * 70, last_frame(), 10);
  // This machine told the others it finished: at once and every three seconds.
  EXPECT_EQ(sent(PKT_EXITED_MISSION), 1);
  EXPECT_EQ(sent(PKT_LEAVE), 0);
}

TEST_F(KillScores, WhileOthersPlayAClickWaitsAndEscTwiceLeavesTheGame) {
  // The other human still plays; the computer player waits with it. A click at 1 s does
  // nothing; ESC at 2 s warns, ESC at 4 s leaves.
  setup_ = [] { players(2, 1); };
  run("1 mouse left down\n1.1 mouse left up\n2 key Escape down\n2.1 key Escape up\n"
      "4 key Escape down\n4.1 key Escape up\n",
      12);
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_EQ(play_mode, 0);
  EXPECT_TRUE(logged(320, 252, 255, "waiting for P1 to finish mission")) << text_log();
  EXPECT_TRUE(logged(320, 264, 255, "waiting for P2 to finish mission"));
  EXPECT_TRUE(logged(320, 240, 255, "P0 finished"));
  EXPECT_TRUE(logged(120, 400, 255, "Hit ESC Again to Disconnect "));
  EXPECT_GE(sent(PKT_LEAVE), 1);
  // Notices every three seconds while it waited: at 0 and 3 s.
  EXPECT_EQ(sent(PKT_EXITED_MISSION), 2);
}

TEST_F(KillScores, OneEscWaitsASecondAndASecondFreshPressInItLeaves) {
  setup_ = [] { players(2); };
  run("2 key Escape down\n2.1 key Escape up\n2.5 key Escape down\n2.6 key Escape up\n", 12);
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_NEAR(last_frame(), 2 * 70, 10);
}

TEST_F(KillScores, APlayerWhoLeftTheGameInTheMissionGoesStraightToTheLogin) {
  setup_ = [] {
    players(2);
    mission_aborted = 1;
  };
  run("", 12);
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_EQ(play_mode, 0);
  EXPECT_FALSE(logged(320, 240, 255, "P0 finished"));
  EXPECT_GE(sent(PKT_LEAVE), 1);
}

}  // namespace
