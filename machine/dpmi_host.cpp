// The DPMI host behind int 31h, and the reflection of other software interrupts to the
// real-mode handlers that devices register.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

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

// Extended memory of function 0501h lies above the first megabyte and the HMA.
constexpr uint32_t EXTENDED_FIRST_LINEAR = 0x00400000;
constexpr uint32_t PAGE_BYTES = 4096;
// Far addresses of the extender's own default interrupt handlers, and of handlers that the
// machine's devices or tests install directly (machine_set_pm_vector).
constexpr uint16_t EXTENDER_CODE_SELECTOR = 0x0018;
constexpr uint16_t DIRECT_CODE_SELECTOR = 0x0020;

using Descriptor = std::array<uint8_t, 8>;

// A flat 4 GB segment of the given access byte, 32-bit, page granular.
Descriptor flat_descriptor(uint8_t access) { return {0xFF, 0xFF, 0x00, 0x00, 0x00, access, 0xCF, 0x00}; }

struct FarAddress {
  uint16_t selector = 0;
  uint32_t offset = 0;
  bool operator<(const FarAddress& o) const {
    return selector != o.selector ? selector < o.selector : offset < o.offset;
  }
};

struct PmVector {
  FarAddress address;
  IrqHandler handler;
};

struct MemoryBlock {
  uint32_t linear;
  std::vector<uint8_t> bytes;
};

struct HostState {
  std::map<uint16_t, DosBlock> blocks;  // by selector
  uint16_t next_selector = 0x100;
  int fail_allocs = 0;
  int fail_locks = 0;
  int locks = 0;
  std::array<RealIntHandler, 256> real_ints;
  std::array<PmVector, 256> pm_vectors = default_vectors();
  std::map<FarAddress, IrqHandler> code_at;  // what runs at a far address once installed there
  uint32_t next_direct_offset = 0;
  std::array<uint32_t, 256> real_vectors{};  // segment:offset values of 0200h/0201h
  std::map<uint16_t, Descriptor> descriptors = program_descriptors();  // 0000h and 000Ah
  std::map<uint32_t, MemoryBlock> memory;                             // 0501h, by handle
  uint32_t next_handle = 1;
  uint32_t next_linear = EXTENDED_FIRST_LINEAR;

  static std::array<PmVector, 256> default_vectors() {
    std::array<PmVector, 256> v;
    for (uint32_t i = 0; i < 256; ++i) v[i].address = {EXTENDER_CODE_SELECTOR, i * 16};
    return v;
  }
  static std::map<uint16_t, Descriptor> program_descriptors() {
    return {{PROGRAM_CODE_SELECTOR, flat_descriptor(0xFA)}, {PROGRAM_DATA_SELECTOR, flat_descriptor(0xF2)}};
  }
};

HostState& host() {
  static HostState state;
  return state;
}

uint16_t take_selector() {
  auto& h = host();
  uint16_t selector = h.next_selector;
  h.next_selector = static_cast<uint16_t>(h.next_selector + 8);
  if (h.next_selector < 0x100) h.next_selector = 0x100;
  return selector;
}

void set_descriptor_base(Descriptor& d, uint32_t base) {
  d[2] = static_cast<uint8_t>(base);
  d[3] = static_cast<uint8_t>(base >> 8);
  d[4] = static_cast<uint8_t>(base >> 16);
  d[7] = static_cast<uint8_t>(base >> 24);
}

// Limits above 1 MB are kept in pages, which needs their low 12 bits set.
bool set_descriptor_limit(Descriptor& d, uint32_t limit) {
  uint8_t granular = 0;
  if (limit > 0xFFFFF) {
    if ((limit & 0xFFF) != 0xFFF) return false;
    limit >>= 12;
    granular = 0x80;
  }
  d[0] = static_cast<uint8_t>(limit);
  d[1] = static_cast<uint8_t>(limit >> 8);
  d[6] = static_cast<uint8_t>((d[6] & 0x70) | granular | ((limit >> 16) & 0x0F));
  return true;
}

uint32_t reg_pair(uint32_t high, uint32_t low) { return uint32_t(lo16(high)) << 16 | lo16(low); }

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
    case 0x0000: {  // allocate CX descriptors: present data segments of base and limit 0
      uint16_t count = lo16(r.ecx);
      if (count == 0) return set_error(r, 0x8021);
      uint16_t first = take_selector();
      h.descriptors[first] = {0, 0, 0, 0, 0, 0xF2, 0x00, 0};
      for (uint16_t i = 1; i < count; ++i) h.descriptors[take_selector()] = {0, 0, 0, 0, 0, 0xF2, 0x00, 0};
      set_lo16(r.eax, first);
      return;
    }
    case 0x0001:  // free descriptor BX
      if (lo16(r.ebx) < 0x100 || !h.descriptors.erase(lo16(r.ebx))) set_error(r, 0x8022);
      return;
    case 0x0007:    // set segment base: BX selector, CX:DX base
    case 0x0008: {  // set segment limit: BX selector, CX:DX limit
      auto it = h.descriptors.find(lo16(r.ebx));
      if (it == h.descriptors.end() || lo16(r.ebx) < 0x100) return set_error(r, 0x8022);
      uint32_t value = reg_pair(r.ecx, r.edx);
      if (lo16(r.eax) == 0x0007) {
        set_descriptor_base(it->second, value);
      } else if (!set_descriptor_limit(it->second, value)) {
        set_error(r, 0x8025);
      }
      return;
    }
    case 0x000A: {  // alias descriptor: a writable data segment over the code segment BX
      auto it = h.descriptors.find(lo16(r.ebx));
      if (it == h.descriptors.end() || !(it->second[5] & 0x08)) return set_error(r, 0x8022);
      Descriptor alias = it->second;
      alias[5] = static_cast<uint8_t>((alias[5] & 0xF0) | 0x02);  // data, read/write
      uint16_t selector = take_selector();
      h.descriptors[selector] = alias;
      set_lo16(r.eax, selector);
      return;
    }
    case 0x000B:    // get descriptor BX into the 8 bytes at ES:EDI
    case 0x000C: {  // set descriptor BX from them
      auto it = h.descriptors.find(lo16(r.ebx));
      auto* bytes = static_cast<uint8_t*>(r.es_edi);
      if (!bytes) return set_error(r, 0x8021);
      if (it == h.descriptors.end() || (lo16(r.eax) == 0x000C && lo16(r.ebx) < 0x100)) return set_error(r, 0x8022);
      if (lo16(r.eax) == 0x000B) {
        std::memcpy(bytes, it->second.data(), 8);
        return;
      }
      // Only present application segments (code or data) of the program's privilege level.
      if ((bytes[5] & 0xF0) != 0xF0) return set_error(r, 0x8021);
      std::memcpy(it->second.data(), bytes, 8);
      return;
    }
    case 0x0204: {  // get protected-mode vector BL: CX:EDX
      const PmVector& v = h.pm_vectors[lo8(r.ebx)];
      set_lo16(r.ecx, v.address.selector);
      r.edx = v.address.offset;
      return;
    }
    case 0x0205: {  // set protected-mode vector BL to CX:EDX
      // The program's code travels beside the registers, as ES:EDI does: the handler to run
      // at that address. Without it, the address must be one whose code the machine knows.
      FarAddress address{lo16(r.ecx), r.edx};
      IrqHandler handler;
      if (auto* code = static_cast<const IrqHandler*>(r.es_edi)) {
        handler = *code;
        h.code_at[address] = handler;
      } else if (auto it = h.code_at.find(address); it != h.code_at.end()) {
        handler = it->second;
      } else if (address.selector != EXTENDER_CODE_SELECTOR) {
        return set_error(r, 0x8022);
      }
      h.pm_vectors[lo8(r.ebx)] = {address, std::move(handler)};
      return;
    }
    case 0x0501: {  // allocate memory block of BX:CX bytes: BX:CX linear, SI:DI handle
      uint32_t size = reg_pair(r.ebx, r.ecx);
      if (size == 0 || size > rtl_heap_free_bytes()) return set_error(r, 0x8013);
      uint32_t handle = h.next_handle++;
      MemoryBlock block{h.next_linear, std::vector<uint8_t>(size, 0)};
      h.next_linear += (size + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES + PAGE_BYTES;
      set_lo16(r.ebx, static_cast<uint16_t>(block.linear >> 16));
      set_lo16(r.ecx, static_cast<uint16_t>(block.linear));
      set_lo16(r.esi, static_cast<uint16_t>(handle >> 16));
      set_lo16(r.edi, static_cast<uint16_t>(handle));
      // A flat program reaches the block at its linear address; the host pointer travels
      // beside the registers.
      h.memory[handle] = std::move(block);
      r.es_edi = h.memory[handle].bytes.data();
      return;
    }
    case 0x0502:  // free memory block SI:DI
      if (!h.memory.erase(reg_pair(r.esi, r.edi))) set_error(r, 0x8023);
      return;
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

void machine_set_pm_vector(uint8_t intno, IrqHandler handler) {
  auto& h = host();
  if (!handler) {
    h.pm_vectors[intno] = HostState::default_vectors()[intno];
    return;
  }
  FarAddress address{DIRECT_CODE_SELECTOR, h.next_direct_offset};
  h.next_direct_offset += 16;
  h.code_at[address] = handler;
  h.pm_vectors[intno] = {address, std::move(handler)};
}

IrqHandler machine_get_pm_vector(uint8_t intno) { return host().pm_vectors[intno].handler; }

void machine_raise_interrupt(uint8_t intno) {
  // Copy first: a handler may reinstall its vector while it runs.
  IrqHandler handler = host().pm_vectors[intno].handler;
  if (!handler) return;
  bool enabled = machine_interrupts_enabled();
  machine_disable_interrupts();
  handler();
  // The return from the interrupt restores the flag; what came due meanwhile arrives then.
  if (enabled) machine_enable_interrupts();
}

uint32_t dpmi_host_dos_free_paragraphs() {
  uint32_t total = DOS_POOL_END_PARA - DOS_POOL_FIRST_PARA;
  for (auto& [sel, b] : host().blocks) total -= b.paragraphs;
  return total;
}

int dpmi_host_lock_count() { return host().locks; }
void dpmi_host_fail_next_allocs(int count) { host().fail_allocs = count; }
void dpmi_host_fail_next_locks(int count) { host().fail_locks = count; }

int dpmi_host_descriptor_count() {
  int count = 0;
  for (auto& [selector, d] : host().descriptors) count += selector >= 0x100;
  return count;
}

int dpmi_host_memory_block_count() { return static_cast<int>(host().memory.size()); }

void dpmi_host_reset() {
  auto& h = host();
  h.blocks.clear();
  h.descriptors = HostState::program_descriptors();
  h.memory.clear();
  h.next_selector = 0x100;
  h.fail_allocs = h.fail_locks = 0;
  h.locks = 0;
}
