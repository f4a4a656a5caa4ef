/*
 * Runs the multi-player login screen. Enter places the 22 button rectangles, but only once the
 * intro has run, and opens page 1. Run asks for a callsign while the handle is "BLANK", then loops
 * each frame: it restores the panel, reads input, fires click on a fresh press, draws the current
 * page and any hover caption, and ticks the chat line. click either changes a link setting or
 * editable field in place, or sets current_screen and done to end the loop. show_page decides
 * which buttons respond; the page number also picks which draw routine runs.
 */
#include "frontend/login.h"

#include <cstdio>
#include <cstring>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/video.h"

LoginScreen login_screen;

namespace {
// Highest button index, so the tables and loops cover buttons 0 to 21.
constexpr int LAST_BUTTON = 21;
constexpr uint8_t TEXT_COLOUR = 252;
constexpr uint8_t LINK_COLOUR = 47;
constexpr uint8_t CHOSEN_COLOUR = 255;
// Indexed by button - 8, so buttons 8, 9 and 10 pick 9600, 19200 and 38400.
constexpr int32_t BAUDS[3] = {9600, 19200, 38400};

struct Rect {
  int32_t x1, y1, x2, y2;
};
// One rectangle per button number. Enter registers them as hit areas, and the draw routines
// outline and label the same rectangles.
constexpr Rect BUTTONS[LAST_BUTTON + 1] = {
    {343, 144, 359, 161}, {418, 144, 434, 161}, {224, 104, 398, 120}, {224, 138, 398, 154}, {148, 144, 168, 161},
    {178, 144, 198, 161}, {208, 144, 228, 161}, {238, 144, 258, 161}, {177, 210, 221, 226}, {172, 232, 226, 249},
    {172, 255, 226, 272}, {305, 291, 441, 306}, {224, 174, 398, 190}, {224, 209, 398, 225}, {566, 61, 639, 364},
    {305, 316, 441, 331}, {224, 244, 398, 260}, {260, 349, 380, 366}, {0, 0, 20, 400},     {2, 52, 83, 372},
    {224, 279, 398, 295}, {224, 313, 398, 329}};
// The buttons of each page; 14, 17, 18 and 19 belong to both.
constexpr int PAGE_1[] = {2, 3, 12, 13, 14, 16, 17, 18, 19, 20, 21};
constexpr int PAGE_2[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 17, 18, 19};
// Only page 1 is labelled from this table; draw_page_2 writes its own texts.
constexpr struct {
  int button;
  const char* label;
} PAGE_1_LABELS[] = {{2, "Login to Network Game"}, {3, "Login to Serial Game"}, {12, "Dial Modem"},
                     {13, "Answer Modem"},          {16, "Options"},              {20, "Change Callsign"},
                     {21, "Single Player Game"}};

// The inequalities are strict, so a cursor lying exactly on an edge counts as outside.
bool inside(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x1 < cursor_x && cursor_x < x2 && y1 < cursor_y && cursor_y < y2;
}

void outline(int button, uint8_t colour) {
  const Rect& r = BUTTONS[button];
  draw_rect_outline(r.x1, r.y1, r.x2, r.y2, colour);
}

// Sums the per-glyph widths, indexed by the unsigned byte. draw_page_1 uses the total to centre
// labels: button 2 spans 224..398, so its midpoint is 311; a 100-wide label starts at 261.
int32_t text_width(const char* text) {
  int32_t w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) w += font_widths_hi[*p];
  return w;
}

}  // namespace

// Every button is switched off first, then only the listed ones get Button_Enabled(). Any n other
// than 1 selects page 2's list.
void LoginScreen::show_page(int32_t n) {
  page = n;
  for (int i = 0; i <= LAST_BUTTON; ++i) buttons[i].enabled = 0;
  const int* first = n == 1 ? std::begin(PAGE_1) : std::begin(PAGE_2);
  const int* last = n == 1 ? std::end(PAGE_1) : std::end(PAGE_2);
  for (const int* b = first; b != last; ++b) buttons[*b].enabled = Button_Enabled();
}

void LoginScreen::Enter() {
  own_id = 0;
  last_player_id = 0;
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  done = 0;
  last_button = LAST_BUTTON;
  page = 1;
  Load_Screen_Picture("multplay");
  if (intro_done) {
    for (int i = 0; i <= LAST_BUTTON; ++i) {
      const Rect& r = BUTTONS[i];
      Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
    }
    // This must follow the Set_Button loop. That loop hands every button the same enabled value,
    // and only show_page narrows the set to page 1's buttons.
    show_page(1);
    Start_Campaign();
  }
  // With play_mode 0, Chat_Tick only clears enter_count, so no chat line runs on this screen.
  play_mode = 0;
}

void LoginScreen::Draw_Background() {
  Restore_Cursor_Area();
}

// Draws the prompt and presents it before editing. The caller restores the background first, as
// case 20 does.
void LoginScreen::edit_callsign(const char* prompt) {
  draw_text_hi(prompt, 275, 186, TEXT_COLOUR);
  present_frame();
  Edit_Text_Field(*this, player_handle, sizeof player_handle, 275, 206, 475, 222, TEXT_COLOUR, PLAYER_HANDLE_CHARS,
                  nullptr);
}

// Restores the background first, so the field is drawn over a clean frame instead of page 2's
// texts.
void LoginScreen::edit_phone_number() {
  copy_full_frame(screen_background);
  draw_text_hi("Enter New Phone Number", 250, 186, TEXT_COLOUR);
  present_frame();
  Edit_Text_Field(*this, phone_number, sizeof phone_number, 250, 206, 441, 222, TEXT_COLOUR, PHONE_NUMBER_CHARS,
                  nullptr);
}

// Shows the current phone number below the field, which sits where page 2 prints the init string.
void LoginScreen::edit_init_string() {
  copy_full_frame(screen_background);
  draw_text_hi(phone_number, 310, 319, LINK_COLOUR);
  draw_text_hi("Enter New Init String", 236, 345, TEXT_COLOUR);
  present_frame();
  Edit_Text_Field(*this, modem_init_string, sizeof modem_init_string, 310, 294, 441, 306, LINK_COLOUR,
                  MODEM_INIT_CHARS, nullptr);
}

// Out-of-range indices are ignored with no sound. leave sets done, so Run's loop ends after this
// click.
void LoginScreen::click(int32_t button) {
  if (button < 0 || button > LAST_BUTTON) return;
  Play_Sound(SOUND_CLICK);
  auto leave = [this](int32_t id) {
    current_screen = id;
    done = 1;
  };
  switch (button) {
    case 0:
      // Wraps around: a step down from IPX_SOCKET_BASE goes to IPX_SOCKET_LAST. Case 1 mirrors
      // this upward.
      ipx_socket = ipx_socket <= IPX_SOCKET_BASE ? IPX_SOCKET_LAST : ipx_socket - 1;
      break;
    case 1:
      ipx_socket = ipx_socket >= IPX_SOCKET_LAST ? IPX_SOCKET_BASE : ipx_socket + 1;
      break;
    case 2:
      leave(SCREEN_NET_SEARCH);
      break;
    case 3:
      leave(SCREEN_SERIAL_LOGIN);
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      // Ports are stored from 0; page 2 labels port 0 as "1".
      link_com_port = button - 4;
      break;
    case 8:
    case 9:
    case 10:
      link_baud = BAUDS[button - 8];
      break;
    case 11:
      edit_init_string();
      break;
    case 12:
      edit_phone_number();
      // Only a result of exactly 1 moves on; any other value stays on this screen.
      if (modem_dial() == 1) leave(SCREEN_SERIAL_LOGIN);
      break;
    case 13:
      if (modem_answer()) leave(SCREEN_SERIAL_LOGIN);
      break;
    // Buttons 14 and 19 are the two side rectangles that Run captions "Exit"; both lead to the
    // station with the campaign restarted.
    case 14:
    case 19:
      Start_Campaign();
      leave(SCREEN_STATION);
      break;
    case 15:
      edit_phone_number();
      break;
    case 16:
      show_page(2);
      break;
    case 17:
      show_page(1);
      break;
    case 18:
      leave(SCREEN_NET_SETUP);
      break;
    case 20:
      copy_full_frame(screen_background);
      edit_callsign("Enter New Callsign");
      break;
    case 21:
      // Set just before leaving; Run clears it again each time the screen is entered.
      solo_game = 1;
      leave(SCREEN_NET_SEARCH);
      break;
    default:
      break;
  }
  // The edits drew over the page: the next frame starts from the whole background.
  copy_full_frame(screen_background);
}

void LoginScreen::draw_page_1() {
  for (const auto& l : PAGE_1_LABELS) {
    const Rect& r = BUTTONS[l.button];
    outline(l.button, TEXT_COLOUR);
    draw_text_hi(l.label, (r.x1 + r.x2) / 2 - text_width(l.label) / 2, r.y1 + 3, TEXT_COLOUR);
  }
}

// The chosen port and baud are drawn in CHOSEN_COLOUR. The socket is printed in hexadecimal.
void LoginScreen::draw_page_2() {
  char text[16];
  for (int b : {0, 1, 8, 9, 10, 11, 15}) outline(b, LINK_COLOUR);
  draw_text_hi("-", BUTTONS[0].x1 + 5, BUTTONS[0].y1 + 3, LINK_COLOUR);
  draw_text_hi("+", BUTTONS[1].x1 + 5, BUTTONS[1].y1 + 3, LINK_COLOUR);
  for (int i = 0; i < 4; ++i) {
    const uint8_t colour = link_com_port == i ? CHOSEN_COLOUR : LINK_COLOUR;
    outline(4 + i, colour);
    std::snprintf(text, sizeof text, "%d", i + 1);
    draw_text_hi(text, BUTTONS[4 + i].x1 + 6, BUTTONS[4 + i].y1 + 3, colour);
  }
  draw_text_hi("Socket Number", 357, 128, TEXT_COLOUR);
  std::snprintf(text, sizeof text, "%x", ipx_socket);
  draw_text_hi(text, 366, 146, TEXT_COLOUR);
  draw_text_hi("Comm Port", 170, 128, TEXT_COLOUR);
  draw_text_hi("Baud Rate", 170, 195, TEXT_COLOUR);
  draw_text_hi("9600", 185, 213, link_baud == 9600 ? CHOSEN_COLOUR : LINK_COLOUR);
  draw_text_hi("19200", 182, 236, link_baud == 19200 ? CHOSEN_COLOUR : LINK_COLOUR);
  draw_text_hi("38400", 182, 259, link_baud == 38400 ? CHOSEN_COLOUR : LINK_COLOUR);
  draw_text_hi("Modem Init String", 170, 293, TEXT_COLOUR);
  draw_text_hi("Phone Number", 187, 319, TEXT_COLOUR);
  draw_text_hi(modem_init_string, 310, 294, LINK_COLOUR);
  draw_text_hi(phone_number, 310, 319, LINK_COLOUR);
  draw_rect_outline(260, 343, 380, 360, TEXT_COLOUR);
  draw_text_hi("Return To Login", 275, 346, TEXT_COLOUR);
}

void LoginScreen::Run() {
  // Before the intro has run the login has nothing to offer: the tick goes on to the station.
  if (!intro_done) {
    current_screen = SCREEN_STATION;
    return;
  }
  solo_game = 0;
  Draw_Background();
  caption_was_shown = !caption_shown;
  if (std::strcmp(player_handle, "BLANK") == 0) {
    copy_full_frame(screen_background);
    draw_text_hi("Enter Callsign", 275, 186, TEXT_COLOUR);
    present_frame();
    if (!Edit_Text_Field(*this, player_handle, sizeof player_handle, 275, 206, 475, 222, TEXT_COLOUR,
                         PLAYER_HANDLE_CHARS, nullptr))
      std::snprintf(player_handle, sizeof player_handle, "%s", "BLANK");
    for (StreakEntry* table : {best_kill_streaks, best_death_streaks})
      for (int i = 0; i < BEST_STREAKS; ++i) table[i] = StreakEntry{};
    copy_full_frame(screen_background);
  }
  Close_Network();
  // A one-shot request: it is cleared, and the loop is skipped straight to the network search.
  if (quick_net_start) {
    quick_net_start = 0;
    current_screen = SCREEN_NET_SEARCH;
    done = 1;
  }
  while (!done && !machine_quit_requested()) {
    Draw_Background();
    // Restores the central panel every frame, so page texts and captions never pile up.
    copy_rect_hi(screen_background, 107, 38, 531, 378);
    Front_End_Input(*this);
    hovered_button = Find_Button(*this, cursor_x, cursor_y);
    const bool down = Click_Down();
    // Fires only on the frame the press begins: for frames down, down, up, click runs once.
    if (down && !click_latch) click(hovered_button);
    click_latch = down ? 1 : 0;
    // Leaves before drawing, so the page is not painted over the next screen's start.
    if (done) break;
    if (page == 1) draw_page_1();
    else draw_page_2();
    caption_shown = 0;
    // These rectangles match buttons 19 and 14; caption_shown records whether a caption was drawn
    // this frame.
    if (inside(2, 52, 83, 372)) {
      draw_text_hi("Exit", 19, 177, CHOSEN_COLOUR);
      caption_shown = 1;
    } else if (inside(566, 61, 639, 364)) {
      draw_text_hi("Exit", 577, 177, CHOSEN_COLOUR);
      caption_shown = 1;
    } else if (page == 2 && inside(468, 435, 601, 468)) {
      draw_text_hi("Previous Page", 496, 442, CHOSEN_COLOUR);
      caption_shown = 1;
    }
    Draw_Mouse_Cursor();
    Chat_Tick();
    Idle();
    present_frame();
  }
}

void LoginScreen::Leave() {}
