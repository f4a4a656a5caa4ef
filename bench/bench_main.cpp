// The benchmarks' entry: the figures of the row loops depend on which of them the processor runs,
// so the run's header says which ran.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/row_path.h"
#include "platform/span_wide.h"

namespace {

// The row path the run took (VD_ROWS caps it) and the span loops it chose.
std::string row_paths() {
  std::string paths = std::string(row_path_name(row_path_limit())) + " rows";
  if (requested_row_path()) paths += " (VD_ROWS)";
  const SpanForm form = span_form();
  return paths + (form == SpanForm::avx512 ? ", wide spans (AVX-512 VBMI)"
                  : form == SpanForm::avx2 ? ", wide spans (AVX2)"
                                           : ", plain spans");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("row path", row_paths());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
