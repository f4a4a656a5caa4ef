// The real program playing a mission, in frames per second: world 1's first mission with 50, 200
// and 800 unarmed units around the player's start, at 320x200 and (after Change Visual) at
// 640x480, headless on the virtual clock with pacing off. A run to a machine time inside the
// mission and one to a later time, back to back, make a pair: the difference of their processor
// times is the time of the mission frames in between (start-up and the screens before the
// launch cancel out). A sample is the median of three pairs' differences, with the least and
// the most of them beside it. The difference of the quickest runs to each time was no measure:
// under load the two minima came from different moments, and their difference fell below the
// work of the frames; a pair's runs share their moment, and the median needs two of the three
// pairs thrown off before it moves. Beside the runs, the same process times 640x480 presents,
// and the frame is also given in presents (the quickest of those measures), a ratio that holds
// under load. Three samples are taken, so the spread between samples shows beside the mean.
// All of it runs on one processor (OnQuickestProcessor).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/main_road.h"
#include "tests/support/patrol_mission.h"
#include "tools/datagen.h"
#include "tools/mission_writer.h"

namespace fs = std::filesystem;

namespace {

// The launch's clicks start the mission at 7.28 s of machine time; both runs end inside it.
constexpr double SHORT_RUN = 8.5, LONG_RUN = 14.5;
// Pairs of runs in a sample; their differences' median counts.
constexpr int PAIRS = 3;
constexpr double FRAMES_BETWEEN = (LONG_RUN - SHORT_RUN) * 70;  // one frame per 1/70 s presented
// The signal beacon and the three unarmed vehicles: units that never fire, so the player's bot
// lives through the run.
constexpr int32_t QUIET_TYPES[] = {32, 115, 116, 117};

// A start directory with the starter data whose world 1 mission 1 is the patrol mission with
// its units replaced by `units` quiet ones in a square around the player's start; made once
// per count. Empty when it cannot be written whole.
struct MadeDirs {
  std::map<int, fs::path> dirs;
  ~MadeDirs() {
    for (const auto& [units, dir] : dirs) fs::remove_all(dir);
  }
};

const fs::path& data_with_units(int units) {
  static MadeDirs made_dirs;
  std::map<int, fs::path>& made = made_dirs.dirs;
  auto found = made.find(units);
  if (found != made.end()) return found->second;
  const fs::path dir = fs::temp_directory_path() / ("vd_bench_mission_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(units));
  datagen::MissionFolder mission = patrolmission::mission();
  const datagen::LayoutSlot start = mission.layout.slots[0];
  mission.layout.bots.clear();
  int side = 1;
  while (side * side < units) ++side;
  for (int i = 0; i < units; ++i) {
    datagen::LayoutBot b;
    b.type = QUIET_TYPES[i % 4];
    b.x = start.x - side + 2 * (i % side);
    b.y = start.y + 6 + 2 * (i / side);
    mission.layout.bots.push_back(b);
  }
  fs::remove_all(dir);
  const std::string launch = LAUNCH_FIRST_MISSION;
  if (!datagen::build_starter_data(dir.string()) ||
      !datagen::write_mission_folder((dir / "GAMEDATA" / "world_1" / "miss1").string(), mission) ||
      !datagen::write_file((dir / "hires.txt").string(), launch + "7.8 key F9 down\n7.9 key F9 up\n") ||
      !datagen::write_file((dir / "lowres.txt").string(), launch)) {
    fs::remove_all(dir);
    static const fs::path none;
    return none;
  }
  return made[units] = dir;
}

// The processor seconds (user and system) of the finished children so far.
double children_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor seconds of one run of the program to the machine time `quit_after`; the processor
// time rather than the wall time, so that other work on the machine does not count.
double run_seconds(const fs::path& dir, bool hires, double quit_after) {
  const std::string command = "cd '" + dir.string() +
                              "' && VD_DISPLAY=headless VD_CLOCK=virtual VD_PACING=off VD_QUIT_AFTER=" +
                              std::to_string(quit_after) + " VD_INPUT=" + (hires ? "hires.txt" : "lowres.txt") +
                              " '" VD_BENCH_BINARY_DIR "/vandrake' > /dev/null 2>&1";
  const double before = children_seconds();
  const int status = std::system(command.c_str());
  if (status != 0) return -1;
  return children_seconds() - before;
}

void BM_MissionFrames(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  const bool hires = state.range(1) != 0;
  const fs::path& dir = data_with_units(units);
  if (dir.empty()) {
    state.SkipWithError("cannot write the start directory");
    return;
  }
  std::vector<double> differences;
  double present_seconds = 0;
  const OnQuickestProcessor pinned;
  for (auto _ : state) {
    differences.clear();
    std::vector<double> presents;
    for (int pair = 0; pair < PAIRS; ++pair) {
      const double s = run_seconds(dir, hires, SHORT_RUN);
      presents.push_back(present_seconds_640x480(0.05));
      const double l = run_seconds(dir, hires, LONG_RUN);
      presents.push_back(present_seconds_640x480(0.05));
      if (s < 0 || l < 0) {
        state.SkipWithError("the program failed");
        return;
      }
      differences.push_back(std::max(l - s, 1e-6));
    }
    std::sort(differences.begin(), differences.end());
    present_seconds = *std::min_element(presents.begin(), presents.end());
    state.SetIterationTime(differences[PAIRS / 2]);
  }
  const double per_frame = differences[PAIRS / 2] / FRAMES_BETWEEN;
  state.counters["fps"] = 1 / per_frame;
  state.counters["ms_per_frame"] = per_frame * 1e3;
  // The spread of the pairs: their least and most, a frame.
  state.counters["ms_least"] = differences.front() / FRAMES_BETWEEN * 1e3;
  state.counters["ms_most"] = differences.back() / FRAMES_BETWEEN * 1e3;
  state.counters["in_presents_640x480"] = per_frame / present_seconds;
  const std::string key = "mission/" + std::to_string(units) + (hires ? "/640x480" : "/320x200");
  bench_note(key, per_frame);
  bench_note(key + "/in_presents", per_frame / present_seconds);
  state.SetLabel(hires ? "640x480" : "320x200");
}
BENCHMARK(BM_MissionFrames)
    ->ArgsProduct({{50, 200, 800}, {0, 1}})
    ->ArgNames({"units", "hires"})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
