// The six-axis controller's resident driver.
#include "machine/sixaxis.h"

#include <algorithm>
#include <cstring>

#include "machine/controllers.h"
#include "machine/devices.h"
#include "machine/machine.h"

namespace {

// Byte offsets of the axes and of the button word in the control block.
constexpr uint32_t AXES_OFFSET = 4;
constexpr uint32_t BUTTONS_OFFSET = 16;

struct SixAxis {
  int16_t axis[SIXAXIS_AXES] = {};
  uint32_t buttons = 0;
  // Once set, the host controller is no longer followed until the driver is attached again.
  bool set_by_hand = false;
  int refreshes = 0;
};

SixAxis& sa() {
  static SixAxis s;
  return s;
}

void follow_host_controller() {
  SixAxis& s = sa();
  HostPad pad;
  // A controller with fewer than six axes, or none, leaves the last values in place.
  if (s.set_by_hand || !controllers_sample(pad) || pad.axes < SIXAXIS_AXES) return;
  for (int a = 0; a < SIXAXIS_AXES; ++a) {
    // Host range to +-512, truncated toward zero: 32767 gives 512, -32768 clamps to give -512,
    // 16384 gives 256.
    s.axis[a] = static_cast<int16_t>(int64_t(std::clamp(pad.axis[a], -32767, 32767)) * SIXAXIS_FULL / 32767);
  }
  // Keeps only the low six bits.
  s.buttons = pad.buttons & ((1u << SIXAXIS_BUTTONS) - 1);
}

void write_block() {
  uint8_t* block = conv_ptr(SIXAXIS_BLOCK, SIXAXIS_BLOCK_BYTES);
  SixAxis& s = sa();
  block[0] = SIXAXIS_INTERRUPT;
  for (int a = 0; a < SIXAXIS_AXES; ++a) {
    // Each axis is stored as little-endian two's complement.
    auto v = static_cast<uint16_t>(s.axis[a]);
    block[AXES_OFFSET + 2 * a] = static_cast<uint8_t>(v);
    block[AXES_OFFSET + 2 * a + 1] = static_cast<uint8_t>(v >> 8);
  }
  for (int i = 0; i < 4; ++i) block[BUTTONS_OFFSET + i] = static_cast<uint8_t>(s.buttons >> (8 * i));
}

void refresh(RealModeRegs&) {
  // Counts every raise of the interrupt, whether or not anything changed.
  ++sa().refreshes;
  follow_host_controller();
  write_block();
}

}  // namespace

void sixaxis_set_axis(int axis, int16_t value) {
  if (axis < 0 || axis >= SIXAXIS_AXES) return;
  sa().set_by_hand = true;
  sa().axis[axis] = value;
}

void sixaxis_set_button(int button, bool down) {
  if (button < 0 || button >= SIXAXIS_BUTTONS) return;
  SixAxis& s = sa();
  s.set_by_hand = true;
  uint32_t bit = 1u << button;
  s.buttons = down ? s.buttons | bit : s.buttons & ~bit;
}

int sixaxis_refresh_count() { return sa().refreshes; }

void sixaxis_attach() {
  sa() = SixAxis{};
  if (!machine_settings().six_axis) {
    // Without the setting the driver's interrupt is left with no handler.
    machine_set_real_int(SIXAXIS_INTERRUPT, nullptr);
    return;
  }
  // Bytes 1-3 are never written by write_block, so this zeroing is what they hold.
  std::memset(conv_ptr(SIXAXIS_BLOCK, SIXAXIS_BLOCK_BYTES), 0, SIXAXIS_BLOCK_BYTES);
  write_block();
  machine_set_real_int(SIXAXIS_INTERRUPT, refresh);
}
