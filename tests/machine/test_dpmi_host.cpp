// The DPMI host's descriptor, vector and extended-memory services.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "machine/machine.h"
#include "tests/support/test_support.h"

namespace {

class DpmiHost : public testing::Test {
 protected:
  void SetUp() override {
    start_headless_machine();
    dpmi_host_reset();
  }
  void TearDown() override {
    machine_set_pm_vector(0x70, nullptr);
    dpmi_host_reset();
  }
};

CpuRegs call(uint16_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0, void* es_edi = nullptr) {
  CpuRegs r;
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  r.es_edi = es_edi;
  int386x(0x31, r);
  return r;
}

std::array<uint8_t, 8> descriptor(uint16_t selector) {
  std::array<uint8_t, 8> d{};
  EXPECT_EQ(call(0x000B, selector, 0, 0, d.data()).cflag, 0u);
  return d;
}

TEST_F(DpmiHost, DescriptorsTakeBaseLimitAndAccess) {
  CpuRegs r = call(0x0000, 0, 1);
  ASSERT_EQ(r.cflag, 0u);
  uint16_t sel = lo16(r.eax);
  EXPECT_EQ(dpmi_host_descriptor_count(), 1);
  EXPECT_EQ(descriptor(sel), (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0xF2, 0, 0}));

  EXPECT_EQ(call(0x0007, sel, 0x1234, 0x5678).cflag, 0u);
  EXPECT_EQ(call(0x0008, sel, 0, 0x1FFF).cflag, 0u);
  EXPECT_EQ(descriptor(sel), (std::array<uint8_t, 8>{0xFF, 0x1F, 0x78, 0x56, 0x34, 0xF2, 0x00, 0x12}));
  // Limits beyond 1 MB count pages and need their low 12 bits set.
  EXPECT_EQ(call(0x0008, sel, 0x0010, 0x0000).cflag, 1u);
  EXPECT_EQ(call(0x0008, sel, 0x001F, 0xFFFF).cflag, 0u);
  std::array<uint8_t, 8> d = descriptor(sel);
  EXPECT_EQ(d[0], 0xFF);
  EXPECT_EQ(d[1], 0x01);
  EXPECT_EQ(d[6], 0x80);

  // Made a 32-bit code segment; a system descriptor is refused.
  d[5] = 0xFA;
  d[6] |= 0x40;
  EXPECT_EQ(call(0x000C, sel, 0, 0, d.data()).cflag, 0u);
  EXPECT_EQ(descriptor(sel)[5], 0xFA);
  std::array<uint8_t, 8> system = d;
  system[5] = 0x82;
  EXPECT_EQ(call(0x000C, sel, 0, 0, system.data()).cflag, 1u);
  EXPECT_EQ(descriptor(sel)[5], 0xFA);

  // An alias of a code segment is a writable data segment over the same memory.
  CpuRegs a = call(0x000A, sel);
  ASSERT_EQ(a.cflag, 0u);
  std::array<uint8_t, 8> alias = descriptor(lo16(a.eax));
  EXPECT_EQ(alias[5], 0xF2);
  EXPECT_EQ(std::memcmp(alias.data(), d.data(), 5), 0);
  EXPECT_EQ(call(0x000A, lo16(a.eax)).cflag, 1u);  // data is no code to alias
  EXPECT_EQ(call(0x000A, PROGRAM_CODE_SELECTOR).cflag, 0u);

  EXPECT_EQ(call(0x0001, sel).cflag, 0u);
  EXPECT_EQ(call(0x0001, sel).cflag, 1u);
  EXPECT_EQ(call(0x000B, sel, 0, 0, d.data()).cflag, 1u);
  EXPECT_EQ(call(0x0001, PROGRAM_DATA_SELECTOR).cflag, 1u);  // the program's own stay
  EXPECT_EQ(call(0x0007, PROGRAM_CODE_SELECTOR, 0, 0x1000).cflag, 1u);
  EXPECT_EQ(dpmi_host_descriptor_count(), 2);
  dpmi_host_reset();
  EXPECT_EQ(dpmi_host_descriptor_count(), 0);
}

TEST_F(DpmiHost, ProtectedModeVectorsRememberTheCodeAtEachAddress) {
  CpuRegs old = call(0x0204, 0x70);
  int runs = 0;
  const IrqHandler code = [&runs] { ++runs; };
  EXPECT_EQ(call(0x0205, 0x70, PROGRAM_CODE_SELECTOR, 0x4000, const_cast<IrqHandler*>(&code)).cflag, 0u);
  CpuRegs now = call(0x0204, 0x70);
  EXPECT_EQ(lo16(now.ecx), PROGRAM_CODE_SELECTOR);
  EXPECT_EQ(now.edx, 0x4000u);
  machine_raise_interrupt(0x70);
  EXPECT_EQ(runs, 1);

  // Back to the extender's default: nothing of the program's runs.
  EXPECT_EQ(call(0x0205, 0x70, lo16(old.ecx), old.edx).cflag, 0u);
  machine_raise_interrupt(0x70);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(machine_get_pm_vector(0x70));
  // The code installed before still lies at its address; an address with no known code is refused.
  EXPECT_EQ(call(0x0205, 0x70, PROGRAM_CODE_SELECTOR, 0x4000).cflag, 0u);
  machine_raise_interrupt(0x70);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(call(0x0205, 0x70, PROGRAM_CODE_SELECTOR, 0x5000).cflag, 1u);

  // A handler installed directly has an address that sets it again.
  machine_set_pm_vector(0x70, [&runs] { runs += 10; });
  CpuRegs direct = call(0x0204, 0x70);
  call(0x0205, 0x70, lo16(old.ecx), old.edx);
  call(0x0205, 0x70, lo16(direct.ecx), direct.edx);
  machine_raise_interrupt(0x70);
  EXPECT_EQ(runs, 12);
}

TEST_F(DpmiHost, HandlersRunWithTheInterruptFlagClear) {
  std::vector<bool> during;
  machine_set_pm_vector(0x70, [&during] { during.push_back(machine_interrupts_enabled()); });
  machine_raise_interrupt(0x70);
  EXPECT_TRUE(machine_interrupts_enabled());
  machine_disable_interrupts();
  machine_raise_interrupt(0x70);
  EXPECT_FALSE(machine_interrupts_enabled());  // returns to the flag it found
  machine_enable_interrupts();
  EXPECT_EQ(during, (std::vector<bool>{false, false}));
}

TEST_F(DpmiHost, ExtendedMemoryBlocks) {
  CpuRegs a = call(0x0501, 0, 5000);
  ASSERT_EQ(a.cflag, 0u);
  ASSERT_NE(a.es_edi, nullptr);
  uint32_t linear_a = uint32_t(lo16(a.ebx)) << 16 | lo16(a.ecx);
  EXPECT_GE(linear_a, 0x400000u);
  std::memset(a.es_edi, 0x5A, 5000);  // the whole block is the program's
  CpuRegs b = call(0x0501, 0x0001, 0x0000);  // 64 KB
  ASSERT_EQ(b.cflag, 0u);
  uint32_t linear_b = uint32_t(lo16(b.ebx)) << 16 | lo16(b.ecx);
  EXPECT_GE(linear_b, linear_a + 5000);
  EXPECT_EQ(dpmi_host_memory_block_count(), 2);

  CpuRegs free_a;
  free_a.eax = 0x0502;
  free_a.esi = a.esi;
  free_a.edi = a.edi;
  CpuRegs again = free_a;
  int386x(0x31, free_a);
  EXPECT_EQ(free_a.cflag, 0u);
  int386x(0x31, again);
  EXPECT_EQ(again.cflag, 1u);
  EXPECT_EQ(lo16(again.eax), 0x8023);
  EXPECT_EQ(dpmi_host_memory_block_count(), 1);

  EXPECT_EQ(call(0x0501, 0, 0).cflag, 1u);
  dpmi_host_reset();
  EXPECT_EQ(dpmi_host_memory_block_count(), 0);
}

}  // namespace
