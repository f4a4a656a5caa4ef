// LCD shutter glasses through "LCDBios", a resident video-BIOS extension that switches the
// eyes itself: the program hands it a page table and keeps the current page's words in a
// small block that the extension shares with it.
#pragma once

#include <cstdint>

// One page: four words; word 0 is the page's start in video memory. In modes 2 and 3 word 2
// is word 0 plus the offset LCDBios reports and word 3 a copy of word 1.
struct LcdPageEntry {
  uint16_t words[4];
};

constexpr uint32_t LCD_BLOCK_STATUS = 8;  // byte offset of the status word in the shared block
constexpr uint32_t LCD_BLOCK_BYTES = 10;

extern uint8_t lcd_mode;     // 0 not started, else the mode given to lcd_start (1, 2 or 3)
extern int32_t lcd_offset;   // reported by LCDBios in modes 2 and 3
extern int32_t lcd_page_count, lcd_current_page;
extern uint32_t lcd_block;   // linear address of the shared block, 0 while not started

// 1 with the version when LCDBios answers; else 0. Either out-parameter may be null.
int32_t lcd_bios_present(int32_t* major, int32_t* minor);
// 1 on success, 0 on failure; a table of fewer than one entry is refused.
int32_t lcd_start(uint8_t mode, int32_t count, const LcdPageEntry* table);
int32_t lcd_stop();  // 1 when stopped cleanly, 0 when not started or LCDBios refused
int32_t lcd_set_page(int32_t page);
int32_t lcd_next_page();
