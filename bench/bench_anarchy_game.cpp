// A free-for-all network game of sixteen: twelve copies of the real program (the humans) and
// four computer players they host, on the stand-in network in lockstep on the virtual clock
// with pacing off, playing the free-for-all fixture mission for two machine minutes. Each human
// walks, turns and fires now and then (a fallen one comes back at its next shot); the computer
// players hunt them. Frames a second of each copy, counted in its own processor time: a sample
// runs the game twice, to a machine time just inside the mission and to two minutes later, and
// the difference is the time of the mission frames in between (start-up, lobby and launch cancel
// out, as the lockstep repeats them exactly).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/anarchy_fixture.h"
#include "tests/support/fixture_file.h"
#include "tests/support/net_launcher.h"
#include "tests/support/net_script.h"
#include "tools/datagen.h"

namespace fs = std::filesystem;

namespace {

constexpr int HUMANS = 12;
constexpr int COMPUTER_PLAYERS_WISHED = 4;  // every human's wish: 12 x 4 / 12
// The setup screen's shields switch: off, so that shots tell.
constexpr netgame::Point SHIELDS{66, 178};
// Machine times: every copy is in the mission from about 30 s on.
constexpr double SHORT_RUN = 40, MISSION_SECONDS = 120, LONG_RUN = SHORT_RUN + MISSION_SECONDS;
constexpr double FRAMES_BETWEEN = MISSION_SECONDS * 70;  // one frame per 1/70 s presented

// The starter data with the fixture mission, made once.
struct StartDir {
  fs::path dir;
  StartDir() {
    dir = fs::temp_directory_path() / ("vd_bench_anarchy_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    if (!datagen::build_starter_data(dir.string()) || !netgame::write_anarchy_fixture(dir)) dir.clear();
  }
  ~StartDir() {
    if (!dir.empty()) fs::remove_all(dir);
  }
};

// A human's evening: its wish of computer players, shields off, ready; ESC in the arming bay
// votes; in the mission it walks and, every six seconds, turns a little and fires for two.
std::string human_script() {
  using netgame::click_at;
  std::string s;
  for (int k = 0; k < COMPUTER_PLAYERS_WISHED; ++k)
    s += click_at(12 + 0.4 * k, netgame::MORE_CPUS.x, netgame::MORE_CPUS.y);
  s += click_at(14, SHIELDS.x, SHIELDS.y) + click_at(15, netgame::READY.x, netgame::READY.y) +
       netgame::escape_at(24);
  char line[200];
  std::snprintf(line, sizeof line, "%.1f key Up down\n", SHORT_RUN - 8);
  s += line;
  for (double t = SHORT_RUN - 6; t < LONG_RUN; t += 6) {
    std::snprintf(line, sizeof line, "%.1f mouse move 60 0\n%.1f mouse left down\n%.1f mouse left up\n", t, t + 0.5,
                  t + 2.5);
    s += line;
  }
  return s;
}

struct RunResult {
  bool ok = false;
  std::vector<double> seconds;  // processor seconds per copy
  std::string why;
};

// The twelve copies to the machine time `quit_after`.
RunResult run_game(const fs::path& start, double quit_after) {
  RunResult r;
  netlaunch::Launcher run(HUMANS, "vd_bench_anarchy");
  if (!run.add_start_dirs(start)) {
    r.why = "the start directories could not be copied";
    return r;
  }
  const std::string script = human_script();
  for (int slot = 0; slot < HUMANS; ++slot) {
    if (!vd_test::fixture_written(run.dir(slot) / "vdrake.ini", "-ipxgame\r\n", true)) {
      r.why = "the start directories' settings could not be written";
      return r;
    }
    run.script(slot, script);
  }
  for (int slot = 0; slot < HUMANS; ++slot)
    run.start(slot, VD_BENCH_BINARY_DIR "/vandrake", {},
              {"VD_CLOCK=virtual", "VD_PACING=off", "VD_QUIT_AFTER=" + std::to_string(quit_after),
               "VD_NET_SYNC=" + std::to_string(HUMANS)});
  if (!run.wait(1200)) {
    r.why = "a copy did not end by itself";
    return r;
  }
  for (int slot = 0; slot < HUMANS; ++slot) {
    // Each copy was in the mission when it quit, and not yet on the kill scores.
    const std::string log = netlaunch::slurp(run.dir(slot) / "text.log");
    if (log.find("Launching mission 1") == std::string::npos || log.find(" finished") != std::string::npos) {
      r.why = "copy " + std::to_string(slot) + " was not in the mission";
      return r;
    }
    r.seconds.push_back(run.processor_seconds(slot));
  }
  r.ok = true;
  return r;
}

void BM_AnarchyGameOfSixteen(benchmark::State& state) {
  static StartDir start;
  if (start.dir.empty()) {
    state.SkipWithError("the starter data could not be made");
    return;
  }
  std::vector<double> fps(HUMANS, 0);
  for (auto _ : state) {
    const RunResult short_run = run_game(start.dir, SHORT_RUN);
    const RunResult long_run = short_run.ok ? run_game(start.dir, LONG_RUN) : RunResult{};
    if (!short_run.ok || !long_run.ok) {
      state.SkipWithError((short_run.ok ? long_run.why : short_run.why).c_str());
      return;
    }
    double slowest = 0;
    for (int slot = 0; slot < HUMANS; ++slot) {
      const double seconds = std::max(long_run.seconds[size_t(slot)] - short_run.seconds[size_t(slot)], 1e-6);
      fps[size_t(slot)] = FRAMES_BETWEEN / seconds;
      slowest = std::max(slowest, seconds);
    }
    state.SetIterationTime(slowest);
  }
  double sum = 0;
  for (int slot = 0; slot < HUMANS; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "fps_%02d", slot);
    state.counters[name] = fps[size_t(slot)];
    sum += fps[size_t(slot)];
  }
  state.counters["fps_min"] = *std::min_element(fps.begin(), fps.end());
  state.counters["fps_mean"] = sum / HUMANS;
}
BENCHMARK(BM_AnarchyGameOfSixteen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
