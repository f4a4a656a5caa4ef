/*
 * Shows the end-of-mission screen and then picks the screen that follows it. Enter sets the map
 * colours the texts use, loads the background picture, narrows the clip window and sets button 0.
 * Run may play a movie first, then loops in run_single or run_network until the player leaves.
 * Each pass redraws the background, the objectives panel and the outcome lines. Choose_Next_Screen
 * then applies the outcome and sets current_screen, and a disconnect chosen in run_network
 * overrides its choice. Leave puts the human players back to ready unless the game is going to the
 * login screen.
 */
#include "frontend/results.h"

#include <cstdio>

#include "frontend/campaign.h"
#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "frontend/squad.h"
#include "machine/machine.h"
#include "media/movie.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/weapons.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/video.h"

// The single instance the front end runs; results_reset restores only its next_screen and
// disconnect.
ResultsScreen results_screen;

namespace {
// The texts take the map view's colours of own units, enemies and buildings.
uint8_t good() { return map_colours[0]; }
uint8_t bad() { return map_colours[1]; }
uint8_t info() { return map_colours[2]; }


// A fresh press of the exit binding: down now, up at the poll before.
bool exit_pressed() {
  // Because the previous poll must have been up, holding the key across frames gives one press
  // only, which is what lets run_network count separate presses.
  return controls.bindings[EXIT_BINDING].state != 0 && controls.previous_state[EXIT_BINDING] == 0;
}

// Every roster state other than PLAYER_COMPUTER counts as human, including PLAYER_EXITED and
// PLAYER_READY.
bool is_human(int i) { return roster[i].state != PLAYER_COMPUTER; }

}  // namespace

// Draws up to four reward rows of the current mission at y 130, 137, 144 and 151, each row fixed
// by its slot k. Codes 1..99 are weapons, 100..102 are shield levels 1..3, 103..199 are reactor
// levels (103 gives 1), and codes above 200 are chassis types (203 gives type 3). Zero, negatives
// and exactly 200 draw nothing and leave their row blank.
void Show_New_Equipment() {
  draw_text("NEW EQUIPMENT:", 40, 120, info());
  const MissionRecord& m = Mission_Record(current_mission);
  bool any = false;
  char line[64];
  for (int k = 0; k < 4; ++k) {
    const int32_t code = m.reward[k];
    const int32_t y = 130 + 7 * k;
    if (code >= 1 && code <= 99) {
      draw_text(Weapon_Short_Name(code), 50, y, info());
    } else if (code >= 100 && code <= 199) {
      if (code < 103) std::snprintf(line, sizeof line, "%s %d", "Shield Level", code - 99);
      else std::snprintf(line, sizeof line, "%s %d", "Reactor Level", code - 102);
      draw_text(line, 50, y, info());
    } else if (code > 200) {
      std::snprintf(line, sizeof line, "%s %d", "NEW CHASSIS, TYPE", code - 200);
      draw_text(line, 50, y, info());
    } else {
      continue;
    }
    // Only reached when a row was drawn, because the last branch continues; "none" therefore
    // appears only when all four codes were skipped.
    any = true;
  }
  if (!any) draw_text("none", 50, 130, info());
}

void Show_Team_Score() {
  const int32_t outcome = Check_Mission_Outcome();
  // The side that won: the local player's when it won, the other one when it lost.
  const int32_t winner = (outcome > 0) == (local_team == 0) ? 0 : 1;
  char line[64];
  // The winning side is shown with one added to its stored score; team_score itself is left
  // unchanged here.
  std::snprintf(line, sizeof line, "%s %d - %s %d", "GOOD", team_score[0] + (winner == 0), "EVIL",
                team_score[1] + (winner == 1));
  draw_text(line, 50, 160, winner == 1 ? 254 : 248);
}

void ResultsScreen::Enter() {
  map_colours[0] = 5;
  map_colours[1] = 1;
  map_colours[2] = 4;
  // The two caption flags differ, so the first Restore_Cursor_Area copies the whole background.
  caption_shown = 0;
  caption_was_shown = 1;
  old_cursor_x = old_cursor_y = 0;
  // Find_Button scans indices 0..last_button, so only buttons 0 and 1 are tested; both are reset
  // below and only 0 is set.
  last_button = 1;
  done = 0;
  disconnect = 0;
  next_screen = SCREEN_DEBRIEFING;
  // Loads the picture into screen_background and sets its palette; Draw_Background copies it each
  // frame.
  Load_Screen_Picture("tacscrn");
  // Draw_Objectives_Panel narrows the x range and Draw_Outcome opens the 186 bottom to 199, and
  // both restore this window afterwards.
  clip_window = {22, 222, 0, 186};
  for (Button& b : buttons) b = Button{};
  // Button 0 spans x 477..639 and y 10..479; in single play a fresh click inside it ends the
  // screen.
  Set_Button(*this, 0, 477, 10, 639, 479, Button_Enabled());
}

// Copying the full frame each pass also wipes the previous frame's texts and cursor.
void ResultsScreen::Draw_Background() { copy_full_frame(screen_background); }

// Screen::Idle picks no voice line for this screen, so it only services the CD and, in network
// play, the lobby.
void ResultsScreen::Idle() { Screen::Idle(); }

void ResultsScreen::Draw_Objectives_Panel() {
  // A mission refused before play has no objectives to tell: its line says what was refused.
  if (refused_mission_folder[0]) return;
  draw_text("MISSION OBJECTIVE", 25, 24, good());
  draw_text("STATUS", 155, 24, good());
  draw_hline(25, 205, 30, good());
  char count[32];
  // Objectives start at index 1 and stop before MAX_OBJECTIVES even when objective_count is
  // larger; row y = 14i + 21, so objective 1 sits at 35 and objective 2 at 49.
  for (int32_t i = 1; i <= objective_count && i < MAX_OBJECTIVES; ++i) {
    const Objective& o = objectives[i];
    const int32_t y = 14 * i + 21;
    // The window is narrowed to x 22..150 so the text stops short of the count column at 150, then
    // restored.
    const ClipWindow panel = clip_window;
    clip_window.x0 = 22;
    clip_window.x1 = 150;
    // A long text goes on at the column's left edge, left of where it began.
    draw_text_wrapping_at(o.text, 25, y, clip_window.x0, bad());
    clip_window = panel;
    // Counts appear only for targets above 1, so an objective with target 1 shows only COMPLETE
    // once met.
    if (o.target > 1) {
      std::snprintf(count, sizeof count, "%d/%d", o.current, o.target);
      draw_text(count, 150, y, bad());
    }
    // An objective with target 0 shows COMPLETE from the start.
    if (o.current >= o.target) draw_text("COMPLETE", 170, y, good());
  }
}

// The line is emptied first, so a false return leaves an empty string whenever there is room for
// one.
bool Refused_Mission_Line(char* line, size_t size) {
  if (size > 0) line[0] = 0;
  if (!refused_mission_folder[0]) return false;
  // An empty file name gives "the mission", so the text reads "Could not find the mission in
  // <folder>"; snprintf truncates to size.
  std::snprintf(line, size, "Could not %s %s in %s", refused_file_missing ? "find" : "read",
                refused_mission_file[0] ? refused_mission_file : "the mission", refused_mission_folder);
  return true;
}

void ResultsScreen::Draw_Outcome() {
  // The line under the outcome lies below the panel's window (0..186): the window opens to the
  // screen's foot for it.
  const ClipWindow panel = clip_window;
  char line[REFUSED_LINE_CHARS];
  if (Refused_Mission_Line(line, sizeof line)) {
    // A mission refused before play shows only what could not be read.
    clip_window.y1 = 199;
    draw_text(line, 25, 184, bad());
    clip_window = panel;
    return;
  }
  // A positive outcome is a win, a negative one a loss, and zero is split by bot_lost into ejected
  // or aborted.
  const int32_t outcome = Check_Mission_Outcome();
  if (outcome > 0) {
    Show_New_Equipment();
    draw_text("MISSION COMPLETE", 92, 170, good());
  } else if (outcome < 0) {
    draw_text("MISSION FAILED", 95, 170, bad());
  } else if (bot_lost) {
    draw_text("EJECTED - RUNNER DESTROYED", 80, 170, bad());
  } else {
    draw_text("MISSION ABORTED", 95, 170, bad());
  }
  clip_window.y1 = 199;
  // This line depends on mission_outcome and outcome_text, not on the outcome value above; its
  // colour follows mission_outcome's sign.
  if (mission_outcome != 0 && outcome_text[0]) draw_text(outcome_text, 25, 184, mission_outcome > 0 ? good() : bad());
  clip_window = panel;
}

// Loops until done is set here, quit_game is set, or the machine asks to quit.
void ResultsScreen::run_single() {
  char kills[32];
  while (!done && !quit_game && !machine_quit_requested()) {
    Draw_Background();
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    hovered_button = Find_Button(*this, cursor_x, cursor_y);
    const bool down = Click_Down();
    // A click leaves only on the frame it goes down, since click_latch holds last frame's state,
    // and only over button 0; Front_End_Input's own exit handling may also set done.
    if (exit_pressed() || (down && !click_latch && hovered_button == 0)) done = 1;
    click_latch = down ? 1 : 0;
    Draw_Objectives_Panel();
    Draw_Outcome();
    std::snprintf(kills, sizeof kills, "%d %s", Get_Player_Kills(own_index), "kills");
    draw_text_hi(kills, 300, 380, good());
    present_frame();
  }
}

void ResultsScreen::run_network() {
  // Marks this player as exited in its own roster before waiting; an own_index out of range skips
  // the mark.
  if (own_index >= 0 && own_index < MAX_PLAYERS) roster[own_index].state = PLAYER_EXITED;
  int32_t sent_at = rtl_clock();
  int32_t presses = 0;
  bool stage_reached = false;
  char line[80];
  while (!stage_reached && !quit_game && !machine_quit_requested()) {
    Draw_Background();
    Draw_Objectives_Panel();
    // Resends every 3 * NET_INTERVAL ticks (300); sent_at starts at now, so the first message goes
    // out after 300 ticks.
    if (rtl_clock() - sent_at > 3 * NET_INTERVAL) {
      sent_at = rtl_clock();
      const int16_t id = static_cast<int16_t>(own_id);
      // The id goes low byte first: own_id 0x0102 is sent as 02 01.
      const uint8_t id_bytes[2] = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>((id >> 8) & 0xFF)};
      // The kill count is cut to one byte, so 300 kills are sent as 44.
      const uint8_t kill = static_cast<uint8_t>(Get_Player_Kills(own_index));
      Send_Message_All(Build_Message(PKT_EXITED_MISSION, 2, id_bytes, 2, &kill, 1));
    }
    Draw_Outcome();
    if (team_game && Check_Mission_Outcome() != 0) Show_Team_Score();
    bool all_finished = true;
    // Rows sit at y 380 - 12i by roster index, so computer entries leave gaps; with no humans
    // all_finished stays true.
    for (int i = 0; i < roster_count && i < MAX_PLAYERS; ++i) {
      if (!is_human(i)) continue;
      // Any state other than PLAYER_IN_MISSION counts as finished, including ready and exited.
      const bool finished = roster[i].state != PLAYER_IN_MISSION;
      all_finished = all_finished && finished;
      std::snprintf(line, sizeof line, "%s %.17s (%d %s)", finished ? "finished" : "waiting for", roster[i].name,
                    Get_Player_Kills(i), "kills");
      draw_text_hi(line, 300, 380 - 12 * i, finished ? good() : bad());
    }
    Draw_Mouse_Cursor();
    Front_End_Input(*this);
    const bool down = Click_Down();
    // Once everyone has finished, a fresh click or an exit press leaves.
    if (all_finished && down && !click_latch) stage_reached = true;
    click_latch = down ? 1 : 0;
    if (exit_pressed()) {
      if (all_finished) {
        stage_reached = true;
      } else if (presses++ == 0) {
        draw_text_hi("Hit ESC Again to Disconnect ", 120, 400, 255);
        present_frame();
        Pause(2);
      } else {
        disconnect = 1;
        stage_reached = true;
      }
    }
    Chat_Tick();
    Idle();
    present_frame();
  }
  // A one-second wait follows the loop whichever way it ended.
  wait_seconds(1);
}

bool ResultsScreen::Choose_Next_Screen() {
  // The outcome is applied before it is read and before next_screen is chosen.
  Apply_Mission_Outcome();
  const int32_t outcome = Check_Mission_Outcome();
  bool black_frame = true;
  mission_won = 0;
  next_screen = SCREEN_DEBRIEFING;
  if (outcome > 0) {
    mission_won = 1;
    previous_screen = SCREEN_MISSION;
    // A win on the final mission goes to the world film only when neither invulnerable nor
    // unlimited_ammo is set.
    if (current_mission == final_mission && !invulnerable && !unlimited_ammo) next_screen = SCREEN_WORLD_FILM;
  } else if (outcome == 0 && bot_lost) {
    bool any_bot = false;
    // Squad members are indexed 1..NUM_BOTS; any nonzero chassis counts as a bot left.
    for (int b = 1; b <= NUM_BOTS; ++b) any_bot = any_bot || squad[b].chassis != 0;
    // In single play with no chassis left, the defeat film follows and false tells Run to skip the
    // black frame.
    if (!any_bot && play_mode == 0) {
      next_screen = SCREEN_DEFEAT_FILM;
      black_frame = false;
    }
  } else {
    previous_screen = SCREEN_MISSION;
  }
  // A disconnect overrides every choice above; in network play it broadcasts a leave message
  // carrying the id and flushes it at once.
  if (disconnect) {
    next_screen = SCREEN_LOGIN;
    if (play_mode != 0) {
      const int16_t id = static_cast<int16_t>(own_id);
      const uint8_t id_bytes[2] = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>((id >> 8) & 0xFF)};
      Send_Message_All(Build_Message(PKT_LEAVE, 1, id_bytes, 2));
      net_flush();
    }
  }
  current_screen = next_screen;
  return black_frame;
}

void ResultsScreen::Run() {
  // One world and mission pair plays a movie before the screen when won.
  if (current_world == 6 && current_mission == 20 && Check_Mission_Outcome() > 0) Play_Local_Movie("vdexps.mve");
  if (play_mode == 0) run_single();
  else run_network();
  if (!Choose_Next_Screen()) return;
  fill_screen(Colour_Black());
  present_frame();
}

void ResultsScreen::Leave() {
  // Humans go back to ready for the next mission unless the screen is leaving for login after a
  // disconnect.
  coop_mission_running = 0;
  if (current_screen != SCREEN_LOGIN)
    for (int i = 0; i < roster_count && i < MAX_PLAYERS; ++i)
      if (is_human(i)) roster[i].state = PLAYER_READY;
  fill_screen(Colour_Black());
  present_frame();
  // screen_palette is reapplied after the black frame.
  set_palette(screen_palette);
}

void results_reset() {
  results_screen.next_screen = SCREEN_DEBRIEFING;
  results_screen.disconnect = 0;
}
