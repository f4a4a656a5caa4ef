// Strangers' bursts at a network game through the real programs: three machines play the
// starter anarchy mission on the stand-in network (loopback only, in lockstep on the virtual
// clock) while a fourth (the vdpeer tool, in no game) sends one of them datagrams packed with
// messages under an id no player has, on the setup screen, in the loading wait or in the
// mission. Nobody leaves, every machine ends with the same world, and what a player receives
// from the flooded machine hardly grows: a stranger is answered at most once a send interval,
// its pings to itself alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "net/messages.h"
#include "tests/support/net_game.h"

namespace {

using namespace netgame;

constexpr int STRANGER = 3;

// Where the bursts come, a send every half second: on the setup screen (the ready clicks come
// at 12 s; the machines quit during the countdown, so that their statistics, which a mission
// starts anew, tell of the setup screen), in the loading wait, or in the mission.
enum class Phase { Setup, Loading, Mission };
struct Window {
  double from, to;
};
Window window(Phase phase) {
  switch (phase) {
    case Phase::Setup: return {9, 14.5};
    case Phase::Loading: return {24.5, 29};
    default: return {27, 33};
  }
}
int seconds(Phase phase) { return phase == Phase::Setup ? 16 : 50; }
// For the loading wait, PLAYER3 (slot 2) is cut off as it loads, after its vote went out and
// before its word that it plays: the other two wait for it until the cut has ended.
constexpr const char* LOADING_CUT = "22.5 net cut\n30 net restore\n";

struct Burst {
  const char* name;
  Phase phase;
  int target;     // the flooded slot: 0 the host, 1 a member
  uint16_t id;    // the stranger's: 0xFFFF (-1), or 7, above the last handed out (2)
  std::vector<std::string> messages;  // hex*copies, each sent at every burst time
  bool pings;     // the messages hold pings
};

void PrintTo(const Burst& b, std::ostream* os) { *os << b.name; }

// Messages the mission answers with a drop notice when their sender is not a player: a unit's
// state, its status, in the mission, exited the mission, and a request for the world, each
// naming the stranger's id.
std::vector<std::string> answered_types(uint16_t id) {
  std::vector<uint8_t> state(82, 0), status(26, 0);
  state[0] = PKT_BOT_STATE;
  status[0] = PKT_MISSION_STATUS;
  const uint8_t lo = static_cast<uint8_t>(id), hi = static_cast<uint8_t>(id >> 8);
  return {hex(state) + "*5", hex(status) + "*10", hex({PKT_IN_MISSION, lo, hi}) + "*20",
          hex({PKT_EXITED_MISSION, lo, hi, 0}) + "*20", hex({PKT_REQUEST_GAME_DATA, lo, hi}) + "*20"};
}

std::vector<std::string> with(std::vector<std::string> a, const std::string& b) {
  a.push_back(b);
  return a;
}

// What a machine's "stats.log" says it received of the messages a stranger could make another
// machine send the players: keep-alives (10, the answer to a ping) and drop notices (14).
int answers_received(const fs::path& dir) {
  std::istringstream in(netlaunch::slurp(dir / "stats.log"));
  std::string line;
  int total = 0;
  while (std::getline(in, line)) {
    int type = 0, sent = 0, received = 0;
    if (std::sscanf(line.c_str(), "%d: %d %d", &type, &sent, &received) == 3 &&
        (type == PKT_KEEP_ALIVE || type == PKT_DROPPED))
      total += received;
  }
  return total;
}

class StrangerRun : public NetGameRun, public testing::WithParamInterface<Burst> {
 protected:
  // The three players of an anarchy game (the host takes PLAYER3, then PLAYER2: ids 0, 1, 2)
  // ready, arm, play and leave the mission at 42 s, back to the setup screen at a click, as far
  // as the phase's run goes; for the loading wait the third is cut off as it loads. The
  // stranger in slot 3 sends `burst` (none: it says nothing).
  void play_with(Phase phase, const Burst* burst) {
    prepare(4, {STRANGER}, "vd_stranger");
    const int quit = seconds(phase);
    for (int slot = 0; slot < 3; ++slot) {
      ini(slot, "-debug");
      run_->script(slot, anarchy_round(escape_at(42) + escape_at(42.5) + click_at(46, 320, 440)) +
                             (slot == 2 && phase == Phase::Loading ? LOADING_CUT : ""));
      ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {},
                              {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(quit), "VD_NET_SYNC=4"}));
    }
    std::vector<std::string> args = {"--humans", "3", "--seconds", std::to_string(quit - 1), "--log", "peer.log"};
    if (burst) {
      args.insert(args.end(), {"--id", std::to_string(burst->id)});
      const Window w = window(phase);
      char when[40];
      std::snprintf(when, sizeof when, "%g-%g/0.5:%d:", w.from, w.to, burst->target);
      for (const std::string& m : burst->messages) args.insert(args.end(), {"--send", when + m});
    }
    ASSERT_TRUE(run_->start(STRANGER, VD_TEST_BINARY_DIR "/vdpeer", args, {"VD_CLOCK=virtual", "VD_NET_SYNC=4"}));
    ASSERT_TRUE(run_->wait(240)) << run_->logs();
  }

  // What a player receives of keep-alives and drop notices in a game of the phase that the
  // stranger leaves alone, once for the whole run of the table.
  int quiet_answers(Phase phase, int observer) {
    static std::optional<int> quiet[3][3];
    std::optional<int>* q = quiet[static_cast<int>(phase)];
    if (!q[observer]) {
      play_with(phase, nullptr);
      for (int slot = 0; slot < 3; ++slot) q[slot] = answers_received(run_->dir(slot));
    }
    return *q[observer];
  }
};

// The frames (70 a second) in which `log` shows the screen of `phase`: the setup screen's
// agreed-options caption, the loading wait's line, or the mission's clock.
std::vector<int> phase_frames(const std::vector<LoggedText>& log, Phase phase) {
  switch (phase) {
    case Phase::Setup: {
      std::vector<int> f = frames_at(log, 231, 432, 255, "CURRENT"), final = frames_at(log, 231, 432, 255, "FINAL");
      f.insert(f.end(), final.begin(), final.end());
      std::sort(f.begin(), f.end());
      return f;
    }
    case Phase::Loading: return frames_at(log, 100, 190, 248, "WAITING FOR OTHER PLAYERS TO FINISH LOADING");
    default: {
      std::vector<int> f;
      for (const LoggedText& t : log)
        if (t.x == 157 && t.y == 2 && t.colour == 252) f.push_back(t.frame);
      return f;
    }
  }
}

// Nobody leaves, and all three that reach the mission end it with one world, which their shares
// add up to; the player beside the flooded machine receives at most one message a second of the
// bursts more than in a quiet game; the stranger hears a keep-alive for its pings, at most once
// a send interval (100 ticks on the setup screen, 200 in the loading wait and the mission), and
// no notice naming an id nobody was given.
TEST_P(StrangerRun, NoMachineLeavesAndEveryoneEndsInOneWorld) {
  const Burst& b = GetParam();
  const Window w = window(b.phase);
  const int observer = b.target == 0 ? 1 : 2;
  const int quiet = quiet_answers(b.phase, observer);
  play_with(b.phase, &b);
  for (int slot = 0; slot <= STRANGER; ++slot) EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();

  // The flooded machine showed the phase's screen through the bursts: from before them (a
  // frame comes at most every 1/70 s), and to the end of the run that quits on the setup
  // screen, or to a frame past their end.
  const auto flooded = log(b.target);
  const auto during = phase_frames(flooded, b.phase);
  ASSERT_FALSE(during.empty()) << run_->dir(b.target);
  EXPECT_LT(during.front(), w.from * 70) << run_->dir(b.target);
  if (b.phase == Phase::Setup) {
    EXPECT_EQ(during.back(), flooded.back().frame);
  } else {
    EXPECT_GT(during.back(), w.to * 70);
  }
  WorldDigest d[3];
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    for (const char* never : {"Too slow to handle packet traffic - exiting game", "exited game", "timed out",
                              "Ejected from game by", "Game severely unsynchronized", "Bad packet received"})
      for (const LoggedText& t : l) EXPECT_EQ(t.text.find(never), std::string::npos) << t.frame << " " << t.text;
    if (b.phase == Phase::Setup) {
      EXPECT_EQ(rows(l).size(), 3u) << run_->dir(slot);
      continue;
    }
    EXPECT_FALSE(frames_of(l, "PLAYER1 finished").empty()) << run_->dir(slot);
    d[slot] = WorldDigest::of(run_->console(slot));
    ASSERT_FALSE(d[slot].line.empty()) << run_->console(slot);
    EXPECT_EQ(d[slot].bots(), 3) << d[slot].line;
  }
  if (b.phase != Phase::Setup) {
    EXPECT_EQ(d[0].world(), d[1].world());
    EXPECT_EQ(d[0].world(), d[2].world());
    EXPECT_EQ(d[0].here + d[1].here + d[2].here, d[0].shared()) << d[0].line << "\n" << d[1].line << "\n" << d[2].line;
  }

  const int grown = answers_received(run_->dir(observer)) - quiet;
  EXPECT_LE(grown, int(w.to - w.from) + 1) << run_->dir(observer);

  std::istringstream received(netlaunch::slurp(run_->dir(STRANGER) / "peer.log"));
  int keep_alives = 0, notices = 0;
  for (long ms, sender, type, first; received >> ms >> sender >> type >> first;) {
    if (ms < w.from * 1000) continue;
    keep_alives += type == PKT_KEEP_ALIVE;
    notices += type == PKT_DROPPED;
  }
  EXPECT_EQ(notices, 0);
  const double interval = b.phase == Phase::Setup ? 1 : 2;
  if (b.pings) {
    EXPECT_GE(keep_alives, 1) << run_->dir(STRANGER);
    EXPECT_LE(keep_alives, int((w.to - w.from) / interval) + 1) << run_->dir(STRANGER);
  } else {
    EXPECT_EQ(keep_alives, 0) << run_->dir(STRANGER);
  }
}

const uint16_t MINUS_ONE = 0xFFFF, ABOVE_LAST = 7;

INSTANTIATE_TEST_SUITE_P(
    Bursts, StrangerRun,
    testing::Values(
        Burst{"SetupPingsUnderMinusOneToTheHost", Phase::Setup, 0, MINUS_ONE, {hex({PKT_PING}) + "*100"}, true},
        Burst{"SetupPingsAboveTheLastIdToAMember", Phase::Setup, 1, ABOVE_LAST, {hex({PKT_PING}) + "*100"}, true},
        Burst{"LoadingWaitPingsUnderMinusOneToTheHost", Phase::Loading, 0, MINUS_ONE, {hex({PKT_PING}) + "*100"},
              true},
        Burst{"PingsUnderMinusOneToTheHost", Phase::Mission, 0, MINUS_ONE, {hex({PKT_PING}) + "*100"}, true},
        Burst{"PingsAboveTheLastIdToAMember", Phase::Mission, 1, ABOVE_LAST, {hex({PKT_PING}) + "*100"}, true},
        Burst{"KeepAlivesUnderMinusOneToAMember", Phase::Mission, 1, MINUS_ONE,
              {hex({PKT_KEEP_ALIVE, 0xFF, 0xFF}) + "*70"}, false},
        Burst{"KeepAlivesAboveTheLastIdToTheHost", Phase::Mission, 0, ABOVE_LAST, {hex({PKT_KEEP_ALIVE, 7, 0}) + "*70"},
              false},
        Burst{"AnsweredTypesUnderMinusOneToTheHost", Phase::Mission, 0, MINUS_ONE, answered_types(MINUS_ONE), false},
        Burst{"AnsweredTypesAndPingsAboveTheLastIdToAMember", Phase::Mission, 1, ABOVE_LAST,
              with(answered_types(ABOVE_LAST), hex({PKT_PING}) + "*20"), true}),
    [](const testing::TestParamInfo<Burst>& info) { return std::string(info.param.name); });

}  // namespace
