// A player's own flood ends the game, under the real clock: the host plays an anarchy mission
// with one other player, the vdpeer tool, which joined its game on the stand-in network
// (loopback only) and floods it with datagrams of 70 keep-alives each. Real time, not the
// lockstep: the host loses datagrams in some frames and not in the quicker ones between, as a
// player's machine does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/messages.h"
#include "tests/support/net_game.h"

namespace {

using namespace netgame;

constexpr int HOST = 0, MEMBER = 1;
constexpr int SECONDS = 44;
// The member's doings, in seconds after the host's first unit state reached it (the mission
// runs): the host stalls for two seconds from 1 s while the member's traffic goes on; a burst
// of a second and a half from 5 s; the flood from 9 s to 17 s.
constexpr double STALL_FROM = 1, STALL_FOR = 2;
constexpr double BURST_FROM = 5, BURST_TO = 6.5;
constexpr double FLOOD_FROM = 9, FLOOD_TO = 17;
// Each --send of keep-alives goes every member frame (1/35 s): the traffic of a game of many
// players, about 350 datagrams a second of one message each, and for the burst and the flood
// datagrams of 70, 100 a frame each.
constexpr int TRAFFIC_SENDS = 10, FLOOD_SENDS = 4;

// The member's log: "<ms> <sender id> <type> <first id>", one line per message received.
struct Heard {
  long ms, sender, type, first;
};
std::vector<Heard> heard(const fs::path& log) {
  std::istringstream in(netlaunch::slurp(log));
  std::vector<Heard> out;
  for (Heard h; in >> h.ms >> h.sender >> h.type >> h.first;) out.push_back(h);
  return out;
}
long first_of(const std::vector<Heard>& log, long type) {
  for (const Heard& h : log)
    if (h.type == type) return h.ms;
  return -1;
}

class OverloadRun : public NetGameRun {};

// The member joins the host's game, is ready, votes and loads as a player does (every second,
// over the times the host's script gives its screens). Once the mission runs, neither the
// host's stall, whose backlog of the member's traffic overruns it as it goes on, nor the burst
// ends the game: each is over before two send intervals (4 s). The flood is found: the host ends
// the game ("Too slow to handle packet traffic - exiting game") and tells the member with a leave
// (message 17) at least 4 s after the flood began, while it lasts.
//
// Robust on a slow machine: the member's times count from the mission's start as it heard it,
// not from the programs' start. A slow host loses nothing of the traffic before the flood, whose
// messages cost little, unless its frames come slower than about two a second (the card keeps 256
// datagrams, the listens and the queue 191 more); in the flood it loses datagrams in every pump,
// and a long pump counts as overrun, not as calm, however slowly its frames come. The flood lasts
// twice the time it takes to end the game.
TEST_F(OverloadRun, APlayersFloodEndsTheGameAfterTwoSendIntervalsAndAStallOrABurstDoesNot) {
  prepare(2, {MEMBER}, "vd_overload");
  ini(HOST, "-debug");
  run_->script(HOST, anarchy_round(""));
  ASSERT_TRUE(run_->start(HOST, VD_TEST_BINARY_DIR "/vandrake", {},
                          {"VD_CLOCK=real", "VD_QUIT_AFTER=" + std::to_string(SECONDS)}));

  std::vector<uint8_t> join = {PKT_JOIN_REQUEST, 48, MEMBER + 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  join.resize(32, 0);
  std::memcpy(join.data() + 12, "PEERA", 5);
  // The vote: chassis, mission, difficulty, main gun, four mounts, reactor, shield.
  const std::vector<uint8_t> vote = {PKT_MISSION_VOTE, 1, 0, 1, 1, 1, 1, 51, 0, 0, 0, 103, 100};
  const std::string keep_alive = hex({PKT_KEEP_ALIVE, 1, 0});
  std::vector<std::string> args = {"--humans", "2", "--id", "1", "--seconds", std::to_string(SECONDS - 2),
                                   "--log", "peer.log"};
  const auto send = [&](const std::string& when, const std::string& what) {
    args.insert(args.end(), {"--send", when + ":0:" + what});
  };
  send("4-14/1", hex(join));
  send("4-" + std::to_string(SECONDS) + "/1", keep_alive);
  send("9-16/1", hex({PKT_READY, 1, 0}));
  send("16-30/1", hex(vote));
  send("18-40/1", hex({PKT_IN_MISSION, 1, 0}));
  // Timed from the first unit state (message 0) heard.
  const auto from_mission = [](double from, double to) {
    char when[40];
    std::snprintf(when, sizeof when, "0+%g-%g/0.02", from, to);
    return std::string(when);
  };
  for (int k = 0; k < TRAFFIC_SENDS; ++k) send(from_mission(0, FLOOD_TO), keep_alive);
  for (int k = 0; k < FLOOD_SENDS; ++k) {
    send(from_mission(BURST_FROM, BURST_TO), keep_alive + "*7000");
    send(from_mission(FLOOD_FROM, FLOOD_TO), keep_alive + "*7000");
  }
  ASSERT_TRUE(run_->start(MEMBER, VD_TEST_BINARY_DIR "/vdpeer", args, {"VD_CLOCK=real"}));

  // The stall, from when the member heard the mission start.
  const fs::path member_log = run_->dir(MEMBER) / "peer.log";
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS);
  while (first_of(heard(member_log), PKT_BOT_STATE) < 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::duration<double>(STALL_FROM));
  ASSERT_TRUE(run_->pause(HOST));
  std::this_thread::sleep_for(std::chrono::duration<double>(STALL_FOR));
  ASSERT_TRUE(run_->resume(HOST));
  ASSERT_TRUE(run_->wait(SECONDS + 60)) << run_->logs();

  const auto log = heard(member_log);
  const long mission = first_of(log, PKT_BOT_STATE), left = first_of(log, PKT_LEAVE);
  ASSERT_GE(mission, 0) << run_->logs();
  ASSERT_GE(left, 0) << "the host never left: " << run_->console(HOST);
  EXPECT_GE(left - mission, (FLOOD_FROM + 4) * 1000) << run_->console(HOST);
  EXPECT_LE(left - mission, (FLOOD_TO + 0.5) * 1000) << run_->console(HOST);

  const auto l = NetGameRun::log(HOST);
  const auto playing = frames_at(l, 157, 2, 252, "0:00");
  const auto too_slow = frames_at(l, 100, 100, 255, "Too slow to handle packet traffic - exiting game");
  ASSERT_FALSE(playing.empty()) << run_->dir(HOST);
  ASSERT_EQ(too_slow.size(), 1u) << run_->dir(HOST);
  EXPECT_GT(too_slow[0], playing[0]);
  // What it lost to the full queue, printed at its exit in debug mode.
  const std::string console = run_->console(HOST);
  int lost = 0;
  const size_t at = console.find("IPX neterrors type 1: ");
  ASSERT_NE(at, std::string::npos) << console;
  ASSERT_EQ(std::sscanf(console.c_str() + at, "IPX neterrors type 1: %d", &lost), 1);
  EXPECT_GT(lost, 0);
  std::printf("lost to the full queue: %d datagrams; the game ended %.1f s into the flood\n", lost,
              (left - mission) / 1000.0 - FLOOD_FROM);
}

}  // namespace
