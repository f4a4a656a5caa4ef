// The screen framework: the base of every menu screen, the screen objects by id, the common
// per-frame input, the button hit test, the cursor, the transitions and the waits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/campaign_state.h"

constexpr int NUM_BUTTONS = 118;
constexpr int32_t NO_BUTTON = 255;
constexpr int NUM_SCREEN_IDS = 28;  // 0..27
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

struct Button {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t enabled = 0;
};

class Screen {
 public:
  Screen() = default;
  virtual ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Waits n seconds while keeping the lobby alive; the same for every screen.
  void Pause(int32_t seconds);
  virtual void Enter() {}
  virtual void Leave() {}
  virtual void Run() {}
  virtual void Draw_Background() {}
  virtual void Draw_Net_Status();
  // The between-missions message pump; it ends with Draw_Net_Status.
  virtual void Idle();
  // The status area and the cursor's old and new places from the background; the whole
  // background when a caption came or went.
  void Restore_Cursor_Area();

  int32_t done = 0;
  int32_t exit_confirm = 0;
  int32_t caption_shown = 0;
  int32_t caption_was_shown = 0;
  int32_t last_button = 0;
  int32_t click_latch = 0;
  int32_t old_cursor_x = 0, old_cursor_y = 0;
  int32_t hovered_button = NO_BUTTON;
  int32_t settings_applied = 0;
  Button buttons[NUM_BUTTONS];
};

extern int32_t previous_screen;
extern int32_t skip_transition;
extern int32_t cursor_x, cursor_y;  // 640x480, held to 10..629 x 10..469
extern int32_t esc_latch;
extern uint8_t net_exit_armed;
extern int32_t intro_done;
extern uint8_t (&screen_background)[SCREEN_WIDTH * SCREEN_HEIGHT];  // the tactical picture's buffer
extern uint8_t screen_palette[768];

// The object that runs screen id n: the ship room's for an id without one of its own or
// outside 0..27; null for the ids the tick handles itself (0, 11, 15, 16).
Screen* Screen_Object(int32_t id);

void Front_End_Input(Screen& screen);
// The click: the "Primary Fire" binding or the mouse's left button.
bool Click_Down();
// Once a press: while the click is down, act(fresh) runs on each frame, `fresh` only on the
// first; the latch then follows the click as it stands after the act, so that a press acts
// once and one let go during the act is not held.
template <typename Act>
void Each_Click(Screen& screen, Act act) {
  if (Click_Down()) act(screen.click_latch == 0);
  screen.click_latch = Click_Down() ? 1 : 0;
}
// A key or button still down when a screen starts, or when a film it plays is skipped, was
// pressed for what came before: latch it, so that it acts only after it has been let go.
void Latch_Held_Input(Screen& screen);
// The text box over a copy of `field` (`size` bytes): an accepted text replaces the field, Esc
// leaves it as it was; true when accepted. The key that ended the box is still down when it
// returns and is latched, so that the screen does not take it for a fresh press.
bool Edit_Text_Field(Screen& screen, char* field, size_t size, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     uint8_t colour, int32_t maximum, const uint8_t* background);
int32_t Find_Button(const Screen& screen, int32_t x, int32_t y);
void Set_Button(Screen& screen, int32_t i, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t enabled);
void Draw_Mouse_Cursor();
void Play_Transition(int32_t from, int32_t to);
// Loads "<name>.pcx" and "<name>.pal" from the screens folder into screen_background and
// screen_palette, and sets the palette over a black frame; a screen whose palette file has
// another name gives it ("<palette_name>.pal").
void Load_Screen_Picture(const char* name, const char* palette_name = nullptr);
// A square picture of `size` pixels from the screens folder, for the blit_sprite routines;
// free it with std::free. Any other size is refused naming the file.
uint8_t* Load_Screen_Sprite(const char* file, int32_t size);
// Whether a launch may go ahead; when not, says so for a second.
bool Launch_Allowed();
// A plain wait on the clock, for a message that stands while nothing else runs; a window
// close ends it early.
void wait_ticks(int32_t ticks);
void wait_seconds(int32_t seconds);

// draw_text_hi of as much of the text as ends by x `right` (640x480); returns the pen x after it.
int32_t Draw_Text_Fitted(const char* text, int32_t x, int32_t y, uint8_t colour, int32_t right);

int32_t Button_Enabled();
uint8_t No_Player_Index();

// The binding that leaves a screen, and the one that clicks.
constexpr int EXIT_BINDING = 34;
constexpr int CLICK_BINDING = 0;

// The between-missions services' clocks back to the start (tests and benchmarks).
void idle_reset();
// Back to the start state (tests and benchmarks): the framework's globals and screen objects.
void screens_reset();
