// The benchmarks' entry: the figures of the row loops depend on which of them the processor runs,
// so the run's header says which ran.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/raster.h"
#include "platform/span_wide.h"

namespace {

std::string row_paths() {
  std::string paths = wide_spans_enabled() ? "wide spans (AVX-512 VBMI)"
                                           : "plain spans (the processor lacks AVX-512 VBMI)";
  // The fillers take the widest stores there are; probing a narrower width sets it, so the
  // widest is put back.
  const int stores = raster_store_width(64) ? 64 : raster_store_width(32) ? 32 : 16;
  raster_store_width(0);
  return paths + ", polygon rows stored " + std::to_string(stores) + " bytes at a time";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("row paths", row_paths());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
