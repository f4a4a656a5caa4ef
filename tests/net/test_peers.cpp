// Whole machines of the stand-in network as separate programs (the vdpeer tool), started by
// the launcher: the virtual-time lockstep repeats a run exactly, and a cut network loses
// every packet without anything failing.
#include <gtest/gtest.h>

#include "tests/support/net_launcher.h"

namespace {

const std::string PEER = VD_TEST_BINARY_DIR "/vdpeer";

// Two peers exchanging units' states and shots for two machine seconds under the lockstep;
// what each logged as arrived (machine time, sender, type, first id).
std::vector<std::string> lockstep_run(const std::string& script = "") {
  netlaunch::Launcher run(2, "vd_sync");
  for (int slot = 0; slot < 2; ++slot) {
    if (!script.empty()) run.script(slot, script);
    EXPECT_TRUE(run.start(slot, PEER, {"--humans", "2", "--seconds", "2", "--units", "4", "--shots", "1", "--log", "arrivals.txt"},
                          {"VD_CLOCK=virtual", "VD_NET_SYNC=2", "VD_NET_LATENCY_MS=20"}));
  }
  EXPECT_TRUE(run.wait(60)) << run.logs();
  std::vector<std::string> logs;
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_EQ(run.exit_code(slot), 0) << run.logs();
    logs.push_back(netlaunch::slurp(run.dir(slot) / "arrivals.txt"));
  }
  return logs;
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
  const std::vector<std::string> logs = lockstep_run("0 net cut\n");
  for (const std::string& log : logs) EXPECT_EQ(log, "");
}

}  // namespace
