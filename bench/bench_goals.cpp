// The speed goals as ratios of the measures the other benchmarks kept in this run (see
// bench_note): it is built last, so it runs after them, and a goal whose measures were filtered
// out of the run shows 0.
//  - mission_<n>_in_presents: a 640x480 mission frame among n units, in 640x480 presents;
//  - <filler>_<mode>: polygon fill rate as a share of the memset rate;
//  - <pass>_growth: per-unit cost at 1600 units over that at 100.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"

namespace {

double ratio(const std::string& top, const std::string& bottom) {
  const double a = bench_noted(top), b = bench_noted(bottom);
  return a > 0 && b > 0 ? a / b : 0;
}

void BM_Goals(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench_notes().size());
  for (int units : {200, 800})
    state.counters["mission_" + std::to_string(units) + "_in_presents"] =
        ratio("mission/" + std::to_string(units) + "/640x480", "present_640x480");
  const char* fillers[][2] = {{"flat", "BM_fill_poly_flat"},
                              {"gouraud", "BM_fill_poly_gouraud"},
                              {"shaded", "BM_fill_poly_gouraud_shaded"},
                              {"textured", "BM_fill_poly_textured"},
                              {"masked", "BM_fill_poly_textured_masked"}};
  for (const auto& [name, bench] : fillers)
    for (const char* mode : {"320x200", "640x480"})
      state.counters[std::string(name) + "_" + mode] = bench_noted(std::string(bench) + "/" + mode);
  const char* passes[][2] = {{"world_update", "BM_WorldUpdate"},
                             {"search_every_frame", "BM_SearchEveryFrame"},
                             {"scripts_and_searches", "BM_ScriptsAndSearches"}};
  for (const auto& [name, bench] : passes)
    state.counters[std::string(name) + "_growth"] = ratio(std::string(bench) + "/1600", std::string(bench) + "/100");
}
BENCHMARK(BM_Goals)->Iterations(1);

}  // namespace
