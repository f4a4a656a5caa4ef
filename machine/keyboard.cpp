// The keyboard controller: host keys become scan codes (set 1) that the program's int 9
// handler reads from port 60h, one interrupt per byte, delivered on the main thread whenever
// the host pumps its events. A handler signals end of interrupt by writing 20h to port 20h;
// until it does, no further keyboard interrupt is raised (as the interrupt controller holds
// IRQ 1 in service). With no handler installed on int 9 the bytes are dropped, as the BIOS
// would take them.
//
// Key table (host key by position, whatever the host's layout -> bytes on press; the release
// is the same with bit 7 set on the last byte, keeping the E0 prefix):
//
//   Esc 01   1..9 0 02..0B   - 0C   = 0D   Backspace 0E   Tab 0F
//   Q W E R T Y U I O P 10..19   [ 1A   ] 1B   Enter 1C   Left Ctrl 1D
//   A S D F G H J K L 1E..26   ; 27   ' 28   ` 29   Left Shift 2A   \ 2B (also the ISO # key)
//   Z X C V B N M 2C..32   , 33   . 34   / 35   Right Shift 36   Keypad * 37   Left Alt 38
//   Space 39   Caps Lock 3A   F1..F10 3B..44   Num Lock 45   Scroll Lock 46
//   Keypad 7 8 9 47 48 49   Keypad - 4A   Keypad 4 5 6 4B 4C 4D   Keypad + 4E
//   Keypad 1 2 3 4F 50 51   Keypad 0 52   Keypad . 53   SysRq 54   ISO \ (102nd key) 56
//   F11 57   F12 58   Keypad = 59   F13..F23 64..6E   F24 76
//   International keys: Katakana/Hiragana 70, Ro 73, Henkan 79, Muhenkan 7B, Yen 7D,
//   keypad comma 7E
//
//   Extended keys, prefixed by E0 (they share the code of the key in the table above):
//   Keypad Enter E0 1C   Right Ctrl E0 1D   Keypad / E0 35   Right Alt E0 38
//   Home E0 47   Up E0 48   Page Up E0 49   Left E0 4B   Right E0 4D   End E0 4F
//   Down E0 50   Page Down E0 51   Insert E0 52   Delete E0 53
//   Left Windows E0 5B   Right Windows E0 5C   Menu E0 5D   Power E0 5E   Sleep E0 5F
//   Media keys: previous track E0 10, next track E0 19, mute E0 20, calculator E0 21,
//   play/pause E0 22, stop E0 24, volume down E0 2E, volume up E0 30, browser home E0 32,
//   browser search E0 65, bookmarks E0 66, refresh E0 67, browser stop E0 68,
//   forward E0 69, back E0 6A, my computer E0 6B, mail E0 6C, media select E0 6D
//
//   Print Screen: E0 2A E0 37 on press, E0 B7 E0 AA on release (repeats send E0 37).
//   Pause: E1 1D 45 E1 9D C5 on press, nothing on release, never repeats.
//
// Every other host key (the host-only keys without a PC scan code: Execute, Help, Select,
// Undo, Cut, Copy, Paste, Find, the calculator-keypad extras, the Korean and Japanese
// language-mode keys, and the like) sends nothing. No "fake Shift" codes are sent around the
// navigation keys.
//
// The last key pressed repeats its press bytes while it is held: first after
// TYPEMATIC_DELAY_US, then every TYPEMATIC_PERIOD_US. The host's own key repeat is ignored.
// Ctrl+Alt+M (either Ctrl, either Alt) gives the mouse back to the host; the M never reaches
// the program. A reset command (FFh written to port 60h) empties the controller and answers
// FAh, AAh.
#include "machine/keyboard.h"

#include <SDL.h>

#include <array>
#include <deque>

#include "machine/devices.h"
#include "machine/mouse.h"

namespace {

constexpr size_t QUEUE_LIMIT = 256;      // host presses and releases beyond this are lost
constexpr size_t REPEAT_QUEUE_LIMIT = 16;  // repeats wait for a program that reads
constexpr uint8_t KEYBOARD_RESET = 0xFF;
constexpr uint8_t KEYBOARD_ACK = 0xFA;
constexpr uint8_t KEYBOARD_SELF_TEST_PASSED = 0xAA;

struct Entry {
  std::vector<uint8_t> bytes;
  int key = -1;  // host scancode, -1 for raw bytes
  bool is_break = false;
};

struct Keyboard {
  std::deque<Entry> queue;
  size_t sent_of_front = 0;  // bytes of the front entry already delivered
  uint8_t output = 0;        // the byte at port 60h
  bool in_service = false;   // IRQ 1 raised and not yet acknowledged at port 20h
  bool delivering = false;
  std::array<bool, SDL_NUM_SCANCODES> held{};
  std::array<bool, SDL_NUM_SCANCODES> swallowed{};  // pressed as part of Ctrl+Alt+M
  std::array<int64_t, SDL_NUM_SCANCODES> make_sent_at{};
  std::array<int64_t, SDL_NUM_SCANCODES> break_sent_at{};
  int repeat_key = -1;
  int64_t next_repeat_us = 0;
};

Keyboard& kb() {
  static Keyboard k;
  return k;
}

struct Code {
  uint8_t prefix;  // 0 or E0h
  uint8_t code;
};

// Host scancode -> set-1 code; code 0 means no key.
const std::array<Code, SDL_NUM_SCANCODES>& code_table() {
  static const std::array<Code, SDL_NUM_SCANCODES> table = [] {
    std::array<Code, SDL_NUM_SCANCODES> t{};
    auto plain = [&t](int sc, uint8_t code) { t[sc] = {0, code}; };
    auto ext = [&t](int sc, uint8_t code) { t[sc] = {0xE0, code}; };
    const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) plain(SDL_SCANCODE_A + i, letters[i]);
    for (int i = 0; i < 9; ++i) plain(SDL_SCANCODE_1 + i, static_cast<uint8_t>(0x02 + i));
    plain(SDL_SCANCODE_0, 0x0B);
    plain(SDL_SCANCODE_RETURN, 0x1C);
    plain(SDL_SCANCODE_ESCAPE, 0x01);
    plain(SDL_SCANCODE_BACKSPACE, 0x0E);
    plain(SDL_SCANCODE_TAB, 0x0F);
    plain(SDL_SCANCODE_SPACE, 0x39);
    plain(SDL_SCANCODE_MINUS, 0x0C);
    plain(SDL_SCANCODE_EQUALS, 0x0D);
    plain(SDL_SCANCODE_LEFTBRACKET, 0x1A);
    plain(SDL_SCANCODE_RIGHTBRACKET, 0x1B);
    plain(SDL_SCANCODE_BACKSLASH, 0x2B);
    plain(SDL_SCANCODE_NONUSHASH, 0x2B);
    plain(SDL_SCANCODE_SEMICOLON, 0x27);
    plain(SDL_SCANCODE_APOSTROPHE, 0x28);
    plain(SDL_SCANCODE_GRAVE, 0x29);
    plain(SDL_SCANCODE_COMMA, 0x33);
    plain(SDL_SCANCODE_PERIOD, 0x34);
    plain(SDL_SCANCODE_SLASH, 0x35);
    plain(SDL_SCANCODE_CAPSLOCK, 0x3A);
    for (int i = 0; i < 10; ++i) plain(SDL_SCANCODE_F1 + i, static_cast<uint8_t>(0x3B + i));
    plain(SDL_SCANCODE_F11, 0x57);
    plain(SDL_SCANCODE_F12, 0x58);
    plain(SDL_SCANCODE_SCROLLLOCK, 0x46);
    plain(SDL_SCANCODE_NUMLOCKCLEAR, 0x45);
    plain(SDL_SCANCODE_KP_MULTIPLY, 0x37);
    plain(SDL_SCANCODE_KP_MINUS, 0x4A);
    plain(SDL_SCANCODE_KP_PLUS, 0x4E);
    const uint8_t keypad[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};  // 1..9, 0
    for (int i = 0; i < 10; ++i) plain(SDL_SCANCODE_KP_1 + i, keypad[i]);
    plain(SDL_SCANCODE_KP_PERIOD, 0x53);
    plain(SDL_SCANCODE_SYSREQ, 0x54);
    plain(SDL_SCANCODE_NONUSBACKSLASH, 0x56);
    plain(SDL_SCANCODE_KP_EQUALS, 0x59);
    for (int i = 0; i < 11; ++i) plain(SDL_SCANCODE_F13 + i, static_cast<uint8_t>(0x64 + i));
    plain(SDL_SCANCODE_F24, 0x76);
    plain(SDL_SCANCODE_INTERNATIONAL1, 0x73);
    plain(SDL_SCANCODE_INTERNATIONAL2, 0x70);
    plain(SDL_SCANCODE_INTERNATIONAL3, 0x7D);
    plain(SDL_SCANCODE_INTERNATIONAL4, 0x79);
    plain(SDL_SCANCODE_INTERNATIONAL5, 0x7B);
    plain(SDL_SCANCODE_KP_COMMA, 0x7E);
    plain(SDL_SCANCODE_LCTRL, 0x1D);
    plain(SDL_SCANCODE_LSHIFT, 0x2A);
    plain(SDL_SCANCODE_LALT, 0x38);
    plain(SDL_SCANCODE_RSHIFT, 0x36);

    ext(SDL_SCANCODE_KP_ENTER, 0x1C);
    ext(SDL_SCANCODE_RCTRL, 0x1D);
    ext(SDL_SCANCODE_KP_DIVIDE, 0x35);
    ext(SDL_SCANCODE_RALT, 0x38);
    ext(SDL_SCANCODE_HOME, 0x47);
    ext(SDL_SCANCODE_UP, 0x48);
    ext(SDL_SCANCODE_PAGEUP, 0x49);
    ext(SDL_SCANCODE_LEFT, 0x4B);
    ext(SDL_SCANCODE_RIGHT, 0x4D);
    ext(SDL_SCANCODE_END, 0x4F);
    ext(SDL_SCANCODE_DOWN, 0x50);
    ext(SDL_SCANCODE_PAGEDOWN, 0x51);
    ext(SDL_SCANCODE_INSERT, 0x52);
    ext(SDL_SCANCODE_DELETE, 0x53);
    ext(SDL_SCANCODE_LGUI, 0x5B);
    ext(SDL_SCANCODE_RGUI, 0x5C);
    ext(SDL_SCANCODE_APPLICATION, 0x5D);
    ext(SDL_SCANCODE_POWER, 0x5E);
    ext(SDL_SCANCODE_SLEEP, 0x5F);
    ext(SDL_SCANCODE_AUDIOPREV, 0x10);
    ext(SDL_SCANCODE_AUDIONEXT, 0x19);
    ext(SDL_SCANCODE_MUTE, 0x20);
    ext(SDL_SCANCODE_AUDIOMUTE, 0x20);
    ext(SDL_SCANCODE_CALCULATOR, 0x21);
    ext(SDL_SCANCODE_AUDIOPLAY, 0x22);
    ext(SDL_SCANCODE_AUDIOSTOP, 0x24);
    ext(SDL_SCANCODE_VOLUMEDOWN, 0x2E);
    ext(SDL_SCANCODE_VOLUMEUP, 0x30);
    ext(SDL_SCANCODE_AC_HOME, 0x32);
    ext(SDL_SCANCODE_AC_SEARCH, 0x65);
    ext(SDL_SCANCODE_AC_BOOKMARKS, 0x66);
    ext(SDL_SCANCODE_AC_REFRESH, 0x67);
    ext(SDL_SCANCODE_AC_STOP, 0x68);
    ext(SDL_SCANCODE_AC_FORWARD, 0x69);
    ext(SDL_SCANCODE_AC_BACK, 0x6A);
    ext(SDL_SCANCODE_COMPUTER, 0x6B);
    ext(SDL_SCANCODE_MAIL, 0x6C);
    ext(SDL_SCANCODE_MEDIASELECT, 0x6D);
    return t;
  }();
  return table;
}

std::vector<uint8_t> repeat_bytes(int key) {
  if (key == SDL_SCANCODE_PRINTSCREEN) return {0xE0, 0x37};
  return scan_codes_for_host_key(key).make;
}

void raise(uint8_t byte) {
  Keyboard& k = kb();
  k.output = byte;
  if (!machine_get_pm_vector(KEYBOARD_VECTOR)) return;  // nobody listens: the byte is lost
  k.in_service = true;
  machine_raise_interrupt(KEYBOARD_VECTOR);
}

// Hands waiting bytes to the int 9 handler while it acknowledges them. A handler that pumps
// host events (every port read does) lands here again; the outer call keeps delivering.
void deliver() {
  Keyboard& k = kb();
  if (k.delivering) return;
  k.delivering = true;
  while (!k.queue.empty() && !k.in_service) {
    int64_t now = machine_time_us();
    Entry& front = k.queue.front();
    if (k.sent_of_front == 0 && front.key >= 0) {
      // A press waits out its key's last release as a release waits out its press, so a key
      // pressed twice in one instant ("99" typed) reaches a once-a-frame reader twice.
      const int64_t since = front.is_break ? k.make_sent_at[front.key] : k.break_sent_at[front.key];
      if (now < since + KEY_MIN_HOLD_US) break;
      (front.is_break ? k.break_sent_at : k.make_sent_at)[front.key] = now;
    }
    uint8_t byte = front.bytes[k.sent_of_front++];
    if (k.sent_of_front == front.bytes.size()) {
      k.queue.pop_front();
      k.sent_of_front = 0;
    }
    raise(byte);
  }
  k.delivering = false;
}

void enqueue(std::vector<uint8_t> bytes, int key, bool is_break) {
  Keyboard& k = kb();
  if (bytes.empty() || k.queue.size() >= QUEUE_LIMIT) return;
  k.queue.push_back({std::move(bytes), key, is_break});
}

void reset_keyboard() {
  Keyboard& k = kb();
  k.queue.clear();
  k.sent_of_front = 0;
  k.held.fill(false);
  k.swallowed.fill(false);
  k.make_sent_at.fill(0);
  k.break_sent_at.fill(-KEY_MIN_HOLD_US);
  k.repeat_key = -1;
}

}  // namespace

int host_key_for_scan_code(uint8_t prefix, uint8_t code) {
  const auto& table = code_table();
  for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc)
    if (code && table[sc].code == code && table[sc].prefix == prefix) return sc;
  return 0;
}

namespace {

void host_key(const HostInputEvent& e) {
  Keyboard& k = kb();
  int sc = e.scancode;
  if (sc <= SDL_SCANCODE_UNKNOWN || sc >= SDL_NUM_SCANCODES) return;
  if (e.down) {
    if (k.held[sc]) return;  // the host's own auto-repeat
    k.held[sc] = true;
    bool ctrl = k.held[SDL_SCANCODE_LCTRL] || k.held[SDL_SCANCODE_RCTRL];
    bool alt = k.held[SDL_SCANCODE_LALT] || k.held[SDL_SCANCODE_RALT];
    if (sc == SDL_SCANCODE_M && ctrl && alt) {
      k.swallowed[sc] = true;
      mouse_release_to_host();
      return;
    }
    ScanCodes codes = scan_codes_for_host_key(sc);
    if (codes.make.empty()) return;
    enqueue(std::move(codes.make), sc, false);
    // A new press ends the repeat of the key before it; Pause never repeats.
    k.repeat_key = sc == SDL_SCANCODE_PAUSE ? -1 : sc;
    k.next_repeat_us = machine_time_us() + TYPEMATIC_DELAY_US;
  } else {
    if (!k.held[sc]) return;
    k.held[sc] = false;
    if (k.repeat_key == sc) k.repeat_key = -1;
    if (k.swallowed[sc]) {
      k.swallowed[sc] = false;
      return;
    }
    enqueue(scan_codes_for_host_key(sc).brk, sc, true);
  }
  deliver();
}

uint8_t read_port(uint16_t port) { return port == KEYBOARD_DATA_PORT ? kb().output : 0; }

void write_port(uint16_t port, uint8_t value) {
  Keyboard& k = kb();
  if (port == PIC_COMMAND_PORT) {
    if (value == PIC_END_OF_INTERRUPT) {
      k.in_service = false;
      deliver();
    }
    return;
  }
  if (value == KEYBOARD_RESET) {
    reset_keyboard();
    enqueue({KEYBOARD_ACK, KEYBOARD_SELF_TEST_PASSED}, -1, false);
    deliver();
  }
}

}  // namespace

ScanCodes scan_codes_for_host_key(int sc) {
  ScanCodes c;
  if (sc == SDL_SCANCODE_PRINTSCREEN) {
    c.make = {0xE0, 0x2A, 0xE0, 0x37};
    c.brk = {0xE0, 0xB7, 0xE0, 0xAA};
    return c;
  }
  if (sc == SDL_SCANCODE_PAUSE) {
    c.make = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    return c;
  }
  if (sc <= SDL_SCANCODE_UNKNOWN || sc >= SDL_NUM_SCANCODES) return c;
  Code code = code_table()[sc];
  if (code.code == 0) return c;
  if (code.prefix) {
    c.make = {code.prefix, code.code};
    c.brk = {code.prefix, static_cast<uint8_t>(code.code | 0x80)};
  } else {
    c.make = {code.code};
    c.brk = {static_cast<uint8_t>(code.code | 0x80)};
  }
  return c;
}

void machine_input_event(const HostInputEvent& event) {
  switch (event.kind) {
    case HostInputEvent::Key:
      host_key(event);
      break;
    case HostInputEvent::MouseMove:
    case HostInputEvent::MouseButton:
      mouse_host_event(event);
      break;
    case HostInputEvent::Text:
      break;  // the keyboard sends keys, not text
  }
}

void keyboard_send_codes(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) enqueue({b}, -1, false);
  deliver();
}

size_t keyboard_pending() {
  Keyboard& k = kb();
  size_t n = 0;
  for (const Entry& e : k.queue) n += e.bytes.size();
  return n - k.sent_of_front;
}

void keyboard_tick() {
  Keyboard& k = kb();
  if (k.queue.empty() && k.repeat_key < 0) return;
  if (k.repeat_key >= 0) {
    int64_t now = machine_time_us();
    if (now >= k.next_repeat_us) {
      if (k.queue.size() < REPEAT_QUEUE_LIMIT) enqueue(repeat_bytes(k.repeat_key), k.repeat_key, false);
      k.next_repeat_us = now + TYPEMATIC_PERIOD_US;
    }
  }
  deliver();
}

void keyboard_attach() {
  Keyboard& k = kb();
  reset_keyboard();
  k.output = 0;
  k.in_service = false;
  k.delivering = false;
  machine_claim_ports(KEYBOARD_DATA_PORT, KEYBOARD_DATA_PORT, read_port, write_port);
  machine_claim_ports(PIC_COMMAND_PORT, PIC_COMMAND_PORT, read_port, write_port);
  machine_set_pm_vector(KEYBOARD_VECTOR, nullptr);
  machine_set_input_listener(machine_input_event);
}
