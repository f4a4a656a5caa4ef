/*
 * Keeps the table of held keys and a typed text line from inside the int 9 handler, and reads the
 * mouse through the mouse driver's real-mode interrupt. key_init locks every variable the handler
 * writes, saves the previous vector the first time and installs key_handler; key_close restores
 * that vector and unlocks the same list. Each keyboard interrupt brings one byte, which marks a
 * key up or down and passes presses to typed_press, the line editor. key_edit_string does not use
 * the typed line: it polls key_state itself and finds presses by comparing it with its own
 * snapshot.
 */
#include "platform/keyboard.h"

#include <cstring>

#include "platform/dpmi.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

uint8_t key_state[256];
char typed_line[TYPED_LINE_BYTES];
int32_t typed_length = 0;
int32_t enter_count = 0;
int32_t line_done = 0;
int32_t key_typed = 0;
IrqHandler old_key_vector;
int32_t key_handler_installed = 0;
// An empty lambda, so key_edit_string can call the hook before the program sets one.
void (*keep_alive_hook)() = [] {};
MouseState mouse;

const char* const key_chars[KEY_CHAR_CODES] = {
    "0",     nullptr, "1",     "2",     "3",     "4",     "5",     "6",      // 0..7
    "7",     "8",     "9",     "0",     "-",     "=",     " ",     " ",      // 8..15
    "q",     "w",     "e",     "r",     "t",     "y",     "u",     "i",      // 16..23
    "o",     "p",     "[",     "]",     nullptr, nullptr, "a",     "s",      // 24..31
    "d",     "f",     "g",     "h",     "j",     "k",     "l",     ";",      // 32..39
    "'",     "`",     nullptr, "\\",    "z",     "x",     "c",     "v",      // 40..47
    "b",     "n",     "m",     ",",     ".",     "/",     nullptr, nullptr,  // 48..55
    nullptr, " ",     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 56..63
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 64..71
    nullptr, nullptr, "-",     nullptr, nullptr, nullptr, "+",     nullptr,  // 72..79
    nullptr, nullptr, nullptr, " ",     nullptr, nullptr, nullptr, nullptr,  // 80..87
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 88..95
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 96..103
};

// One character per scan code 0..103; blanks where the code types nothing shifted.
const char key_chars_shifted[KEY_CHAR_CODES + 1] =
    "  !@#$%^&*()_+  "          // 0..15
    "QWERTYUIOP{}  AS"          // 16..31
    "DFGHJKL:\"~ |ZXCV"         // 32..47
    "BNM<>?          "          // 48..63
    "                "          // 64..79
    "                "          // 80..95
    "        ";                 // 96..103

namespace {

constexpr uint16_t KEYBOARD_DATA = 0x60;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint8_t KEYBOARD_RESET = 0xFF;
constexpr uint8_t EXTENDED_PREFIX = 0xE0;
constexpr uint8_t KEYBOARD_INT = 9;

bool shift_down() { return key_state[KEY_LEFT_SHIFT] || key_state[KEY_RIGHT_SHIFT]; }

// The character a press of `code` types, or 0 for none.
char typed_char(int code) {
  if (code < 0 || code >= KEY_CHAR_CODES || !key_chars[code]) return 0;
  // Both tables are indexed by the same code: code 2 gives '1', or '!' with Shift down; a blank in
  // the shifted table comes back as a space, not 0.
  return shift_down() ? key_chars_shifted[code] : key_chars[code][0];
}

// Characters are added whether or not an Enter has opened a line; Enter and Backspace/Delete never
// set key_typed.
void typed_press(int code) {
  // The line is the handler's own; a reader may have left its length out of range.
  if (typed_length < 0) typed_length = 0;
  if (code == KEY_ENTER) {
    // Enter alternates: the first clears the line to a lone cursor, and the second puts the
    // terminator where the cursor was and sets line_done.
    if (++enter_count == 1) {
      std::memset(typed_line, 0, TYPED_LINE_MAX);
      typed_line[0] = '_';
      line_done = 0;
      typed_length = 0;
    } else {
      enter_count = 0;
      line_done = 1;
      typed_line[typed_length > TYPED_LINE_MAX ? TYPED_LINE_MAX : typed_length] = 0;
    }
    return;
  }
  // The length is clamped to 60 first, so the cursor and terminator land at index 60 and 61 at
  // most, inside the 100-byte line.
  if (code == KEY_BACKSPACE || code == KEY_DELETE) {
    if (typed_length > 0) {
      if (typed_length > TYPED_LINE_MAX) typed_length = TYPED_LINE_MAX;
      --typed_length;
      typed_line[typed_length] = '_';
      typed_line[typed_length + 1] = 0;
    }
    return;
  }
  char c = typed_char(code);
  if (!c) return;
  key_typed = 1;
  // A full line scrolls: at length 60 the first character is dropped and the new one goes in at
  // 59, the cursor at 60 and the zero at 61, leaving the length at 60.
  if (typed_length >= TYPED_LINE_MAX) {
    std::memmove(typed_line, typed_line + 1, TYPED_LINE_MAX - 1);
    typed_length = TYPED_LINE_MAX - 1;
  }
  typed_line[typed_length] = c;
  typed_line[typed_length + 1] = '_';
  typed_line[typed_length + 2] = 0;
  ++typed_length;
}

// The variables the handler writes, locked so it never touches memory that could be paged.
struct LockedRegion {
  const void* address;
  uint32_t size;
};
// key_init locks and key_close unlocks this same list, so every lock is paired with an unlock.
const LockedRegion handler_data[] = {
    {key_state, sizeof key_state},       {typed_line, sizeof typed_line}, {&typed_length, sizeof typed_length},
    {&enter_count, sizeof enter_count}, {&line_done, sizeof line_done},   {&key_typed, sizeof key_typed},
};

// The text box's rectangle, cleared to the background picture or to colour 0.
void clear_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* background) {
  // The cleared area reaches 2 pixels past the box on the left, right and bottom, and 3 pixels
  // above it.
  if (background) {
    copy_rect_hi(background, x0 - 2, y0 - 3, x1 + 2, y1 + 2);
  } else {
    fill_rect_hi(x0 - 2, y0 - 3, x1 + 2, y1 + 2, 0);
  }
}

}  // namespace

void key_handler() {
  uint8_t byte = inp(KEYBOARD_DATA);
  // The 0xE0 prefix is skipped, so the byte after it arrives as an ordinary code and an extended
  // key sets the same entry as the key that shares its code. Bit 7 marks a release, so entries
  // 128..255 are never set.
  if (byte != EXTENDED_PREFIX) {
    if (byte & 0x80) {
      key_state[byte - 0x80] = 0;
    } else {
      key_state[byte] = 1;
      typed_press(byte);
    }
  }
  // This is sent for every byte, the prefix included; without it the interrupt controller holds
  // back further interrupts of this level.
  outp(PIC_COMMAND, END_OF_INTERRUPT);
}

void key_init() {
  outp(KEYBOARD_DATA, KEYBOARD_RESET);
  std::memset(key_state, 0, KEY_CODES);
  // The locks come before the vector is set, so the handler never runs on memory that is not yet
  // locked.
  for (const LockedRegion& r : handler_data) dpmi_lock_region(r.address, r.size);
  // A second call must not take our own handler for the one to restore.
  if (!key_handler_installed) old_key_vector = machine_get_pm_vector(KEYBOARD_INT);
  machine_set_pm_vector(KEYBOARD_INT, key_handler);
  key_handler_installed = 1;
  std::memset(typed_line, 0, sizeof typed_line);
  typed_length = 0;
}

void key_close() {
  if (!key_handler_installed) return;
  machine_set_pm_vector(KEYBOARD_INT, old_key_vector);
  key_handler_installed = 0;
  // The vector is restored before the unlock, so the handler can no longer run on memory that may
  // be paged.
  for (const LockedRegion& r : handler_data) dpmi_unlock_region(r.address, r.size);
}

int key_down(int code) { return code >= 0 && code < 256 ? key_state[code] : 0; }

void key_clear() { std::memset(key_state, 0, KEY_CODES); }

// Ends on Enter, or as soon as the text reaches the limit. When maximum is 0 or less the loop
// never runs and the buffer comes back empty.
const char* key_edit_string(int32_t x0, int32_t y0, int32_t x1, int32_t y1, char* buffer, size_t buffer_size,
                            uint8_t colour, int32_t maximum, const uint8_t* background) {
  // Static, so the pointer returned for a cancel stays valid after the call.
  static const char cancelled[] = " ";
  if (!buffer || buffer_size == 0) return cancelled;
  // Text, cursor and terminator stay inside the buffer: the cursor is left out when only the
  // terminator fits, and the text never grows past buffer_size - 1.
  int32_t limit = maximum;
  // For example, buffer_size 8 with maximum 20 gives a limit of 7. The seventh character then
  // finds 8 < 8 false in end_text, so only the terminator follows it.
  if (limit > 0 && size_t(limit) > buffer_size - 1) limit = static_cast<int32_t>(buffer_size - 1);
  auto end_text = [&](int32_t length) {
    if (size_t(length) + 1 < buffer_size) {
      buffer[length] = '_';
      buffer[length + 1] = 0;
    } else {
      buffer[length] = 0;
    }
  };

  int32_t last_keep_alive = rtl_clock();
  int32_t length = 0;
  end_text(0);
  clear_box(x0, y0, x1, y1, background);
  present_frame();

  // The snapshot starts all up, so a key already held when the box opens counts as a press on the
  // first pass.
  uint8_t previous[KEY_CODES] = {};
  bool entered = false;
  while (!entered && length < limit) {
    if (rtl_clock() - last_keep_alive > KEEP_ALIVE_TICKS) {
      keep_alive_hook();
      last_keep_alive = rtl_clock();
    }
    // Once Enter or the limit stops this pass, the codes after it are not looked at and their
    // snapshot entries stay as they were.
    for (int code = 0; code < KEY_CODES && !entered && length < limit; ++code) {
      bool now = key_state[code] != 0;
      bool pressed = now && !previous[code];
      previous[code] = now;
      if (!pressed) continue;
      // The buffer keeps whatever was typed, with its cursor.
      if (code == KEY_ESC) return cancelled;
      if (code == KEY_ENTER) {
        entered = true;
      } else if (code == KEY_BACKSPACE || code == KEY_DELETE || code == KEY_LEFT) {
        // end_text puts the cursor over the removed character and a zero after it.
        if (length > 0) end_text(--length);
      } else if (char c = typed_char(code)) {
        buffer[length++] = c;
        end_text(length);
      }
    }
    draw_text_hi(buffer, x0, y0, colour);
    present_frame();
    // The box is cleared after the frame is shown, so the next pass draws onto a clean background.
    clear_box(x0, y0, x1, y1, background);
    // Closing the window while the box waits leaves it as Esc would.
    if (machine_quit_requested()) return cancelled;
  }
  // The terminator replaces the cursor.
  buffer[length] = 0;
  return buffer;
}

void mouse_init(MouseState* state) {
  RealModeRegs regs{};
  regs.eax = 0x0000;
  dpmi_mouse_int(&regs);
  // Mouse function 0 resets the driver and reports the button count in BX; 3 is kept, and any
  // other value is taken as 2.
  state->button_count = lo16(regs.ebx) == 3 ? 3 : 2;
  state->x = state->y = 100;
  state->dx = state->dy = 0;
  state->present = 1;
  state->sensitivity = 4;
}

void mouse_read_buttons(MouseState* state) {
  RealModeRegs regs{};
  regs.eax = 0x0003;
  dpmi_mouse_int(&regs);
  uint16_t buttons = lo16(regs.ebx);
  state->left = buttons & 1;
  state->right = (buttons >> 1) & 1;
  // Function 3 reports the buttons in bits 0, 1 and 2 of BX; the middle one is read only on a
  // three-button mouse.
  state->middle = state->button_count == 3 ? (buttons >> 2) & 1 : 0;
}

void mouse_read(MouseState* state) {
  mouse_read_buttons(state);
  RealModeRegs regs{};
  // Function 0Bh returns the motion since its last call as signed 16-bit counts in CX and DX.
  regs.eax = 0x000B;
  dpmi_mouse_int(&regs);
  state->dx = static_cast<int16_t>(lo16(regs.ecx));
  state->dy = static_cast<int16_t>(lo16(regs.edx));
  // Accumulators wrap rather than overflow.
  state->x = static_cast<int32_t>(static_cast<uint32_t>(state->x) + static_cast<uint32_t>(state->dx));
  state->y = static_cast<int32_t>(static_cast<uint32_t>(state->y) + static_cast<uint32_t>(state->dy));
}
