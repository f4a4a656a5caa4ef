// Whole machines of the stand-in network as separate programs (the vdpeer tool), started by
// the launcher: the virtual-time lockstep repeats a run exactly, and a cut network loses
// every packet without anything failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/net_launcher.h"

namespace {

const std::string PEER = VD_TEST_BINARY_DIR "/vdpeer";

// Two peers exchanging units' states and shots for two machine seconds under the lockstep;
// what each logged as arrived (machine time, sender, type, first id), then, when `lost` is
// set, what its card lost (VD_NET_LOST). `scripts` go to slots 0 and 1 in turn.
std::vector<std::string> lockstep_run(const std::vector<std::string>& scripts = {}, bool lost = false) {
  netlaunch::Launcher run(2, "vd_sync");
  for (int slot = 0; slot < 2; ++slot) {
    if (size_t(slot) < scripts.size() && !scripts[size_t(slot)].empty()) run.script(slot, scripts[size_t(slot)]);
    EXPECT_TRUE(run.start(slot, PEER, {"--humans", "2", "--seconds", "2", "--units", "4", "--shots", "1", "--log", "arrivals.txt"},
                          {"VD_CLOCK=virtual", "VD_NET_SYNC=2", "VD_NET_LATENCY_MS=20", "VD_NET_LOST=lost.txt"}));
  }
  EXPECT_TRUE(run.wait(60)) << run.logs();
  std::vector<std::string> logs;
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_EQ(run.exit_code(slot), 0) << run.logs();
    logs.push_back(netlaunch::slurp(run.dir(slot) / "arrivals.txt"));
    if (lost) logs.push_back(netlaunch::slurp(run.dir(slot) / "lost.txt"));
  }
  return logs;
}

// The machine times (ms) of a log's lines, each the first field.
std::vector<long> times(const std::string& log) {
  std::vector<long> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "in" || first == "out") fields >> first;
    out.push_back(std::stol(first));
  }
  return out;
}

TEST(Peers, TheLockstepRepeatsArrivalsExactly) {
  const std::vector<std::string> first = lockstep_run();
  ASSERT_EQ(first.size(), 2u);
  // 70 frames: 24 rounds of 4 states and 70 shots from the other peer, less the last frame's
  // that were still on their way.
  for (const std::string& log : first) EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 100) << log;
  for (int again = 0; again < 2; ++again) EXPECT_EQ(lockstep_run(), first) << "run " << again + 2;
}

TEST(Peers, ACutNetworkLosesEverythingAndNothingFails) {
  const std::vector<std::string> logs = lockstep_run({"0 net cut\n", "0 net cut\n"});
  for (const std::string& log : logs) EXPECT_EQ(log, "");
}

// Peer 1 is cut from 0.42 s to 1.47 s. What the cut loses is what falls due at its card while
// it lasts, a matter of machine times: the same in every run, however the two programs' shares
// of the processor fall (peer 0's datagrams near the cut's ends arrive when peer 1 may or may
// not have passed the end). Peer 1 takes nothing while it loses, and peer 0 hears nothing peer 1
// sent in the cut.
TEST(Peers, ACutLosesWhatFallsDueInItTheSameInEveryRun) {
  const std::vector<std::string> scripts = {"", "0.42 net cut\n1.47 net restore\n"};
  const std::vector<std::string> first = lockstep_run(scripts, true);
  ASSERT_EQ(first.size(), 4u);
  std::vector<long> in_lost, out_lost;
  std::istringstream lost(first[3]);
  for (std::string l; std::getline(lost, l);) (l.rfind("in ", 0) == 0 ? in_lost : out_lost).push_back(times(l)[0]);
  ASSERT_FALSE(in_lost.empty());
  ASSERT_FALSE(out_lost.empty());
  EXPECT_GE(in_lost.front(), 420);
  EXPECT_LE(in_lost.back(), 1470 + 1000 / 35);
  for (long ms : times(first[2])) EXPECT_TRUE(ms < in_lost.front() || ms > in_lost.back()) << ms;
  for (long ms : times(first[0])) EXPECT_TRUE(ms <= out_lost.front() || ms > out_lost.back() + 20) << ms;
  for (int again = 0; again < 2; ++again) EXPECT_EQ(lockstep_run(scripts, true), first) << "run " << again + 2;
}

}  // namespace
