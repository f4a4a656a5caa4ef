/*
 * Runs two menu screens, the space station and the ship room, each through Enter, Run and Leave.
 * Enter lays out eight buttons from a rectangle table and loads the room picture. Run repeats one
 * frame until done is set or a quit is requested: it redraws the background, takes input, finds
 * the hovered button, passes fresh clicks to click(), draws that button's caption, then ends the
 * frame. click() picks the next screen through leave_to, which only sets current_screen and done,
 * so the current frame still finishes. The station's first Enter also runs the game's one-time
 * start-up, guarded by station_initialised.
 */
#include "frontend/station.h"

#include <cstdlib>

#include "frontend/arming.h"
#include "frontend/frontend.h"
#include "frontend/graphics.h"
#include "frontend/lobby.h"
#include "frontend/options.h"
#include "frontend/squad.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/video.h"

// Set by the first StationScreen::Enter; station_reset clears it so the next Enter repeats the
// start-up reads.
int32_t station_initialised = 0;
StationScreen station_screen;
ShipRoomScreen ship_room_screen;

namespace {
constexpr uint8_t CAPTION_COLOUR = 255;

struct Rect {
  int32_t x1, y1, x2, y2;
};

// The index is the button number that click() and Run's caption switch use: 0 campaign, 1 options,
// 2 graphics, 3 multi-player, 4 and 7 exit, 5 training; 6 is set disabled in Enter.
constexpr Rect STATION_BUTTONS[8] = {{0, 72, 164, 420},    {175, 193, 212, 257}, {184, 261, 215, 315},
                                     {262, 124, 396, 301}, {90, 424, 449, 479},  {444, 124, 639, 292},
                                     {503, 2, 583, 81},    {338, 14, 412, 48}};
// The areas that change from frame to frame: the captions and the version.
constexpr Rect STATION_DIRTY[] = {{170, 190, 250, 323}, {252, 162, 392, 262}, {500, 10, 593, 80},
                                  {490, 175, 630, 241}, {1, 150, 131, 314},   {345, 20, 410, 80},
                                  {190, 393, 490, 479}};

// Indexed like ShipRoomScreen::click's cases; Run also places the Arming Bay caption from entry 4.
constexpr Rect SHIP_ROOM_BUTTONS[8] = {{111, 109, 251, 254}, {257, 90, 498, 256}, {564, 210, 600, 276},
                                       {559, 115, 604, 172}, {3, 325, 181, 373},  {126, 419, 535, 479},
                                       {0, 93, 79, 282},     {538, 17, 601, 47}};


// The loop stops only at its next test of done, so captions and end_frame still run for this
// frame.
void leave_to(Screen& screen, int32_t id) {
  current_screen = id;
  screen.done = 1;
}

// Run clears caption_shown before the captions each frame, so afterwards it tells whether this
// frame drew one.
void caption(Screen& screen, const char* text, int32_t x, int32_t y) {
  draw_text_hi(text, x, y, CAPTION_COLOUR);
  screen.caption_shown = 1;
}

// The end of a frame: the lobby, then the picture.
void end_frame(Screen& screen) {
  // The lobby's chat goes first, then the screen's idle work, and only then is the frame shown.
  Chat_Tick();
  screen.Idle();
  present_frame();
}

}  // namespace

// --- Station ---

void StationScreen::Enter() {
  clip_window = {0, 319, 0, 198};
  // The order matters: the volumes and graphics settings are applied only after both config files
  // are read, so the files' values take effect.
  if (!station_initialised) {
    station_initialised = 1;
    Init_Chassis_Layouts();
    New_Game();
    Read_Graphix_Cfg();
    Read_Options_Cfg();
    Set_Sound_Volumes(effects_volume_setting, music_volume_setting);
    Apply_Graphics_Settings();
  }
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  exit_confirm = 0;
  // 8 lies outside buttons 0..7.
  last_button = 8;
  click_latch = 0;
  done = 0;
  for (int i = 0; i < 8; ++i) {
    const Rect& r = STATION_BUTTONS[i];
    // Button 6 gets 0 where the others get Button_Enabled().
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, i == 6 ? 0 : Button_Enabled());
  }
  Load_Screen_Picture("spacstat");
  // Frees any picture from an earlier entry before loading again; std::free on nullptr does
  // nothing.
  std::free(exit_picture);
  exit_picture = Load_Screen_Sprite("spacexit.pcx", 64);
}

void StationScreen::Draw_Background() {
  // Copies back only the areas that change each frame, not the whole picture.
  Restore_Cursor_Area();
  for (const Rect& r : STATION_DIRTY) copy_rect_hi(screen_background, r.x1, r.y1, r.x2, r.y2);
}

void StationScreen::show_exit_picture() {
  // Nothing is drawn if the sprite failed to load.
  if (exit_picture) blit_sprite64(exit_picture, 347, 11);
}

// The first press shows the warning and waits up to 100 rtl_clock ticks. click_latch starts at 1,
// so the button still held from that press does not end the wait. Only a release followed by a new
// press breaks out early. A later press with exit_confirm set leaves to SCREEN_CLOSING.
void StationScreen::exit_first_form() {
  if (!exit_confirm) {
    draw_text_hi("Warning: ESC exits to DOS", 200, 430, CAPTION_COLOUR);
    draw_text_hi("Hit ESC again to confirm", 200, 450, CAPTION_COLOUR);
    show_exit_picture();
    present_frame();
    click_latch = 1;
    const int32_t start = rtl_clock();
    while (rtl_clock() - start < 100 && !machine_quit_requested()) {
      rtl_delay(10);
      poll_controls(&controls);
      if (!controls.bindings[CLICK_BINDING].state) click_latch = 0;
      else if (!click_latch) break;
    }
    exit_confirm = 1;
    return;
  }
  Play_Sound(SOUND_CLICK);
  show_exit_picture();
  present_frame();
  exit_confirm = 0;
  leave_to(*this, SCREEN_CLOSING);
}

// Like exit_first_form, but the click sounds on both presses and the warning holds for a fixed
// second with no early end.
void StationScreen::exit_second_form() {
  Play_Sound(SOUND_CLICK);
  if (!exit_confirm) {
    draw_text_hi("Warning: ESC exits to DOS", 230, 430, CAPTION_COLOUR);
    draw_text_hi("Hit ESC again to confirm", 230, 450, CAPTION_COLOUR);
    show_exit_picture();
    present_frame();
    wait_seconds(1);
    exit_confirm = 1;
    return;
  }
  show_exit_picture();
  present_frame();
  exit_confirm = 0;
  leave_to(*this, SCREEN_CLOSING);
}

void StationScreen::click(int32_t button) {
  // Indexed by button; slot 4 holds -1 and is never read, since button 4 goes to exit_first_form.
  static constexpr int32_t TARGETS[6] = {SCREEN_SHIP_ROOM, SCREEN_OPTIONS, SCREEN_GRAPHICS,
                                         SCREEN_LOGIN,     -1,             SCREEN_INSTRUCTIONS};
  switch (button) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
      Play_Sound(SOUND_CLICK);
      leave_to(*this, TARGETS[button]);
      break;
    case 4:
      exit_first_form();
      break;
    case 7:
      exit_second_form();
      break;
    default:
      break;
  }
}

void StationScreen::Run() {
  Close_Network();
  // The network is closed first; a quick start then goes straight to the login screen without
  // drawing a frame.
  if (quick_net_start) {
    leave_to(*this, SCREEN_LOGIN);
    return;
  }
  while (!done && !quit_game && !machine_quit_requested()) {
    Draw_Background();
    // Before the input, so that the frames the exit warnings present show it too.
    draw_text_hi("Version#", 512, 20, CAPTION_COLOUR);
    draw_text_hi("1.14", 527, 35, CAPTION_COLOUR);
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    // The button under the cursor this frame receives every fresh click; clicks that are not fresh
    // do nothing.
    hovered_button = Find_Button(*this, cursor_x, cursor_y);
    Each_Click(*this, [&](bool fresh) {
      if (fresh) click(hovered_button);
    });
    caption_shown = 0;
    switch (hovered_button) {
      case 0:
        caption(*this, "Go on Campaign", 16, 216);
        break;
      case 1:
        caption(*this, "Options", 180, 220);
        break;
      case 2:
        caption(*this, "Graphics &", 180, 283);
        caption(*this, "Realism", 180, 295);
        break;
      case 3:
        caption(*this, "Multi-Player Control", 281, 203);
        break;
      case 4:
        caption(*this, "Exit to DOS", 280, 444);
        break;
      case 7:
        caption(*this, "Exit to DOS", 215, 444);
        break;
      case 5:
        caption(*this, "Training", 485, 180);
        break;
      default:
        break;
    }
    end_frame(*this);
  }
}

void StationScreen::Leave() {
  // A voice still playing is kept only when going on to the instructions.
  if (current_screen != SCREEN_INSTRUCTIONS && sound_playing[VOICE_SOUND]) Stop_Sound(VOICE_SOUND);
  std::free(exit_picture);
  exit_picture = nullptr;
  previous_screen = SCREEN_STATION;
}

// --- Ship room ---

void ShipRoomScreen::Enter() {
  clip_window = {0, 319, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  // Cleared on entry; while it is set, Run shows the second-ESC warning.
  net_exit_armed = 0;
  done = 0;
  last_button = 8;
  click_latch = 0;
  for (int i = 0; i < 8; ++i) {
    const Rect& r = SHIP_ROOM_BUTTONS[i];
    Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled());
  }
  Load_Screen_Picture("shiproom");
}

// Unlike the station, the whole frame is copied each time.
void ShipRoomScreen::Draw_Background() { copy_full_frame(screen_background); }

void ShipRoomScreen::click(int32_t button) {
  switch (button) {
    case 0:
      // Launching plays no sound; multi-player goes to the vote, a single player to the mission.
      leave_to(*this, play_mode != 0 ? SCREEN_MISSION_VOTE : SCREEN_MISSION);
      break;
    case 1:
      Play_Sound(SOUND_HOLOPROJECTOR);
      leave_to(*this, SCREEN_HOLOPROJECTOR);
      break;
    case 2:
      Play_Sound(SOUND_CLICK);
      leave_to(*this, SCREEN_OPTIONS);
      break;
    case 3:
      Play_Sound(SOUND_CLICK);
      leave_to(*this, SCREEN_GRAPHICS);
      break;
    case 4:
      Play_Sound(SOUND_CLICK);
      leave_to(*this, SCREEN_ARMING_BAY);
      break;
    case 5:
    case 7:
      Play_Sound(SOUND_CLICK);
      // Multi-player goes back to the login; Leave then tells the other players.
      leave_to(*this, play_mode != 0 ? SCREEN_LOGIN : SCREEN_STATION);
      break;
    case 6:
      Play_Sound(SOUND_CLICK);
      leave_to(*this, SCREEN_CRYOCHAMBER);
      break;
    default:
      break;
  }
}

void ShipRoomScreen::Run() {
  // Sets current_screen itself at the start of Run, before any click can change it.
  current_screen = SCREEN_SHIP_ROOM;
  while (!done && !quit_game && !machine_quit_requested()) {
    Draw_Background();
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    hovered_button = Find_Button(*this, cursor_x, cursor_y);
    Each_Click(*this, [&](bool fresh) {
      if (fresh) click(hovered_button);
    });
    caption_shown = 0;
    // Matches where buttons 5 and 7 lead in click().
    const char* back = play_mode != 0 ? "Exit multi-player game" : "Return to Space Station";
    switch (hovered_button) {
      case 0:
        caption(*this, launch_caption[0], 171, 274);
        caption(*this, launch_caption[1], 171, 290);
        break;
      case 1:
        caption(*this, "Holoprojector", 353, 176);
        break;
      case 2:
        caption(*this, "Options", 521, 228);
        break;
      case 3:
        caption(*this, "Graphics &", 515, 126);
        caption(*this, "Realism", 515, 140);
        break;
      case 4:
        // Placed 50 pixels right of and below the button's top-left corner, at (53, 375).
        caption(*this, "Arming Bay", SHIP_ROOM_BUTTONS[4].x1 + 50, SHIP_ROOM_BUTTONS[4].y1 + 50);
        break;
      case 5:
      case 7:
        caption(*this, back, 268, 444);
        break;
      case 6:
        caption(*this, "Cryochamber", 5, 228);
        break;
      default:
        break;
    }
    if (net_exit_armed) draw_text_hi("ESC again to exit multi-player game", 240, 430, CAPTION_COLOUR);
    end_frame(*this);
  }
}

void ShipRoomScreen::Leave() {
  previous_screen = SCREEN_SHIP_ROOM;
  // The leave message is sent and flushed while play_mode is still set, and only then does
  // play_mode drop to single-player.
  if (current_screen == SCREEN_LOGIN && play_mode != 0) {
    Send_Message_All(Build_Message(PKT_LEAVE, 0));
    net_flush();
    play_mode = 0;
  }
}

// The next StationScreen::Enter redoes the start-up reads and loads the exit picture again.
void station_reset() {
  station_initialised = 0;
  std::free(station_screen.exit_picture);
  station_screen.exit_picture = nullptr;
}
