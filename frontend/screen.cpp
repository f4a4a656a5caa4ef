// The screen framework shared by every menu screen.
#include "frontend/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/arming.h"
#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "frontend/squad.h"
#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/cdaudio.h"
#include "media/movie.h"
#include "media/sound.h"
#include "mission/visual.h"
#include "net/net.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/startup.h"
#include "platform/video.h"

// Options and graphics return here on exit; Play_Transition sets it when leaving a mission.
int32_t previous_screen = SCREEN_SHIP_ROOM;
int32_t skip_transition = 0;
// Front_End_Input keeps the cursor within 10..629 by 10..469.
int32_t cursor_x = 100, cursor_y = 100;
// Set while the exit binding is held after handling, so one press acts once; released, it clears.
int32_t esc_latch = 0;
// In network play the first ship-room exit press arms this and the next fresh one goes to login.
uint8_t net_exit_armed = 0;
int32_t intro_done = 0;
// The mission's tactical picture and the screens' backgrounds are never needed at once.
uint8_t (&screen_background)[SCREEN_WIDTH * SCREEN_HEIGHT] = tactical_picture;
// Filled by Load_Screen_Picture, so a screen can restore its palette after a film or black frame.
uint8_t screen_palette[768];

namespace {
// One pass of a polling wait: a clock tick, so that the machine's time moves on.
void wait_a_tick() { rtl_delay(10); }
}  // namespace

// Polls in wait_a_tick steps until the ticks pass or the machine asks to quit; chat and Idle don't
// run meanwhile.
void wait_ticks(int32_t ticks) {
  const int32_t start = rtl_clock();
  while (rtl_clock() - start < ticks && !machine_quit_requested()) wait_a_tick();
}

void wait_seconds(int32_t seconds) { wait_ticks(seconds * CLOCKS_PER_SECOND); }

namespace {

bool exit_down() { return controls.bindings[EXIT_BINDING].state != 0; }

// Sets the global current_screen and ends the screen's loop through done.
void leave_to(Screen& screen, int32_t id) {
  current_screen = id;
  screen.done = 1;
}

bool anarchy_net_game() { return play_mode != 0 && game_mode == 2; }

// Sums the item weights of the current bot's loadout and leaves only when within the chassis limit
// and a reactor is mounted.
void arming_bay_exit(Screen& screen) {
  Play_Sound(SOUND_CLICK);
  const BotLoadout* bot = current_bot >= 1 && current_bot <= NUM_BOTS ? &squad[current_bot] : nullptr;
  int32_t weight = 0;
  if (bot) {
    int32_t items[LOADOUT_ITEMS];
    Loadout_Items(*bot, items);
    for (int32_t item : items) weight += Item_Weight(item);
  }
  // An out-of-range current_bot leaves bot null, so both tests fail and the weight message shows.
  const bool light_enough = bot && weight <= Chassis_Max_Weight(bot->chassis);
  const bool has_reactor = bot && bot->reactor != 0;
  if (light_enough && has_reactor) {
    leave_to(screen, anarchy_net_game() ? SCREEN_MISSION_VOTE : SCREEN_SHIP_ROOM);
    return;
  }
  // Only the first failing reason shows, for 2 seconds, and the player stays in the bay.
  if (!light_enough)
    draw_text("Current weight exceeds chassis capabilities", 80, 100, 255);
  else
    draw_text("Chassis needs reactor mounted before proceeding", 75, 100, 255);
  present_frame();
  wait_seconds(2);
}

// Only fresh presses count, so that one long press never leaves without the second that
// confirms it.
void station_exit(Screen& screen) {
  // While the latch is set the press isn't fresh, so holding the key doesn't confirm.
  if (esc_latch) return;
  if (screen.exit_confirm) {
    screen.exit_confirm = 0;
    leave_to(screen, SCREEN_CLOSING);
    return;
  }
  draw_text_hi("Warning: ESC exits to DOS", 200, 430, 255);
  draw_text_hi("Hit ESC again to confirm", 200, 450, 255);
  present_frame();
  esc_latch = 1;
  // For up to 100 ticks a release clears the latch, and a new press after it ends the wait early;
  // leaving still needs a later fresh press, which finds exit_confirm set.
  const int32_t start = rtl_clock();
  while (rtl_clock() - start < 100 && !machine_quit_requested()) {
    wait_a_tick();
    poll_controls(&controls);
    if (!exit_down()) esc_latch = 0;
    else if (!esc_latch) break;
  }
  screen.exit_confirm = 1;
}

void exit_key(Screen& screen) {
  // Read before Front_End_Input sets the latch, so each press is handled on one frame only.
  const bool fresh = !esc_latch;
  switch (current_screen) {
    case SCREEN_SHIP_ROOM:
      if (!fresh) break;
      // Single play goes to the station; network play needs two fresh presses, the first only
      // arming.
      if (play_mode == 0) leave_to(screen, SCREEN_STATION);
      else if (net_exit_armed) leave_to(screen, SCREEN_LOGIN);
      else net_exit_armed = 1;
      break;
    case SCREEN_BRIEFING:
    case SCREEN_INTEL:
    case SCREEN_HOLOPROJECTOR:
    case SCREEN_CRYOCHAMBER:
      if (fresh) leave_to(screen, SCREEN_SHIP_ROOM);
      break;
    case SCREEN_ARMING_BAY:
      if (fresh) arming_bay_exit(screen);
      break;
    case SCREEN_OPTIONS:
    case SCREEN_GRAPHICS:
      if (fresh) leave_to(screen, previous_screen);
      break;
    case SCREEN_LOGIN:
    case SCREEN_INTRO:
    case SCREEN_INSTRUCTIONS:
      if (fresh) leave_to(screen, SCREEN_STATION);
      break;
    case SCREEN_NET_SEARCH:
    case SCREEN_MISSION_VOTE:
    case SCREEN_NET_SETUP:
    case SCREEN_SERIAL_LOGIN:
      if (fresh) leave_to(screen, SCREEN_LOGIN);
      break;
    case SCREEN_RESULTS:
      // In network play exit is left to run_network, which counts its own presses.
      if (fresh && play_mode == 0) leave_to(screen, SCREEN_HOLOPROJECTOR);
      break;
    case SCREEN_CONTROLS:
      if (fresh) leave_to(screen, SCREEN_OPTIONS);
      break;
    case SCREEN_STATION:
      station_exit(screen);
      break;
    case SCREEN_WORLD_FILM:
      if (fresh) leave_to(screen, SCREEN_CLOSING);
      break;
    case SCREEN_CREDITS:
      if (fresh) leave_to(screen, SCREEN_QUIT);
      break;
    case SCREEN_DEBRIEFING:
      // After a lost bot the debriefing leads to the arming bay; otherwise to the holoprojector.
      if (fresh) leave_to(screen, bot_lost ? SCREEN_ARMING_BAY : SCREEN_HOLOPROJECTOR);
      break;
    default:
      break;
  }
}
}  // namespace

// Copies the background over the boxes around the old and new cursor positions, and over the whole
// frame when the caption state changed.
void Screen::Restore_Cursor_Area() {
  Restore_Status_Area();
  copy_rect_hi(screen_background, old_cursor_x - 10, old_cursor_y - 10, old_cursor_x + 10, old_cursor_y + 11);
  copy_rect_hi(screen_background, cursor_x - 10, cursor_y - 10, cursor_x + 10, cursor_y + 11);
  if (caption_shown != caption_was_shown) {
    copy_full_frame(screen_background);
    caption_was_shown = caption_shown;
  }
}

// Unlike wait_ticks, chat and Idle keep running for the whole pause.
void Screen::Pause(int32_t seconds) {
  const int32_t start = rtl_clock();
  while (rtl_clock() - start < seconds * CLOCKS_PER_SECOND && !machine_quit_requested()) {
    Chat_Tick();
    Idle();
    wait_a_tick();
  }
}

void Screen::Draw_Net_Status() { Draw_Net_Status_Lines(); }

namespace {
constexpr int32_t CD_SERVICE_TICKS = 500;
constexpr int32_t VOICE_TICKS = 1400;
int32_t last_cd_service = 0;
int32_t last_voice = 0;
}  // namespace

// Services the CD every 500 ticks and, every 1400 ticks once VOICE_SOUND is done, may start a
// voice line.
void Screen::Idle() {
  const int32_t now = rtl_clock();
  // The music is looked after even while a screen runs for long: it loops or moves on.
  if (now - last_cd_service > CD_SERVICE_TICKS) {
    cd_done_play(1);
    last_cd_service = now;
  }
  if (now - last_voice > VOICE_TICKS && Sound_Done(VOICE_SOUND)) {
    // Reset even on screens that pick no file, so the next try waits another 1400 ticks.
    last_voice = now;
    char file[16] = "";
    switch (current_screen) {
      case SCREEN_STATION:
      case SCREEN_INSTRUCTIONS:
      case SCREEN_NET_SEARCH:
        // rtl_rand() % 13 + 1 picks a file from 1 to 13; the ship screens below pick from 1 to 5.
        std::snprintf(file, sizeof file, "state%d.wav", rtl_rand() % 13 + 1);
        break;
      case SCREEN_SHIP_ROOM:
      case SCREEN_CRYOCHAMBER:
      case SCREEN_ARMING_BAY:
        std::snprintf(file, sizeof file, "corv%d.wav", rtl_rand() % 5 + 1);
        break;
      default:
        break;
    }
    if (file[0]) Play_Voice_File(file);
  }
  // Lobby traffic and status lines run only in network play.
  if (play_mode == 0) return;
  Lobby_Pump();
  Draw_Net_Status();
}

// Zeroed timers make the first Idle service the CD and try a voice line at once.
void idle_reset() {
  last_cd_service = 0;
  last_voice = 0;
}

// Keeps the last cursor for Restore_Cursor_Area, then moves the cursor by half the mouse motion or
// by the control axes.
void Front_End_Input(Screen& screen) {
  screen.old_cursor_x = cursor_x;
  screen.old_cursor_y = cursor_y;
  poll_controls(&controls);
  if (mouse.present) {
    // The shift rounds down: dx 7 moves 3 and dx -7 moves -4.
    cursor_x += mouse.dx >> 1;
    cursor_y += mouse.dy >> 1;
  } else {
    cursor_x += controls.axes[0];
    cursor_y += controls.axes[1];
  }
  cursor_x = std::clamp(cursor_x, 10, 629);
  cursor_y = std::clamp(cursor_y, 10, 469);
  // A released exit binding clears the latch; a held one runs exit_key, then latches.
  if (!exit_down()) {
    esc_latch = 0;
    return;
  }
  exit_key(screen);
  esc_latch = 1;
}

// True for the click binding, or for the left mouse button when a mouse is present.
bool Click_Down() { return controls.bindings[CLICK_BINDING].state != 0 || (mouse.present && mouse.left); }

// Sets both latches to what is held now, so input held through a blocking call isn't taken as a
// fresh press afterwards.
void Latch_Held_Input(Screen& screen) {
  esc_latch = binding_held_now(&controls, EXIT_BINDING) ? 1 : 0;
  bool click = binding_held_now(&controls, CLICK_BINDING);
  if (mouse.present) {
    mouse_read_buttons(&mouse);
    click = click || mouse.left;
  }
  screen.click_latch = click ? 1 : 0;
}

bool Edit_Text_Field(Screen& screen, char* field, size_t size, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     uint8_t colour, int32_t maximum, const uint8_t* background) {
  char copy[64] = {};
  // Edits an empty 64-byte copy, limited to the smaller of 64 and size; only a returned pointer
  // equal to copy counts as accepted.
  const char* result = key_edit_string(x0, y0, x1, y1, copy, std::min(sizeof copy, size), colour, maximum, background);
  Latch_Held_Input(screen);
  if (result != copy) return false;
  // The field changes only on acceptance; any other result leaves it as it was.
  std::snprintf(field, size, "%s", copy);
  return true;
}

int32_t Find_Button(const Screen& screen, int32_t x, int32_t y) {
  int32_t found = NO_BUTTON;
  // Scans 0..last_button, capped at NUM_BUTTONS - 1; edges don't count, and on overlap the highest
  // index wins.
  const int32_t last = std::min(screen.last_button, NUM_BUTTONS - 1);
  for (int32_t i = 0; i <= last; ++i) {
    const Button& b = screen.buttons[i];
    if (b.enabled && b.x1 < x && x < b.x2 && b.y1 < y && y < b.y2) found = i;
  }
  return found;
}

void Set_Button(Screen& screen, int32_t i, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t enabled) {
  // An index out of range is ignored.
  if (i < 0 || i >= NUM_BUTTONS) return;
  screen.buttons[i] = Button{x1, y1, x2, y2, enabled};
}

void Draw_Mouse_Cursor() {
  draw_circle_hi(cursor_x, cursor_y, 4, 255);
  put_pixel_hi(cursor_x, cursor_y, 255);
}

// Loads <name>.pcx from the screens folder of data_dirs[7] into screen_background, and its palette
// from palette_name or name.
void Load_Screen_Picture(const char* name, const char* palette_name) {
  char path[300];
  std::snprintf(path, sizeof path, "%s%s", data_dirs[7].c_str(), "\\screens");
  change_directory(path);
  std::string file = std::string(name) + ".pcx";
  load_pcx_into(screen_background, sizeof screen_background, file.c_str());
  file = std::string(palette_name ? palette_name : name) + ".pal";
  load_palette(file.c_str());
  std::copy(std::begin(palette), std::end(palette), screen_palette);
  // A black frame goes out before the palette changes, so the old picture never shows in the new
  // colours.
  fill_screen(Colour_Black());
  present_frame();
  set_palette(screen_palette);
  // Returns to the start directory that the save code expects.
  change_directory(data_dirs[0]);
}

// Loads a square sprite of size by size from the same screens folder.
uint8_t* Load_Screen_Sprite(const char* file, int32_t size) {
  char path[300];
  std::snprintf(path, sizeof path, "%s%s", data_dirs[7].c_str(), "\\screens");
  change_directory(path);
  uint8_t* picture = load_pcx_of_size(file, size, size);
  change_directory(data_dirs[0]);
  return picture;
}

void Play_Transition(int32_t from, int32_t to) {
  // The wipe sound plays unless quick_net_start is set.
  if (!quick_net_start) Play_Sound(SOUND_SCREEN_WIPE);
  if (from == SCREEN_SHIP_ROOM && to == SCREEN_STATION) Play_Movie("film7.mve");
  if (from == SCREEN_STATION && to == SCREEN_SHIP_ROOM) Play_Movie("film4.mve");
  // Entering a mission plays a film, then leaves the drop picture on screen.
  if (to == SCREEN_MISSION) {
    Play_Movie("film18.mve");
    Load_Screen_Picture("trandrop");
    copy_full_frame(screen_background);
    present_frame();
  }
  // Leaving a mission for any screen but the arming bay shows the win picture and records the
  // target in previous_screen.
  if (from == SCREEN_MISSION && to != SCREEN_ARMING_BAY) {
    Load_Screen_Picture("transwin");
    copy_full_frame(screen_background);
    present_frame();
    previous_screen = to;
  }
}

bool Launch_Allowed() {
  // In network play with game_mode 2 a launch is always allowed.
  if (anarchy_net_game()) return true;
  // A current mission that isn't available is replaced by the next selectable one first.
  if (Mission_State(current_mission) != MISSION_AVAILABLE) Select_Next_Mission();
  bool ready = launch_ready != 0;
  if (ready) {
    // A mission without its folder (the final mission of a graph without one) cannot run.
    char folder[300];
    // The clamp keeps the index within 12..17 even for a bad world, which the range check below
    // then rejects; world 3 mission 5 gives data_dirs[14]\world_3\miss5.
    const int dir = 11 + std::clamp(current_world, 1, 6);
    std::snprintf(folder, sizeof folder, "%s\\world_%d\\miss%d", data_dirs[dir].c_str(), current_world,
                  current_mission);
    ready = current_world >= 1 && current_world <= 6 && current_mission >= 1 &&
            current_mission <= LAST_MISSION && dos_exists(folder);
  }
  // A custom mission whose equipment file is damaged is not flown: it was made for that squad.
  if (ready && current_world == 6 && Equipment_Damaged(current_mission)) {
    Show_Equipment_Damaged(current_mission);
    return false;
  }
  if (ready) return true;
  // The prompt shows for one second and the launch is refused.
  draw_text_hi("Please Select A Mission", 200, 250, 255);
  draw_rect_outline(180, 224, 400, 273, 255);
  present_frame();
  wait_seconds(1);
  return false;
}

// Cuts the text at the last character whose pen stays within right, and at 255 characters. With x
// 100, right 120 and widths of 8, the pen reaches 108, 116 and then 124, so two characters are
// drawn.
int32_t Draw_Text_Fitted(const char* text, int32_t x, int32_t y, uint8_t colour, int32_t right) {
  char fitted[256];
  int n = 0;
  for (int32_t pen = x; text[n] && n < static_cast<int>(sizeof fitted) - 1; ++n) {
    pen += font_widths_hi[static_cast<unsigned char>(text[n])];
    if (pen > right) break;
  }
  std::memcpy(fitted, text, static_cast<size_t>(n));
  fitted[n] = 0;
  return draw_text_hi(fitted, x, y, colour);
}

int32_t Button_Enabled() { return 1; }
// 255 is the value returned as no player index.
uint8_t No_Player_Index() { return 255; }
