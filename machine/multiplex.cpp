// The multiplex interrupt 2Fh: each resident driver answers the functions of its own AH.
#include <array>

#include "machine/devices.h"
#include "machine/machine.h"

namespace {
std::array<RealIntHandler, 256>& handlers() {
  static std::array<RealIntHandler, 256> table;
  return table;
}
}  // namespace

void machine_set_multiplex(uint8_t ah, RealIntHandler handler) { handlers()[ah] = std::move(handler); }

void multiplex_attach() {
  handlers().fill(nullptr);
  machine_set_real_int(0x2F, [](RealModeRegs& regs) {
    RealIntHandler handler = handlers()[hi8(regs.eax)];
    if (handler) handler(regs);
  });
}
