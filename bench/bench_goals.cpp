// The speed goals as the ratios the other benchmarks kept in this run (see bench_note), each
// taken inside its benchmark against a baseline timed beside it: it is built last, so it runs
// after them, and a goal whose benchmark was filtered out of the run shows 0.
//  - mission_<n>_in_presents: a 640x480 mission frame among n units, in 640x480 presents;
//  - <filler>_<mode>: polygon fill rate as a share of the memset rate;
//  - <pass>_growth: per-unit cost at 1600 units over that at 100.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"

namespace {

void BM_Goals(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench_notes().size());
  for (int units : {200, 800})
    state.counters["mission_" + std::to_string(units) + "_in_presents"] =
        bench_noted("mission/" + std::to_string(units) + "/640x480/in_presents");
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
    state.counters[std::string(name) + "_growth"] = bench_noted(std::string(bench) + "/growth");
}
BENCHMARK(BM_Goals)->Iterations(1);

}  // namespace
