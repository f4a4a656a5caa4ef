/*
 * Wraps DOS-extender services reached through int 0x31: allocating DOS memory, simulating
 * real-mode interrupts, and locking or unlocking memory. dpmi_init allocates the two 1 KB transfer
 * buffers, registers dpmi_exit to run at exit, then locks two runtime routines and both buffers;
 * any failure prints a message and exits with code 1. dpmi_exit unlocks the same regions and
 * zeroes the buffer globals. The segment, free and mouse calls share one register set and reset it
 * before each use.
 */
#include "platform/dpmi.h"

uint32_t dpmi_dos_buffer = 0;
uint16_t dpmi_dos_buffer_selector = 0;
uint32_t dpmi_dos_buffer2 = 0;
uint16_t dpmi_dos_buffer2_selector = 0;

namespace {
// The register set shared by the head tracker's calls.
CpuRegs shared_regs;

// Linear address as the DPMI lock functions take it in BX:CX. Host code addresses are wider
// than 32 bits; the host's locking does not page, so the low bits serve as the address.
uint32_t linear_of(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

int lock_call(uint16_t function, const void* address, uint32_t size) {
  CpuRegs r;
  r.eax = function;
  uint32_t linear = linear_of(address);
  // DPMI takes the address split into 16-bit halves in BX:CX and the size in SI:DI.
  r.ebx = linear >> 16;
  r.ecx = linear & 0xFFFF;
  r.esi = size >> 16;
  r.edi = size & 0xFFFF;
  int386x(0x31, r);
  // The host sets the carry flag on failure, so the result is 1 only on success.
  return r.cflag ? 0 : 1;
}

const void* code_of_getDS() { return reinterpret_cast<const void*>(&getDS); }
const void* code_of_chain_intr() { return reinterpret_cast<const void*>(&chain_intr); }

void lock_or_exit(const void* address, uint32_t size, const char* message) {
  if (!dpmi_lock_region(address, size)) {
    con_printf("%s", message);
    rtl_exit(1);
  }
}
}  // namespace

uint32_t dpmi_alloc_dos(uint32_t size, uint16_t* selector) {
  // The cap keeps the paragraph count within 16 bits: 0xFFFF0 rounds to exactly 0xFFFF paragraphs.
  if (size > DPMI_DOS_MAX_BYTES) return 0;
  CpuRegs r;
  r.eax = 0x0100;
  // Sizes round up to whole 16-byte paragraphs: 1000 bytes gives (1000 + 15) >> 4 = 63 paragraphs,
  // 1008 bytes.
  r.ebx = (size + 15) >> 4;
  int386x(0x31, r);
  if (r.cflag) return 0;
  if (selector) *selector = lo16(r.edx);
  // AX holds the block's real-mode segment, so segment 0x1234 gives linear address 0x12340.
  return uint32_t(lo16(r.eax)) << 4;
}

uint32_t dpmi_alloc_dos_seg(uint32_t size, uint16_t* segment, uint16_t* selector) {
  *segment = 0;
  *selector = 0;
  if (size > DPMI_DOS_MAX_BYTES) return 0;
  // Clearing the shared set keeps fields left by an earlier call out of this one.
  shared_regs = CpuRegs{};
  shared_regs.eax = 0x0100;
  shared_regs.ebx = (size + 15) >> 4;
  int386x(0x31, shared_regs);
  if (shared_regs.cflag) return 0;
  *segment = lo16(shared_regs.eax);
  *selector = lo16(shared_regs.edx);
  return uint32_t(*segment) << 4;
}

void dpmi_free_dos_seg(uint16_t selector) {
  shared_regs = CpuRegs{};
  shared_regs.eax = 0x0101;
  shared_regs.edx = selector;
  int386x(0x31, shared_regs);
}

uint16_t dpmi_real_int(uint8_t intno, RealModeRegs* regs) {
  CpuRegs r;
  r.eax = 0x0300;
  r.ebx = intno;  // BH = 0: no flags
  r.ecx = 0;      // no stack words copied
  r.es = PROGRAM_DATA_SELECTOR;
  // ES:EDI points at the caller's real-mode register block, which the host reads before the
  // interrupt and fills with the results.
  r.es_edi = regs;
  int386x(0x31, r);
  return lo16(r.eax);
}

uint16_t dpmi_mouse_int(RealModeRegs* regs) {
  shared_regs = CpuRegs{};
  shared_regs.eax = 0x0300;
  shared_regs.ebx = 0x33;
  shared_regs.es = PROGRAM_DATA_SELECTOR;
  shared_regs.es_edi = regs;
  int386x(0x31, shared_regs);
  return lo16(shared_regs.eax);
}

int dpmi_lock_region(const void* address, uint32_t size) { return lock_call(0x0600, address, size); }

int dpmi_unlock_region(const void* address, uint32_t size) { return lock_call(0x0601, address, size); }

uint8_t* dpmi_get_dos_buffer(uint32_t size) {
  if (!dpmi_dos_buffer || size > DPMI_DOS_BUFFER_SIZE) return nullptr;
  return conv_ptr(dpmi_dos_buffer, DPMI_DOS_BUFFER_SIZE);
}

uint8_t* dpmi_get_dos_buffer2(uint32_t size) {
  if (!dpmi_dos_buffer2 || size > DPMI_DOS_BUFFER_SIZE) return nullptr;
  return conv_ptr(dpmi_dos_buffer2, DPMI_DOS_BUFFER_SIZE);
}

int dpmi_init() {
  dpmi_dos_buffer = dpmi_alloc_dos(DPMI_DOS_BUFFER_SIZE, &dpmi_dos_buffer_selector);
  if (!dpmi_dos_buffer) {
    dpmi_dos_buffer_selector = 0;
    con_printf("Error allocating 1K of DOS memory\n");
    rtl_exit(1);
  }
  dpmi_dos_buffer2 = dpmi_alloc_dos(DPMI_DOS_BUFFER_SIZE, &dpmi_dos_buffer2_selector);
  if (!dpmi_dos_buffer2) {
    dpmi_dos_buffer2_selector = 0;
    con_printf("Error allocating 1K of DOS memory\n");
    rtl_exit(1);
  }
  // Registered before the locks, so an exit from a failed lock still runs dpmi_exit.
  rtl_atexit(dpmi_exit);
  // One 4096-byte page from the start of each routine is locked.
  lock_or_exit(code_of_getDS(), 4096, "Error locking getDS");
  lock_or_exit(code_of_chain_intr(), 4096, "Error locking _chain_intr");
  lock_or_exit(conv_ptr(dpmi_dos_buffer), DPMI_DOS_BUFFER_SIZE, "Error locking dpmi_dos_buffer");
  lock_or_exit(conv_ptr(dpmi_dos_buffer2), DPMI_DOS_BUFFER_SIZE, "Error locking dpmi_dos_buffer2");
  return 1;
}

void dpmi_exit() {
  dpmi_unlock_region(code_of_getDS(), 4096);
  dpmi_unlock_region(code_of_chain_intr(), 4096);
  // A zero address means the buffer was never allocated, so there is nothing to unlock.
  if (dpmi_dos_buffer) {
    dpmi_unlock_region(conv_ptr(dpmi_dos_buffer), DPMI_DOS_BUFFER_SIZE);
    dpmi_dos_buffer = 0;
    dpmi_dos_buffer_selector = 0;
  }
  if (dpmi_dos_buffer2) {
    dpmi_unlock_region(conv_ptr(dpmi_dos_buffer2), DPMI_DOS_BUFFER_SIZE);
    dpmi_dos_buffer2 = 0;
    dpmi_dos_buffer2_selector = 0;
  }
}
