/*
 * Covers an int 10h extension answered only when the lcd_glasses setting is on and reached with
 * AX=4FD3h and BH=3Dh, BL choosing the function. Calls must come in order: the query first, then
 * 04 for offsets, 01 to start, which fills a parameter block in conventional memory, and 02 to
 * stop; other calls out of turn return 014Fh. Every call of this extension is logged in
 * lcdbios_calls, and lcdbios_fail_next makes one chosen function fail once. VD_LCD_GLASSES sets
 * the setting from the environment, taking only 1 or 0.
 */
#include "machine/lcdbios.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "machine/machine.h"
#include "tests/support/test_support.h"

namespace {

class LcdBios : public testing::Test {
 protected:
  void SetUp() override { start(true); }
  static void start(bool resident) {
    MachineSettings s = headless_machine();
    s.lcd_glasses = resident;
    machine_init(s);
  }
};

// Puts 4FD3h in AX and 3Dh in BH with the function in BL; the other arguments go in CX, DX, SI and
// DI.
CpuRegs lcd(uint8_t bl, uint16_t cx = 0, uint16_t dx = 0, uint16_t si = 0, uint16_t di = 0) {
  CpuRegs r;
  r.eax = 0x4FD3;
  r.ebx = 0x3D00 | bl;
  r.ecx = cx;
  r.edx = dx;
  r.esi = si;
  r.edi = di;
  int386x(0x10, r);
  return r;
}

// Reads a little-endian word at a linear address in conventional memory.
uint16_t word_at(uint32_t linear) {
  const uint8_t* p = conv_ptr(linear, 2);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

TEST_F(LcdBios, AbsentUnlessTheSettingAsks) {
  start(false);
  EXPECT_EQ(lo16(lcd(0x00).eax), 0x4FD3);  // no VBE function of the card: AX comes back as it went
  EXPECT_TRUE(lcdbios_calls().empty());

  struct Case {
    const char* value;
    bool resident;
    std::string warning;
  } cases[] = {{"1", true, ""}, {"0", false, ""}, {"yes", false, "VD_LCD_GLASSES: expected 1 or 0, got 'yes'\n"}};
  // The variable is saved and restored so tests run after this one see the environment unchanged.
  const char* saved = std::getenv("VD_LCD_GLASSES");
  std::string saved_value = saved ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("VD_LCD_GLASSES", c.value, 1);
    testing::internal::CaptureStderr();
    MachineSettings s = machine_settings_from_env();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(s.lcd_glasses, c.resident);
  }
  unsetenv("VD_LCD_GLASSES");
  EXPECT_FALSE(machine_settings_from_env().lcd_glasses);
  if (saved) setenv("VD_LCD_GLASSES", saved_value.c_str(), 1);
}

TEST_F(LcdBios, AnswersItsCallsInOrder) {
  CpuRegs q = lcd(0x00);
  EXPECT_EQ(lo16(q.eax), 0x004F);
  EXPECT_EQ(lo16(q.ecx), 0x4C42);
  EXPECT_EQ(lo16(q.edx), 0x3344);
  EXPECT_EQ(lo16(q.ebx), 0x0100);  // version 1.00
  // Other int 10h calls still reach the video BIOS.
  CpuRegs mode;
  mode.eax = 0x0F00;
  int386x(0x10, mode);
  EXPECT_EQ(lo8(mode.eax), 0x03);

  // Calls out of order are refused.
  EXPECT_EQ(lo16(lcd(0x02).eax), 0x014F);
  EXPECT_EQ(lo16(lcd(0x05).eax), 0x014F);
  EXPECT_EQ(lo16(lcd(0x04, 1).eax), 0x014F);
  EXPECT_EQ(lo16(lcd(0x03).eax), 0x014F);

  CpuRegs p = lcd(0x04, 2);
  EXPECT_EQ(lo16(p.eax), 0x004F);
  EXPECT_EQ(lo16(p.ebx), LCDBIOS_INTERLEAVE_OFFSET);
  EXPECT_EQ(lo16(lcd(0x04, 0).ebx), LCDBIOS_PAGE_OFFSET);

  CpuRegs s = lcd(0x01, 0x1111, 0x2222, 0x3333, 0x4444);
  ASSERT_EQ(lo16(s.eax), 0x004F);
  // The block address is DX:DI as segment times 16 plus offset; it holds SI, DI, CX, DX as words,
  // then a zero word.
  uint32_t block = uint32_t(lo16(s.edx)) * 16 + lo16(s.edi);
  EXPECT_EQ(block, uint32_t(LCDBIOS_BLOCK_SEGMENT) * 16 + LCDBIOS_BLOCK_OFFSET);
  EXPECT_EQ(word_at(block), 0x3333);
  EXPECT_EQ(word_at(block + 2), 0x4444);
  EXPECT_EQ(word_at(block + 4), 0x1111);
  EXPECT_EQ(word_at(block + 6), 0x2222);
  EXPECT_EQ(word_at(block + 8), 0);
  EXPECT_TRUE(lcdbios_started());
  EXPECT_EQ(lo16(lcd(0x01).eax), 0x014F);  // already started

  EXPECT_EQ(lo16(lcd(0x02).eax), 0x004F);
  EXPECT_FALSE(lcdbios_started());
  EXPECT_EQ(lo16(lcd(0x05).eax), 0x004F);

  // A test can make a call fail once.
  lcdbios_fail_next(0x01);
  EXPECT_EQ(lo16(lcd(0x01).eax), 0x014F);
  EXPECT_FALSE(lcdbios_started());
  EXPECT_EQ(lo16(lcd(0x01).eax), 0x004F);

  ASSERT_GE(lcdbios_calls().size(), 2u);
  EXPECT_EQ(lcdbios_calls()[0].function, 0x00);
  // Index 7 counts every extension call so far: 00, 02, 05, 04, 03, 04, 04, then the 01 at index
  // 7; the 0F00h mode query is not logged.
  const LcdBiosCall& start_call = lcdbios_calls()[7];
  EXPECT_EQ(start_call.function, 0x01);
  EXPECT_EQ(start_call.cx, 0x1111);
  EXPECT_EQ(start_call.dx, 0x2222);
  EXPECT_EQ(start_call.si, 0x3333);
  EXPECT_EQ(start_call.di, 0x4444);
}

}  // namespace
