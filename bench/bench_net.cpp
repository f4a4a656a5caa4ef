// Sixteen machines of the stand-in network (the vdpeer tool, on the real clock): each sends
// 30 units' states every third nominal frame and two shots a frame, flushing every other
// frame, for three seconds. Messages and datagrams a second over all sixteen, and the IPX
// error counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>

#include "tests/support/net_launcher.h"

namespace {

constexpr int PEERS = 16;
constexpr double SECONDS = 3;

void BM_sixteen_peers_exchanging_states_and_shots(benchmark::State& state) {
  double sent_messages = 0, sent_datagrams = 0, received_messages = 0, received_datagrams = 0;
  double errors[3] = {};
  for (auto _ : state) {
    netlaunch::Launcher run(PEERS, "vd_bench_net");
    for (int slot = 0; slot < PEERS; ++slot) {
      run.start(slot, VD_BENCH_BINARY_DIR "/vdpeer",
                {"--humans", "16", "--seconds", "3", "--units", "30", "--shots", "2"}, {"VD_CLOCK=real"});
    }
    run.wait(60);
    for (int slot = 0; slot < PEERS; ++slot) {
      std::istringstream line(run.console(slot));
      std::string word;
      long sm = 0, sd = 0, rm = 0, rd = 0, e0 = 0, e1 = 0, e2 = 0;
      line >> word >> sm >> sd >> word >> rm >> rd >> word >> e0 >> e1 >> e2;
      sent_messages += double(sm);
      sent_datagrams += double(sd);
      received_messages += double(rm);
      received_datagrams += double(rd);
      errors[0] += double(e0);
      errors[1] += double(e1);
      errors[2] += double(e2);
    }
  }
  const double seconds = SECONDS * double(state.iterations());
  state.counters["sent_messages_per_s"] = sent_messages / seconds;
  state.counters["sent_datagrams_per_s"] = sent_datagrams / seconds;
  state.counters["received_messages_per_s"] = received_messages / seconds;
  state.counters["received_datagrams_per_s"] = received_datagrams / seconds;
  state.counters["ipx_errors_0"] = errors[0];
  state.counters["ipx_errors_1"] = errors[1];
  state.counters["ipx_errors_2"] = errors[2];
}
BENCHMARK(BM_sixteen_peers_exchanging_states_and_shots)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
