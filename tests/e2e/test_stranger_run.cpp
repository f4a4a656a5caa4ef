// Strangers' bursts at a network mission through the real programs: three machines play the
// starter anarchy mission on the stand-in network (loopback only, in lockstep on the virtual
// clock) while a fourth (the vdpeer tool, in no game) sends one of them datagrams packed with
// messages under an id no player has. Nobody leaves, every machine ends with the same world,
// and what a player receives from the flooded machine hardly grows: a stranger is answered at
// most once a send interval, its pings to itself alone.
#include <gtest/gtest.h>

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
constexpr int SECONDS = 50;
// The bursts: a send every half second from 27 s to 33 s, inside the mission.
constexpr double BURST_FROM = 27, BURST_TO = 33;

struct Burst {
  const char* name;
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
  // ready, arm, play and leave the mission at 42 s, back to the setup screen at a click; the
  // stranger in slot 3 sends `burst` (none: it says nothing).
  void play_with(const Burst* burst) {
    prepare(4, {STRANGER}, "vd_stranger");
    for (int slot = 0; slot < 3; ++slot) {
      ini(slot, "-debug");
      run_->script(slot, anarchy_round(escape_at(42) + escape_at(42.5) + click_at(46, 320, 440)));
      ASSERT_TRUE(run_->start(slot, VD_TEST_BINARY_DIR "/vandrake", {},
                              {"VD_CLOCK=virtual", "VD_QUIT_AFTER=" + std::to_string(SECONDS), "VD_NET_SYNC=4"}));
    }
    std::vector<std::string> args = {"--humans", "3", "--seconds", std::to_string(SECONDS - 3), "--log", "peer.log"};
    if (burst) {
      args.insert(args.end(), {"--id", std::to_string(burst->id)});
      char when[40];
      std::snprintf(when, sizeof when, "%g-%g/0.5:%d:", BURST_FROM, BURST_TO, burst->target);
      for (const std::string& m : burst->messages) args.insert(args.end(), {"--send", when + m});
    }
    ASSERT_TRUE(run_->start(STRANGER, VD_TEST_BINARY_DIR "/vdpeer", args, {"VD_CLOCK=virtual", "VD_NET_SYNC=4"}));
    ASSERT_TRUE(run_->wait(240)) << run_->logs();
  }

  // What a player receives of keep-alives and drop notices in a game the stranger leaves alone,
  // once for the whole run of the table.
  int quiet_answers(int observer) {
    static std::optional<int> quiet[3];
    if (!quiet[observer]) {
      play_with(nullptr);
      for (int slot = 0; slot < 3; ++slot) quiet[slot] = answers_received(run_->dir(slot));
    }
    return *quiet[observer];
  }
};

// Nobody leaves, all three end the mission with one world, which their shares add up to; the
// player beside the flooded machine receives at most one message a second of the bursts more
// than in a quiet game; the stranger hears a keep-alive for its pings, at most once a send
// interval (200 ticks in the mission), and no notice naming an id nobody was given.
TEST_P(StrangerRun, NoMachineLeavesAndEveryoneEndsInOneWorld) {
  const Burst& b = GetParam();
  const int observer = b.target == 0 ? 1 : 2;
  const int quiet = quiet_answers(observer);
  play_with(&b);
  for (int slot = 0; slot <= STRANGER; ++slot) EXPECT_EQ(run_->exit_code(slot), 0) << run_->logs();

  WorldDigest d[3];
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const auto l = log(slot);
    const auto mission = frames_at(l, 157, 2, 252, "0:00");
    ASSERT_FALSE(mission.empty()) << run_->logs();
    EXPECT_LT(mission.front(), BURST_FROM * 70) << "the bursts came during the mission";
    for (const char* never : {"Too slow to handle packet traffic - exiting game", "exited game", "timed out",
                              "Ejected from game by", "Game severely unsynchronized", "Bad packet received"})
      for (const LoggedText& t : l) EXPECT_EQ(t.text.find(never), std::string::npos) << t.frame << " " << t.text;
    EXPECT_FALSE(frames_of(l, "PLAYER1 finished").empty()) << run_->dir(slot);
    d[slot] = WorldDigest::of(run_->console(slot));
    ASSERT_FALSE(d[slot].line.empty()) << run_->console(slot);
    EXPECT_EQ(d[slot].bots(), 3) << d[slot].line;
  }
  EXPECT_EQ(d[0].world(), d[1].world());
  EXPECT_EQ(d[0].world(), d[2].world());
  EXPECT_EQ(d[0].here + d[1].here + d[2].here, d[0].shared()) << d[0].line << "\n" << d[1].line << "\n" << d[2].line;

  const int grown = answers_received(run_->dir(observer)) - quiet;
  EXPECT_LE(grown, int(BURST_TO - BURST_FROM) + 1) << run_->dir(observer);

  std::istringstream received(netlaunch::slurp(run_->dir(STRANGER) / "peer.log"));
  int keep_alives = 0, notices = 0;
  for (long ms, sender, type, first; received >> ms >> sender >> type >> first;) {
    if (ms < BURST_FROM * 1000) continue;
    keep_alives += type == PKT_KEEP_ALIVE;
    notices += type == PKT_DROPPED;
  }
  EXPECT_EQ(notices, 0);
  if (b.pings) {
    EXPECT_GE(keep_alives, 1) << run_->dir(STRANGER);
    EXPECT_LE(keep_alives, int(BURST_TO - BURST_FROM) / 2 + 1) << run_->dir(STRANGER);
  } else {
    EXPECT_EQ(keep_alives, 0) << run_->dir(STRANGER);
  }
}

const uint16_t MINUS_ONE = 0xFFFF, ABOVE_LAST = 7;

INSTANTIATE_TEST_SUITE_P(
    Bursts, StrangerRun,
    testing::Values(
        Burst{"PingsUnderMinusOneToTheHost", 0, MINUS_ONE, {hex({PKT_PING}) + "*100"}, true},
        Burst{"PingsAboveTheLastIdToAMember", 1, ABOVE_LAST, {hex({PKT_PING}) + "*100"}, true},
        Burst{"KeepAlivesUnderMinusOneToAMember", 1, MINUS_ONE, {hex({PKT_KEEP_ALIVE, 0xFF, 0xFF}) + "*70"}, false},
        Burst{"KeepAlivesAboveTheLastIdToTheHost", 0, ABOVE_LAST, {hex({PKT_KEEP_ALIVE, 7, 0}) + "*70"}, false},
        Burst{"AnsweredTypesUnderMinusOneToTheHost", 0, MINUS_ONE, answered_types(MINUS_ONE), false},
        Burst{"AnsweredTypesAndPingsAboveTheLastIdToAMember", 1, ABOVE_LAST,
              with(answered_types(ABOVE_LAST), hex({PKT_PING}) + "*20"), true}),
    [](const testing::TestParamInfo<Burst>& info) { return std::string(info.param.name); });

}  // namespace
