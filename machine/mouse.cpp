// The mouse driver (int 33h). Motion is counted in mickeys, one per host motion unit, and
// saturates at the 16-bit range of the counters. A click shorter than MOUSE_MIN_HOLD_US still
// shows as held for that long, so a program that reads the buttons once a frame sees it.
#include "machine/mouse.h"

#include <algorithm>
#include <cstdint>

#include "machine/devices.h"
#include "machine/headtracker.h"

namespace {

struct Mouse {
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int32_t mickeys_x = 0, mickeys_y = 0;
  int x = MOUSE_RANGE_X / 2, y = MOUSE_RANGE_Y / 2;
  bool released = false;  // given back to the host with Ctrl+Alt+M
  int swallowed = 0;      // buttons whose press took the mouse back; their release is dropped
  int release_due = 0;    // buttons let go too soon after their press, still shown held
  int64_t pressed_at[MOUSE_BUTTONS] = {};
};

Mouse& ms() {
  static Mouse m;
  return m;
}

// Host motion may be any int; sums are taken wide so nothing overflows.
int32_t saturate16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
int clamp_to(int64_t v, int limit) { return static_cast<int>(std::clamp<int64_t>(v, 0, limit - 1)); }

// The register block is packed, so its fields are assigned whole.
uint32_t with_lo16(uint32_t reg, uint16_t v) { return (reg & 0xFFFF0000u) | v; }

void driver(RealModeRegs& r) {
  Mouse& m = ms();
  machine_pump();
  if (headtracker_int33(r)) return;  // the tracker's driver hooks this interrupt
  switch (lo16(r.eax)) {
    case 0x0000:  // reset: present, button count
      m.mickeys_x = m.mickeys_y = 0;
      m.x = MOUSE_RANGE_X / 2;
      m.y = MOUSE_RANGE_Y / 2;
      m.released = false;
      machine_set_mouse_capture(true);
      r.eax = with_lo16(r.eax, 0xFFFF);
      r.ebx = with_lo16(r.ebx, MOUSE_BUTTONS);
      break;
    case 0x0003:  // buttons and position
      for (int b = 0; b < MOUSE_BUTTONS; ++b) {
        int bit = 1 << b;
        if ((m.release_due & bit) && machine_time_us() >= m.pressed_at[b] + MOUSE_MIN_HOLD_US) {
          m.buttons &= ~bit;
          m.release_due &= ~bit;
        }
      }
      r.ebx = with_lo16(r.ebx, static_cast<uint16_t>(m.buttons));
      r.ecx = with_lo16(r.ecx, static_cast<uint16_t>(m.x));
      r.edx = with_lo16(r.edx, static_cast<uint16_t>(m.y));
      break;
    case 0x000B:  // motion counters since the last call
      r.ecx = with_lo16(r.ecx, static_cast<uint16_t>(m.mickeys_x));
      r.edx = with_lo16(r.edx, static_cast<uint16_t>(m.mickeys_y));
      m.mickeys_x = m.mickeys_y = 0;
      break;
    default:
      break;  // other functions (and other drivers' extensions) are not answered
  }
}

}  // namespace

void mouse_host_event(const HostInputEvent& e) {
  Mouse& m = ms();
  if (e.kind == HostInputEvent::MouseMove) {
    if (m.released) return;
    m.mickeys_x = saturate16(int64_t(m.mickeys_x) + e.dx);
    m.mickeys_y = saturate16(int64_t(m.mickeys_y) + e.dy);
    m.x = clamp_to(int64_t(m.x) + e.dx, MOUSE_RANGE_X);
    m.y = clamp_to(int64_t(m.y) + e.dy, MOUSE_RANGE_Y);
    return;
  }
  if (e.kind != HostInputEvent::MouseButton || e.button < 0 || e.button >= MOUSE_BUTTONS) return;
  int bit = 1 << e.button;
  if (m.released) {
    if (e.down) {
      m.released = false;
      m.swallowed |= bit;
      machine_set_mouse_capture(true);
    }
    return;
  }
  if (!e.down && (m.swallowed & bit)) {
    m.swallowed &= ~bit;
    return;
  }
  if (e.down) {
    m.buttons |= bit;
    m.release_due &= ~bit;
    m.pressed_at[e.button] = machine_time_us();
  } else if (machine_time_us() < m.pressed_at[e.button] + MOUSE_MIN_HOLD_US) {
    m.release_due |= bit;
  } else {
    m.buttons &= ~bit;
  }
}

void mouse_release_to_host() {
  Mouse& m = ms();
  m.released = true;
  m.buttons = 0;
  m.swallowed = 0;
  m.release_due = 0;
  machine_set_mouse_capture(false);
}

bool mouse_released_to_host() { return ms().released; }

void mouse_attach() {
  ms() = Mouse{};
  machine_set_real_int(MOUSE_INTERRUPT, driver);
}
