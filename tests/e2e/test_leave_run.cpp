// Players leaving a network mission, seen by those who stay: one leaves with ESC out of the
// mission and then the game, one falls silent and is timed out, one that left still sends, and a
// stranger floods a game with broken and forged messages. Three machines on the stand-in network (loopback only) in
// lockstep on the virtual clock, the starter anarchy mission; with "-debug" each prints its world
// when its mission ends ("digest mission: lists <list>:<count> ... here <n> hash <hex>").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/messages.h"
#include "tests/support/net_game.h"

namespace {

using namespace netgame;

using Digest = WorldDigest;

class LeaveRun : public NetGameRun {
 protected:
  // The three machines of an anarchy game (the host, PLAYER1, takes PLAYER3 and then PLAYER2
  // into its roster: indexes 0, 1, 2 and teams 0, 1, 2), each printing its digest.
  void prepare_three() {
    prepare(3, {}, "vd_leave");
    for (int slot = 0; slot < 3; ++slot) ini(slot, "-debug");
  }

  Digest digest(int slot) const { return WorldDigest::of(run_->console(slot)); }

  // The rows of the setup screen before its countdown: the roster in the host's order.
  void expect_roster(int slot, const std::vector<std::string>& names) {
    const auto l = log(slot);
    const auto final_frame = frames_at(l, 231, 432, 255, "FINAL");
    ASSERT_FALSE(final_frame.empty()) << run_->logs();
    EXPECT_EQ(rows(l, final_frame[0] - 1), names) << slot;
  }
};

// PLAYER2 presses ESC twice in the mission and twice more on the kill scores. The two others
// are told it "exited mission", then "exited game"; its bot is destroyed on their machines and,
// being a remote one, leaves their lists only at the end of its death sequence: their digests,
// seconds later, hold the world it left without its bot, and the two of them run all of it.
TEST_F(LeaveRun, ALeaverIsToldToTheOthersAndItsBotExplodesThere) {
  prepare_three();
  run_->script(1, anarchy_round(escape_at(33) + escape_at(33.5) + escape_at(35) + escape_at(37)));
  for (int slot : {0, 2}) run_->script(slot, anarchy_round(escape_at(42) + escape_at(42.5) + click_at(45, 320, 440)));
  play(48, 3);
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();
    expect_roster(slot, {"PLAYER1 ", "PLAYER3 ", "PLAYER2 "});
  }

  const auto l1 = log(1);
  const auto warned = frames_at(l1, 120, 400, 255, "Hit ESC Again to Disconnect ");
  ASSERT_EQ(warned.size(), 1u) << run_->logs();
  const auto login = frames_of(l1, "Login to Network Game");
  ASSERT_FALSE(login.empty());
  EXPECT_GT(login.back(), warned[0]);

  // Its own digest, as it left: three bots, one in each team's list.
  const Digest left = digest(1);
  ASSERT_FALSE(left.line.empty()) << run_->console(1);
  EXPECT_EQ(left.bots(), 3) << left.line;
  EXPECT_EQ(left.lists.count(2), 1u) << left.line;
  Digest stayed[2];
  for (int k = 0; k < 2; ++k) {
    const int slot = k == 0 ? 0 : 2;
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    const auto exited = frames_of(l, "PLAYER2 exited mission"), gone = frames_of(l, "PLAYER2 exited game");
    ASSERT_FALSE(exited.empty()) << run_->dir(slot);
    ASSERT_FALSE(gone.empty());
    EXPECT_LT(exited.front(), gone.front());
    // The two left finish and return to the setup screen, PLAYER2 no longer in their game.
    EXPECT_FALSE(frames_at(l, 320, 240, 255, "PLAYER1 finished").empty());
    EXPECT_GT(frames_at(l, 231, 432, 255, "CURRENT").back(), gone.front());
    EXPECT_EQ(rows(l), (std::vector<std::string>{"PLAYER1 ", "PLAYER3 "}));

    stayed[k] = digest(slot);
    ASSERT_FALSE(stayed[k].line.empty()) << run_->console(slot);
    // The leaver's bot (team 2) is gone; everything else is as it left it.
    std::map<int, int> without = left.lists;
    without.erase(2);
    EXPECT_EQ(stayed[k].lists, without) << stayed[k].line << "\n" << left.line;
  }
  EXPECT_EQ(stayed[0].world(), stayed[1].world());
  EXPECT_EQ(stayed[0].here + stayed[1].here, stayed[0].shared()) << stayed[0].line << "\n" << stayed[1].line;
}

// PLAYER3's network is cut 36 s in, a few seconds into the mission. PLAYER2 (roster index 2)
// watches it (index 1, its ring predecessor): it shows "about to timeout" with the time it last
// heard from it, L, once more than 5 x 200 ticks passed, and drops it with "PLAYER3 timed out"
// once more than 20 x 200 = 4,000 ticks passed: at L + 1,001 and L + 4,001. PLAYER1 hears of it
// from PLAYER2. The two left share out the world again: the buildings' ids 1 and 6, ranks 1 and
// 0 among three, are ranks 1 and 0 among two, so the one PLAYER3 ran now runs on PLAYER2; their
// digests add up to the world.
TEST_F(LeaveRun, ASilentPlayerIsTimedOutAfter4001TicksAndItsShareTakenOver) {
  prepare_three();
  run_->script(2, anarchy_round("36 net cut\n"));
  // PLAYER2 opens the key help at the cut: its first frame is the first after 36.00 s of machine
  // time.
  run_->script(1, anarchy_round("36 key F11 down\n36.1 key F11 up\n37 key F11 down\n37.1 key F11 up\n" +
                                escape_at(81) + escape_at(81.5)));
  run_->script(0, anarchy_round(escape_at(81) + escape_at(81.5)));
  play(84, 3);
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();
    expect_roster(slot, {"PLAYER1 ", "PLAYER3 ", "PLAYER2 "});
  }

  const auto l1 = log(1);
  const auto help = frames_at(l1, 40, 9, 255, "type 'command #' to change key");
  ASSERT_FALSE(help.empty()) << run_->dir(1);
  int heard = -1, warned = 0;
  for (const LoggedText& t : l1)
    if (warned == 0 && std::sscanf(t.text.c_str(), "PLAYER3 about to timeout (%d)", &heard) == 1) warned = t.frame;
  ASSERT_NE(warned, 0) << run_->dir(1);
  const auto dropped = frames_of(l1, "PLAYER3 timed out");
  ASSERT_FALSE(dropped.empty());
  // Its bot states went several times a second until the cut (a packet takes 20 ms).
  EXPECT_LE(heard, 3602);
  EXPECT_GE(heard, 3550);
  // Frames at 70 a second from the help's on; a frame's clock is known to 1.4 ticks.
  auto clock_at = [&](int frame) { return 3600 + (frame - help[0]) * 100.0 / 70; };
  EXPECT_NEAR(clock_at(warned) - heard, 1001, 2.5);
  EXPECT_NEAR(clock_at(dropped[0]) - heard, 4001, 2.5);

  const auto l0 = log(0);
  const auto told = frames_of(l0, "Received packet - PLAYER3 timed out");
  ASSERT_FALSE(told.empty()) << run_->dir(0);
  EXPECT_TRUE(frames_of(l0, "PLAYER3 timed out").empty()) << "only its watcher drops it";

  // Both ended their missions 5 s after the drop: PLAYER3's bot (team 1) is gone, and between
  // them they run every unit and building.
  const Digest d0 = digest(0), d1 = digest(1);
  ASSERT_FALSE(d0.line.empty()) << run_->console(0);
  ASSERT_FALSE(d1.line.empty()) << run_->console(1);
  EXPECT_EQ(d0.world(), d1.world());
  EXPECT_EQ(d0.bots(), 2) << d0.line;
  EXPECT_EQ(d0.lists.count(1), 0u) << d0.line;
  EXPECT_EQ(d0.lists.count(17), 1u) << d0.line;
  EXPECT_EQ(d0.here + d1.here, d0.shared()) << d0.line << "\n" << d1.line;
}

// A third machine (the vdpeer tool) floods both machines of a two-player anarchy game from the
// setup screen through the mission and the kill scores with broken datagrams and messages of
// every type, at wrong lengths, with out-of-range fields and forged sender ids (the two players'
// own among them), and for five seconds of the mission with 150 such datagrams a frame, more than
// the listens hold. Both play on undisturbed, are told of none of it, finish and return to the
// setup screen; the flooder is in nobody's roster and its join requests are refused.
TEST_F(LeaveRun, AFloodOfBrokenAndForgedMessagesChangesNothing) {
  prepare(3, {2}, "vd_flood");
  for (int slot : {0, 1}) {
    ini(slot, "-debug");
    run_->script(slot, anarchy_round(escape_at(42) + escape_at(42.5) + click_at(46, 320, 440)));
    ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {},
                            {"VD_CLOCK=virtual", "VD_QUIT_AFTER=50", "VD_NET_SYNC=3"}));
  }
  ASSERT_TRUE(run_->start(2, VD_TEST_BINARY_DIR "/vdpeer",
                          {"--humans", "2", "--seconds", "47", "--flood", "8", "--burst", "30", "--burst-end", "35"},
                          {"VD_CLOCK=virtual", "VD_NET_SYNC=3"}));
  ASSERT_TRUE(run_->wait(240)) << run_->logs();
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();

  // What the flooder sent, and heard back: refusals of its join requests (12), and no notice
  // that it is not in the game (14): the ids it spoke under are the players' own (0 and 1, heard
  // from its node, which is not theirs) or ids never handed out (negative, or above 1).
  const std::string peer = run_->console(2);
  long sent = 0;
  ASSERT_EQ(std::sscanf(peer.c_str(), "sent %ld", &sent), 1) << peer;
  EXPECT_GT(sent, 10000) << peer;
  EXPECT_NE(peer.find(" 12:"), std::string::npos) << peer;
  EXPECT_EQ(peer.find(" 14:"), std::string::npos) << peer;

  Digest d[2];
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    EXPECT_EQ(rows(l, frames_at(l, 231, 432, 255, "FINAL").at(0) - 1),
              (std::vector<std::string>{"PLAYER1 ", "PLAYER2 "}));
    EXPECT_EQ(frames_at(l, 50, 300, 255, "Launching mission 1 ").size(), 1u) << run_->logs();
    // The burst came during the mission.
    const auto mission = frames_at(l, 157, 2, 252, "0:00");
    ASSERT_FALSE(mission.empty());
    EXPECT_LT(mission.front(), 30 * 70);
    for (const char* never : {"Ejected from game by", "PLAYER1 exited game", "PLAYER2 exited game", "timed out",
                              "Game severely unsynchronized", "Inconsistent mission information",
                              "Too slow to handle packet traffic - exiting game", "killed by", "Bad packet received"})
      for (const LoggedText& t : l) EXPECT_EQ(t.text.find(never), std::string::npos) << t.frame << " " << t.text;
    // Both finished; the kill scores list the two of them and nobody else.
    const auto finished = frames_at(l, 320, 252, 255, "PLAYER2 finished");
    ASSERT_FALSE(finished.empty()) << run_->dir(slot);
    EXPECT_FALSE(frames_at(l, 320, 240, 255, "PLAYER1 finished").empty());
    int status_lines = 0;
    for (const LoggedText& t : l) status_lines += t.frame == finished.back() && t.x == 10 && t.y >= 240;
    EXPECT_EQ(status_lines, 2);
    // Back on the setup screen with the same two.
    EXPECT_GT(frames_at(l, 231, 432, 255, "CURRENT").back(), finished.back());
    EXPECT_EQ(rows(l), (std::vector<std::string>{"PLAYER1 ", "PLAYER2 "}));
    d[slot] = digest(slot);
    ASSERT_FALSE(d[slot].line.empty()) << run_->console(slot);
    EXPECT_EQ(d[slot].bots(), 2) << d[slot].line;
    // The burst filled every listen again and again: what would end the game had the players
    // sent it.
    const std::string console = run_->console(slot);
    int overruns = 0;
    const size_t at = console.find("IPX neterrors type 0: ");
    ASSERT_NE(at, std::string::npos) << console;
    ASSERT_EQ(std::sscanf(console.c_str() + at, "IPX neterrors type 0: %d", &overruns), 1);
    EXPECT_GT(overruns, 3) << console;
  }
  EXPECT_EQ(d[0].world(), d[1].world());
  EXPECT_EQ(d[0].here + d[1].here, d[0].shared()) << d[0].line << "\n" << d[1].line;
}

// PLAYER3's network is cut 36 s in and comes back at 84 s; it waits 80 s before it drops anybody
// ("-timeout 40"), the others 40 s. They have dropped it by then, so what it sends on its return
// comes from a stranger, and they tell it so: it shows that it was ejected by one of them at
// (100, 100) for a second, and leaves the mission and the game for the login.
TEST_F(LeaveRun, ADroppedPlayerHeardAgainIsToldItWasEjectedAndLeaves) {
  prepare_three();
  ini(2, "-timeout 40");
  run_->script(2, anarchy_round("36 net cut\n84 net restore\n"));
  for (int slot : {0, 1}) run_->script(slot, anarchy_round(""));
  play(92, 3);
  const auto l2 = log(2);
  int ejected = 0, shown = 0;
  for (const LoggedText& t : l2)
    if (t.x == 100 && t.y == 100 && t.colour == 255 && t.text.rfind("Ejected from game by PLAYER", 0) == 0) {
      if (ejected == 0) ejected = t.frame;
      ++shown;
    }
  ASSERT_NE(ejected, 0) << run_->logs();
  EXPECT_EQ(shown, 1) << "one frame, then a second's wait";
  const auto login = frames_of(l2, "Login to Network Game");
  ASSERT_FALSE(login.empty());
  EXPECT_GT(login.back(), ejected);
  // The others dropped it and play on.
  for (int slot : {0, 1}) EXPECT_TRUE(shows(log(slot), "PLAYER3 timed out") ||
                                      shows(log(slot), "Received packet - PLAYER3 timed out")) << slot;
}

// A player (the vdpeer tool, id 1) joins the host's setup screen and leaves the game again with
// message 17 before the host is ready. The host plays an anarchy mission alone, and while it
// plays the one that left still sends it keep-alives (every 2.5 s, 25 s to 32.5 s), a datagram
// of 50 pings, a ping, a comment, a kill and a leave, as a dropped player would, and at 35 s a
// datagram of 70 keep-alives. It is told that it is not in the game (message 14 naming its id,
// from the host) at most once a send interval (200 ticks in the mission), whatever its
// datagrams hold: for each keep-alive and the datagram of 70, not for what came less than two
// seconds after a notice, nor for its kill or leave. Its pings are answered with a keep-alive
// to it alone, at most once a send interval. The host plays on undisturbed, finishes and
// returns to the setup screen.
TEST_F(LeaveRun, APlayerThatLeftAndStillSendsIsToldAtMostOnceASendIntervalAndTheGamePlaysOn) {
  prepare(2, {1}, "vd_left_sender");
  ini(0, "-debug");
  run_->script(0, anarchy_round(escape_at(40) + escape_at(40.5) + click_at(44, 320, 440)));
  ASSERT_TRUE(run_->start(0, VD_TEST_BINARY_DIR "/vandrake", {},
                          {"VD_CLOCK=virtual", "VD_QUIT_AFTER=48", "VD_NET_SYNC=2"}));
  std::vector<uint8_t> join = {PKT_JOIN_REQUEST, 48, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  join.resize(32, 0);
  std::memcpy(join.data() + 12, "PEERA", 5);
  std::vector<uint8_t> comment = {PKT_COMMENT, 1, 0, 'H', 'I'};
  comment.resize(63, 0);
  // Told: each is sent at the first frame at its time.
  const std::vector<double> told = {25, 27.5, 30, 32.5, 35};
  const std::vector<double> answered = {26, 29};
  const std::vector<std::string> sends = {
      "11-12/1:0:" + hex(join),          "11.5:0:" + hex({PKT_KEEP_ALIVE, 1, 0}),
      "13:0:" + hex({PKT_LEAVE, 1, 0}),  "25-32.5/2.5:0:" + hex({PKT_KEEP_ALIVE, 1, 0}),
      "26:0:" + hex({PKT_PING}) + "*50", "29:0:" + hex({PKT_PING}),
      "26.5:0:" + hex(comment),          "28.5:0:" + hex({PKT_KILL, 1, 0, 0, 0}),
      "30.5:0:" + hex({PKT_LEAVE, 1, 0}), "35:0:" + hex({PKT_KEEP_ALIVE, 1, 0}) + "*70",
  };
  std::vector<std::string> args = {"--humans", "2", "--id", "1", "--seconds", "46", "--log", "peer.log"};
  for (const std::string& send : sends) {
    args.push_back("--send");
    args.push_back(send);
  }
  ASSERT_TRUE(run_->start(1, VD_TEST_BINARY_DIR "/vdpeer", args, {"VD_CLOCK=virtual", "VD_NET_SYNC=2"}));
  ASSERT_TRUE(run_->wait(240)) << run_->logs();
  for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();

  // What it heard: the host's answer to its join (id 1 handed out), then the notices naming it
  // and the answers to its pings.
  std::istringstream received(netlaunch::slurp(run_->dir(1) / "peer.log"));
  bool joined = false;
  std::vector<long> notices, answers;
  for (long ms, sender, type, first; received >> ms >> sender >> type >> first;) {
    joined |= type == PKT_JOIN_SETUP;
    if (ms >= 25000 && type == PKT_KEEP_ALIVE) {
      EXPECT_EQ(sender, 0) << ms;
      answers.push_back(ms);
    }
    if (type != PKT_DROPPED) continue;
    EXPECT_EQ(sender, 0) << ms;
    EXPECT_EQ(first, 1) << ms;
    notices.push_back(ms);
  }
  ASSERT_TRUE(joined) << run_->dir(1);
  ASSERT_EQ(notices.size(), told.size()) << run_->dir(1);
  for (size_t k = 0; k < told.size(); ++k) {
    EXPECT_GE(notices[k], told[k] * 1000) << k;
    EXPECT_LT(notices[k], told[k] * 1000 + 400) << k;
  }
  ASSERT_EQ(answers.size(), answered.size()) << run_->dir(1);
  for (size_t k = 0; k < answered.size(); ++k) {
    EXPECT_GE(answers[k], answered[k] * 1000) << k;
    EXPECT_LT(answers[k], answered[k] * 1000 + 400) << k;
  }

  // The host: its roster held the joiner, then itself alone; it played the mission through the
  // sends and on, and came back to the setup screen.
  const auto l = log(0);
  const auto mission = frames_at(l, 157, 2, 252, "0:00");
  ASSERT_FALSE(mission.empty()) << run_->logs();
  EXPECT_LT(mission.front(), 25 * 70);
  EXPECT_FALSE(frames_at(l, 157, 2, 252, "0:15").empty()) << "still playing after the last send";
  for (const char* never : {"Ejected from game by", "exited game", "timed out", "killed by", "Bad packet received",
                            "Game severely unsynchronized", "Too slow to handle packet traffic - exiting game"})
    for (const LoggedText& t : l) EXPECT_EQ(t.text.find(never), std::string::npos) << t.frame << " " << t.text;
  const auto finished = frames_at(l, 320, 240, 255, "PLAYER1 finished");
  ASSERT_FALSE(finished.empty()) << run_->dir(0);
  EXPECT_GT(frames_at(l, 231, 432, 255, "CURRENT").back(), finished.back());
  EXPECT_EQ(rows(l), (std::vector<std::string>{"PLAYER1 "}));
  EXPECT_FALSE(mission_digest(run_->console(0)).empty()) << run_->console(0);
}

}  // namespace
