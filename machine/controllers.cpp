// The host controller and the devices' script commands.
#include "machine/controllers.h"
#include "machine/ipx.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <vector>

#include "machine/cdrom.h"
#include "machine/gameport.h"
#include "machine/headtracker.h"
#include "machine/sixaxis.h"

namespace {

using Clock = std::chrono::steady_clock;
// The game reads the port thousands of times a second; the device is asked at most this often.
constexpr auto UPDATE_INTERVAL = std::chrono::milliseconds(1);
// How often a missing device is looked for again.
constexpr auto LOOK_INTERVAL = std::chrono::seconds(1);

struct Controllers {
  bool open = false;
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;  // the device; a controller's own joystick when it is one
  Clock::time_point last_update{}, last_look{};
  bool have = false;
  HostPad last;
};

// The one shared state, a function-local static, so every function here works on the same device
// and cached reading.
Controllers& ctl() {
  static Controllers c;
  return c;
}

// When a game controller is open, `joystick` is that controller's own joystick, so only the
// controller is closed; closing both would close the one device twice.
void close_device() {
  Controllers& c = ctl();
  if (c.controller) {
    SDL_GameControllerClose(c.controller);
  } else if (c.joystick) {
    SDL_JoystickClose(c.joystick);
  }
  c.controller = nullptr;
  c.joystick = nullptr;
}

void look_for_device() {
  Controllers& c = ctl();
  // The time is stamped even when nothing is found, so controllers_sample waits a full
  // LOOK_INTERVAL before trying again.
  c.last_look = Clock::now();
  // Only device index 0 is ever opened.
  if (SDL_NumJoysticks() <= 0) return;
  if (SDL_IsGameController(0)) {
    c.controller = SDL_GameControllerOpen(0);
    if (c.controller) c.joystick = SDL_GameControllerGetJoystick(c.controller);
  }
  // Reached when the device is not a game controller or opening it as one failed; the plain
  // joystick interface is tried instead.
  if (!c.joystick) c.joystick = SDL_JoystickOpen(0);
}

// A game controller in its standard layout: the sticks, then the triggers; A, B, X, Y and
// the shoulder buttons. A plain joystick: its first axes and buttons as they come.
bool read_device(HostPad& pad) {
  Controllers& c = ctl();
  // Cleared first, so axes and buttons the device lacks read as zero and a false return leaves an
  // empty pad.
  pad = HostPad{};
  if (c.controller) {
    const SDL_GameControllerAxis axes[HOST_PAD_AXES] = {
        SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    const SDL_GameControllerButton buttons[HOST_PAD_BUTTONS] = {
        SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,            SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    pad.axes = HOST_PAD_AXES;
    for (int a = 0; a < HOST_PAD_AXES; ++a) pad.axis[a] = SDL_GameControllerGetAxis(c.controller, axes[a]);
    for (int b = 0; b < HOST_PAD_BUTTONS; ++b) {
      // Button b of the list sets bit b: A is bit 0 and the right shoulder bit 5.
      if (SDL_GameControllerGetButton(c.controller, buttons[b])) pad.buttons |= 1u << b;
    }
    return true;
  }
  if (!c.joystick) return false;
  // A negative count becomes 0, and a stick with more than HOST_PAD_AXES axes reports only its
  // first six.
  pad.axes = std::clamp(SDL_JoystickNumAxes(c.joystick), 0, HOST_PAD_AXES);
  for (int a = 0; a < pad.axes; ++a) pad.axis[a] = SDL_JoystickGetAxis(c.joystick, a);
  int buttons = std::clamp(SDL_JoystickNumButtons(c.joystick), 0, HOST_PAD_BUTTONS);
  for (int b = 0; b < buttons; ++b) {
    if (SDL_JoystickGetButton(c.joystick, b)) pad.buttons |= 1u << b;
  }
  return true;
}

// --- Script commands ---

bool parse_number(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole word must be a number: "12x", " 12" and "+12" fail, and so does a value too large
  // for int.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

bool parse_in(const std::string& s, int low, int high, int& out) {
  // Both bounds are inclusive.
  return parse_number(s, out) && out >= low && out <= high;
}

bool parse_down_up(const std::string& s, bool& down) {
  if (s != "down" && s != "up") return false;
  down = s == "down";
  return true;
}

// `<device> button <1..count> down|up`.
std::string button_command(const std::vector<std::string>& w, int count, bool run,
                           void (*set)(int, bool)) {
  // Words are: device, "button", a 1-based number and the state. The handler gets the number minus
  // one. With `run` false the command is only checked.
  int number = 0;
  bool down = false;
  if (w.size() != 4 || !parse_in(w[2], 1, count, number) || !parse_down_up(w[3], down)) {
    return "expected " + w[0] + " button <1-" + std::to_string(count) + "> down|up";
  }
  if (run) set(number - 1, down);
  return "";
}

std::string joystick_command(const std::vector<std::string>& w, bool run) {
  if (w.size() >= 2 && w[1] == "button") return button_command(w, GAMEPORT_BUTTONS, run, gameport_set_button);
  int axis = 0, percent = 0;
  // "absent" counts only in a four-word command; it then skips the percent check below.
  bool absent = w.size() == 4 && w[3] == "absent";
  if (w.size() != 4 || w[1] != "axis" || !parse_in(w[2], 1, GAMEPORT_AXES, axis) ||
      (!absent && !parse_in(w[3], -100, 100, percent))) {
    return "expected joystick axis <1-4> <-100..100|absent> or joystick button <1-4> down|up";
  }
  if (run) {
    // Percent maps onto the 16-bit range: 50 gives 16384, -100 gives -32768, and 100 gives 32768,
    // which is clamped to 32767.
    int32_t position = std::min(percent * 32768 / 100, 32767);
    gameport_set_axis(axis - 1, absent ? GAMEPORT_ABSENT : gameport_count_for_position(position));
  }
  return "";
}

std::string sixaxis_command(const std::vector<std::string>& w, bool run) {
  if (w.size() >= 2 && w[1] == "button") return button_command(w, SIXAXIS_BUTTONS, run, sixaxis_set_button);
  int axis = 0, value = 0;
  if (w.size() != 4 || w[1] != "axis" || !parse_in(w[2], 1, SIXAXIS_AXES, axis) ||
      !parse_in(w[3], INT16_MIN, INT16_MAX, value)) {
    return "expected sixaxis axis <1-6> <-32768..32767> or sixaxis button <1-6> down|up";
  }
  if (run) sixaxis_set_axis(axis - 1, static_cast<int16_t>(value));
  return "";
}

std::string tracker_command(const std::vector<std::string>& w, bool run) {
  if (w.size() >= 2 && w[1] == "button") return button_command(w, HEADTRACKER_BUTTONS, run, headtracker_set_button);
  int a = 0, b = 0;
  // Head and puck share one check: two signed 16-bit values, so "tracker puck" takes the same
  // range as yaw and pitch.
  if (w.size() != 4 || (w[1] != "head" && w[1] != "puck") || !parse_in(w[2], INT16_MIN, INT16_MAX, a) ||
      !parse_in(w[3], INT16_MIN, INT16_MAX, b)) {
    return "expected tracker head <yaw> <pitch>, tracker puck <x> <y> or tracker button <1-3> down|up";
  }
  // Nothing runs unless every word was valid, so a bad command never changes a device halfway.
  if (run && w[1] == "head") headtracker_set_head(static_cast<int16_t>(a), static_cast<int16_t>(b));
  if (run && w[1] == "puck") headtracker_set_puck(static_cast<int16_t>(a), static_cast<int16_t>(b));
  return "";
}

}  // namespace

void controllers_open() {
  Controllers& c = ctl();
  if (c.open) return;
  // Set before the subsystem starts, so SDL installs no signal handlers of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // On failure `open` stays false: sampling then returns false and closing does nothing.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "VD_JOYSTICK: cannot read game controllers (%s)\n", SDL_GetError());
    return;
  }
  // The state is read when the game port asks, so the event queue need not carry it.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  c.open = true;
  c.have = false;
  // A zero time makes the first sample read the device at once.
  c.last_update = Clock::time_point{};
  // Also stamps `last_look`, so a missing device is next sought a second after opening.
  look_for_device();
}

void controllers_close() {
  Controllers& c = ctl();
  if (!c.open) return;
  close_device();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  c.open = false;
  c.have = false;
}

bool controllers_sample(HostPad& pad) {
  Controllers& c = ctl();
  if (!c.open) return false;
  Clock::time_point now = Clock::now();
  // Between updates the cached reading is returned, so a burst of port reads costs one device poll
  // per millisecond.
  if (now - c.last_update >= UPDATE_INTERVAL) {
    c.last_update = now;
    SDL_JoystickUpdate();
    // An unplugged device is closed here; the look that follows still waits for LOOK_INTERVAL, so
    // a replugged device is found within about a second.
    if (c.joystick && !SDL_JoystickGetAttached(c.joystick)) close_device();
    if (!c.joystick && now - c.last_look >= LOOK_INTERVAL) look_for_device();
    // `have` follows the latest read, so after a disconnect the function returns false until a
    // device is found again.
    c.have = read_device(c.last);
  }
  if (!c.have) return false;
  pad = c.last;
  return true;
}

bool is_device_script_command(const std::string& word) {
  // "cd" and "net" are accepted here too and are handed on by device_script_command.
  return word == "joystick" || word == "sixaxis" || word == "tracker" || word == "cd" || word == "net";
}

std::string device_script_command(const std::string& command, bool run) {
  std::istringstream in(command);
  std::vector<std::string> w;
  // Words are split on any run of whitespace, so extra spaces between words are harmless.
  for (std::string word; in >> word;) w.push_back(word);
  if (w.empty()) return "missing device command";
  if (w[0] == "joystick") return joystick_command(w, run);
  if (w[0] == "sixaxis") return sixaxis_command(w, run);
  if (w[0] == "tracker") return tracker_command(w, run);
  // The CD and network handlers get the whole command text, not the split words.
  if (w[0] == "cd") return cdrom_script_command(command, run);
  if (w[0] == "net") return ipx_script_command(command, run);
  return "unknown device '" + w[0] + "'";
}
