#include "machine/gameport.h"

#include <algorithm>

#include "machine/controllers.h"
#include "machine/devices.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t BUTTON_LINES = 0xF0;
// Reads are counted up to here; every count that means anything is far below.
constexpr int64_t READ_LIMIT = INT32_MAX;

struct GamePort {
  int32_t count[GAMEPORT_AXES] = {GAMEPORT_ABSENT, GAMEPORT_ABSENT, GAMEPORT_ABSENT, GAMEPORT_ABSENT};
  uint8_t held = 0;        // bit n: button n held
  bool started = false;    // a write has started the one-shots
  int64_t reads = 0;       // reads since that write
  bool set_by_hand = false;  // a test or script owns the values; the host controller is not read
};

GamePort& gp() {
  static GamePort g;
  return g;
}

// The host controller's first four axes and buttons, taken as each measurement starts.
void follow_host_controller() {
  GamePort& g = gp();
  if (g.set_by_hand) return;
  HostPad pad;
  if (!controllers_sample(pad)) {
    std::fill(std::begin(g.count), std::end(g.count), GAMEPORT_ABSENT);
    g.held = 0;
    return;
  }
  for (int a = 0; a < GAMEPORT_AXES; ++a) {
    g.count[a] = a < pad.axes ? gameport_count_for_position(pad.axis[a]) : GAMEPORT_ABSENT;
  }
  g.held = static_cast<uint8_t>(pad.buttons & 0x0F);
}

uint8_t read_port(uint16_t) {
  GamePort& g = gp();
  if (g.reads < READ_LIMIT) ++g.reads;
  uint8_t value = static_cast<uint8_t>(BUTTON_LINES & ~(g.held << 4));
  if (!g.started) return value;
  for (int a = 0; a < GAMEPORT_AXES; ++a) {
    if (g.count[a] == GAMEPORT_ABSENT || g.reads < g.count[a]) value |= static_cast<uint8_t>(1 << a);
  }
  return value;
}

void write_port(uint16_t, uint8_t) {
  GamePort& g = gp();
  follow_host_controller();
  g.started = true;
  g.reads = 0;
}

}  // namespace

int32_t gameport_count_for_position(int32_t position) {
  int64_t p = std::clamp<int64_t>(position, -32768, 32767) + 32768;
  return static_cast<int32_t>(GAMEPORT_COUNT_MIN + p * (GAMEPORT_COUNT_MAX - GAMEPORT_COUNT_MIN) / 65535);
}

void gameport_set_axis(int axis, int32_t count) {
  if (axis < 0 || axis >= GAMEPORT_AXES) return;
  GamePort& g = gp();
  g.set_by_hand = true;
  g.count[axis] = count >= 1 ? count : GAMEPORT_ABSENT;
}

void gameport_set_button(int button, bool down) {
  if (button < 0 || button >= GAMEPORT_BUTTONS) return;
  GamePort& g = gp();
  g.set_by_hand = true;
  uint8_t bit = static_cast<uint8_t>(1 << button);
  g.held = static_cast<uint8_t>(down ? g.held | bit : g.held & ~bit);
}

void gameport_attach() {
  gp() = GamePort{};
  machine_claim_ports(GAME_PORT, GAME_PORT, read_port, write_port);
}
