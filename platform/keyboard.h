// The keyboard and the mouse as the game reads them: an int 9 handler keeps the table of keys
// that are down and collects typed characters into one text line (the console and the chat
// read it); the mouse driver is read once per poll; a modal text box asks for a name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

// Scan codes (set 1) the game names.
constexpr int KEY_ESC = 1;
constexpr int KEY_BACKSPACE = 14;
constexpr int KEY_TAB = 15;
constexpr int KEY_ENTER = 28;
constexpr int KEY_CTRL = 29;
constexpr int KEY_LEFT_SHIFT = 42;
constexpr int KEY_X = 45;
constexpr int KEY_RIGHT_SHIFT = 54;
constexpr int KEY_ALT = 56;
constexpr int KEY_SPACE = 57;
constexpr int KEY_F10 = 68;
constexpr int KEY_UP = 72;
constexpr int KEY_LEFT = 75;
constexpr int KEY_RIGHT = 77;
constexpr int KEY_DOWN = 80;
constexpr int KEY_DELETE = 83;

constexpr int KEY_CODES = 128;        // scan codes 0..127 have a key_state entry that moves
constexpr int KEY_CHAR_CODES = 104;   // codes 0..103 may type; 104..127 never do
constexpr int TYPED_LINE_BYTES = 100;
constexpr int TYPED_LINE_MAX = 60;    // characters before the cursor
constexpr int32_t KEEP_ALIVE_TICKS = 300;

// Sends one keep-alive to the network peers (in a network game) while the text box waits.
// Set by the program, since the network layer sits above this one; until then it sends nothing.
extern void (*keep_alive_hook)();

// 1 while the key with that scan code is down (entries 128..255 stay 0).
extern uint8_t key_state[256];
// The line being typed: at most 60 characters, the cursor '_' and a terminating zero.
extern char typed_line[TYPED_LINE_BYTES];
extern int32_t typed_length;  // characters before the cursor
extern int32_t enter_count;   // 1 while a line is open (after the Enter that opened it)
extern int32_t line_done;     // set by the Enter that completes the line; the reader clears it
extern int32_t key_typed;     // set by every character key; the reader clears it
extern IrqHandler old_key_vector;
extern int32_t key_handler_installed;

// What each scan code types: a one-character string, or null for none; the shifted string
// holds one character per scan code, used while a Shift key is down.
extern const char* const key_chars[KEY_CHAR_CODES];
extern const char key_chars_shifted[KEY_CHAR_CODES + 1];

void key_init();
void key_close();
int key_down(int code);  // 0 for codes outside 0..255
void key_clear();
void key_handler();  // the int 9 handler

// The modal text box at (x0, y0)-(x1, y1) in 640x480 coordinates: edits `buffer` (never
// writing past `buffer_size` bytes, so at most buffer_size - 1 characters whatever the
// maximum) until Enter or until the text reaches `maximum` characters. Returns the buffer, or
// the constant " " (one blank) when Esc ended it or the machine is quitting. `background` is a
// 640x480 picture drawn under the box, or null for colour 0.
const char* key_edit_string(int32_t x0, int32_t y0, int32_t x1, int32_t y1, char* buffer, size_t buffer_size,
                            uint8_t colour, int32_t maximum, const uint8_t* background);

// The one mouse record.
struct MouseState {
  int32_t x = 0, y = 0;  // accumulated motion, 100 and 100 after mouse_init
  int32_t present = 0;
  int32_t left = 0, right = 0, middle = 0;
  int32_t sensitivity = 0;  // a setting of "player.cfg", 4 after mouse_init
  int32_t button_count = 0;  // 2 or 3
  int16_t dx = 0, dy = 0;    // the motion of the last read
};
extern MouseState mouse;

void mouse_init(MouseState* state);
void mouse_read(MouseState* state);
// The buttons alone, leaving the motion counters for the next mouse_read.
void mouse_read_buttons(MouseState* state);
