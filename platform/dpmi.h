// DOS-extender services: DOS memory for real-mode drivers, simulated real-mode interrupts,
// memory locking, and the two shared 1 KB transfer buffers.
#pragma once

#include <cstdint>

#include "machine/machine.h"

constexpr uint32_t DPMI_DOS_BUFFER_SIZE = 1024;

// Linear addresses and selectors of the two transfer buffers (0 while not allocated).
extern uint32_t dpmi_dos_buffer;
extern uint16_t dpmi_dos_buffer_selector;
extern uint32_t dpmi_dos_buffer2;
extern uint16_t dpmi_dos_buffer2_selector;

int dpmi_init();  // 1; on failure prints its message and exits with code 1
void dpmi_exit();
// The most a DOS block can hold: 0xFFFF paragraphs. Larger requests fail (result 0) rather
// than wrap to a small block.
constexpr uint32_t DPMI_DOS_MAX_BYTES = 0xFFFF0;
uint32_t dpmi_alloc_dos(uint32_t size, uint16_t* selector);
uint32_t dpmi_alloc_dos_seg(uint32_t size, uint16_t* segment, uint16_t* selector);
void dpmi_free_dos_seg(uint16_t selector);
uint16_t dpmi_real_int(uint8_t intno, RealModeRegs* regs);
uint16_t dpmi_mouse_int(RealModeRegs* regs);
int dpmi_lock_region(const void* address, uint32_t size);
int dpmi_unlock_region(const void* address, uint32_t size);
// The shared transfer buffers as host pointers, or null when absent or the size is over 1 KB.
uint8_t* dpmi_get_dos_buffer(uint32_t size);
uint8_t* dpmi_get_dos_buffer2(uint32_t size);
