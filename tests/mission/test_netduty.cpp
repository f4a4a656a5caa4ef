// The mission's network duties on a fixture roster: keep-alives, the watch on a silent peer,
// the answer to a ping, the status lines and the outcome when one side is left.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/campaign_state.h"
#include "machine/machine.h"
#include "mission/mission.h"
#include "mission/netduty.h"
#include "net/net.h"
#include "tests/support/reset.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t IN_MISSION = 7, LOADING = 8, COMPUTER = 9;
constexpr int32_t NOW = 100000;

class NetDuty : public testing::Test {
 protected:
  void SetUp() override {
    reset_modules();
    dir_ = fresh_test_dir("vd_netduty");
    MachineSettings s = headless_machine();
    s.text_log = (dir_ / "text.log").string();
    machine_init(s);
    play_mode = 1;
    send_interval = 200;
    frame_clock = NOW;
    own_id = 0x1234;
  }
  void TearDown() override {
    reset_modules();
    start_headless_machine();
    std::filesystem::remove_all(dir_);
  }

  // Humans first, each with its name, id 1..n, state and team; everyone heard just now.
  static void roster_of(std::initializer_list<std::tuple<const char*, uint8_t, uint8_t>> entries, int humans) {
    roster_count = 0;
    for (const auto& [name, state, team] : entries) {
      RosterEntry& e = roster[roster_count];
      std::snprintf(e.name, sizeof e.name, "%s", name);
      e.state = state;
      e.team = team;
      e.chassis = 3;
      e.id = static_cast<int16_t>(roster_count + 1);
      e.send_address[0] = static_cast<uint8_t>(0xA0 + roster_count);
      roster_last_heard[roster_count] = NOW;
      ++roster_count;
    }
    human_count = humans;
  }
  std::string text_log() const { return read_file(dir_ / "text.log"); }

  std::filesystem::path dir_;
};

TEST_F(NetDuty, AWatchedPeerIsPingedAfterHalfTheTimeOutAndDroppedAfterAllOfIt) {
  struct Case {
    int32_t silence;
    bool pinged, dropped;
  } cases[] = {{2000, false, false}, {2001, true, false}, {4000, true, false}, {4001, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silence);
    reset_modules();
    play_mode = 1;
    send_interval = 200;
    frame_clock = NOW;
    roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}, {"CORA", IN_MISSION, 0}}, 3);
    own_index = 1;  // watches ANNA
    roster_last_heard[0] = NOW - c.silence;
    Check_Net_Timeouts();
    ASSERT_EQ(Direct_Messages().size(), c.pinged ? 1u : 0u);
    if (c.pinged) {
      EXPECT_EQ(Direct_Messages()[0], (Bytes{0xA0, 29}));  // to ANNA's address
    }
    if (c.dropped) {
      EXPECT_STREQ(message_text, "ANNA timed out");
      EXPECT_EQ(message_timer, 51200);
      ASSERT_EQ(Queued_Messages().size(), 1u);
      EXPECT_EQ(Queued_Messages()[0], (Bytes{14, 1, 0}));
      ASSERT_EQ(roster_count, 2);
      EXPECT_STREQ(roster[0].name, "BEN");
      EXPECT_EQ(own_index, 0);
      EXPECT_EQ(human_count, 2);
    } else {
      EXPECT_EQ(roster_count, 3);
      EXPECT_TRUE(Queued_Messages().empty());
    }
  }
}

TEST_F(NetDuty, PingsGoOutAtMostOncePerSendInterval) {
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}}, 2);
  own_index = 1;
  roster_last_heard[0] = NOW - 3000;
  Check_Net_Timeouts();
  Check_Net_Timeouts();
  EXPECT_EQ(Direct_Messages().size(), 1u);
  rtl_delay(2000);  // 200 ticks
  Check_Net_Timeouts();
  EXPECT_EQ(Direct_Messages().size(), 2u);
}

TEST_F(NetDuty, AStalledLocalLoopResetsItsOwnTimeAndDropsNobodyThatFrame) {
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}}, 2);
  own_index = 1;
  roster_last_heard[0] = NOW - 9000;
  roster_last_heard[1] = NOW - 1001;
  Check_Net_Timeouts();
  EXPECT_EQ(roster_count, 2);
  EXPECT_EQ(roster_last_heard[1], NOW);
  EXPECT_TRUE(Direct_Messages().empty());
  // 1,000 ticks is no stall: the next frame judges the peer.
  frame_clock = NOW + 1000;
  Check_Net_Timeouts();
  EXPECT_EQ(roster_count, 1);
}

TEST_F(NetDuty, TheFirstHumanWatchesTheLastHumanAndALoneHumanNobody) {
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}, {"CORA", IN_MISSION, 0}, {"BOT", COMPUTER, 0}}, 3);
  own_index = 0;
  roster_last_heard[3] = NOW - 9000;  // a computer player is nobody's to watch
  roster_last_heard[2] = NOW - 9000;
  Check_Net_Timeouts();
  ASSERT_EQ(roster_count, 3);
  EXPECT_STREQ(roster[2].name, "BOT");
  EXPECT_STREQ(message_text, "CORA timed out");

  roster_of({{"ANNA", IN_MISSION, 0}, {"BOT", COMPUTER, 0}}, 1);
  roster_last_heard[1] = NOW - 9000;
  message_text[0] = 0;
  Check_Net_Timeouts();
  EXPECT_EQ(roster_count, 2);
  EXPECT_STREQ(message_text, "");
}

TEST_F(NetDuty, SinglePlayerSendsAndWatchesNothing) {
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}}, 2);
  own_index = 1;
  roster_last_heard[0] = 0;
  play_mode = 0;
  Check_Net_Timeouts();
  Net_Keep_Alive(37, 1);
  Answer_Ping();
  Draw_Net_Status();
  Check_Team_Victory(0);
  EXPECT_EQ(roster_count, 2);
  EXPECT_TRUE(Queued_Messages().empty());
  EXPECT_TRUE(Direct_Messages().empty());
  EXPECT_EQ(text_log(), "");
  EXPECT_EQ(mission_result, 0);
}

TEST_F(NetDuty, KeepAlivesGoOutEveryThreeSendIntervalsAndAtOnceOnAReset) {
  rtl_delay(10000);  // the clock is past the first 600 ticks
  Net_Keep_Alive(PKT_IN_MISSION, 1);
  ASSERT_EQ(Queued_Messages().size(), 1u);
  EXPECT_EQ(Queued_Messages()[0], (Bytes{37, 0x34, 0x12}));
  rtl_delay(6000);  // 600 ticks: not yet
  Net_Keep_Alive(PKT_IN_MISSION, 0);
  EXPECT_EQ(Queued_Messages().size(), 1u);
  rtl_delay(10);
  Net_Keep_Alive(PKT_KEEP_ALIVE, 0);
  ASSERT_EQ(Queued_Messages().size(), 2u);
  EXPECT_EQ(Queued_Messages()[1], (Bytes{10, 0x34, 0x12}));
  Net_Keep_Alive(PKT_KEEP_ALIVE, 1);
  EXPECT_EQ(Queued_Messages().size(), 3u);
}

TEST_F(NetDuty, TheKeepAliveWaitIsComparedUnsigned) {
  rtl_delay(10000);
  const int32_t now = rtl_clock();
  // Three send intervals are 600 ticks. A last send the clock reads as still to come (the
  // clock was set back) is long past.
  struct Case {
    int32_t last;
    bool sent;
  } cases[] = {{now - 600, false}, {now - 601, true}, {now + 1000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last - now);
    keep_alive_clock = c.last;
    const size_t before = Queued_Messages().size();
    Net_Keep_Alive(PKT_KEEP_ALIVE, 0);
    EXPECT_EQ(Queued_Messages().size() - before, c.sent ? 1u : 0u);
    EXPECT_EQ(keep_alive_clock, c.sent ? now : c.last);
  }
}

TEST_F(NetDuty, APingIsAnsweredWithAKeepAlive) {
  Answer_Ping();
  ASSERT_EQ(Queued_Messages().size(), 1u);
  EXPECT_EQ(Queued_Messages()[0], (Bytes{10, 0x34, 0x12}));
}

TEST_F(NetDuty, ACommentShowsForFifteenSeconds) {
  rtl_delay(100000);  // clock 10,000 ticks
  const int32_t clock = rtl_clock();
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}, {"BOT", COMPUTER, 0}}, 2);
  own_index = 0;
  std::strcpy(player_comments[1], "hello");
  comment_time[1] = clock - 1499;
  std::strcpy(player_comments[2], "beep");
  comment_time[2] = clock - 1500;
  Draw_Net_Status();
  EXPECT_EQ(text_log(), "1 5 26 255 BEN  - hello\n");
  EXPECT_STREQ(player_comments[1], "hello");
  EXPECT_STREQ(player_comments[2], "");
}

// A fresh comment that says nothing (the typing cursor alone, or empty) shows no line.
TEST_F(NetDuty, AFreshCommentOfOnlyTheCursorOrNothingShowsNoLine) {
  rtl_delay(100000);
  const int32_t clock = rtl_clock();
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}, {"CORA", IN_MISSION, 0}}, 3);
  own_index = 0;
  std::strcpy(player_comments[1], "_");
  std::strcpy(player_comments[2], "");
  comment_time[1] = comment_time[2] = clock - 10;
  Draw_Net_Status();
  EXPECT_EQ(text_log(), "");
}

TEST_F(NetDuty, ASilentHumanIsAboutToTimeOutWhileASilentComputerPlayerShowsNothing) {
  rtl_delay(100000);
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 0}, {"BOT", COMPUTER, 0}}, 2);
  own_index = 0;
  roster_last_heard[1] = NOW - 1001;
  roster_last_heard[2] = NOW - 1001;
  Draw_Net_Status();
  EXPECT_EQ(text_log(), "1 5 26 255 BEN about to timeout (98999)\n");
}

TEST_F(NetDuty, WhileLoadingEveryLineShowsWhoWaitsAndWhoLoads) {
  rtl_delay(100000);
  team_game = 1;
  game_mode = 2;
  roster_of({{"ANNA", LOADING, 0}, {"BEN", IN_MISSION, 1}, {"CORA", LOADING, 2}, {"BOT", COMPUTER, 3}}, 3);
  own_index = 0;
  std::strcpy(player_comments[0], "_");  // the own chat line with nothing typed: its cursor says nothing
  Draw_Net_Status();
  EXPECT_EQ(text_log(),
            "1 5 20 255 ANNA (0)  - loading\n"
            "1 5 26 255 BEN (1)  - waiting\n"
            "1 5 32 255 CORA (2)  - loading\n"
            "1 5 38 255 BOT (3)  - \n");
}

struct VictoryCase {
  int32_t game_mode, local_team, own_index, left_out;
  bool in[4];      // still in the mission: ANNA, BEN, CORA, DAN
  int32_t result;  // also the victory byte
};

class TeamVictory : public NetDuty, public testing::WithParamInterface<VictoryCase> {};

// ANNA (team 0) and BEN (team 1) are humans, CORA (team 1) and DAN (team 0) computer players.
TEST_P(TeamVictory, DecidesWhenOneSideIsLeft) {
  const VictoryCase& c = GetParam();
  game_mode = c.game_mode;
  local_team = c.local_team;
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 1}, {"CORA", COMPUTER, 1}, {"DAN", COMPUTER, 0}}, 2);
  own_index = c.own_index;
  for (int i = 0; i < 2; ++i)
    if (!c.in[i]) roster[i].state = 6;
  for (int i = 2; i < 4; ++i)
    if (!c.in[i]) roster[i].chassis = 0;
  Check_Team_Victory(c.left_out);
  EXPECT_EQ(mission_result, c.result);
  EXPECT_EQ(mission_outcome, c.result);
  if (c.result == 0) {
    EXPECT_TRUE(Queued_Messages().empty());
  } else {
    ASSERT_EQ(Queued_Messages().size(), 1u);
    EXPECT_EQ(Queued_Messages()[0], (Bytes{28, static_cast<uint8_t>(c.result)}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeamVictory,
    testing::Values(
        // ANNA ends her mission and team 1 alone is left: her loss, seen from team 0.
        VictoryCase{1, 0, 0, 0, {true, true, true, false}, -1},
        // BEN in the same position on team 1: the byte says team 0 won.
        VictoryCase{1, 1, 1, 1, {true, true, false, true}, 1},
        // ANNA leaves and her own side is what is left.
        VictoryCase{1, 0, 0, 0, {true, false, false, true}, 0},
        // Someone else of team 0 goes and team 1 is left: not this machine's to decide.
        VictoryCase{1, 0, 0, 3, {false, true, true, true}, 0},
        // Two sides are still in.
        VictoryCase{1, 0, 0, 3, {true, true, true, true}, 0},
        // Cooperative, no regeneration: the last enemy computer player is out, team 0 is left.
        VictoryCase{1, 0, 0, 2, {true, false, true, true}, 1},
        // The same in an anarchy game is a loss.
        VictoryCase{2, 0, 0, 2, {true, false, true, true}, -1}));

TEST_F(NetDuty, ADecidedMissionOrATeamByteAbove15DecidesNothing) {
  roster_of({{"ANNA", IN_MISSION, 0}, {"BEN", IN_MISSION, 1}}, 2);
  own_index = 0;
  mission_result = 1;
  Check_Team_Victory(0);
  EXPECT_EQ(mission_result, 1);
  EXPECT_EQ(mission_outcome, 0);

  mission_result = 0;
  roster[1].team = 16;
  Check_Team_Victory(0);
  EXPECT_EQ(mission_result, 0);
  EXPECT_TRUE(Queued_Messages().empty());
}

}  // namespace
