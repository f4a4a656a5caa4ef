/*
 * Checks the machine's runtime layer: unclaimed and claimed I/O ports, the bounds of the
 * conventional memory arena, the seeded 15-bit random generator, exit handlers and the exit hook,
 * heap accounting against the configured memory size, and the virtual clock in hundredths of a
 * second. Tests that call machine_init with their own settings end by calling it again with
 * default settings, so later tests start from a default machine.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "machine/machine.h"
#include "tests/support/test_support.h"

TEST(Ports, UnclaimedReadFFAndClaimedReachTheirDevice) {
  EXPECT_EQ(inp(0x2A5), 0xFF);
  outp(0x2A5, 1);  // ignored
  uint8_t latch[2] = {0, 0};
  // The claim covers 0x2A0 through 0x2A1 inclusive. A word write puts its low byte on the lower
  // port, and 0x2A2, just outside the claim, still reads 0xFF.
  machine_claim_ports(
      0x2A0, 0x2A1, [&](uint16_t port) { return latch[port - 0x2A0]; },
      [&](uint16_t port, uint8_t v) { latch[port - 0x2A0] = v; });
  outpw(0x2A0, 0xBEEF);
  EXPECT_EQ(latch[0], 0xEF);
  EXPECT_EQ(latch[1], 0xBE);
  EXPECT_EQ(inpw(0x2A0), 0xBEEF);
  EXPECT_EQ(inp(0x2A2), 0xFF);
  machine_release_ports(0x2A0, 0x2A1);
  EXPECT_EQ(inp(0x2A0), 0xFF);
}

TEST(Memory, LinearAddressesStayInsideTheArena) {
  EXPECT_EQ(conv_ptr(0), conv_memory());
  // A range is refused once it passes the 1 MiB arena: one byte at 0xFFFFF fits, two do not. The
  // 0xFFFFFFFF case must not wrap around into the arena.
  EXPECT_NE(conv_ptr(0xFFFFF, 1), nullptr);
  EXPECT_EQ(conv_ptr(0xFFFFF, 2), nullptr);
  EXPECT_EQ(conv_ptr(0x100000, 0), nullptr);
  EXPECT_EQ(conv_ptr(0xFFFFFFFFu, 2), nullptr);
  EXPECT_EQ(conv_linear(conv_ptr(0x12345)), 0x12345u);
}

TEST(Rand, FifteenBitsAndTheSameSequenceForTheSameSeed) {
  rtl_srand(1234);
  int first[8];
  for (int& v : first) v = rtl_rand();
  rtl_srand(1234);
  for (int v : first) EXPECT_EQ(rtl_rand(), v);
  int max = 0;
  for (int i = 0; i < 100000; ++i) {
    int v = rtl_rand();
    ASSERT_GE(v, 0);
    max = std::max(max, v);
  }
  EXPECT_LE(max, RTL_RAND_MAX);
  EXPECT_GT(max, 32000);
  // The generator is fixed, so a seed's first draw is the same on every machine.
  rtl_srand(1);
  EXPECT_EQ(rtl_rand(), 16838);
}

namespace {
void first_handler() { std::fputs("first\n", stderr); }
void second_handler() { std::fputs("second\n", stderr); }
}  // namespace

TEST(Exit, HandlersRunInReverseOrderWithTheCode) {
  EXPECT_EXIT(
      {
        rtl_atexit(first_handler);
        rtl_atexit(second_handler);
        rtl_exit(3);
      },
      testing::ExitedWithCode(3), "second\nfirst\n");
}

namespace {
struct HookedExit {
  int code;
};
// The thrown exception carries the exit code out of rtl_exit, back to the test body.
void throwing_hook(int code) { throw HookedExit{code}; }
}  // namespace

// A harness takes the exit over and gets the code back; the handlers stay for the real end.
TEST(Exit, AHookTakesTheExitOverUntilItIsCleared) {
  EXPECT_EXIT(
      {
        rtl_atexit(first_handler);
        rtl_set_exit_hook(throwing_hook);
        try {
          rtl_exit(3);
        } catch (const HookedExit& e) {
          std::fprintf(stderr, "hook %d\n", e.code);
        }
        rtl_set_exit_hook(nullptr);
        rtl_exit(5);
      },
      testing::ExitedWithCode(5), "^hook 3\nfirst\n$");
}

TEST(Heap, AllocationsCountAgainstTheMachineHeap) {
  MachineSettings settings;
  settings.memory_bytes = 1 << 20;
  machine_init(settings);
  void* a = rtl_heap_alloc(600 << 10);
  ASSERT_NE(a, nullptr);
  // Two 600 KiB blocks would exceed the 1 MiB heap. After one, 1024 − 600 = 424 KiB remains, so no
  // overhead is counted against the heap.
  EXPECT_EQ(rtl_heap_alloc(600 << 10), nullptr);
  EXPECT_EQ(rtl_heap_free_bytes(), uint64_t(424) << 10);
  rtl_heap_free(a);
  EXPECT_EQ(rtl_heap_free_bytes(), uint64_t(1) << 20);
  rtl_heap_free(nullptr);  // not a block of this heap: ignored
  machine_init(MachineSettings{});
}

TEST(Clock, HundredthsOfMachineTimeUnderTheVirtualClock) {
  start_headless_machine();
  EXPECT_EQ(rtl_clock(), 0);
  rtl_delay(1000);
  // A 1000 ms delay is 100 hundredths. REFRESH_HZ presented frames then add one more second,
  // giving 200.
  EXPECT_EQ(rtl_clock(), 100);
  for (int i = 0; i < REFRESH_HZ; ++i) machine_frame_presented();
  EXPECT_EQ(rtl_clock(), 200);
  EXPECT_EQ(rtl_time_of_day(), 0u);
  machine_init(MachineSettings{});
}
