// The LCD glasses' video-BIOS extension.
#include "machine/lcdbios.h"

#include <cstring>

#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace {

// AX value of every call this extension answers; BH must also hold SIGNATURE_BH, and BL picks the
// function.
constexpr uint16_t FUNCTION = 0x4FD3;
constexpr uint8_t SIGNATURE_BH = 0x3D;
constexpr uint16_t OK = 0x004F, FAILED = 0x014F;
constexpr uint8_t VERSION_MAJOR = 1, VERSION_MINOR = 0;
// Five 16-bit words: the four page words from start, then the status word.
constexpr uint32_t BLOCK_BYTES = 10;

// started is set by start and cleared by stop; prepared is set by prepare and cleared by finish.
// fail_function is -1 when no failure is requested, otherwise the BL value whose next call must
// fail.
struct LcdBios {
  bool started = false;
  bool prepared = false;
  int fail_function = -1;
  std::vector<LcdBiosCall> calls;
};

// One state for the process; lcdbios_attach resets it.
LcdBios& lcd() {
  static LcdBios l;
  return l;
}

// Returns a copy with the low word replaced, because a packed field of RealModeRegs cannot bind to
// set_lo16's reference.
uint32_t with_lo16(uint32_t reg, uint16_t v) {
  set_lo16(reg, v);
  return reg;
}

// Little-endian word store into emulated memory.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Carries out one call; false when it fails.
bool call(RealModeRegs& r, uint8_t function) {
  LcdBios& l = lcd();
  switch (function) {
    case 0x00:
      // BH.BL = major.minor, here 1 << 8 | 0 = 0100h.
      r.ebx = with_lo16(r.ebx, static_cast<uint16_t>(VERSION_MAJOR << 8 | VERSION_MINOR));
      r.ecx = with_lo16(r.ecx, 0x4C42);
      r.edx = with_lo16(r.edx, 0x3344);
      return true;
    case 0x01: {
      if (l.started) return false;
      // 0900h * 16 + 10h gives linear 9010h, the ten-byte shared block.
      uint8_t* block = conv_ptr(uint32_t(LCDBIOS_BLOCK_SEGMENT) * 16 + LCDBIOS_BLOCK_OFFSET, BLOCK_BYTES);
      put16(block, lo16(r.esi));
      put16(block + 2, lo16(r.edi));
      put16(block + 4, lo16(r.ecx));
      put16(block + 6, lo16(r.edx));
      put16(block + 8, 0);
      r.edx = with_lo16(r.edx, LCDBIOS_BLOCK_SEGMENT);
      r.edi = with_lo16(r.edi, LCDBIOS_BLOCK_OFFSET);
      l.started = true;
      return true;
    }
    case 0x02:
      if (!l.started) return false;
      l.started = false;
      return true;
    case 0x04:
      if (lo16(r.ecx) != 0 && lo16(r.ecx) != 2) return false;
      // CX=2 answers BX=80 and CX=0 answers BX=8000h.
      r.ebx = with_lo16(r.ebx, lo16(r.ecx) == 2 ? LCDBIOS_INTERLEAVE_OFFSET : LCDBIOS_PAGE_OFFSET);
      l.prepared = true;
      return true;
    case 0x05:
      if (!l.prepared) return false;
      l.prepared = false;
      return true;
    default:
      return false;
  }
}

bool extension(RealModeRegs& r) {
  // Returning false passes the interrupt on to the video BIOS; true means the call was answered
  // here.
  if (lo16(r.eax) != FUNCTION || hi8(r.ebx) != SIGNATURE_BH) return false;
  LcdBios& l = lcd();
  uint8_t function = lo8(r.ebx);
  // Logged before anything is checked, so failing and unknown calls are recorded too.
  l.calls.push_back({function, lo16(r.ecx), lo16(r.edx), lo16(r.esi), lo16(r.edi)});
  // A requested failure skips call, so started and prepared stay as they were.
  bool ok = l.fail_function != function && call(r, function);
  // The request lasts for one call of that function only.
  if (l.fail_function == function) l.fail_function = -1;
  r.eax = with_lo16(r.eax, ok ? OK : FAILED);
  return true;
}

}  // namespace

const std::vector<LcdBiosCall>& lcdbios_calls() { return lcd().calls; }

void lcdbios_fail_next(uint8_t function) { lcd().fail_function = function; }

bool lcdbios_started() { return lcd().started; }

void lcdbios_attach() {
  // Each attach starts from fresh state; the hook is installed only when the settings enable the
  // glasses.
  lcd() = LcdBios{};
  if (machine_settings().lcd_glasses) vga_set_bios_extension(extension);
}
