// The holoprojector's globe, drawn as every frame draws it: radius 127 on the 640x480 frame, the
// planet turning, in frames per second.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_support.h"
#include "frontend/globe.h"
#include "platform/fixmath.h"
#include "platform/video.h"
#include "tools/station_pictures.h"

namespace {

void BM_Globe(benchmark::State& state) {
  bench_start();
  init_trig_tables();
  std::vector<uint8_t> planet = datagen::make_planet_picture(1);
  planet_picture = planet.data();
  Init_Globe();
  svga_mode = 1;
  frame_buffer = frame_memory;
  int32_t longitude = 0;
  for (auto _ : state) {
    globe_radius = 127;
    globe_longitude = longitude++;
    Draw_Globe();
    benchmark::DoNotOptimize(frame_memory[167 * 640 + 314]);
  }
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  planet_picture = nullptr;
  bench_end();
}
BENCHMARK(BM_Globe)->Unit(benchmark::kMicrosecond);

}  // namespace
