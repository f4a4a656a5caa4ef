/*
 * Tests the DPMI layer against a simulated machine: conventional-memory allocation in 16-byte
 * paragraphs, the two transfer buffers that dpmi_init sets up and dpmi_exit releases, real-mode
 * interrupt dispatch, and exits on start-up failure. The dpmi_host_* hooks report free paragraphs
 * and lock counts, and they inject allocation or lock failures. Each test starts from a fresh
 * machine and host, with the global buffer addresses and selectors cleared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "machine/machine.h"
#include "platform/dpmi.h"

namespace {
class Dpmi : public testing::Test {
 protected:
  void SetUp() override {
    machine_init(MachineSettings{});
    dpmi_host_reset();
    // The buffer globals outlive a test, so they are cleared here. Otherwise TransferBuffers could
    // see buffers left over from an earlier dpmi_init.
    dpmi_dos_buffer = dpmi_dos_buffer2 = 0;
    dpmi_dos_buffer_selector = dpmi_dos_buffer2_selector = 0;
  }
};
}  // namespace

TEST_F(Dpmi, AllocationRoundsUpToParagraphs) {
  struct Case {
    uint32_t bytes, paragraphs;
  } cases[] = {{1, 1}, {16, 1}, {17, 2}, {1024, 64}, {1025, 65}};
  // Blocks are never freed here, so each case measures its own drop from whatever the pool has
  // left.
  for (auto& c : cases) {
    uint32_t before = dpmi_host_dos_free_paragraphs();
    uint16_t selector = 0;
    uint32_t linear = dpmi_alloc_dos(c.bytes, &selector);
    ASSERT_NE(linear, 0u);
    EXPECT_EQ(linear % 16, 0u);
    EXPECT_NE(selector, 0);
    EXPECT_NE(conv_ptr(linear, c.bytes), nullptr);
    EXPECT_EQ(before - dpmi_host_dos_free_paragraphs(), c.paragraphs) << c.bytes;
  }
}

TEST_F(Dpmi, NullSelectorDestinationAndFailureLeaveThingsAlone) {
  EXPECT_NE(dpmi_alloc_dos(100, nullptr), 0u);
  uint16_t selector = 0x1234;
  // Only the next allocation fails, and the selector passed in must keep its old value.
  dpmi_host_fail_next_allocs(1);
  EXPECT_EQ(dpmi_alloc_dos(100, &selector), 0u);
  EXPECT_EQ(selector, 0x1234);
  // More than the DOS pool holds.
  EXPECT_EQ(dpmi_alloc_dos(0xFFFF0, &selector), 0u);
}

TEST_F(Dpmi, RequestsBeyondTheLargestBlockAreRefusedNotWrapped) {
  // 0xFFFF paragraphs is the most BX can ask for; 0x100010 bytes would ask for 1 paragraph in
  // 16 bits, and 0xFFFFFFFF bytes for none once the rounding wraps.
  for (uint32_t bytes : {0xFFFF1u, 0x100000u, 0x100010u, 0xFFFFFFFFu}) {
    // Both entry points must refuse without touching the pool. dpmi_alloc_dos leaves its selector
    // alone, while dpmi_alloc_dos_seg zeroes both outputs. For example, 0xFFF1 bytes rounds up to
    // 0x10000 paragraphs, one past 0xFFFF.
    const uint32_t before = dpmi_host_dos_free_paragraphs();
    uint16_t selector = 0x1234;
    EXPECT_EQ(dpmi_alloc_dos(bytes, &selector), 0u) << bytes;
    EXPECT_EQ(selector, 0x1234) << bytes;
    uint16_t segment = 7;
    selector = 7;
    EXPECT_EQ(dpmi_alloc_dos_seg(bytes, &segment, &selector), 0u) << bytes;
    EXPECT_EQ(segment, 0) << bytes;
    EXPECT_EQ(selector, 0) << bytes;
    EXPECT_EQ(dpmi_host_dos_free_paragraphs(), before) << bytes;
  }
}

TEST_F(Dpmi, SegmentAllocationAndFree) {
  uint16_t segment = 7, selector = 7;
  uint32_t before = dpmi_host_dos_free_paragraphs();
  uint32_t linear = dpmi_alloc_dos_seg(256, &segment, &selector);
  ASSERT_NE(linear, 0u);
  // The linear address is the real-mode segment times 16.
  EXPECT_EQ(linear, uint32_t(segment) << 4);
  EXPECT_NE(selector, 0);
  // Freeing by selector must return every paragraph the 256-byte block took.
  dpmi_free_dos_seg(selector);
  EXPECT_EQ(dpmi_host_dos_free_paragraphs(), before);

  dpmi_host_fail_next_allocs(1);
  EXPECT_EQ(dpmi_alloc_dos_seg(256, &segment, &selector), 0u);
  EXPECT_EQ(segment, 0);
  EXPECT_EQ(selector, 0);
}

TEST_F(Dpmi, TransferBuffers) {
  EXPECT_EQ(dpmi_get_dos_buffer(16), nullptr);
  EXPECT_EQ(dpmi_get_dos_buffer2(16), nullptr);
  int locks = dpmi_host_lock_count();
  EXPECT_EQ(dpmi_init(), 1);
  // dpmi_init makes four locks, and dpmi_exit must release all of them.
  EXPECT_EQ(dpmi_host_lock_count(), locks + 4);
  ASSERT_NE(dpmi_get_dos_buffer(1024), nullptr);
  // The first buffer holds 1024 bytes. Any request up to that size returns the same pointer, and a
  // larger one returns null.
  EXPECT_EQ(dpmi_get_dos_buffer(1024), dpmi_get_dos_buffer(1));
  EXPECT_EQ(dpmi_get_dos_buffer(1025), nullptr);
  EXPECT_NE(dpmi_get_dos_buffer2(1024), nullptr);
  EXPECT_NE(dpmi_get_dos_buffer(1024), dpmi_get_dos_buffer2(1024));
  EXPECT_EQ(dpmi_get_dos_buffer(1024), conv_ptr(dpmi_dos_buffer));
  EXPECT_NE(dpmi_dos_buffer_selector, 0);

  dpmi_exit();
  EXPECT_EQ(dpmi_host_lock_count(), locks);
  EXPECT_EQ(dpmi_get_dos_buffer(16), nullptr);
  EXPECT_EQ(dpmi_dos_buffer_selector, 0);
  EXPECT_EQ(dpmi_dos_buffer2, 0u);
}

TEST_F(Dpmi, RealModeInterruptReachesTheDevice) {
  // The handler reads EAX and writes EBX and ES, so the test sees registers travel both into and
  // out of the real-mode call.
  machine_set_real_int(0x42, [](RealModeRegs& r) {
    r.ebx = r.eax + 1;
    r.es = 0xBEEF;
  });
  RealModeRegs regs{};
  regs.eax = 41;
  dpmi_real_int(0x42, &regs);
  EXPECT_EQ(regs.ebx, 42u);
  EXPECT_EQ(regs.es, 0xBEEF);

  machine_set_real_int(0x33, [](RealModeRegs& r) { r.eax = 0xFFFF; });
  RealModeRegs mouse{};
  // dpmi_mouse_int goes through vector 0x33, whose handler here sets EAX.
  dpmi_mouse_int(&mouse);
  EXPECT_EQ(mouse.eax, 0xFFFFu);
  // The handlers are cleared so that later tests do not reach them.
  machine_set_real_int(0x42, nullptr);
  machine_set_real_int(0x33, nullptr);
}

TEST_F(Dpmi, StartUpFailuresExitWithCodeOne) {
  struct Case {
    int fail_allocs, fail_locks;
    const char* message;
  } cases[] = {{1, 0, "Error allocating 1K of DOS memory"},
               {0, 1, "Error locking getDS"}};
  // Each case injects one failure, and that failure decides which message the child must print
  // before it exits with code 1.
  for (auto& c : cases) {
    EXPECT_EXIT(
        {
          dup2(2, 1);  // the console goes where the death test looks
          dpmi_host_fail_next_allocs(c.fail_allocs);
          dpmi_host_fail_next_locks(c.fail_locks);
          dpmi_init();
        },
        testing::ExitedWithCode(1), c.message);
  }
}
