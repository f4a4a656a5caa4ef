// The game's int 9 handler, the typed line, the text box and the mouse record, driven through
// the stand-in keyboard controller and mouse driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "tests/support/test_support.h"
#include "tests/support/fixture_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets a fresh headless machine with the game's keyboard handler installed; TearDown
// takes the handler out before the machine shuts down and deletes any script file written.
class Keyboard : public testing::Test {
 protected:
  void SetUp() override { start(""); }
  void TearDown() override {
    key_close();
    machine_shutdown();
    if (!script_.empty()) fs::remove(script_);
  }

  // A fresh machine (with an input script when `script` is not empty) and the handler installed.
  void start(const std::string& script) {
    // Closing first matters when a test restarts (EditStringCases starts once per case), so the
    // handler from the previous machine is not left installed.
    key_close();
    MachineSettings s = headless_machine();
    if (!script.empty()) {
      // The process id keeps separate test processes' scripts apart; every start within one test
      // reuses the same path.
      script_ = fs::temp_directory_path() / ("vd_keys_" + std::to_string(getpid()) + ".txt");
      vd_test::write_fixture(script_, script);
      s.input_script = script_.string();
    }
    machine_init(s);
    // Cleared so each start begins with no line open, none finished and nothing typed.
    enter_count = line_done = key_typed = 0;
    key_init();
  }

  static void press(uint8_t code) { keyboard_send_codes({code}); }
  // A break code is the make code with bit 7 set, e.g. A (0x1E) is released as 0x9E.
  static void release(uint8_t code) { keyboard_send_codes({static_cast<uint8_t>(code | 0x80)}); }
  static void tap(uint8_t code) {
    press(code);
    release(code);
  }

  fs::path script_;
};

// Scan codes of the keys used, e.g. A is 30 (0x1E).
constexpr uint8_t A = 30, B = 48, C = 46, KEY_1 = 2, KEYPAD_PLUS = 78, KEYPAD_MINUS = 74;

}  // namespace

TEST_F(Keyboard, PressesAndReleasesSetTheKeyTable) {
  press(A);
  EXPECT_EQ(key_down(A), 1);
  release(A);
  EXPECT_EQ(key_down(A), 0);
  // Indices outside 0..255 read as released instead of reaching past the table.
  EXPECT_EQ(key_down(-1), 0);
  EXPECT_EQ(key_down(256), 0);
}

TEST_F(Keyboard, ExtendedKeysShareTheEntryOfTheirCode) {
  uint8_t before[256];
  std::memcpy(before, key_state, sizeof before);
  keyboard_send_codes({0xE0});  // the prefix alone changes nothing
  EXPECT_EQ(std::memcmp(before, key_state, sizeof before), 0);

  // The code after the prefix lands on the same entry as the bare code, so released with 0xC8 it
  // clears again.
  keyboard_send_codes({0xE0, 0x48});  // cursor up
  EXPECT_EQ(key_down(KEY_UP), 1);
  keyboard_send_codes({0xE0, 0xC8});
  EXPECT_EQ(key_down(KEY_UP), 0);
  keyboard_send_codes({0xE0, 0x1D});  // right Ctrl is Ctrl
  EXPECT_EQ(key_down(KEY_CTRL), 1);
  keyboard_send_codes({0xE0, 0x1C});  // keypad Enter opens the line like Enter
  EXPECT_EQ(enter_count, 1);
}

TEST_F(Keyboard, HandlerAcknowledgesEveryByte) {
  // An unacknowledged byte would hold back the rest.
  keyboard_send_codes({0x1E, 0x9E, 0x30, 0xE0, 0x48});
  EXPECT_EQ(keyboard_pending(), 0u);
  EXPECT_EQ(key_down(B), 1);
  EXPECT_EQ(key_down(KEY_UP), 1);
}

TEST_F(Keyboard, TypedLineStages) {
  // The first Enter opens the line with only the cursor; letters go before the cursor, and the
  // second Enter drops the cursor, marks the line done and sets enter_count back to 0.
  tap(KEY_ENTER);
  EXPECT_EQ(enter_count, 1);
  EXPECT_STREQ(typed_line, "_");
  EXPECT_EQ(line_done, 0);
  for (uint8_t c : {A, B, C}) tap(c);
  EXPECT_STREQ(typed_line, "abc_");
  EXPECT_EQ(key_typed, 1);
  tap(KEY_ENTER);
  EXPECT_STREQ(typed_line, "abc");
  EXPECT_EQ(typed_length, 3);
  EXPECT_EQ(line_done, 1);
  EXPECT_EQ(enter_count, 0);
}

TEST_F(Keyboard, ShiftAndTheKeypadChooseTheCharacter) {
  struct Case {
    std::vector<Bytes> sequence;
    const char* typed;
  } cases[] = {
      {{{KEY_1}}, "1"},
      {{{KEY_LEFT_SHIFT, KEY_1, 0x80 | KEY_1, 0x80 | KEY_LEFT_SHIFT}}, "!"},
      {{{KEY_RIGHT_SHIFT, A, 0x80 | A, 0x80 | KEY_RIGHT_SHIFT}}, "A"},
      {{{KEYPAD_PLUS}}, "+"},
      {{{KEY_LEFT_SHIFT, KEYPAD_PLUS}}, " "},
      {{{KEYPAD_MINUS}}, "-"},
      {{{KEY_TAB}}, " "},
      {{{0xE0, 0x35}}, "/"},  // keypad divide
      {{{KEY_F10, KEY_UP, KEY_CTRL}}, ""},
  };
  // Typing a character shows it with the cursor even without Enter; keys that type nothing (F10,
  // Up, Ctrl) leave the line empty with no cursor.
  for (const Case& c : cases) {
    start("");
    for (const Bytes& b : c.sequence) keyboard_send_codes(b);
    std::string expected = std::string(c.typed) + "_";
    EXPECT_EQ(std::string(typed_line), c.typed[0] ? expected : std::string()) << c.typed;
    EXPECT_EQ(typed_length, int32_t(std::strlen(c.typed)));
  }
  // The shifted table's length equals KEY_CHAR_CODES, so no zero byte ends it early.
  EXPECT_EQ(std::strlen(key_chars_shifted), size_t(KEY_CHAR_CODES));
}

TEST_F(Keyboard, TheLineKeepsTheLastSixtyCharacters) {
  const uint8_t letters[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25};  // q .. p
  std::string typed;
  // Sixty-one letters: the length stops at 60 and the first q is dropped, keeping characters
  // 1..60.
  for (int i = 0; i < 61; ++i) {
    tap(letters[i % 10]);
    typed += "qwertyuiop"[i % 10];
  }
  EXPECT_EQ(typed_length, 60);
  EXPECT_EQ(std::string(typed_line), typed.substr(1) + "_");
}

TEST_F(Keyboard, BackspaceAndDeleteErase) {
  // Backspace on an empty line does not open it, so not even the cursor appears.
  tap(KEY_BACKSPACE);  // nothing to erase
  EXPECT_EQ(typed_length, 0);
  EXPECT_STREQ(typed_line, "");
  tap(A);
  tap(B);
  tap(KEY_BACKSPACE);
  EXPECT_STREQ(typed_line, "a_");
  // The prefixed Delete erases the last character just as Backspace did.
  keyboard_send_codes({0xE0, KEY_DELETE, 0xE0, 0x80 | KEY_DELETE});
  EXPECT_STREQ(typed_line, "_");
  EXPECT_EQ(typed_length, 0);
}

TEST_F(Keyboard, TypematicRepeatsTypeAgain) {
  HostInputEvent e;
  e.kind = HostInputEvent::Key;
  e.scancode = SDL_SCANCODE_A;
  e.down = true;
  machine_input_event(e);
  // Repeats at the delay and one period later; the next one would come at the end of the hold.
  for (int ms = 1; ms < int(TYPEMATIC_DELAY_US + 2 * TYPEMATIC_PERIOD_US) / 1000; ++ms) machine_advance_us(1000);
  e.down = false;
  machine_input_event(e);
  EXPECT_STREQ(typed_line, "aaa_");
  EXPECT_EQ(key_down(A), 0);
}

TEST_F(Keyboard, InitInstallsAndCloseRestoresThePreviousHandler) {
  key_close();
  std::vector<uint8_t> seen;
  machine_set_pm_vector(9, [&seen] {
    seen.push_back(inp(0x60));
    outp(0x20, 0x20);
  });
  // A stale entry, to show that key_init clears the table.
  key_state[A] = 1;
  key_init();
  // The reset it sends is answered to the handler that was there before.
  EXPECT_EQ(seen, (std::vector<uint8_t>{0xFA, 0xAA}));
  EXPECT_EQ(key_state[A], 0);
  EXPECT_EQ(key_handler_installed, 1);
  // A second key_init must not take the game's own handler for the one to restore, or key_close
  // would leave it installed.
  key_init();  // a second start keeps the handler to restore
  press(B);
  EXPECT_EQ(key_down(B), 1);
  key_close();
  EXPECT_EQ(key_handler_installed, 0);
  press(C);
  EXPECT_EQ(seen.back(), C);
  EXPECT_EQ(key_down(C), 0);
}

// ---------------------------------------------------------------------------------------------
// The text box, fed by scripted keys while it presents frames.

namespace {
struct EditCase {
  const char* name;
  const char* script;
  int32_t maximum;
  size_t buffer_size;
  const char* result;  // " " for Esc
  const char* buffer;  // what the buffer holds afterwards
};
}  // namespace

TEST_F(Keyboard, EditStringCases) {
  const EditCase cases[] = {
      {"enter ends", "0.1 type ab\n0.4 key Return down\n", 8, 20, "ab", "ab"},
      {"maximum ends without enter", "0.1 type abcdefghij\n", 8, 20, "abcdefgh", "abcdefgh"},
      {"shift", "0.1 type aB\n0.4 key Return down\n", 8, 20, "aB", "aB"},
      {"esc leaves the buffer", "0.1 type a\n0.3 key Escape down\n", 8, 20, " ", "a_"},
      {"erase", "0.1 type abc\n0.5 key Backspace down\n0.6 key Backspace up\n0.7 type d\n"
                "0.9 key Left down\n1.0 key Left up\n1.1 type e\n1.3 key Return down\n",
       8, 20, "abe", "abe"},
      {"buffer smaller than the maximum", "0.1 type abcdefgh\n", 8, 5, "abcd", "abcd"},
      {"buffer of two", "0.1 type abc\n", 8, 2, "a", "a"},
  };
  for (const EditCase& c : cases) {
    start(c.script);
    char storage[32];
    // Filled with 0x7E so any byte written past buffer_size shows up; the buffer keeps at most
    // buffer_size - 1 characters (5 gives "abcd", 2 gives "a").
    std::memset(storage, 0x7E, sizeof storage);
    const char* result = key_edit_string(100, 100, 300, 120, storage, c.buffer_size, 255, c.maximum, nullptr);
    EXPECT_STREQ(result, c.result) << c.name;
    if (std::strcmp(c.result, " ") != 0) {
      // On success the returned pointer is the caller's buffer itself; Esc returns " " and leaves
      // the cursor in the buffer.
      EXPECT_EQ(result, storage) << c.name;
    }
    EXPECT_STREQ(storage, c.buffer) << c.name;
    for (size_t i = c.buffer_size; i < sizeof storage; ++i) ASSERT_EQ(storage[i], 0x7E) << c.name << " byte " << i;
  }
}

TEST_F(Keyboard, EditStringClearsItsBoxToTheBackground) {
  start("0.1 key Return down\n");
  // Mode 1 makes the box draw into the high-resolution frame buffer, which starts as 3 everywhere
  // while the background is 7.
  svga_mode = 1;
  std::vector<uint8_t> background(HIGH_WIDTH * HIGH_HEIGHT, 7);
  std::memset(frame_buffer, 3, HIGH_WIDTH * HIGH_HEIGHT);
  char text[10];
  key_edit_string(100, 100, 200, 110, text, sizeof text, 255, 8, background.data());
  // The rectangle (x0 - 2, y0 - 3)..(x1 + 2, y1 + 2) without its bottom row: rows 97..111,
  // and from column 98 (202 - 98) / 4 + 1 = 27 whole dwords, columns 98..205.
  EXPECT_EQ(frame_buffer[97 * HIGH_WIDTH + 98], 7);
  EXPECT_EQ(frame_buffer[111 * HIGH_WIDTH + 202], 7);
  EXPECT_EQ(frame_buffer[111 * HIGH_WIDTH + 205], 7);
  // The row above, the column right of the last dword, the column left and the row below all keep
  // 3.
  EXPECT_EQ(frame_buffer[96 * HIGH_WIDTH + 98], 3);
  EXPECT_EQ(frame_buffer[111 * HIGH_WIDTH + 206], 3);
  EXPECT_EQ(frame_buffer[111 * HIGH_WIDTH + 97], 3);
  EXPECT_EQ(frame_buffer[112 * HIGH_WIDTH + 150], 3);
  svga_mode = 0;
}

TEST_F(Keyboard, EditStringGivesUpWhenTheMachineQuits) {
  start("");
  machine_request_quit();
  char text[10];
  // With a quit already requested, the box gives the Esc result without any key.
  EXPECT_STREQ(key_edit_string(0, 0, 100, 20, text, sizeof text, 255, 8, nullptr), " ");
}

// ---------------------------------------------------------------------------------------------

TEST_F(Keyboard, MouseRecordFollowsTheDriver) {
  // At 0.1 s the mouse moves 5, -3 and left goes down; at 0.2 s right goes down and left up.
  start("0.1 mouse move 5 -3\n0.1 mouse left down\n0.2 mouse right down\n0.2 mouse left up\n");
  MouseState m;
  mouse_init(&m);
  EXPECT_EQ(m.present, 1);
  EXPECT_EQ(m.button_count, 3);
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 100);
  EXPECT_EQ(m.sensitivity, 4);

  // The first read at 150 ms adds the motion to the start position, 100 + 5 and 100 - 3.
  machine_advance_us(150000);
  mouse_read(&m);
  EXPECT_EQ(m.dx, 5);
  EXPECT_EQ(m.dy, -3);
  EXPECT_EQ(m.x, 105);
  EXPECT_EQ(m.y, 97);
  EXPECT_EQ(m.left, 1);
  EXPECT_EQ(m.right, 0);

  // The read at 250 ms sees no new motion, so the delta is 0 and the position stays; only the
  // buttons change.
  machine_advance_us(100000);
  mouse_read(&m);
  EXPECT_EQ(m.dx, 0);
  EXPECT_EQ(m.x, 105);
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.right, 1);
}
