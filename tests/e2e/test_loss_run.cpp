// Network games that lose messages, played through the real program on the stand-in network
// (loopback only, in lockstep on the virtual clock): a machine's network is cut for a moment, or
// drops a fifth of what it sends and receives, and still every machine reaches the same screens
// and the same world. Readiness, votes and being in the mission are said again until heard.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/net_game.h"

namespace {

using namespace netgame;

class LossRun : public NetGameRun {};

// The first frame of a text, or 0.
int first(const std::vector<int>& frames) { return frames.empty() ? 0 : frames.front(); }

// PLAYER1, the host, is ready at 11 s; PLAYER2 clicks ready at 12.1 s inside a cut from 11.8 to
// 12.5 s, so its message 30 and the keep-alive it sends at once are lost. Both type a letter at
// 11.5 s, which marks that moment in each one's frames (70 a second). PLAYER2 counts down from
// its click, 42 frames after its mark; PLAYER1 from the ready that its next keep-alive carries a
// second later (sent at about 13.12 s, here 20 ms on), about 115 frames after its mark. Both go
// on to the arming bay.
TEST_F(LossRun, AReadyLostInACutComesWithTheNextKeepAlive) {
  prepare(2, {}, "vd_loss_ready");
  run_->script(0, click_at(11, READY.x, READY.y) + "11.5 type a\n");
  run_->script(1, "11.5 type b\n11.8 net cut\n" + click_at(12, READY.x, READY.y) + "12.5 net restore\n");
  play(20, 2);
  const auto l0 = log(0), l1 = log(1);
  const int mark0 = first(frames_of(l0, "a_")), mark1 = first(frames_of(l1, "b_"));
  ASSERT_NE(mark0, 0) << run_->logs();
  ASSERT_NE(mark1, 0);
  const int final0 = first(frames_at(l0, 231, 432, 255, "FINAL")), final1 = first(frames_at(l1, 231, 432, 255, "FINAL"));
  ASSERT_NE(final1, 0) << run_->dir(1);
  ASSERT_NE(final0, 0) << "the host never heard PLAYER2 ready: " << run_->dir(0);
  EXPECT_NEAR(final1 - mark1, 42, 3);
  EXPECT_GE(final0 - mark0, 108);
  EXPECT_LE(final0 - mark0, 122);
  for (const auto* l : {&l0, &l1}) {
    EXPECT_NEAR(double(frames_at(*l, 231, 432, 255, "FINAL").size()), 5 * 70, 10);
    EXPECT_FALSE(frames_at(*l, 81, 351, 101, "Bot Number : 1").empty()) << "the arming bay";
  }
}

// Four machines of an anarchy game; from 11 s PLAYER4 loses a fifth of what it sends and what
// comes to it. All are ready at 12 s, arm, vote at 21 s, play and leave the mission at 40 s. A
// machine that has every vote launches and stops voting, so another that missed its vote hears
// it again with its keep-alives while it loads and waits; every machine launches the mission
// once, all reach the kill scores and see the four of them finished, and their worlds at the
// mission's end are one.
TEST_F(LossRun, FourMachinesOneLosingAFifthAllReachTheKillScores) {
  prepare(4, {}, "vd_loss_four");
  for (int slot = 0; slot < 4; ++slot) {
    ini(slot, "-debug");
    run_->script(slot, (slot == 3 ? "11 net loss 20\n" : "") + anarchy_round(escape_at(40) + escape_at(40.5)));
  }
  play(46, 4);
  std::string world;
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    EXPECT_EQ(frames_at(l, 50, 300, 255, "Launching mission 1 ").size(), 1u) << run_->dir(slot);
    for (int k = 0; k < 4; ++k) {
      const std::string finished = "PLAYER" + std::to_string(k + 1) + " finished";
      EXPECT_TRUE(shows(l, finished)) << finished << " " << run_->dir(slot);
    }
    const std::string digest = mission_digest(run_->console(slot));
    ASSERT_FALSE(digest.empty()) << run_->console(slot);
    const std::string lists = digest.substr(0, digest.find(" here "));
    if (slot == 0) world = lists;
    EXPECT_EQ(lists, world);
  }
}

// Two machines of an anarchy game; PLAYER1 leaves the arming bay at 21 s, PLAYER2 at 24 s. Each
// launches once it has the other's vote: PLAYER2 at once, PLAYER1 when PLAYER2's first vote
// arrives. So PLAYER2 finishes loading first (26.09 s here) and waits; PLAYER1 finishes at
// 26.13 s, has PLAYER2's message 37 and goes straight into its mission, and its one message 37
// reaches PLAYER2 at about 26.15 s. PLAYER2's network is cut from 26.12 s (after its own 37 went
// out, before PLAYER1's arrives) until the time of the case: it hears PLAYER1 playing once the
// cut ends and goes into the mission within a second; both print the same world when they quit
// at 36 s, between them running all of it.
class LoadingWaitRun : public NetGameRun, public testing::WithParamInterface<double> {};

TEST_P(LoadingWaitRun, AMachineWhoseLastMessage37WasCutStopsWaitingWhenItHearsThePlay) {
  const double restore = GetParam();
  prepare(2, {}, "vd_loss_wait");
  for (int slot : {0, 1}) ini(slot, "-debug");
  run_->script(0, click_at(12, READY.x, READY.y) + escape_at(21));
  char cut[64];
  std::snprintf(cut, sizeof cut, "26.12 net cut\n%.2f net restore\n", restore);
  run_->script(1, click_at(12, READY.x, READY.y) + escape_at(24) + cut);
  play(36, 2);
  const std::string waiting = "WAITING FOR OTHER PLAYERS TO FINISH LOADING";
  const auto l0 = log(0), l1 = log(1);
  EXPECT_TRUE(frames_of(l0, waiting).empty()) << "PLAYER1 went straight in: " << run_->dir(0);
  // PLAYER2 waited from 26.09 s through the cut, and no more than a second after it: one pass
  // a frame, 70 a second.
  const auto waited = frames_at(l1, 100, 190, 248, waiting);
  EXPECT_GE(double(waited.size()), (restore - 26.09) * 70) << run_->dir(1);
  EXPECT_LE(double(waited.size()), (restore - 26.09 + 1) * 70);
  // Then its mission: the cockpit's drive gauge.
  ASSERT_FALSE(waited.empty());
  const auto cockpit = frames_at(l1, 193, 187, 252, "DRIVE");
  ASSERT_FALSE(cockpit.empty());
  EXPECT_GT(cockpit.back(), waited.back());
  std::string digests[2] = {mission_digest(run_->console(0)), mission_digest(run_->console(1))};
  expect_one_world_shared(digests);
}

// The two machines of the wait above, but PLAYER2's network is cut from 26.12 s for good, and
// both drop a silent player after 10 intervals (-timeout 10: 2,000 ticks in a mission). PLAYER2
// waits with PLAYER1 "about to timeout" and drops it once the drop time has passed; the drop is
// told on the message line over the waiting picture for the line's time, 50 nominal frames of 6
// ticks (3 s, 210 frames at 70 a second), before PLAYER2 plays alone. PLAYER1, playing, drops
// the silent PLAYER2 at about the same time and is told too. Neither machine's mission shows a
// status line for a comment that is only the chat line's cursor.
TEST_F(LossRun, APlayerDroppedFromTheLoadingWaitIsToldOnBothMachines) {
  prepare(2, {}, "vd_loss_drop");
  for (int slot : {0, 1}) {
    ini(slot, "-debug");
    ini(slot, "-timeout 10");
  }
  run_->script(0, click_at(12, READY.x, READY.y) + escape_at(21));
  run_->script(1, click_at(12, READY.x, READY.y) + escape_at(24) + "26.12 net cut\n");
  play(52, 2);
  const auto l0 = log(0), l1 = log(1);
  const auto told = frames_at(l1, 12, 2, 252, "PLAYER1 timed out");
  ASSERT_FALSE(told.empty()) << run_->dir(1);
  EXPECT_NEAR(double(told.size()), 210, 3);
  EXPECT_EQ(told.back() - told.front() + 1, int(told.size())) << "one stretch";
  // The warning came after 1,000 ticks of silence, the drop after 2,000: 10 s (700 frames) later.
  int warning = 0;
  for (const LoggedText& t : l1)
    if (warning == 0 && t.x == 5 && t.y == 20 && t.text.rfind("PLAYER1 about to timeout", 0) == 0) warning = t.frame;
  ASSERT_NE(warning, 0);
  EXPECT_NEAR(told.front() - warning, 10 * 70, 3);
  // It was told over the waiting picture, and then played.
  const auto waiting = frames_at(l1, 100, 190, 248, "WAITING FOR OTHER PLAYERS TO FINISH LOADING");
  ASSERT_FALSE(waiting.empty());
  EXPECT_EQ(waiting.back(), told.back());
  const auto cockpit = frames_at(l1, 193, 187, 252, "DRIVE");
  ASSERT_FALSE(cockpit.empty());
  EXPECT_GT(cockpit.front(), told.back());
  EXPECT_FALSE(frames_at(l0, 12, 2, 252, "PLAYER2 timed out").empty()) << run_->dir(0);
  // The mission's status lines (5, 20 + 6 i): the other's line shows only as it falls silent.
  for (const auto* l : {&l0, &l1})
    for (const LoggedText& t : *l) {
      if (t.x == 5 && t.y >= 20 && (t.y - 20) % 6 == 0 && t.colour == 255) {
        EXPECT_EQ(t.text.find("  - _"), std::string::npos) << t.frame << " " << t.text;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(CutUntil, LoadingWaitRun, testing::Values(28.0, 30.0, 33.0),
                         [](const testing::TestParamInfo<double>& i) {
                           return "Second" + std::to_string(static_cast<int>(i.param));
                         });

}  // namespace
