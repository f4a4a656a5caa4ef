// What the AVX-512 forms of the renderer share: the mask of a run's first lanes, and a way to
// quiet g++ 12's false warnings inside the intrinsics.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

// g++ 12 takes the deliberately undefined pass-through operand inside many AVX-512 intrinsics
// for an uninitialised variable. The wide forms lie between these two.
#if defined(__GNUC__) && !defined(__clang__)
#define WIDE_WARNINGS_OFF                                                                    \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"") \
      _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")
#define WIDE_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define WIDE_WARNINGS_OFF
#define WIDE_WARNINGS_ON
#endif

// The first n of 16 lanes (none for n <= 0, all for n >= 16).
[[gnu::always_inline]] inline __mmask16 first_lanes(int64_t n) {
  return static_cast<__mmask16>((1u << std::clamp<int64_t>(n, 0, 16)) - 1);
}
#endif
