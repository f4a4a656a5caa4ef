// The head tracker's resident driver.
#include "machine/headtracker.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <cstring>

#include "machine/devices.h"
#include "machine/keyboard.h"

namespace {

// Function numbers arrive in AL; the command's subfunction arrives in BH.
constexpr uint8_t DETECT = 0x7F, DESCRIPTORS = 0x03, CONFIGURE = 0x04, DATA = 0x05, COMMAND = 0x08;
constexpr uint8_t RECENTRE = 3;
// ES:DI must reach this many bytes of conventional memory, both when a function writes to it and
// when it only checks it.
constexpr uint32_t EXCHANGE_BYTES = 256;
constexpr uint16_t FAILED = 1;
// Bytes 0 to 3 hold yaw and pitch, 4 to 7 stay zero (roll and the puck's first word), 8 to 11 hold
// puck y and x, and byte 12 holds the buttons.
constexpr int DATA_BYTES = 13;
// Driver version 1.0; the command bytes; one head sensor; one puck; the end.
const std::vector<uint8_t> DEFAULT_DESCRIPTORS = {4, 1, 1, 0, 4, 4, 0x10, 0x01, 2, 6, 2, 7, 2, 0};

struct HeadTracker {
  bool present = false;
  int32_t yaw = 0, pitch = 0;  // raw words; reported relative to the centre
  int32_t centre_yaw = 0, centre_pitch = 0;
  int16_t puck_x = 0, puck_y = 0;
  uint8_t buttons = 0;
  bool modifier_held = false;
  std::vector<uint8_t> descriptors = DEFAULT_DESCRIPTORS;
  // A negative count reports the true byte count; any other value is reported in CX as it is.
  int descriptor_count = -1;
  int data_count = -1;
  // Compared with AL (0 to 255), so -1 never matches.
  int fail_function = -1;
  int recentres = 0;
};

HeadTracker& ht() {
  static HeadTracker t;
  return t;
}

int16_t word16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
// Takes reg by value and returns the copy, so the caller assigns the result back.
uint32_t with_lo16(uint32_t reg, uint16_t v) {
  set_lo16(reg, v);
  return reg;
}
void put16(uint8_t* p, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}

// Copies up to the exchange buffer's size to ES:DI and reports `reported` bytes in CX.
void hand_over(RealModeRegs& r, const uint8_t* bytes, size_t size, int reported) {
  // A real-mode address: ES=1234h with DI=0010h gives 12350h.
  uint8_t* to = conv_ptr(uint32_t(r.es) * 16 + lo16(r.edi), EXCHANGE_BYTES);
  if (!to) {
    // CX is left untouched on failure.
    r.eax = with_lo16(r.eax, FAILED);
    return;
  }
  std::memcpy(to, bytes, std::min<size_t>(size, EXCHANGE_BYTES));
  // The reported count can differ from the bytes copied: a count of 200 is reported even though
  // only 13 data bytes are written.
  r.ecx = with_lo16(r.ecx, static_cast<uint16_t>(reported < 0 ? size : size_t(reported)));
  r.eax = with_lo16(r.eax, 0);
}

void send_data(RealModeRegs& r) {
  HeadTracker& t = ht();
  uint8_t data[DATA_BYTES] = {};
  // Taken in 64 bits and then clamped: a yaw of 30000 with a centre of -10000 gives 40000, which
  // is sent as 32767.
  put16(data + 0, word16(int64_t(t.yaw) - t.centre_yaw));
  put16(data + 2, word16(int64_t(t.pitch) - t.centre_pitch));
  put16(data + 8, t.puck_y);
  put16(data + 10, t.puck_x);
  data[12] = t.buttons;
  hand_over(r, data, sizeof data, t.data_count);
}

// The mouse moves the head while Right Ctrl is held, within its range around the centre.
void turn_head(int dx, int dy) {
  HeadTracker& t = ht();
  // Moving right (positive dx) lowers yaw, since left is positive: dx=10 moves it by -640. Moving
  // down raises pitch by 16 per mickey.
  t.yaw = static_cast<int32_t>(std::clamp<int64_t>(int64_t(t.yaw) - int64_t(dx) * HEADTRACKER_YAW_PER_MICKEY,
                                                   int64_t(t.centre_yaw) - HEADTRACKER_YAW_RANGE,
                                                   int64_t(t.centre_yaw) + HEADTRACKER_YAW_RANGE));
  t.pitch = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t(t.pitch) + int64_t(dy) * HEADTRACKER_PITCH_PER_MICKEY,
                          int64_t(t.centre_pitch) - HEADTRACKER_PITCH_RANGE,
                          int64_t(t.centre_pitch) + HEADTRACKER_PITCH_RANGE));
}

// Sits in front of the keyboard and the mouse; returns after taking what is the tracker's.
void host_event(const HostInputEvent& e) {
  HeadTracker& t = ht();
  switch (e.kind) {
    case HostInputEvent::Key:
      // Both the press and the release of Right Ctrl are kept from the keyboard.
      if (e.scancode == SDL_SCANCODE_RCTRL) {
        t.modifier_held = e.down;
        return;
      }
      break;
    case HostInputEvent::MouseMove:
      if (t.modifier_held) {
        turn_head(e.dx, e.dy);
        return;
      }
      break;
    case HostInputEvent::MouseButton:
      if (e.button >= 0 && e.button < HEADTRACKER_BUTTONS) {
        auto bit = static_cast<uint8_t>(1 << e.button);
        // A press with the modifier, and the release of a press the puck took, are the puck's.
        if (e.down && t.modifier_held) {
          t.buttons |= bit;
          return;
        }
        // A release is taken even after Right Ctrl is let go, so the puck never keeps a button
        // held that the game mouse never saw pressed.
        if (!e.down && (t.buttons & bit)) {
          t.buttons = static_cast<uint8_t>(t.buttons & ~bit);
          return;
        }
      }
      break;
    case HostInputEvent::Text:
      break;
  }
  // Every event the tracker does not take goes on to the machine's own listener.
  machine_input_event(e);
}

}  // namespace

bool headtracker_int33(RealModeRegs& r) {
  HeadTracker& t = ht();
  // Returning false leaves the call to the mouse driver.
  if (!t.present || hi8(r.eax) != HEADTRACKER_GROUP) return false;
  uint8_t function = lo8(r.eax);
  if (function == t.fail_function) {
    // AL=7Fh answers true but changes no register, so detection sees no tracker; any other failing
    // function gets AX=0101h.
    if (function != DETECT) r.eax = with_lo16(r.eax, static_cast<uint16_t>(FAILED << 8 | FAILED));  // AX and AH
    return true;
  }
  switch (function) {
    case DETECT:
      r.eax = with_lo16(r.eax, 0x7F00 | HEADTRACKER_GROUP);
      break;
    case DESCRIPTORS:
      hand_over(r, t.descriptors.data(), t.descriptors.size(), t.descriptor_count);
      break;
    case CONFIGURE:
      // The 256 bytes are not read; only their reachability decides AX.
      r.eax = with_lo16(r.eax, conv_ptr(uint32_t(r.es) * 16 + lo16(r.edi), EXCHANGE_BYTES) ? 0 : FAILED);
      break;
    case DATA:
      send_data(r);
      break;
    case COMMAND:
      // Other subfunctions are accepted and do nothing besides AH=0.
      if (hi8(r.ebx) == RECENTRE) {
        t.centre_yaw = t.yaw;
        t.centre_pitch = t.pitch;
        ++t.recentres;
      }
      // Only AH is cleared, and AL keeps the function number.
      r.eax &= 0xFFFF00FFu;  // AH = 0: done
      break;
    // Unknown functions in the group are taken as handled and leave every register as it was.
    default:
      break;
  }
  return true;
}

void headtracker_set_head(int16_t yaw, int16_t pitch) {
  ht().yaw = yaw;
  ht().pitch = pitch;
}

void headtracker_set_puck(int16_t x, int16_t y) {
  ht().puck_x = x;
  ht().puck_y = y;
}

void headtracker_set_button(int button, bool down) {
  if (button < 0 || button >= HEADTRACKER_BUTTONS) return;
  auto bit = static_cast<uint8_t>(1 << button);
  HeadTracker& t = ht();
  t.buttons = static_cast<uint8_t>(down ? t.buttons | bit : t.buttons & ~bit);
}

void headtracker_set_descriptors(const std::vector<uint8_t>& records, int reported_count) {
  ht().descriptors = records;
  ht().descriptor_count = reported_count;
}

void headtracker_set_data_count(int reported_count) { ht().data_count = reported_count; }

void headtracker_fail_function(int function) { ht().fail_function = function; }

int headtracker_recentre_count() { return ht().recentres; }

void headtracker_attach() {
  HeadTracker& t = ht();
  // Clears every test override too, including fail_function, descriptors and reported counts.
  t = HeadTracker{};
  MachineSettings::Tracker kind = machine_settings().tracker;
  // With VD_TRACKER=script the driver answers calls but takes no host input.
  t.present = kind != MachineSettings::Tracker::None;
  // After the keyboard, which installs the machine's own listener.
  if (kind == MachineSettings::Tracker::Mouse) machine_set_input_listener(host_event);
}
