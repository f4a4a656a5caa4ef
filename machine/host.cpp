// The host back end: machine time (wall or virtual), the window or headless display, host
// input, the input script, captures and the quit request.
#include "machine/controllers.h"
#include "machine/devices.h"
#include "machine/dosfs.h"
#include "machine/ipx.h"
#include "machine/netwire.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "machine/readfile.h"
#include "machine/soundkit.h"
#include "machine/comwire.h"
#include "machine/uart.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t US_PER_SECOND = 1000000;
// Longest sleep between two event pumps while waiting under the real clock.
constexpr int64_t WAIT_SLICE_US = 10000;
// Far more than hours of scripted input; a larger file (or one that never ends) is not read.
constexpr size_t INPUT_SCRIPT_MAX_BYTES = size_t(16) << 20;
// machine_pump looks at the wall clock only every this many calls...
constexpr unsigned PUMP_CALL_MASK = 63;
// ...and does real work at most this often.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(1);

struct Timer {
  std::function<int64_t()> due;
  std::function<void()> run;
};

struct Host {
  MachineSettings settings;
  uint64_t reports_seen = 0;  // the peers' time reports the serial ports have been looked at after

  std::vector<Timer> timers;
  bool interrupts_enabled = true;

  Clock::time_point start = Clock::now();
  int64_t virtual_us = 0;
  int64_t frame_remainder = 0;  // leftover of 1e6 / 70 per frame, in 1/70 us
  int64_t frames_presented = 0;
  FILE* text_log = nullptr;  // opened at the first logged text
  int64_t quit_at_us = -1;

  bool quit = false;
  std::function<void()> quit_hook;
  HostInputListener listener;

  std::vector<ScriptCommand> script;
  std::vector<int64_t> script_at_us;
  size_t script_next = 0;
  bool script_ok = true;  // false when VD_INPUT named a script that cannot be used
  bool delivering = false;

  unsigned pump_calls = 0;
  Clock::time_point last_event_pump{};
  bool polling = false;

  // The last shown picture, kept for captures and for redrawing the window.
  int pic_width = 0, pic_height = 0;
  std::vector<uint8_t> pic_pixels, pic_rgb;

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_width = 0, tex_height = 0;
  std::vector<uint32_t> argb;
};

Host& host() {
  static Host h;
  return h;
}

int64_t seconds_to_us(double seconds) {
  // Far beyond any run; keeps the conversion inside int64.
  if (seconds >= 9e12) return INT64_MAX;
  return std::llround(seconds * 1e6);
}

// Plain decimal seconds: digits with an optional fraction, no sign or exponent.
bool parse_seconds(const std::string& s, double& out) {
  size_t digits = 0, dots = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++dots;
    } else {
      return false;
    }
  }
  if (digits == 0 || dots > 1) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool parse_int(const std::string& s, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// SDL's key codes for the default US layout. SDL_GetKeyFromScancode only knows them once the
// video subsystem is up, and scripts must mean the same keys on every host and back end.
int default_key(int scancode) {
  static const char PUNCTUATION[] = "\r\x1b\b\t -=[]\\#;'`,./";  // scancodes 40..56
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'a' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_RETURN && scancode <= SDL_SCANCODE_SLASH) {
    return static_cast<unsigned char>(PUNCTUATION[scancode - SDL_SCANCODE_RETURN]);
  }
  if (scancode == SDL_SCANCODE_DELETE) return SDLK_DELETE;
  return SDL_SCANCODE_TO_KEYCODE(scancode);
}

// A script names a key by its host name, or by its PC scan code as 0xNN or 0xE0NN.
int scancode_from_script_name(const std::string& name) {
  if (name.size() >= 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') && name.size() <= 6) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(name.data() + 2, name.data() + name.size(), value, 16);
    if (ec != std::errc() || end != name.data() + name.size()) return SDL_SCANCODE_UNKNOWN;
    if (value <= 0xFF) return host_key_for_scan_code(0, static_cast<uint8_t>(value));
    if ((value >> 8) == 0xE0) return host_key_for_scan_code(0xE0, static_cast<uint8_t>(value));
    return SDL_SCANCODE_UNKNOWN;
  }
  return SDL_GetScancodeFromName(name.c_str());
}

// The scan code whose default key is `key`, or 0.
int scancode_for_key(int key) {
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_SLASH; ++sc) {
    if (default_key(sc) == key) return sc;
  }
  return key == SDLK_DELETE ? SDL_SCANCODE_DELETE : 0;
}

struct Token {
  std::string text;
  size_t end = 0;  // offset just past the token in its line
};

std::vector<Token> split_words(const std::string& line) {
  std::vector<Token> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t begin = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > begin) words.push_back({line.substr(begin, i - begin), i});
  }
  return words;
}

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool parse_down_up(const std::string& word, bool& down) {
  if (word == "down") {
    down = true;
  } else if (word == "up") {
    down = false;
  } else {
    return false;
  }
  return true;
}

// Parses one line into `cmd`; returns an empty string or what is wrong. `skip` is set for
// lines without a command.
std::string parse_line(std::string line, ScriptCommand& cmd, bool& skip) {
  skip = false;
  if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  std::vector<Token> w = split_words(line);
  if (w.empty()) {
    skip = true;
    return "";
  }
  if (!parse_seconds(w[0].text, cmd.at)) return "bad time '" + w[0].text + "'";
  if (w.size() < 2) return "missing command";
  const std::string& what = w[1].text;

  if (what == "key") {
    if (w.size() < 4) return "expected key <name> down|up";
    if (!parse_down_up(w.back().text, cmd.down)) return "expected down or up, got '" + w.back().text + "'";
    std::string name = w[2].text;
    for (size_t i = 3; i + 1 < w.size(); ++i) name += " " + w[i].text;
    int sc = scancode_from_script_name(name);
    if (sc == SDL_SCANCODE_UNKNOWN) return "unknown key '" + name + "'";
    cmd.kind = ScriptCommand::Key;
    cmd.scancode = sc;
    cmd.key = default_key(sc);
    return "";
  }
  if (what == "type") {
    // The text is what follows the one blank after the word, as it is: leading blanks and
    // runs of blanks are typed too. Blanks before a comment or at the line's end are not.
    cmd.kind = ScriptCommand::Type;
    cmd.text = line.substr(std::min(line.size(), w[1].end + 1));
    while (!cmd.text.empty() && std::isspace(static_cast<unsigned char>(cmd.text.back()))) cmd.text.pop_back();
    if (trim(cmd.text).empty()) return "missing text to type";
    return "";
  }
  if (what == "mouse") {
    if (w.size() >= 3 && w[2].text == "move") {
      if (w.size() != 5 || !parse_int(w[3].text, cmd.dx) || !parse_int(w[4].text, cmd.dy)) {
        return "expected mouse move <dx> <dy>";
      }
      cmd.kind = ScriptCommand::MouseMove;
      return "";
    }
    if (w.size() >= 3 && (w[2].text == "left" || w[2].text == "right")) {
      if (w.size() != 4 || !parse_down_up(w[3].text, cmd.down)) return "expected mouse left|right down|up";
      cmd.kind = ScriptCommand::MouseButton;
      cmd.button = w[2].text == "left" ? 0 : 1;
      return "";
    }
    return "expected mouse move, left or right";
  }
  if (what == "capture") {
    if (w.size() != 3) return "expected capture <name>";
    // The name is a file in the capture folder, not a path.
    if (w[2].text.find_first_of("/\\") != std::string::npos) {
      return "bad capture name '" + w[2].text + "'";
    }
    cmd.kind = ScriptCommand::Capture;
    cmd.text = w[2].text;
    return "";
  }
  if (is_device_script_command(what)) {
    cmd.kind = ScriptCommand::Device;
    cmd.text = trim(line.substr(w[0].end));
    return device_script_command(cmd.text, false);
  }
  return "unknown command '" + what + "'";
}

// ---------------------------------------------------------------------------------------------
// Window back end.

void close_window() {
  Host& h = host();
  if (h.texture) SDL_DestroyTexture(h.texture);
  if (h.renderer) SDL_DestroyRenderer(h.renderer);
  if (h.window) {
    SDL_DestroyWindow(h.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  h.texture = nullptr;
  h.renderer = nullptr;
  h.window = nullptr;
  h.tex_width = h.tex_height = 0;
}

bool open_window() {
  Host& h = host();
  // Ctrl+C in the terminal keeps ending the process as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "VD_DISPLAY: cannot open a window (%s), running headless\n", SDL_GetError());
    return false;
  }
  // Without a display SDL settles for a driver that draws nowhere; that is no window.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "VD_DISPLAY: cannot open a window (no display), running headless\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  h.window = SDL_CreateWindow("Vandrake", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                              SDL_WINDOW_RESIZABLE);
  if (h.window) h.renderer = SDL_CreateRenderer(h.window, -1, 0);
  if (!h.renderer) {
    std::fprintf(stderr, "VD_DISPLAY: cannot open a window (%s), running headless\n", SDL_GetError());
    if (h.window) SDL_DestroyWindow(h.window);
    h.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetRenderDrawColor(h.renderer, 0, 0, 0, 255);
  SDL_RenderClear(h.renderer);
  SDL_RenderPresent(h.renderer);
  return true;
}

// Draws the texture at 4:3, scaled by a whole factor when one fits, centred on black.
void redraw_window() {
  Host& h = host();
  if (!h.renderer) return;
  SDL_SetRenderDrawColor(h.renderer, 0, 0, 0, 255);
  SDL_RenderClear(h.renderer);
  int out_w = 0, out_h = 0;
  if (h.texture && SDL_GetRendererOutputSize(h.renderer, &out_w, &out_h) == 0 && out_w > 0 && out_h > 0) {
    int base_w = h.tex_width, base_h = std::max(1, h.tex_width * 3 / 4);
    int scale = std::min(out_w / base_w, out_h / base_h);
    int w, h4;
    if (scale >= 1) {
      w = base_w * scale;
      h4 = base_h * scale;
    } else if (int64_t(out_w) * 3 <= int64_t(out_h) * 4) {
      w = out_w;
      h4 = out_w * 3 / 4;
    } else {
      h4 = out_h;
      w = out_h * 4 / 3;
    }
    SDL_Rect dst{(out_w - w) / 2, (out_h - h4) / 2, w, h4};
    SDL_RenderCopy(h.renderer, h.texture, nullptr, &dst);
  }
  SDL_RenderPresent(h.renderer);
}

void window_show_last_picture() {
  Host& h = host();
  if (!h.renderer || h.pic_width <= 0) return;
  if (!h.texture || h.tex_width != h.pic_width || h.tex_height != h.pic_height) {
    if (h.texture) SDL_DestroyTexture(h.texture);
    h.texture = SDL_CreateTexture(h.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  h.pic_width, h.pic_height);
    h.tex_width = h.texture ? h.pic_width : 0;
    h.tex_height = h.texture ? h.pic_height : 0;
    if (!h.texture) return;
  }
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = 0xFF000000u | uint32_t(h.pic_rgb[i * 3]) << 16 | uint32_t(h.pic_rgb[i * 3 + 1]) << 8 |
                 h.pic_rgb[i * 3 + 2];
  }
  h.argb.resize(h.pic_pixels.size());
  for (size_t i = 0; i < h.pic_pixels.size(); ++i) h.argb[i] = palette[h.pic_pixels[i]];
  SDL_UpdateTexture(h.texture, nullptr, h.argb.data(), h.pic_width * 4);
  redraw_window();
}

void deliver(const HostInputEvent& event) {
  HostInputListener listener = host().listener;  // the listener may replace itself
  if (listener) listener(event);
}

void deliver_key(int scancode, int key, bool down) {
  HostInputEvent e;
  e.kind = HostInputEvent::Key;
  e.scancode = scancode;
  e.key = key;
  e.down = down;
  deliver(e);
}

void handle_sdl_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      machine_request_quit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        machine_request_quit();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        redraw_window();
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      deliver_key(e.key.keysym.scancode, e.key.keysym.sym, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION: {
      HostInputEvent m;
      m.kind = HostInputEvent::MouseMove;
      m.dx = e.motion.xrel;
      m.dy = e.motion.yrel;
      deliver(m);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                   : e.button.button == SDL_BUTTON_RIGHT ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : -1;
      if (button < 0) break;
      HostInputEvent b;
      b.kind = HostInputEvent::MouseButton;
      b.button = button;
      b.down = e.type == SDL_MOUSEBUTTONDOWN;
      deliver(b);
      break;
    }
    default:
      break;
  }
}

void poll_host_events() {
  Host& h = host();
  if (!h.window || h.polling) return;
  h.polling = true;
  SDL_Event e;
  while (h.window && SDL_PollEvent(&e)) handle_sdl_event(e);
  h.polling = false;
}

// ---------------------------------------------------------------------------------------------
// Script commands and the quit-after time.

std::filesystem::path capture_path(const std::string& name) {
  const std::string& dir = host().settings.capture_dir;
  if (dir.empty()) return name + ".png";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::path(dir) / (name + ".png");
}

void run_command(const ScriptCommand& cmd) {
  switch (cmd.kind) {
    case ScriptCommand::Key:
      deliver_key(cmd.scancode, cmd.key, cmd.down);
      break;
    case ScriptCommand::Type:
      for (char c : cmd.text) {
        // Capitals and the shifted signs of a US keyboard are typed with Shift held.
        static const char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
        static const char unshifted[] = "`1234567890-=[]\\;',./";
        const char* sign = c != '\0' ? std::strchr(shifted, c) : nullptr;
        bool upper = (c >= 'A' && c <= 'Z') || sign;
        int key = sign ? static_cast<unsigned char>(unshifted[sign - shifted])
                       : upper ? c - 'A' + 'a' : static_cast<unsigned char>(c);
        int sc = scancode_for_key(key);
        if (sc == 0) continue;
        if (upper) deliver_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
        deliver_key(sc, key, true);
        deliver_key(sc, key, false);
        if (upper) deliver_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
      }
      break;
    case ScriptCommand::MouseMove: {
      HostInputEvent e;
      e.kind = HostInputEvent::MouseMove;
      e.dx = cmd.dx;
      e.dy = cmd.dy;
      deliver(e);
      break;
    }
    case ScriptCommand::MouseButton: {
      HostInputEvent e;
      e.kind = HostInputEvent::MouseButton;
      e.button = cmd.button;
      e.down = cmd.down;
      deliver(e);
      break;
    }
    case ScriptCommand::Device:
      device_script_command(cmd.text, true);
      break;
    case ScriptCommand::Capture: {
      std::string path = capture_path(cmd.text).string();
      if (!machine_capture(path)) std::fprintf(stderr, "VD_INPUT: capture '%s' failed\n", path.c_str());
      break;
    }
  }
}

// The timer due first at or before `until`; false when none is.
bool next_due_timer(int64_t until, size_t& which, int64_t& at) {
  Host& h = host();
  bool found = false;
  for (size_t i = 0; i < h.timers.size(); ++i) {
    int64_t due = h.timers[i].due();
    if (due < 0 || due > until || (found && due >= at)) continue;
    found = true;
    which = i;
    at = due;
  }
  return found;
}

// Virtual clock: machine time steps to each timer's moment on the way to `target`, so a device
// acts at the time it would have on the PC, whatever the length of the step.
// Under the network lockstep the way goes in the steps the peers allow.
void advance_virtual_to(int64_t target) {
  Host& h = host();
  for (;;) {
    const int64_t step = ipx_sync_step(h.virtual_us, target);
    // A peer's report that allows the step came after the serial bytes it sent before it:
    // take those in now, so each arrives at its moment and not at the step's end.
    if (const uint64_t heard = ipx_reports_taken(); heard != h.reports_seen) {
      h.reports_seen = heard;
      uart_pump_fresh();
    }
    size_t which = 0;
    int64_t at = 0;
    while (next_due_timer(step, which, at)) {
      h.virtual_us = std::max(h.virtual_us, at);
      std::function<void()> run = h.timers[which].run;  // a device may add timers while it runs
      run();
    }
    h.virtual_us = std::max(h.virtual_us, step);
    // The serial bytes due by now leave before the time report that promises them.
    uart_pump();
    ipx_time_reached(h.virtual_us);
    if (step >= target) break;
  }
}

// Real clock: each timer that is due acts once, however late it is.
void run_due_timers() {
  Host& h = host();
  if (h.settings.clock == ClockKind::Virtual) {
    advance_virtual_to(h.virtual_us);
    return;
  }
  int64_t now = machine_time_us();
  for (size_t i = 0; i < h.timers.size(); ++i) {
    int64_t due = h.timers[i].due();
    if (due < 0 || due > now) continue;
    std::function<void()> run = h.timers[i].run;
    run();
  }
}

// Machine time of the earliest timer, or -1.
int64_t first_timer_due() {
  int64_t first = -1;
  for (const Timer& t : host().timers) {
    int64_t due = t.due();
    if (due >= 0 && (first < 0 || due < first)) first = due;
  }
  return first;
}

void process_due() {
  Host& h = host();
  run_due_timers();
  ipx_pump();
  uart_pump();
  keyboard_tick();
  if (h.script_next >= h.script.size() && (h.quit_at_us < 0 || h.quit)) return;
  int64_t now = machine_time_us();
  if (!h.delivering) {
    h.delivering = true;
    while (h.script_next < h.script.size() && now >= h.script_at_us[h.script_next]) {
      ScriptCommand cmd = h.script[h.script_next++];
      run_command(cmd);
    }
    h.delivering = false;
  }
  if (h.quit_at_us >= 0 && !h.quit && now >= h.quit_at_us) machine_request_quit();
}

void pump_now() {
  host().last_event_pump = Clock::now();
  poll_host_events();
  process_due();
}

// Waits under the real clock until machine time `until_us`, pumping on the way and waking for
// the timers.
void wait_real_until(int64_t until_us) {
  for (;;) {
    pump_now();
    int64_t now = machine_time_us();
    int64_t left = until_us - now;
    if (left <= 0) break;
    int64_t sleep = std::min(left, WAIT_SLICE_US);
    if (int64_t due = first_timer_due(); due >= 0) sleep = std::min(sleep, std::max<int64_t>(due - now, 0));
    if (sleep > 0) std::this_thread::sleep_for(std::chrono::microseconds(sleep));
  }
}

// Reads the script into the host's queue; false (with a line on stderr) when it cannot be used.
bool load_script(const std::string& path) {
  Host& h = host();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::fprintf(stderr, "VD_INPUT: '%s' is a folder, not an input script\n", path.c_str());
    return false;
  }
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    std::fprintf(stderr, "VD_INPUT: cannot read '%s'\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes;
  const bool whole = read_bounded(in, INPUT_SCRIPT_MAX_BYTES, bytes);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "VD_INPUT: cannot read '%s'\n", path.c_str());
    return false;
  }
  if (!whole) {
    std::fprintf(stderr, "VD_INPUT: '%s' is too large for an input script\n", path.c_str());
    return false;
  }
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!parse_input_script(std::string(bytes.begin(), bytes.end()), commands, error)) {
    std::fprintf(stderr, "VD_INPUT: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  // Delivered by time; lines with the same time keep their order.
  std::stable_sort(commands.begin(), commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
  h.script = std::move(commands);
  for (const ScriptCommand& c : h.script) h.script_at_us.push_back(seconds_to_us(c.at));
  return true;
}

void close_text_log() {
  Host& h = host();
  if (h.text_log) std::fclose(h.text_log);
  h.text_log = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool parse_input_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
  out.clear();
  error.clear();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    ScriptCommand cmd;
    bool skip = false;
    std::string what = parse_line(line, cmd, skip);
    if (!what.empty()) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
    if (!skip) out.push_back(cmd);
  }
  return true;
}

MachineSettings machine_settings_from_env() {
  MachineSettings s;
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  auto bad = [](const char* name, const char* expected, const std::string& got) {
    std::fprintf(stderr, "%s: expected %s, got '%s'\n", name, expected, got.c_str());
  };

  s.display = !env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty() ? DisplayKind::Window
                                                                          : DisplayKind::Headless;
  if (std::string v = env("VD_DISPLAY"); !v.empty()) {
    if (v == "window") {
      s.display = DisplayKind::Window;
    } else if (v == "headless") {
      s.display = DisplayKind::Headless;
    } else {
      bad("VD_DISPLAY", "window or headless", v);
    }
  }
  if (std::string v = env("VD_CLOCK"); !v.empty()) {
    if (v == "real") {
      s.clock = ClockKind::Real;
    } else if (v == "virtual") {
      s.clock = ClockKind::Virtual;
    } else {
      bad("VD_CLOCK", "real or virtual", v);
    }
  }
  if (std::string v = env("VD_QUIT_AFTER"); !v.empty()) {
    double seconds = 0;
    if (parse_seconds(v, seconds)) {
      s.quit_after = seconds;
    } else {
      bad("VD_QUIT_AFTER", "seconds", v);
    }
  }
  s.input_script = env("VD_INPUT");
  s.capture_dir = env("VD_CAPTURE");
  s.text_log = env("VD_TEXT_LOG");
  if (std::string v = env("VD_MEMORY"); !v.empty()) {
    int megabytes = 0;
    if (parse_int(v, megabytes) && megabytes >= 1 && megabytes <= 4095) {
      s.memory_bytes = uint64_t(megabytes) << 20;
    } else {
      bad("VD_MEMORY", "megabytes 1 to 4095", v);
    }
  }
  if (std::string v = env("VD_PACING"); !v.empty()) {
    if (v == "off") {
      s.pacing = false;
    } else if (v == "on") {
      s.pacing = true;
    } else {
      bad("VD_PACING", "on or off", v);
    }
  }
  if (std::string v = env("VD_LCD_GLASSES"); !v.empty()) {
    if (v == "1") {
      s.lcd_glasses = true;
    } else if (v == "0") {
      s.lcd_glasses = false;
    } else {
      bad("VD_LCD_GLASSES", "1 or 0", v);
    }
  }
  if (std::string v = env("VD_JOYSTICK"); !v.empty()) {
    if (v == "auto") {
      s.host_joystick = MachineSettings::HostJoystick::Auto;
    } else if (v == "on") {
      s.host_joystick = MachineSettings::HostJoystick::On;
    } else if (v == "off") {
      s.host_joystick = MachineSettings::HostJoystick::Off;
    } else {
      bad("VD_JOYSTICK", "auto, on or off", v);
    }
  }
  if (std::string v = env("VD_SIXAXIS"); !v.empty()) {
    if (v == "1") {
      s.six_axis = true;
    } else if (v == "0") {
      s.six_axis = false;
    } else {
      bad("VD_SIXAXIS", "1 or 0", v);
    }
  }
  if (std::string v = env("VD_TRACKER"); !v.empty()) {
    if (v == "none") {
      s.tracker = MachineSettings::Tracker::None;
    } else if (v == "mouse") {
      s.tracker = MachineSettings::Tracker::Mouse;
    } else if (v == "script") {
      s.tracker = MachineSettings::Tracker::Script;
    } else {
      bad("VD_TRACKER", "none, mouse or script", v);
    }
  }
  if (std::string v = env("VD_SOUND"); !v.empty()) {
    if (v == "stereo") {
      s.sound = MachineSettings::Sound::Stereo;
    } else if (v == "mono") {
      s.sound = MachineSettings::Sound::Mono;
    } else if (v == "none") {
      s.sound = MachineSettings::Sound::None;
    } else {
      bad("VD_SOUND", "stereo, mono or none", v);
    }
  }
  if (std::string v = env("VD_HOST_AUDIO"); !v.empty()) {
    if (v == "auto") {
      s.host_audio = MachineSettings::HostAudio::Auto;
    } else if (v == "on") {
      s.host_audio = MachineSettings::HostAudio::On;
    } else if (v == "off") {
      s.host_audio = MachineSettings::HostAudio::Off;
    } else {
      bad("VD_HOST_AUDIO", "auto, on or off", v);
    }
  }
  s.audio_capture = env("VD_AUDIO_CAPTURE");
  s.cd_folder = env("VD_CD");
  if (std::string v = env("VD_CD_DRIVE"); !v.empty()) {
    char letter = v.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(v[0]))) : 0;
    // A: is the floppy drive the CD stands apart from, and C: is the host's root.
    if (letter >= 'B' && letter <= 'Z' && letter != 'C') {
      s.cd_drive = letter;
    } else {
      bad("VD_CD_DRIVE", "a drive letter B or D to Z", v);
    }
  }
  if (std::string v = env("VD_IPX"); !v.empty()) {
    if (v == "on") {
      s.ipx = true;
    } else if (v == "off") {
      s.ipx = false;
    } else {
      bad("VD_IPX", "on or off", v);
    }
  }
  auto whole = [&](const char* name, int low, int high, int& out) {
    std::string v = env(name);
    if (v.empty()) return;
    int n = 0;
    if (parse_int(v, n) && n >= low && n <= high) {
      out = n;
    } else {
      bad(name, (std::to_string(low) + " to " + std::to_string(high)).c_str(), v);
    }
  };
  whole("VD_NET_SLOT", 0, NET_SLOTS - 1, s.net_slot);
  whole("VD_NET_PORT_BASE", 1024, 65535 - NET_SLOTS + 1, s.net_port_base);
  whole("VD_NET_SYNC", 0, NET_SLOTS, s.net_sync);
  whole("VD_NET_LATENCY_MS", 1, 1000, s.net_latency_ms);
  s.net_lost_log = env("VD_NET_LOST");
  if (std::string v = env("VD_NET_PEERS"); !v.empty() && !net_parse_hosts(v, s.net_peers)) {
    s.net_peers.clear();
    bad("VD_NET_PEERS", "IPv4 addresses separated by commas", v);
  }
  for (int n = 0; n < COM_PORTS; ++n) {
    const std::string name = "VD_COM" + std::to_string(n + 1);
    ComFarEnd far;
    if (std::string v = env(name.c_str()); !v.empty()) {
      if (com_parse_far_end(v, far)) {
        s.com[n] = v;
      } else {
        bad(name.c_str(), "listen:[<address>:]<port>, connect:<host>:<port> or modem:[<address>:]<port>", v);
      }
    }
    whole((name + "_NOISE").c_str(), 0, 1000000, s.com_noise[n]);
  }
  if (std::string v = env("VD_PHONEBOOK"); !v.empty()) {
    std::vector<PhoneBookEntry> entries;
    if (com_parse_phonebook(v, entries)) {
      s.phonebook = v;
    } else {
      bad("VD_PHONEBOOK", "<number>=<address>:<port> entries separated by commas", v);
    }
  }
  whole("VD_MODEM_RATE", 300, 115200, s.modem_rate);
  return s;
}

void machine_init(const MachineSettings& settings) {
  Host& h = host();
  controllers_close();
  close_window();
  h.settings = settings;
  dosfs_init();
  // Devices read machine time as they reset, so it starts over before they are attached.
  h.virtual_us = 0;
  h.frame_remainder = 0;
  h.frames_presented = 0;
  close_text_log();
  h.start = Clock::now();
  h.timers.clear();
  h.interrupts_enabled = true;
  machine_attach_devices();

  h.quit = false;
  h.quit_at_us = settings.quit_after >= 0 ? seconds_to_us(settings.quit_after) : -1;
  h.script.clear();
  h.script_at_us.clear();
  h.script_next = 0;
  h.delivering = false;
  h.polling = false;
  h.pump_calls = 0;
  h.pic_width = h.pic_height = 0;
  h.pic_pixels.clear();
  h.pic_rgb.clear();
  h.script_ok = settings.input_script.empty() || load_script(settings.input_script);

  if (settings.display == DisplayKind::Window && !open_window()) h.settings.display = DisplayKind::Headless;
  // Headless runs (tests, CI) never touch the host's controllers unless asked to.
  if (settings.host_joystick == MachineSettings::HostJoystick::On ||
      (settings.host_joystick == MachineSettings::HostJoystick::Auto && h.settings.display == DisplayKind::Window)) {
    controllers_open();
  }

  // Time starts once the machine is up, so opening the window costs the program nothing.
  h.virtual_us = 0;
  h.frame_remainder = 0;
  h.start = Clock::now();
  h.last_event_pump = h.start;
}

void machine_shutdown() {
  close_text_log();
  uart_detach();
  ipx_detach();
  soundcard_detach();
  controllers_close();
  close_window();
}

const MachineSettings& machine_settings() { return host().settings; }

bool machine_input_script_ok() { return host().script_ok; }

int64_t machine_time_us() {
  Host& h = host();
  if (h.settings.clock == ClockKind::Virtual) return h.virtual_us;
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - h.start).count();
}

void machine_advance_us(int64_t us) {
  Host& h = host();
  if (us < 0) us = 0;
  if (h.settings.clock == ClockKind::Virtual) {
    advance_virtual_to(h.virtual_us + us);
    if (Clock::now() - h.last_event_pump >= PUMP_INTERVAL) {
      pump_now();
    } else {
      process_due();
    }
    return;
  }
  wait_real_until(machine_time_us() + us);
}

void machine_pump() {
  Host& h = host();
  bool virtual_clock = h.settings.clock == ClockKind::Virtual;
  // Machine time only moves when something advances it, so this is a few comparisons.
  if (virtual_clock) process_due();
  if ((++h.pump_calls & PUMP_CALL_MASK) != 0) return;
  if (Clock::now() - h.last_event_pump < PUMP_INTERVAL) return;
  pump_now();
}

void machine_frame_presented() {
  Host& h = host();
  // The text log goes out a frame at a time: a write for every text made system calls a large
  // share of what a many-machine run costs.
  machine_flush_text_log();
  ++h.frames_presented;
  if (h.settings.clock == ClockKind::Virtual) {
    h.frame_remainder += US_PER_SECOND;
    int64_t step = h.frame_remainder / REFRESH_HZ;
    h.frame_remainder %= REFRESH_HZ;
    advance_virtual_to(h.virtual_us + step);
  } else if (h.settings.pacing) {
    // The next refresh boundary counted from machine start (rounded up to a whole microsecond).
    int64_t next = machine_time_us() * REFRESH_HZ / US_PER_SECOND + 1;
    wait_real_until((next * US_PER_SECOND + REFRESH_HZ - 1) / REFRESH_HZ);
  }
  pump_now();
}

void machine_log_text(int32_t x, int32_t y, int colour, const char* text) {
  Host& h = host();
  if (h.settings.text_log.empty() || !text) return;
  if (!h.text_log) {
    h.text_log = std::fopen(h.settings.text_log.c_str(), "w");
    if (!h.text_log) {
      std::fprintf(stderr, "VD_TEXT_LOG: cannot write %s\n", h.settings.text_log.c_str());
      h.settings.text_log.clear();
      return;
    }
  }
  std::fprintf(h.text_log, "%lld %d %d %d ", static_cast<long long>(h.frames_presented + 1), x, y, colour);
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') std::fputs("\\n", h.text_log);
    else std::fputc(*c, h.text_log);
  }
  std::fputc('\n', h.text_log);
}

void machine_flush_text_log() {
  if (host().text_log) std::fflush(host().text_log);
}

void machine_show_picture(const HostPicture& picture) {
  Host& h = host();
  if (picture.width <= 0 || picture.height <= 0 || !picture.pixels || !picture.rgb) return;
  size_t count = size_t(picture.width) * size_t(picture.height);
  h.pic_width = picture.width;
  h.pic_height = picture.height;
  // memcpy, not assign: the sanitizers' memmove, which assign uses, copies a byte at a time,
  // and a picture is copied at every present.
  h.pic_pixels.resize(count);
  std::memcpy(h.pic_pixels.data(), picture.pixels, count);
  h.pic_rgb.assign(picture.rgb, picture.rgb + 768);
  window_show_last_picture();
}

bool machine_capture(const std::string& path) {
  Host& h = host();
  if (h.pic_width <= 0) return false;
  std::vector<uint8_t> rgb(h.pic_pixels.size() * 3);
  for (size_t i = 0; i < h.pic_pixels.size(); ++i) {
    const uint8_t* c = &h.pic_rgb[size_t(h.pic_pixels[i]) * 3];
    rgb[i * 3] = c[0];
    rgb[i * 3 + 1] = c[1];
    rgb[i * 3 + 2] = c[2];
  }
  return png_write_rgb(path, h.pic_width, h.pic_height, rgb.data());
}

bool machine_quit_requested() { return host().quit; }

void machine_request_quit() {
  Host& h = host();
  if (h.quit) return;
  h.quit = true;
  std::function<void()> hook = h.quit_hook;  // the hook may replace itself
  if (hook) hook();
}

void machine_set_quit_hook(std::function<void()> hook) { host().quit_hook = std::move(hook); }

void machine_set_input_listener(HostInputListener listener) { host().listener = std::move(listener); }

bool machine_set_mouse_capture(bool on) {
  Host& h = host();
  if (!h.window) return false;
  bool held = SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0 && on;
  // The title tells a player how to get the mouse back, or how to give it to the game again.
  SDL_SetWindowTitle(h.window, held ? "Vandrake (Ctrl+Alt+M releases the mouse)"
                                    : on ? "Vandrake" : "Vandrake (click to capture the mouse)");
  return held;
}

void machine_add_timer(std::function<int64_t()> due, std::function<void()> run) {
  host().timers.push_back({std::move(due), std::move(run)});
}

int64_t machine_next_timer_us() {
  size_t which = 0;
  int64_t at = -1;
  return next_due_timer(INT64_MAX, which, at) ? at : -1;
}

void machine_disable_interrupts() { host().interrupts_enabled = false; }

void machine_enable_interrupts() {
  Host& h = host();
  if (h.interrupts_enabled) return;
  h.interrupts_enabled = true;
  run_due_timers();
}

bool machine_interrupts_enabled() { return host().interrupts_enabled; }
