/*
 * Drives LCDBios through int 10h function 4FD3h, with 3Dh in BH and the subfunction in BL.
 * lcd_start copies the page table, asks for the offset in modes 2 and 3 to derive words 2 and 3,
 * starts the extension with page 0's words and maps the shared block from the segment and offset
 * it returns. lcd_set_page then writes the chosen page's words into that block. Any failure during
 * start drops the table and sets the mode back to 0.
 */
#include "platform/lcd.h"

#include <algorithm>
#include <vector>

#include "machine/machine.h"
#include "platform/bytes.h"
#include "platform/interrupts_off.h"

uint8_t lcd_mode = 0;
int32_t lcd_offset = 0;
int32_t lcd_page_count = 0, lcd_current_page = 0;
uint32_t lcd_block = 0;

namespace {

constexpr uint16_t LCD_FUNCTION = 0x4FD3;
constexpr uint8_t LCD_SIGNATURE = 0x3D;  // BH
constexpr uint8_t QUERY = 0x00, START = 0x01, STOP = 0x02, PREPARE = 0x04, FINISH = 0x05;
constexpr uint16_t ANSWERED = 0x004F, FAILED = 0x014F;
constexpr uint16_t INSTALLED_CX = 0x4C42, INSTALLED_DX = 0x3344;
constexpr uint16_t STATUS_STARTED = 2, STATUS_PAGE_CHANGING = 0;

std::vector<LcdPageEntry> pages;

// START passes page words 2 and 3 in CX and DX and words 0 and 1 in SI and DI.
CpuRegs lcd_call(uint8_t function, uint16_t cx = 0, uint16_t dx = 0, uint16_t si = 0, uint16_t di = 0) {
  CpuRegs r;
  r.eax = LCD_FUNCTION;
  r.ebx = uint32_t(LCD_SIGNATURE) << 8 | function;
  r.ecx = cx;
  r.edx = dx;
  r.esi = si;
  r.edi = di;
  int386x(0x10, r);
  return r;
}

bool refused(const CpuRegs& r) { return lo16(r.eax) == FAILED; }

void take_table(int32_t count, const LcdPageEntry* table) {
  pages.assign(table, table + count);
  lcd_page_count = count;
  lcd_current_page = 0;
}

// In modes 2 and 3 each page's second pair of words follows from the first and the offset.
void derive_words() {
  if (lcd_mode < 2) return;
  for (LcdPageEntry& e : pages) {
    e.words[2] = static_cast<uint16_t>(e.words[0] + lcd_offset);
    e.words[3] = e.words[1];
  }
}

void forget_table() {
  pages.clear();
  lcd_page_count = 0;
  lcd_current_page = 0;
}

int32_t give_up() {
  forget_table();
  lcd_mode = 0;
  return 0;
}

}  // namespace

int32_t lcd_bios_present(int32_t* major, int32_t* minor) {
  CpuRegs r = lcd_call(QUERY);
  // Installed only when AX is 004Fh and CX and DX carry the two signature words; the version is in
  // BH and BL.
  if (lo16(r.eax) != ANSWERED || lo16(r.ecx) != INSTALLED_CX || lo16(r.edx) != INSTALLED_DX) return 0;
  if (major) *major = hi8(r.ebx);
  if (minor) *minor = lo8(r.ebx);
  return 1;
}

int32_t lcd_start(uint8_t mode, int32_t count, const LcdPageEntry* table) {
  // Every page operation needs an entry to show.
  if (count < 1 || !table) return 0;
  // While already started, only the same mode is taken: the table is replaced and page 0 shown
  // without calling the extension again.
  if (lcd_mode) {
    if (mode != lcd_mode) return 0;
    take_table(count, table);
    derive_words();
    lcd_set_page(0);
    return 1;
  }
  lcd_mode = mode;
  take_table(count, table);
  // A mode outside 1..3 is stored only to be cleared by give_up.
  if (mode == 0 || mode >= 4) return give_up();
  if (mode >= 2) {
    // CX is 2 for mode 3 and 0 for mode 2; BX returns the offset.
    CpuRegs r = lcd_call(PREPARE, mode == 3 ? 2 : 0);
    if (refused(r)) return give_up();
    lcd_offset = lo16(r.ebx);
    derive_words();
  }
  const uint16_t* w = pages[0].words;
  CpuRegs r = lcd_call(START, w[2], w[3], w[0], w[1]);
  if (refused(r)) return give_up();
  // Segment times 16 plus offset: DX 1234h with DI 0010h gives 12350h.
  lcd_block = uint32_t(lo16(r.edx)) * 16 + lo16(r.edi);
  if (!conv_ptr(lcd_block, LCD_BLOCK_BYTES)) {
    // An address outside conventional memory cannot be the shared block.
    lcd_block = 0;
    lcd_call(STOP);
    if (mode >= 2) lcd_call(FINISH);
    return give_up();
  }
  lcd_set_page(0);
  // Status 2 is written only after page 0's words are in the block.
  le::store_u16(conv_ptr(lcd_block, LCD_BLOCK_BYTES) + LCD_BLOCK_STATUS, STATUS_STARTED);
  return 1;
}

int32_t lcd_set_page(int32_t page) {
  if (!lcd_mode || pages.empty()) return 0;
  // With 4 pages, page 9 becomes 3 and page -1 becomes 0.
  lcd_current_page = std::clamp(page, 0, lcd_page_count - 1);
  uint8_t* block = conv_ptr(lcd_block, LCD_BLOCK_BYTES);
  // Without a mapped block only the current page changes.
  if (!block) return 1;
  // With interrupts off, the extension's interrupt never sees status 0 with only some of the four
  // words written.
  InterruptsOff off;
  le::store_u16(block + LCD_BLOCK_STATUS, STATUS_PAGE_CHANGING);
  for (int i = 0; i < 4; ++i) le::store_u16(block + 2 * i, pages[lcd_current_page].words[i]);
  return 1;
}

int32_t lcd_next_page() {
  int32_t next = lcd_current_page + 1;
  // After the last page it wraps to page 0.
  if (next >= lcd_page_count) next = 0;
  return lcd_set_page(next);
}

int32_t lcd_stop() {
  if (!lcd_mode) return 0;
  // The table and block are dropped before the calls, so the mode ends at 0 whether or not LCDBios
  // refuses.
  forget_table();
  lcd_block = 0;
  if (refused(lcd_call(STOP))) {
    lcd_mode = 0;
    return 0;
  }
  if (lcd_mode >= 2 && refused(lcd_call(FINISH))) {
    lcd_mode = 0;
    return 0;
  }
  lcd_mode = 0;
  return 1;
}
