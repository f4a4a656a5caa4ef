// The DPMI host behind int 31h, and the reflection of other software interrupts to the
// real-mode handlers that devices register.
#include <array>
#include <cstring>
#include <map>

#include "machine/machine.h"

namespace {

// DOS memory handed out by function 0100h lies between the program's own low memory and the
// video area, as on a PC with a loaded DOS extender.
constexpr uint32_t DOS_POOL_FIRST_PARA = 0x1000;  // 64 KB
constexpr uint32_t DOS_POOL_END_PARA = 0xA000;    // 640 KB

struct DosBlock {
  uint32_t first_para;
  uint32_t paragraphs;
};

struct HostState {
  std::map<uint16_t, DosBlock> blocks;  // by selector
  uint16_t next_selector = 0x100;
  int fail_allocs = 0;
  int fail_locks = 0;
  int locks = 0;
  std::array<RealIntHandler, 256> real_ints;
  std::array<IrqHandler, 256> pm_vectors;
  std::array<uint32_t, 256> real_vectors{};  // segment:offset values of 0200h/0201h
};

HostState& host() {
  static HostState state;
  return state;
}

// First fit over the pool; returns the first paragraph or 0 with `largest` set.
uint32_t find_free(uint32_t paragraphs, uint32_t& largest) {
  auto& h = host();
  std::map<uint32_t, uint32_t> used;  // first -> count
  for (auto& [sel, b] : h.blocks) used[b.first_para] = b.paragraphs;
  uint32_t cursor = DOS_POOL_FIRST_PARA;
  largest = 0;
  for (auto& [first, count] : used) {
    uint32_t gap = first - cursor;
    if (gap >= paragraphs) return cursor;
    largest = std::max(largest, gap);
    cursor = first + count;
  }
  uint32_t gap = DOS_POOL_END_PARA - cursor;
  if (gap >= paragraphs) return cursor;
  largest = std::max(largest, gap);
  return 0;
}

void set_error(CpuRegs& r, uint16_t code) {
  r.cflag = 1;
  set_lo16(r.eax, code);
}

void dpmi_service(CpuRegs& r) {
  auto& h = host();
  r.cflag = 0;
  switch (lo16(r.eax)) {
    case 0x0100: {  // allocate DOS memory block
      uint32_t paragraphs = lo16(r.ebx);
      uint32_t largest = 0;
      uint32_t first = paragraphs ? find_free(paragraphs, largest) : 0;
      if (h.fail_allocs > 0) {
        --h.fail_allocs;
        first = 0;
      }
      if (!first) {
        set_error(r, 0x0008);
        set_lo16(r.ebx, static_cast<uint16_t>(largest));
        return;
      }
      uint16_t selector = h.next_selector;
      h.next_selector = static_cast<uint16_t>(h.next_selector + 8);
      if (h.next_selector < 0x100) h.next_selector = 0x100;
      h.blocks[selector] = {first, paragraphs};
      std::memset(conv_ptr(first << 4, paragraphs << 4), 0, paragraphs << 4);
      set_lo16(r.eax, static_cast<uint16_t>(first));
      set_lo16(r.edx, selector);
      return;
    }
    case 0x0101: {  // free DOS memory block
      if (!h.blocks.erase(lo16(r.edx))) set_error(r, 0x8022);
      return;
    }
    case 0x0200:  // get real-mode interrupt vector
      set_lo16(r.ecx, static_cast<uint16_t>(h.real_vectors[lo8(r.ebx)] >> 16));
      set_lo16(r.edx, static_cast<uint16_t>(h.real_vectors[lo8(r.ebx)]));
      return;
    case 0x0201:  // set real-mode interrupt vector
      h.real_vectors[lo8(r.ebx)] = (uint32_t(lo16(r.ecx)) << 16) | lo16(r.edx);
      return;
    case 0x0300: {  // simulate real-mode interrupt
      auto* regs = static_cast<RealModeRegs*>(r.es_edi);
      if (!regs) {
        set_error(r, 0x8021);
        return;
      }
      if (auto& handler = h.real_ints[lo8(r.ebx)]) handler(*regs);
      return;
    }
    case 0x0400:  // version 0.90, 32-bit host
      set_lo16(r.eax, 0x005A);
      set_lo16(r.ebx, 0x0005);
      return;
    case 0x0500: {  // free memory information: the first dword is the largest free block
      auto* info = static_cast<uint8_t*>(r.es_edi);
      if (!info) {
        set_error(r, 0x8021);
        return;
      }
      std::memset(info, 0xFF, 48);
      uint64_t free_bytes = rtl_heap_free_bytes();
      uint32_t v = free_bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(free_bytes);
      for (int i = 0; i < 4; ++i) info[i] = static_cast<uint8_t>(v >> (8 * i));
      return;
    }
    case 0x0600:  // lock linear region
    case 0x0601:  // unlock linear region
      if (h.fail_locks > 0) {
        --h.fail_locks;
        set_error(r, 0x8013);
        return;
      }
      h.locks += lo16(r.eax) == 0x0600 ? 1 : -1;
      return;
    default:
      set_error(r, 0x8001);  // unsupported function
  }
}

}  // namespace

void int386x(uint8_t intno, CpuRegs& regs) {
  if (intno == 0x31) {
    dpmi_service(regs);
    return;
  }
  // The extender reflects other interrupts to real mode with the general registers.
  auto& handler = host().real_ints[intno];
  if (!handler) return;
  RealModeRegs rm{};
  rm.eax = regs.eax;
  rm.ebx = regs.ebx;
  rm.ecx = regs.ecx;
  rm.edx = regs.edx;
  rm.esi = regs.esi;
  rm.edi = regs.edi;
  rm.es = regs.es;
  rm.ds = regs.ds;
  handler(rm);
  regs.eax = rm.eax;
  regs.ebx = rm.ebx;
  regs.ecx = rm.ecx;
  regs.edx = rm.edx;
  regs.esi = rm.esi;
  regs.edi = rm.edi;
  regs.cflag = rm.flags & CARRY_FLAG;
}

void machine_set_real_int(uint8_t intno, RealIntHandler handler) { host().real_ints[intno] = std::move(handler); }

void machine_set_pm_vector(uint8_t intno, IrqHandler handler) { host().pm_vectors[intno] = std::move(handler); }

IrqHandler machine_get_pm_vector(uint8_t intno) { return host().pm_vectors[intno]; }

void machine_raise_interrupt(uint8_t intno) {
  // Copy first: a handler may reinstall its vector while it runs.
  IrqHandler handler = host().pm_vectors[intno];
  if (handler) handler();
}

uint32_t dpmi_host_dos_free_paragraphs() {
  uint32_t total = DOS_POOL_END_PARA - DOS_POOL_FIRST_PARA;
  for (auto& [sel, b] : host().blocks) total -= b.paragraphs;
  return total;
}

int dpmi_host_lock_count() { return host().locks; }
void dpmi_host_fail_next_allocs(int count) { host().fail_allocs = count; }
void dpmi_host_fail_next_locks(int count) { host().fail_locks = count; }

void dpmi_host_reset() {
  auto& h = host();
  h.blocks.clear();
  h.next_selector = 0x100;
  h.fail_allocs = h.fail_locks = 0;
  h.locks = 0;
}
