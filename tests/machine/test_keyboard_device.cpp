// The stand-in keyboard controller and mouse driver, seen from an int 9 handler and int 33h.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "machine/keyboard.h"
#include "tests/support/test_support.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "tests/support/fixture_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// One byte the handler took from port 60h, stamped with the machine time in microseconds at which
// it was read, so tests can check both order and spacing of deliveries.
struct Received {
  int64_t at;
  uint8_t byte;
};

class KeyboardDevice : public testing::Test {
 protected:
  // Each test begins from a machine with default settings, and start() makes its clock virtual, so
  // time passes only as the test advances it.
  void SetUp() override { start(MachineSettings{}); }
  // The machine is shut down before the script file is removed; script_ stays empty unless
  // use_script ran, so most tests remove nothing.
  void TearDown() override {
    machine_shutdown();
    if (!script_.empty()) fs::remove(script_);
  }

  // Whatever settings come in, the clock is forced to virtual and the display to headless;
  // received_ is cleared because a new start also forgets the installed handler (see
  // AttachingAgainStartsFromPowerOn), so bytes from before belong to no live handler.
  void start(MachineSettings s) {
    s.clock = ClockKind::Virtual;
    s.display = DisplayKind::Headless;
    machine_init(s);
    received_.clear();
  }

  // A handler as a program writes it: read port 60h, acknowledge at port 20h.
  void install_handler(bool acknowledge = true) {
    // With acknowledge false the interrupt stays in service and the controller holds any later
    // byte until the test writes the end of interrupt itself, as NextByteWaitsForEndOfInterrupt
    // shows.
    machine_set_pm_vector(KEYBOARD_VECTOR, [this, acknowledge] {
      received_.push_back({machine_time_us(), inp(KEYBOARD_DATA_PORT)});
      if (acknowledge) outp(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
    });
  }

  // Drops the times so a test can compare only the order of the bytes.
  Bytes bytes() const {
    Bytes b;
    for (const Received& r : received_) b.push_back(r.byte);
    return b;
  }

  // The tests read bytes() right after this call, so a byte that can go out at once reaches the
  // handler inside machine_input_event.
  static void key(int scancode, bool down) {
    HostInputEvent e;
    e.kind = HostInputEvent::Key;
    e.scancode = scancode;
    e.down = down;
    machine_input_event(e);
  }

  static void move(int dx, int dy) { host_mouse_move(dx, dy); }
  static void button(int b, bool down) { host_mouse_button(b, down); }

  // Lets machine time pass in small steps, as a program that presents frames does.
  static void run_for(int64_t us) {
    // Advances in whole 1000 us steps, so the total rounds up: run_for(1500) advances 2000 us;
    // timed events land on these step boundaries, hence the 1000 us tolerance on repeat spacing.
    for (int64_t t = 0; t < us; t += 1000) machine_advance_us(1000);
  }

  // Issues int 33h with AX set to the mouse function; tests read the answer from the low 16 bits
  // of the returned registers.
  static CpuRegs mouse_call(uint16_t function) {
    CpuRegs r;
    r.eax = function;
    int386x(MOUSE_INTERRUPT, r);
    return r;
  }

  void use_script(const std::string& text) {
    // The process id in the name keeps two test processes from sharing one script file.
    script_ = fs::temp_directory_path() / ("vd_kbd_" + std::to_string(getpid()) + ".txt");
    vd_test::write_fixture(script_, text);
    MachineSettings s;
    s.input_script = script_.string();
    // Restarts the machine with the script, which also clears any handler, so callers install
    // theirs after use_script.
    start(s);
  }

  std::vector<Received> received_;
  fs::path script_;
};

}  // namespace

// Extended keys lead with E0; Print Screen sends two E0 pairs; Pause sends six bytes on press and
// nothing on release; a key absent from a PC keyboard sends nothing either way.
TEST_F(KeyboardDevice, HostKeysSendTheirSetOneBytes) {
  struct Case {
    int scancode;
    Bytes make, brk;
  } cases[] = {
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_1, {0x02}, {0x82}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_KP_PERIOD, {0x53}, {0xD3}},
      {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
      {SDL_SCANCODE_KP_MULTIPLY, {0x37}, {0xB7}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_F11, {0x57}, {0xD7}},
      {SDL_SCANCODE_F12, {0x58}, {0xD8}},
      {SDL_SCANCODE_LGUI, {0xE0, 0x5B}, {0xE0, 0xDB}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
      {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      {SDL_SCANCODE_HELP, {}, {}},  // no such key on a PC keyboard
  };
  install_handler();
  for (const Case& c : cases) {
    // Cleared before each press and each release so every comparison sees only the bytes of that
    // one event.
    received_.clear();
    key(c.scancode, true);
    EXPECT_EQ(bytes(), c.make) << SDL_GetScancodeName(SDL_Scancode(c.scancode));
    // Without this wait the release would be held back by the minimum hold time and bytes() would
    // still be empty right after it.
    run_for(KEY_MIN_HOLD_US);
    received_.clear();
    key(c.scancode, false);
    EXPECT_EQ(bytes(), c.brk) << SDL_GetScancodeName(SDL_Scancode(c.scancode));
  }
}

TEST_F(KeyboardDevice, EveryKeyOfAPcKeyboardHasItsOwnCode) {
  std::vector<int> keys;
  // Walks the SDL range from A through keypad period, then the eight modifiers, the Application
  // key and the ISO key; only the make sequences must differ.
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_KP_PERIOD; ++sc) {
    if (sc != SDL_SCANCODE_NONUSHASH) keys.push_back(sc);  // the ISO key shares the code of '\'
  }
  for (int sc = SDL_SCANCODE_LCTRL; sc <= SDL_SCANCODE_RGUI; ++sc) keys.push_back(sc);
  keys.push_back(SDL_SCANCODE_APPLICATION);
  keys.push_back(SDL_SCANCODE_NONUSBACKSLASH);
  std::set<Bytes> seen;
  for (int sc : keys) {
    ScanCodes codes = scan_codes_for_host_key(sc);
    ASSERT_FALSE(codes.make.empty()) << SDL_GetScancodeName(SDL_Scancode(sc));
    // insert reports false for a make sequence already seen, which marks two keys sharing a code.
    EXPECT_TRUE(seen.insert(codes.make).second) << SDL_GetScancodeName(SDL_Scancode(sc));
    // Pause is skipped because its break is empty; for the rest the break is as long as the make
    // and its last byte has bit 7 set, e.g. A's 1E breaks as 9E.
    if (sc != SDL_SCANCODE_PAUSE) {
      ASSERT_EQ(codes.brk.size(), codes.make.size());
      EXPECT_EQ(codes.brk.back() & 0x80, 0x80);
    }
  }
  EXPECT_EQ(seen.size(), 105u);  // 104 keys and the ISO 102nd key
}

// Up sends E0 then 48: the E0 goes at once, the 48 stays pending through 10 ms without an end of
// interrupt and is delivered inside the test's own outp to port 20h.
TEST_F(KeyboardDevice, NextByteWaitsForEndOfInterrupt) {
  install_handler(false);
  key(SDL_SCANCODE_UP, true);
  EXPECT_EQ(bytes(), (Bytes{0xE0}));
  EXPECT_EQ(keyboard_pending(), 1u);
  run_for(10000);
  EXPECT_EQ(bytes(), (Bytes{0xE0}));  // still in service
  outp(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
  EXPECT_EQ(bytes(), (Bytes{0xE0, 0x48}));
  EXPECT_EQ(keyboard_pending(), 0u);
}

// With no handler at the vector the byte is dropped, not queued, so a handler installed later gets
// nothing.
TEST_F(KeyboardDevice, WithoutAHandlerBytesAreLost) {
  key(SDL_SCANCODE_A, true);
  EXPECT_EQ(keyboard_pending(), 0u);
  install_handler();
  run_for(100000);
  EXPECT_TRUE(received_.empty());
}

// Repeated presses of a key already down add nothing; after DELAY-2000 us no repeat yet, then
// within three more periods repeats come at DELAY, DELAY+PERIOD and DELAY+2·PERIOD, giving four
// bytes; the next would be due 2000 us past the end.
TEST_F(KeyboardDevice, TheLastKeyHeldRepeatsAndHostRepeatsAreIgnored) {
  install_handler();
  key(SDL_SCANCODE_A, true);
  for (int i = 0; i < 5; ++i) key(SDL_SCANCODE_A, true);  // the host's own repeat
  EXPECT_EQ(bytes(), (Bytes{0x1E}));
  run_for(TYPEMATIC_DELAY_US - 2000);
  EXPECT_EQ(bytes(), (Bytes{0x1E}));
  run_for(TYPEMATIC_PERIOD_US * 3);
  ASSERT_EQ(bytes(), (Bytes{0x1E, 0x1E, 0x1E, 0x1E}));
  // Starts at 2 because the gap between the press and the first repeat is the delay, not the
  // period.
  for (size_t i = 2; i < received_.size(); ++i) {
    EXPECT_NEAR(double(received_[i].at - received_[i - 1].at), double(TYPEMATIC_PERIOD_US), 1000.0);
  }

  // A new key takes over the repeat; releasing it stops all repeating though A is still down.
  received_.clear();
  key(SDL_SCANCODE_B, true);
  run_for(TYPEMATIC_DELAY_US - 2000);
  EXPECT_EQ(bytes(), (Bytes{0x30}));
  // Releasing B sends B0 and stops repeating altogether: over twice the delay no repeat of A
  // follows although A is down.
  key(SDL_SCANCODE_B, false);
  run_for(TYPEMATIC_DELAY_US * 2);
  EXPECT_EQ(bytes(), (Bytes{0x30, 0xB0}));
  key(SDL_SCANCODE_A, false);
  EXPECT_EQ(bytes(), (Bytes{0x30, 0xB0, 0x9E}));
}

// All four events fall at one instant: only A's make goes at once; A's break waits out
// KEY_MIN_HOLD_US and B's events queue behind it, each break at least that long after its make.
TEST_F(KeyboardDevice, AQuickTapIsHeldLongEnoughToBeSeen) {
  install_handler();
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_A, false);
  key(SDL_SCANCODE_B, true);
  key(SDL_SCANCODE_B, false);
  EXPECT_EQ(bytes(), (Bytes{0x1E}));
  run_for(3 * KEY_MIN_HOLD_US);
  ASSERT_EQ(bytes(), (Bytes{0x1E, 0x9E, 0x30, 0xB0}));
  EXPECT_GE(received_[1].at - received_[0].at, KEY_MIN_HOLD_US);
  EXPECT_GE(received_[3].at - received_[2].at, KEY_MIN_HOLD_US);
}

// Writing FFh to port 60h while 48 waits discards the 48 and queues two answers, FA then AA, each
// delivered by one end of interrupt.
TEST_F(KeyboardDevice, ResetCommandEmptiesTheControllerAndAnswers) {
  install_handler(false);
  key(SDL_SCANCODE_UP, true);  // E0 delivered, 48 waits
  outp(KEYBOARD_DATA_PORT, 0xFF);
  EXPECT_EQ(keyboard_pending(), 2u);
  outp(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
  outp(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
  EXPECT_EQ(bytes(), (Bytes{0xE0, 0xFA, 0xAA}));
}

// Each script line is a time in seconds, then the event; 0.1 becomes exactly 100000 us because
// delivery happens at the scripted time and run_for steps by whole milliseconds.
TEST_F(KeyboardDevice, ScriptedKeysArriveAtTheirTimes) {
  use_script("0.1 key Up down\n0.3 key Up up\n0.4 key Right Ctrl down\n");
  install_handler();
  run_for(500000);
  ASSERT_EQ(bytes(), (Bytes{0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x1D}));
  EXPECT_EQ(received_[0].at, 100000);
  EXPECT_EQ(received_[2].at, 300000);
  EXPECT_EQ(received_[4].at, 400000);
}

// Both moves at 0.1 s add up to 7, -2 in the motion counters; at 0.2 s both buttons go down, so BX
// of function 3 shows bits 1 and 2 set as 3.
TEST_F(KeyboardDevice, MouseDriverCountsScriptedMotionAndButtons) {
  use_script(
      "0.1 mouse move 5 -3\n0.1 mouse move 2 1\n0.2 mouse left down\n0.2 mouse right down\n"
      "0.3 mouse move 40000 -40000\n");
  // Function 0 answers AX FFFFh with the button count, 3, in BX.
  CpuRegs reset = mouse_call(0x0000);
  EXPECT_EQ(lo16(reset.eax), 0xFFFF);
  EXPECT_EQ(lo16(reset.ebx), 3);

  run_for(150000);
  CpuRegs motion = mouse_call(0x000B);
  EXPECT_EQ(int16_t(lo16(motion.ecx)), 7);
  EXPECT_EQ(int16_t(lo16(motion.edx)), -2);
  // Function 0Bh reports motion since the previous 0Bh call and then zeroes the counters.
  motion = mouse_call(0x000B);  // counted since the last call
  EXPECT_EQ(lo16(motion.ecx), 0);
  EXPECT_EQ(lo16(motion.edx), 0);
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 0);

  run_for(100000);
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 3);

  // A move far past the range saturates the counters at 32767 and -32768 and pins the position at
  // the edges: x at MOUSE_RANGE_X - 1, y at 0.
  run_for(100000);
  motion = mouse_call(0x000B);
  EXPECT_EQ(int16_t(lo16(motion.ecx)), 32767);
  EXPECT_EQ(int16_t(lo16(motion.edx)), -32768);
  CpuRegs where = mouse_call(0x0003);
  EXPECT_EQ(lo16(where.ecx), MOUSE_RANGE_X - 1);
  EXPECT_EQ(lo16(where.edx), 0);
}

// Ctrl and Right Alt reach the program as 1D and E0 38; M is neither made nor broken for it.
TEST_F(KeyboardDevice, CtrlAltMGivesTheMouseBackUntilAClick) {
  install_handler();
  mouse_call(0x0000);
  key(SDL_SCANCODE_LCTRL, true);
  key(SDL_SCANCODE_RALT, true);
  key(SDL_SCANCODE_M, true);
  key(SDL_SCANCODE_M, false);
  run_for(KEY_MIN_HOLD_US * 2);
  EXPECT_TRUE(mouse_released_to_host());
  // Ctrl and Alt went to the program; the M did not.
  EXPECT_EQ(bytes(), (Bytes{0x1D, 0xE0, 0x38}));

  move(10, 10);
  // While released, the 10,10 motion is not counted and the click that takes the mouse back is not
  // reported, so status and motion read 0.
  button(0, true);  // takes the mouse back; the program never sees this click
  EXPECT_FALSE(mouse_released_to_host());
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 0);
  button(0, false);
  CpuRegs motion = mouse_call(0x000B);
  EXPECT_EQ(lo16(motion.ecx), 0);

  // Once captured again, motion and presses count normally: 4 in x and left button as bit 0.
  move(4, 0);
  button(0, true);
  EXPECT_EQ(int16_t(lo16(mouse_call(0x000B).ecx)), 4);
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 1);
}

// A second start empties the keyboard queue, clears the keyboard vector and zeroes the mouse
// counters.
TEST_F(KeyboardDevice, AttachingAgainStartsFromPowerOn) {
  install_handler(false);
  key(SDL_SCANCODE_UP, true);
  mouse_call(0x0000);
  move(3, 3);
  start(MachineSettings{});
  EXPECT_EQ(keyboard_pending(), 0u);
  EXPECT_FALSE(machine_get_pm_vector(KEYBOARD_VECTOR));
  EXPECT_EQ(lo16(mouse_call(0x000B).ecx), 0);
}

// A release that comes sooner than MOUSE_MIN_HOLD_US after the press is deferred: the right button
// (bit 1, value 2) still shows until the hold time has passed; a press already held that long lets
// go at once.
TEST_F(KeyboardDevice, AQuickClickIsHeldLongEnoughToBeSeen) {
  mouse_call(0x0000);
  button(1, true);
  button(1, false);
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 2);
  run_for(MOUSE_MIN_HOLD_US - 2000);
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 2);
  run_for(2000);
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 0);
  // A press held longer lets go at once.
  button(0, true);
  run_for(MOUSE_MIN_HOLD_US);
  button(0, false);
  EXPECT_EQ(lo16(mouse_call(0x0003).ebx), 0);
}

// A key may be named by its PC scan code in hex, in either case: one byte, or E0 and a byte; so
// 0x48 is keypad 8 while 0xE048 is Up; 00, an E1 prefix and a bad hex digit are refused.
TEST(KeyboardScript, KeysByPcScanCode) {
  struct Case {
    const char* line;
    int scancode;  // 0: the line is refused
  } cases[] = {
      {"0 key 0x1C down", SDL_SCANCODE_RETURN},  {"0 key 0x1c up", SDL_SCANCODE_RETURN},
      {"0 key 0xE01C down", SDL_SCANCODE_KP_ENTER}, {"0 key 0xE048 down", SDL_SCANCODE_UP},
      {"0 key 0x48 down", SDL_SCANCODE_KP_8},    {"0 key 0x00 down", 0},
      {"0 key 0xE11D down", 0},                  {"0 key 0x1G down", 0},
  };
  for (auto& c : cases) {
    std::vector<ScriptCommand> commands;
    std::string error;
    bool ok = parse_input_script(c.line, commands, error);
    EXPECT_EQ(ok, c.scancode != 0) << c.line << ": " << error;
    // The parsed scancode is checked only when the line was accepted.
    if (ok && c.scancode) {
      EXPECT_EQ(commands.at(0).scancode, c.scancode) << c.line;
    }
  }
}
