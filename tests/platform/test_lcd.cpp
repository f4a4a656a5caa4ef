#include "platform/lcd.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/lcdbios.h"
#include "machine/machine.h"
#include "tests/support/test_support.h"

namespace {

// The module's globals outlive machine_init, so start_machine clears them itself; the glasses flag
// decides whether the LCD BIOS is resident.
class Lcd : public testing::Test {
 protected:
  void SetUp() override { start_machine(true); }
  void TearDown() override {
    if (lcd_mode) lcd_stop();
  }
  static void start_machine(bool glasses) {
    MachineSettings s = headless_machine();
    s.lcd_glasses = glasses;
    machine_init(s);
    lcd_mode = 0;
    lcd_offset = 0;
    lcd_page_count = lcd_current_page = 0;
    lcd_block = 0;
  }
};

// The shared block's linear address from its real-mode segment and offset, segment × 16 + offset.
constexpr uint32_t BLOCK = uint32_t(LCDBIOS_BLOCK_SEGMENT) * 16 + LCDBIOS_BLOCK_OFFSET;

// The shared block's four page words and its status word.
std::vector<uint16_t> block_words() {
  // Words are little-endian, low byte first: the four page words, then the status word.
  const uint8_t* p = conv_ptr(BLOCK, LCD_BLOCK_BYTES);
  std::vector<uint16_t> w;
  for (int i = 0; i < 5; ++i) w.push_back(static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
  return w;
}

// The function numbers of the recorded BIOS calls, in call order.
std::vector<uint8_t> functions_called() {
  std::vector<uint8_t> f;
  for (const LcdBiosCall& c : lcdbios_calls()) f.push_back(c.function);
  return f;
}

// Null pointers are accepted; without the BIOS the answer is 0 and the version outputs are left as
// they were.
TEST_F(Lcd, PresentOnlyWhenResident) {
  int32_t major = -1, minor = -1;
  EXPECT_EQ(lcd_bios_present(&major, &minor), 1);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(lcd_bios_present(nullptr, nullptr), 1);
  start_machine(false);
  major = -1;
  EXPECT_EQ(lcd_bios_present(&major, &minor), 0);
  EXPECT_EQ(major, -1);
}

TEST_F(Lcd, TheMissionsStartCallsPrepareAndStartAndSharesTheWords) {
  // Mode 3 with one page of four zero words, as the LCD visual starts it.
  const LcdPageEntry page{{0, 0, 0, 0}};
  ASSERT_EQ(lcd_start(3, 1, &page), 1);
  EXPECT_EQ(functions_called(), (std::vector<uint8_t>{0x04, 0x01}));
  EXPECT_EQ(lcdbios_calls()[0].cx, 2);
  const LcdBiosCall& start = lcdbios_calls()[1];
  EXPECT_EQ(start.si, 0);
  EXPECT_EQ(start.di, 0);
  // In mode 3 word 2 is derived from word 0 (0 + offset) and word 3 copies word 1, whatever the
  // entry holds in those places.
  EXPECT_EQ(start.cx, LCDBIOS_INTERLEAVE_OFFSET);  // word 2 = word 0 + the offset
  EXPECT_EQ(start.dx, 0);
  EXPECT_EQ(lcd_offset, LCDBIOS_INTERLEAVE_OFFSET);
  EXPECT_EQ(lcd_block, BLOCK);
  EXPECT_EQ(block_words(), (std::vector<uint16_t>{0, 0, LCDBIOS_INTERLEAVE_OFFSET, 0, 2}));

  // Each frame rewrites entry 0 with the status word cleared.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(lcd_next_page(), 1);
    EXPECT_EQ(lcd_current_page, 0);
    EXPECT_EQ(block_words(), (std::vector<uint16_t>{0, 0, LCDBIOS_INTERLEAVE_OFFSET, 0, 0}));
  }

  ASSERT_EQ(lcd_stop(), 1);
  EXPECT_EQ(functions_called(), (std::vector<uint8_t>{0x04, 0x01, 0x02, 0x05}));
  EXPECT_EQ(lcd_mode, 0);
  EXPECT_EQ(lcd_block, 0u);
  EXPECT_FALSE(lcdbios_started());
  EXPECT_EQ(lcd_stop(), 0);
  EXPECT_EQ(lcd_set_page(0), 0);
  EXPECT_EQ(lcd_next_page(), 0);
}

// Mode 1 passes the page count in dx and keeps all four words of each entry; word i of page p is
// 3p + i, e.g. page 2 gives 0x8000, 7, 8, 9.
TEST_F(Lcd, PagesClampWrapAndKeepTheirWordsInMode1) {
  const LcdPageEntry pages[3] = {{{0x0000, 1, 2, 3}}, {{0x4000, 4, 5, 6}}, {{0x8000, 7, 8, 9}}};
  ASSERT_EQ(lcd_start(1, 3, pages), 1);
  EXPECT_EQ(functions_called(), (std::vector<uint8_t>{0x01}));
  EXPECT_EQ(lcdbios_calls()[0].cx, 2);
  EXPECT_EQ(lcdbios_calls()[0].dx, 3);
  struct Step {
    int call;  // -1: next page
    int32_t page;
    uint16_t word0;
  } steps[] = {{-1, 1, 0x4000}, {-1, 2, 0x8000}, {-1, 0, 0x0000}, {7, 2, 0x8000}, {-5, 0, 0x0000}, {1, 1, 0x4000}};
  for (const Step& s : steps) {
    ASSERT_EQ(s.call == -1 ? lcd_next_page() : lcd_set_page(s.call), 1);
    EXPECT_EQ(lcd_current_page, s.page);
    std::vector<uint16_t> want = {s.word0, static_cast<uint16_t>(3 * s.page + 1), static_cast<uint16_t>(3 * s.page + 2),
                                  static_cast<uint16_t>(3 * s.page + 3), 0};
    EXPECT_EQ(block_words(), want);
  }
  // Mode 1 has no prepare to finish.
  ASSERT_EQ(lcd_stop(), 1);
  EXPECT_EQ(functions_called(), (std::vector<uint8_t>{0x01, 0x02}));
}

// A second start in the running mode only swaps the table and count, with no BIOS call; in mode 2,
// words 2 and 3 again come from words 0 and 1, so the entries' 9s never appear.
TEST_F(Lcd, ASecondStartReplacesTheTableWithoutRestarting) {
  const LcdPageEntry first{{0x1000, 0x11, 0, 0}};
  ASSERT_EQ(lcd_start(2, 1, &first), 1);
  EXPECT_EQ(lcdbios_calls()[0].cx, 0);
  EXPECT_EQ(lcd_offset, LCDBIOS_PAGE_OFFSET);
  size_t calls = lcdbios_calls().size();
  const LcdPageEntry second[2] = {{{0x2000, 0x22, 9, 9}}, {{0x3000, 0x33, 9, 9}}};
  ASSERT_EQ(lcd_next_page(), 1);
  ASSERT_EQ(lcd_start(2, 2, second), 1);
  EXPECT_EQ(lcdbios_calls().size(), calls);
  EXPECT_EQ(lcd_page_count, 2);
  EXPECT_EQ(block_words(), (std::vector<uint16_t>{0x2000, 0x22, 0x2000 + LCDBIOS_PAGE_OFFSET, 0x22, 0}));
  // Another mode, or a table without entries, is refused and the running one stays.
  EXPECT_EQ(lcd_start(3, 2, second), 0);
  EXPECT_EQ(lcd_start(2, 0, second), 0);
  EXPECT_EQ(lcd_start(2, 1, nullptr), 0);
  EXPECT_EQ(lcd_mode, 2);
  EXPECT_EQ(lcd_page_count, 2);
  ASSERT_EQ(lcd_next_page(), 1);
  EXPECT_EQ(block_words()[0], 0x3000);
}

// Bad modes and non-positive counts are refused before any call; a failing prepare stops before
// start is ever called.
TEST_F(Lcd, RefusedStartsCallNothingOrLeaveItStopped) {
  const LcdPageEntry page{{0, 0, 0, 0}};
  struct Case {
    const char* what;
    uint8_t mode;
    int32_t count;
    int fail;  // LCDBios function made to fail, -1 none
    std::vector<uint8_t> calls;
  } cases[] = {
      {"mode 4", 4, 1, -1, {}},
      {"mode 0", 0, 1, -1, {}},
      {"no entries", 3, 0, -1, {}},
      {"negative count", 1, -1, -1, {}},
      {"prepare refused", 3, 1, 0x04, {0x04}},
      {"start refused", 1, 1, 0x01, {0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_machine(true);
    if (c.fail >= 0) lcdbios_fail_next(static_cast<uint8_t>(c.fail));
    EXPECT_EQ(lcd_start(c.mode, c.count, &page), 0);
    EXPECT_EQ(functions_called(), c.calls);
    EXPECT_EQ(lcd_mode, 0);
    EXPECT_EQ(lcd_page_count, 0);
    EXPECT_EQ(lcd_set_page(0), 0);
  }
}

// Even when a stop function fails, the module's state is cleared, and the failing function is the
// last call, so a failing 0x02 is never followed by 0x05.
TEST_F(Lcd, RefusedStopsLeaveTheModuleStopped) {
  const LcdPageEntry page{{0, 0, 0, 0}};
  for (uint8_t failing : {uint8_t(0x02), uint8_t(0x05)}) {
    SCOPED_TRACE(int(failing));
    start_machine(true);
    ASSERT_EQ(lcd_start(3, 1, &page), 1);
    lcdbios_fail_next(failing);
    EXPECT_EQ(lcd_stop(), 0);
    EXPECT_EQ(lcd_mode, 0);
    EXPECT_EQ(lcd_page_count, 0);
    EXPECT_EQ(lcd_block, 0u);
    EXPECT_EQ(functions_called().back(), failing);
  }
}

}  // namespace
