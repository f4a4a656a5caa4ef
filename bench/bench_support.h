// Each benchmark starts from every module's start state on a fresh headless machine, unpaced,
// and leaves the start state behind, so that benchmarks never see each other's tables (see
// tests/support/reset.h). What a benchmark puts into a table stays its own.
#pragma once

#include "machine/machine.h"
#include "tests/support/reset.h"

inline void bench_start() {
  reset_modules();
  MachineSettings s;
  s.display = DisplayKind::Headless;
  s.clock = ClockKind::Real;
  s.pacing = false;
  machine_init(s);
}

inline void bench_end() { reset_modules(); }
