/*
 * Runs the save room, where the player starts a new single-player campaign or saves or loads a
 * game in one of the chambers. Enter reads the chamber names, loads the chamber and pressed-button
 * pictures, and lays out the load, save, exit and new-game buttons followed by the chambers' hot
 * areas. Each Frame redraws, reads input and passes the press edge of a click to click. Load and
 * save only set a mode, and the next click on a chamber's hot area runs Load_Game or Save_Game for
 * that chamber. Results show on a message line for two seconds, and Leave or cryochamber_reset
 * frees the pictures.
 */
#include "frontend/cryochamber.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "frontend/squad.h"
#include "frontend/squad_rooms.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "net/roster.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/video.h"

CryochamberScreen cryochamber_screen;

namespace {
constexpr uint8_t TEXT_COLOUR = 255;
constexpr int32_t LAST_BUTTON = 32;
constexpr int32_t MESSAGE_TICKS = 2 * CLOCKS_PER_SECOND;

// Load, save, the exit along the top, new game, then the hot areas of chambers 0..5.
constexpr int32_t BUTTON_LOAD = 0, BUTTON_SAVE = 1, BUTTON_EXIT = 2, BUTTON_NEW = 3, FIRST_AREA_BUTTON = 4;

// The chamber whose hot area the button is; NO_CHAMBER for the other buttons.
int32_t chamber_of(int32_t button) {
  for (int32_t c = 0; c < MAX_SAVE_SLOTS; ++c)
    if (button >= FIRST_AREA_BUTTON + cryo_first_hot_area[c] && button < FIRST_AREA_BUTTON + cryo_first_hot_area[c + 1])
      return c;
  return NO_CHAMBER;
}

// Held, not just pressed: either the click binding or the mouse's left button.
bool click_down() { return controls.bindings[CLICK_BINDING].state != 0 || (mouse.present && mouse.left); }

}  // namespace

void CryochamberScreen::Set_Message(const char* text) {
  std::snprintf(message, sizeof message, "%s", text);
  // Restamping the time restarts the two-second display, even for the same text.
  message_time = rtl_clock();
}

void CryochamberScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  last_button = LAST_BUTTON;
  // The latch starts clear, so a click already held when the screen opens counts as fresh on the
  // first frame.
  click_latch = 0;
  done = 0;
  chamber = NO_CHAMBER;
  save_mode = load_mode = 0;
  cant_do[0] = 0;
  Read_Save_Names(names);
  Load_Screen_Picture("cryoroom");
  // Pictures from an earlier visit are freed before the new ones take their places.
  free_pictures();
  for (int c = 0; c < MAX_SAVE_SLOTS; ++c) {
    char file[24];  // room for any int the format could print
    // Chamber 0 loads "cryo1.pcx", chamber 1 "cryo2.pcx", and so on.
    std::snprintf(file, sizeof file, "cryo%d.pcx", c + 1);
    chamber_pictures[c] = Load_Screen_Sprite(file, 64);
  }
  // Indexed by the CRYO_ constants, not by button number; click maps each button to its picture.
  for (int b = 0; b < 3; ++b) button_pictures[b] = Load_Screen_Sprite(cryo_buttons[b].pressed_file, 128);
  auto set = [&](int32_t i, const SlotRect& r) { Set_Button(*this, i, r.x1, r.y1, r.x2, r.y2, Button_Enabled()); };
  set(BUTTON_LOAD, cryo_buttons[CRYO_LOAD].area);
  set(BUTTON_SAVE, cryo_buttons[CRYO_SAVE].area);
  set(BUTTON_EXIT, cryo_exit);
  set(BUTTON_NEW, cryo_buttons[CRYO_NEW].area);
  for (int a = 0; a < CRYO_HOT_AREAS; ++a) set(FIRST_AREA_BUTTON + a, cryo_hot_areas[a]);
}

void CryochamberScreen::Draw_Background() { copy_full_frame(screen_background); }

void CryochamberScreen::draw_state() {
  const int32_t hovered = chamber_of(hovered_button);
  if (hovered != NO_CHAMBER) draw_text_hi(names[hovered], 260, 397, TEXT_COLOUR);
  if (save_mode) draw_text_hi("Select Chamber to Save", 275, 370, TEXT_COLOUR);
  if (load_mode) draw_text_hi("Select Chamber to Load", 275, 370, TEXT_COLOUR);
}

bool CryochamberScreen::Save_Game() {
  // Needs a chamber picked by chamber_click; without one nothing changes and save mode stays on.
  if (chamber < 0 || chamber >= MAX_SAVE_SLOTS) return false;
  // The room is redrawn and presented before the text entry, so the name is typed over the current
  // frame.
  Draw_Background();
  draw_state();
  present_frame();
  // The name is typed apart from the chamber's, which changes only with a written game.
  char typed[SAVE_NAME_BYTES] = {};
  const bool entered = Edit_Text_Field(*this, typed, sizeof typed, 260, 397, 407, 415, TEXT_COLOUR, SAVE_NAME_LENGTH,
                                       screen_background);
  // The slot is kept aside because save mode and the chosen chamber are cleared whether or not a
  // name was entered.
  const int32_t slot = chamber;
  save_mode = 0;
  chamber = NO_CHAMBER;
  if (!entered) {
    Set_Message("Save aborted");
    return false;
  }
  Set_Own_Comment("Saving my game");
  char old_name[SAVE_NAME_BYTES];
  std::memcpy(old_name, names[slot], sizeof old_name);
  // A blank name is no name: the chamber would look taken with nothing to tell it by.
  std::snprintf(names[slot], SAVE_NAME_BYTES, "%s", typed[0] ? typed : UNNAMED_SLOT_NAME);
  // The names change only with the game: a save that cannot be written keeps both as they were.
  bool named = false;
  // On a failed write the chamber's old name is put back in memory; named reports whether the
  // names were written along with the game.
  if (!Write_Saved_Game(slot, names, &named)) {
    std::memcpy(names[slot], old_name, sizeof old_name);
    Set_Message("Save failed");
    return false;
  }
  Set_Message(named ? "Game Saved" : "Game Saved, but not its name");
  return true;
}

LoadOutcome CryochamberScreen::Load_Game() {
  const LoadOutcome outcome = Read_Save_File(chamber);
  // A missing or damaged slot returns at once with load mode and the chamber left as they were, so
  // another chamber can be picked straight away.
  if (outcome != LoadOutcome::Loaded) return outcome;
  Update_Bot_Weight();
  load_mode = 0;
  // Only a successful load ends load mode and clears the chosen chamber.
  chamber = NO_CHAMBER;
  Select_Next_Mission();
  return outcome;
}

void CryochamberScreen::chamber_click(int32_t which) {
  // With neither mode on, a chamber click only records the chamber.
  chamber = which;
  if (save_mode) {
    Play_Sound(SOUND_CLICK);
    Save_Game();
  } else if (load_mode) {
    Play_Sound(SOUND_CLICK);
    switch (Load_Game()) {
      case LoadOutcome::Missing:
        Set_Message("Slot EMPTY");
        break;
      case LoadOutcome::Damaged:
        Set_Message("Slot damaged");
        break;
      case LoadOutcome::Loaded:
        Set_Message("Game Loaded");
        if (play_mode == 0) {
          // In single play, any squad bot 1..NUM_BOTS whose chassis is above Max_Chassis for the
          // loaded mission restarts the campaign and replaces the message; the break leaves only
          // the bot loop.
          for (int b = 1; b <= NUM_BOTS; ++b)
            if (squad[b].chassis > Max_Chassis(current_mission)) {
              Start_Campaign();
              Set_Message("Illegal chassis, resetting game");
              break;
            }
        } else if (own_index != 0) {
          char text[100];
          std::snprintf(text, sizeof text, "Loading bots, only %s can load missions", roster[0].name);
          Set_Message(text);
        }
        break;
    }
  }
}

void CryochamberScreen::click(int32_t button, bool fresh) {
  if (button == BUTTON_LOAD || button == BUTTON_SAVE || button == BUTTON_NEW) {
    const int picture = button == BUTTON_LOAD ? CRYO_LOAD : button == BUTTON_NEW ? CRYO_NEW : CRYO_SAVE;
    // The pressed picture is drawn on every frame the button is held, not only on the press edge.
    if (button_pictures[picture])
      blit_sprite128(button_pictures[picture], cryo_buttons[picture].pressed_x, cryo_buttons[picture].pressed_y);
  }
  if (!fresh || button == NO_BUTTON) return;
  // Any press of a button below 50 clears the last refusal message.
  if (button < 50) cant_do[0] = 0;
  switch (button) {
    case 0:
    case 1:
      // The click sound plays only when entering a mode from none, not when switching between load
      // and save.
      if (!save_mode && !load_mode) Play_Sound(SOUND_CLICK);
      // World 5 refuses both and turns off any mode already on.
      if (current_world == 5) {
        std::snprintf(cant_do, sizeof cant_do, "Can't do that in World 5");
        save_mode = load_mode = 0;
      } else {
        // Choosing one mode turns the other off.
        load_mode = button == 0;
        save_mode = button == 1;
      }
      break;
    case 2:
      Play_Sound(SOUND_CLICK);
      current_screen = SCREEN_SHIP_ROOM;
      done = 1;
      break;
    case 3:
      if (play_mode != 0) {
        std::snprintf(cant_do, sizeof cant_do, "Can't do that in multi-player");
      } else {
        Play_Sound(SOUND_CLICK);
        Start_Campaign();
        Set_Message("New Game Initialized");
      }
      break;
    default:
      if (chamber_of(button) != NO_CHAMBER) chamber_click(chamber_of(button));
      break;
  }
}

void CryochamberScreen::Frame() {
  Draw_Background();
  Front_End_Input(*this);
  hovered_button = Find_Button(*this, cursor_x, cursor_y);
  const bool down = click_down();
  // done is checked so that no click acts after the exit was chosen or Front_End_Input ended the
  // screen.
  if (down && !done) click(hovered_button, !click_latch);
  click_latch = down ? 1 : 0;
  draw_state();
  if (cant_do[0]) draw_text_hi(cant_do, 275, 135, TEXT_COLOUR);
  // A chamber's picture is drawn only if its name differs from EMPTY_SLOT_NAME and the picture
  // loaded.
  for (int c = 0; c < MAX_SAVE_SLOTS; ++c)
    if (std::strcmp(names[c], EMPTY_SLOT_NAME) != 0 && chamber_pictures[c])
      blit_sprite64(chamber_pictures[c], cryo_chamber_places[c][0], cryo_chamber_places[c][1]);
  // A message stays up for MESSAGE_TICKS after its Set_Message call.
  if (message[0] && rtl_clock() - message_time < MESSAGE_TICKS) draw_text_hi(message, 275, 350, TEXT_COLOUR);
  Chat_Tick();
  Idle();
  Draw_Mouse_Cursor();
  present_frame();
}

void CryochamberScreen::Run() {
  // A lost bot in single play restarts the campaign at world 1, mission 1, before the room opens;
  // clearing bot_lost makes this happen once per loss.
  if (bot_lost && play_mode == 0) {
    skip_transition = 0;
    current_world = 1;
    New_Game();
    Setup_World_1();
    Set_Message("New Game Initialized");
    current_mission = 1;
    bot_lost = 0;
  }
  while (!done && !quit_game && !machine_quit_requested()) Frame();
}

void CryochamberScreen::free_pictures() {
  // Each pointer is nulled after freeing, so a later call frees nothing twice.
  for (uint8_t*& p : chamber_pictures) {
    std::free(p);
    p = nullptr;
  }
  for (uint8_t*& p : button_pictures) {
    std::free(p);
    p = nullptr;
  }
}

void CryochamberScreen::Leave() { free_pictures(); }

void cryochamber_reset() {
  CryochamberScreen& s = cryochamber_screen;
  s.free_pictures();
  s.chamber = NO_CHAMBER;
  s.save_mode = s.load_mode = 0;
  s.message[0] = s.cant_do[0] = 0;
  s.message_time = 0;
}
