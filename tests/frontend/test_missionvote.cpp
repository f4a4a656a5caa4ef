// The mission vote: the count over the humans' votes (ties keep the first to the top, mission 1
// is the starting winner), who counts as voted, and whole runs of the screen: launching once
// every human has voted, and the abort that leaves the network game.
#include <cstring>
#include <functional>

#include "frontend/lobby.h"
#include "frontend/missionvote.h"
#include "frontend/squad.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/factory.h"
#include "objects/weapons.h"
#include "tests/frontend/settings_fixture.h"

namespace {

class MissionVote : public SettingsScreensTest {
 protected:
  // `n` humans, this machine the first; world 4's five missions open (or world 5's twenty).
  static void humans(int n, int32_t mode, int32_t world = 4) {
    for (int i = 0; i < MAX_PLAYERS; ++i) {
      roster[i] = RosterEntry{};
      votes[i] = VoteRecord{};
    }
    for (int i = 0; i < n; ++i) {
      roster[i].id = static_cast<int16_t>(i + 1);
      roster[i].state = PLAYER_SETUP;
      std::snprintf(roster[i].name, sizeof roster[i].name, "H%d", i);
    }
    roster_count = human_count = n;
    own_index = 0;
    own_id = 1;
    play_mode = 1;
    game_mode = mode;
    current_world = world;
    if (world == 5)
      Setup_World_5();
    else
      Setup_World_4();
  }
};

TEST_F(MissionVote, TheCountKeepsTheFirstToTheTopAndStartsFromMissionOne) {
  struct Case {
    const char* what;
    std::vector<uint8_t> missions, difficulties;
    int32_t mode;
    int32_t mission;
    uint8_t difficulty;
    const char* text;
  } cases[] = {
      {"3, 3, 7, 7: 3 reached two first", {3, 3, 7, 7}, {0, 0, 0, 0}, 2, 3, 0, "Launching mission 3 "},
      {"5, 9: 5 reached one first", {5, 9}, {0, 0}, 2, 5, 0, "Launching mission 5 "},
      {"a single 9 outcounts the starting 1", {9}, {0}, 2, 9, 0, "Launching mission 9 "},
      {"7, 2, 2", {7, 2, 2}, {0, 0, 0}, 2, 2, 0, "Launching mission 2 "},
      {"cooperative: the difficulty named", {2, 2}, {2, 2}, 1, 2, 2, "Launching mission 2 (HARD)"},
      {"difficulties 3, 1, 1: 1", {1, 1, 1}, {3, 1, 1}, 1, 1, 1, "Launching mission 1 (NORMAL)"},
      {"difficulties 3, 0: 3 reached one first", {1, 1}, {3, 0}, 1, 1, 3, "Launching mission 1 (INSANE)"},
      {"no difficulty votes but 0: EASY", {4}, {0}, 1, 4, 0, "Launching mission 4 (EASY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    humans(static_cast<int>(c.missions.size()), c.mode, 5);
    for (size_t i = 0; i < c.missions.size(); ++i) {
      votes[i].mission = c.missions[i];
      votes[i].difficulty = c.difficulties[i];
    }
    EXPECT_STREQ(Count_Mission_Votes(), c.text);
    EXPECT_EQ(current_mission, c.mission);
    EXPECT_EQ(game_options.difficulty, c.difficulty);
  }
}

// World 4 has five missions, whatever count the world before it left: a vote for a mission past
// them is no vote, so the launch is always of a mission the world has.
TEST_F(MissionVote, AVoteForAMissionTheWorldLacksIsNotCounted) {
  struct Case {
    std::vector<uint8_t> missions;
    int32_t mission;
  } cases[] = {
      {{9}, 1},
      {{6, 6, 2}, 2},
      {{7, 5}, 5},
      {{5, 31, 31}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.missions));
    humans(static_cast<int>(c.missions.size()), 2);
    mission_count = 24;
    for (size_t i = 0; i < c.missions.size(); ++i) votes[i].mission = c.missions[i];
    Count_Mission_Votes();
    EXPECT_EQ(current_mission, c.mission);
  }
}

TEST_F(MissionVote, ComputerPlayersVotesAreNotCounted) {
  humans(1, 2);
  votes[0].mission = 4;
  roster[1].state = PLAYER_COMPUTER;
  votes[1].mission = 2;
  roster[2].state = PLAYER_COMPUTER;
  votes[2].mission = 2;
  roster_count = 3;
  Count_Mission_Votes();
  EXPECT_EQ(current_mission, 4);
}

TEST_F(MissionVote, WhoCountsAsVoted) {
  struct Case {
    int32_t mode;
    uint8_t other;
    bool all;
  } cases[] = {
      {1, PLAYER_VOTED, true},     {1, PLAYER_IN_MISSION, false}, {1, PLAYER_EXITED, false},
      {1, PLAYER_SETUP, false},    {2, PLAYER_VOTED, true},       {2, PLAYER_IN_MISSION, true},
      {2, PLAYER_EXITED, true},    {2, PLAYER_LOADING, false},    {2, PLAYER_READY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " state " << int(c.other));
    humans(2, c.mode);
    roster[0].state = PLAYER_VOTED;
    roster[1].state = c.other;
    EXPECT_EQ(Every_Human_Voted(), c.all);
  }
  // Computer players follow the humans and never hold the launch back.
  humans(1, 1);
  roster[0].state = PLAYER_VOTED;
  roster[1].state = PLAYER_COMPUTER;
  roster_count = 2;
  EXPECT_TRUE(Every_Human_Voted());
}

class VoteRun : public MissionVote {
 protected:
  // This machine alone with `others` humans behind it in state `others_state`, the design of
  // bot 2 current (bot 1 empty), mission `mission` current.
  void run(const std::string& script, double seconds, int32_t mode, int others, uint8_t others_state,
           int32_t mission) {
    start(script, seconds);
    humans(1 + others, mode);
    for (int i = 1; i <= others; ++i) roster[i].state = others_state;
    solo_game = 1;
    ipx_link = 0;
    squad[1] = BotLoadout{};
    squad[2] = BotLoadout{};
    squad[2].chassis = 3;
    squad[2].gun = 4;
    squad[2].mount[0] = 51;
    squad[2].mount[3] = 60;
    squad[2].reactor = 104;
    squad[2].shield = 101;
    current_bot = 1;
    current_mission = mission;
    difficulty = 2;
    current_screen = SCREEN_MISSION_VOTE;
    before_();
    mission_vote_screen.Enter();
    mission_vote_screen.Run();
    mission_vote_screen.Leave();
  }
  // What a test sets on the fresh machine before the screen starts.
  std::function<void()> before_ = [] {};
  static std::vector<std::vector<uint8_t>> sent(uint8_t type) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& m : Queued_Messages())
      if (m[0] == type) out.push_back(m);
    return out;
  }
};

TEST_F(VoteRun, AllVotedLaunchesTheWinnerAndEverybodyIsLoading) {
  before_ = [] {
    game_options.unlimited_ammo = 1;
    invulnerable = 1;
    // A computer player: its vote becomes the own mission.
    roster[1].state = PLAYER_COMPUTER;
    votes[1].mission = 2;
    roster_count = 2;
  };
  run("", 10, 2, 0, PLAYER_SETUP, 4);
  EXPECT_EQ(current_screen, SCREEN_MISSION);
  EXPECT_EQ(current_mission, 4);
  EXPECT_EQ(coop_mission_running, 1);
  EXPECT_EQ(roster[0].state, PLAYER_LOADING);
  EXPECT_EQ(roster[1].state, PLAYER_COMPUTER);
  EXPECT_EQ(votes[1].mission, 4);
  EXPECT_TRUE(logged(50, 300, 255, "Launching mission 4 ")) << text_log();
  EXPECT_EQ(unlimited_ammo, 1) << "the anarchy game's option";
  EXPECT_EQ(invulnerable, 0);
  // The first design with a chassis flies; its items are the own roster entry's.
  EXPECT_EQ(current_bot, 2);
  EXPECT_EQ(roster[0].chassis, 3);
  EXPECT_EQ(roster[0].main_gun, 4);
  EXPECT_EQ(roster[0].mounts[0], 51);
  EXPECT_EQ(roster[0].mounts[3], 60);
  EXPECT_EQ(roster[0].reactor, 104);
  EXPECT_EQ(roster[0].shield, 101);
  // Message 21: id, chassis, mission, difficulty, gun, mounts, reactor, shield.
  const auto votes_sent = sent(PKT_MISSION_VOTE);
  ASSERT_FALSE(votes_sent.empty());
  EXPECT_EQ(votes_sent[0], (std::vector<uint8_t>{21, 1, 0, 3, 4, 2, 4, 51, 0, 0, 60, 104, 101}));
  // The peers' silence while the mission loads does not count: three seconds of grace.
  EXPECT_GT(roster_last_heard[0] - rtl_clock(), 250);
}

TEST_F(VoteRun, ACooperativeGameNamesTheDifficultyAndKeepsAmmunitionLimited) {
  before_ = [] {
    game_options.unlimited_ammo = 1;
    unlimited_ammo = 1;
  };
  run("", 10, 1, 0, PLAYER_SETUP, 3);
  EXPECT_TRUE(logged(50, 300, 255, "Launching mission 3 (HARD)")) << text_log();
  EXPECT_EQ(game_options.difficulty, 2);
  EXPECT_EQ(unlimited_ammo, 0);
}

TEST_F(VoteRun, AHumanNotYetVotedHoldsTheLaunchAndAbortLeavesTheGame) {
  // The other human sits in the arming bay; Abort is clicked at 3 s.
  before_ = [] {
    cursor_x = 234;  // Abort (213, 328)-(256, 342)
    cursor_y = 335;
  };
  run("3 mouse left down\n3.1 mouse left up\n", 10, 1, 1, PLAYER_READY, 2);
  EXPECT_EQ(current_screen, SCREEN_LOGIN);
  EXPECT_EQ(play_mode, 0);
  EXPECT_EQ(coop_mission_running, 0);
  EXPECT_FALSE(sent(PKT_LEAVE).empty());
  EXPECT_FALSE(logged(50, 300, 255, "Launching mission 2 (HARD)"));
  EXPECT_NEAR(last_frame(), 3 * 70, 5);
  // Votes go out every interval while it waits.
  EXPECT_GE(sent(PKT_MISSION_VOTE).size(), 3u);
  EXPECT_TRUE(logged(215, 330, 252, "Abort"));
  EXPECT_TRUE(logged(140, 50, 255, "Aborting at this screen will exit network game"));
}

TEST_F(VoteRun, TheStatusShowsEachVotersMission) {
  // Two humans: the other has voted for 5 at NORMAL, this one not yet.
  start("", 10);
  humans(2, 1);
  roster[1].state = PLAYER_VOTED;
  votes[1].mission = 5;
  votes[1].difficulty = 1;
  roster[0].state = PLAYER_SETUP;
  mission_vote_screen.Draw_Net_Status();
  EXPECT_TRUE(logged(10, 105, 255, "MISSION 5 (NORMAL)")) << text_log();
  EXPECT_TRUE(logged(160, 105, 255, "H1  - "));
  EXPECT_TRUE(logged(160, 93, 255, "H0  - "));
  EXPECT_FALSE(logged(10, 93, 255, "MISSION 1 (EASY)"));
}

}  // namespace
