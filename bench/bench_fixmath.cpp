/*
 * Times the fixed-point routines (a multiply, two vector lengths, three matrix products) over 1024
 * inputs each and reports items per second. Inputs come from seeded generators, so every run sees
 * the same numbers. The rotation matrices need the trig and scale tables, which ensure_tables
 * builds on first use. Each loop hands its results to DoNotOptimize, so the compiler cannot drop
 * the calls being timed.
 */
#include "platform/fixmath.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// A function-local static is initialised once, and the language makes that thread-safe, so after
// the first call each later call costs only the check.
void ensure_tables() {
  static bool built = [] {
    init_trig_tables();
    init_scale_tables();
    return true;
  }();
  (void)built;
}

// Components are drawn from -200000 to 200000 with seed 7, so every benchmark and every run gets
// the same vectors.
std::vector<FixVector> random_vectors(int count) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> c(-200000, 200000);
  std::vector<FixVector> v(count);
  for (FixVector& x : v) x = {c(rng), c(rng), c(rng)};
  return v;
}

std::vector<FixMatrix> random_rotations(int count) {
  ensure_tables();
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> a(0, ANGLE_STEPS - 1);
  std::vector<FixMatrix> m(count);
  for (FixMatrix& x : m) x = mat_from_angles(a(rng), a(rng), a(rng));
  return m;
}

constexpr int kCount = 1024;

void BM_fix_mul(benchmark::State& state) {
  const auto v = random_vectors(kCount);
  for (auto _ : state) {
    int32_t acc = 0;
    // The XOR fold keeps each result live at the cost of one instruction, leaving the call as the
    // measured work.
    for (const FixVector& x : v) acc ^= fix_mul(x.x, x.y);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_fix_mul);

void BM_vec_length(benchmark::State& state) {
  const auto v = random_vectors(kCount);
  for (auto _ : state) {
    int32_t acc = 0;
    for (const FixVector& x : v) acc ^= vec_length(x);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_vec_length);

void BM_vec_length_fast(benchmark::State& state) {
  const auto v = random_vectors(kCount);
  for (auto _ : state) {
    int32_t acc = 0;
    for (const FixVector& x : v) acc ^= vec_length_fast(x);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_vec_length_fast);

void BM_mat_mul(benchmark::State& state) {
  // One matrix more than kCount, so that pairing m[i] with m[i + 1] for i up to 1023 stays inside
  // the vector.
  const auto m = random_rotations(kCount + 1);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      FixMatrix r = mat_mul(m[i], m[i + 1]);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_mat_mul);

void BM_mat_mul_fast(benchmark::State& state) {
  const auto m = random_rotations(kCount + 1);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      FixMatrix r;
      // This form writes its product through the pointer into r instead of returning it.
      mat_mul_fast(&m[i], &m[i + 1], &r);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_mat_mul_fast);

void BM_mat_mul_vec(benchmark::State& state) {
  const auto m = random_rotations(1);
  const auto v = random_vectors(kCount);
  for (auto _ : state) {
    for (const FixVector& x : v) {
      FixVector r = mat_mul_vec(m[0], x);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_mat_mul_vec);

}  // namespace
