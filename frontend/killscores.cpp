// The kill score screen after an anarchy mission: the kill table, scores, deaths, team totals
// and best runs, with each player's state. It tells the others every few seconds that this
// machine has finished; when every human has, a click (or ESC) returns to the setup screen.
// ESC pressed twice before then leaves the network game.
#include "frontend/killscores.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/lobby.h"
#include "mission/mission.h"
#include "machine/machine.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "platform/bytes.h"
#include "platform/controls.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

KillScoreScreen kill_score_screen;

namespace {
constexpr uint8_t HEAD_COLOUR = 254, TEXT_COLOUR = 255;
constexpr int TEAMS = 16;
// An exit notice goes out once every EXIT_INTERVALS send intervals.
constexpr int32_t EXIT_INTERVALS = 3;

// Both counts are clamped, so a stray roster_count or human_count cannot index past the roster.
// The humans are the first human_count entries.
int entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }
int humans() { return std::clamp<int32_t>(human_count, 0, entries()); }
bool in_roster(int i) { return i >= 0 && i < entries(); }

std::string name_of(int i) {
  // A name may fill its field with no terminator, so strnlen bounds it.
  return std::string(roster[i].name, strnlen(roster[i].name, sizeof roster[i].name));
}

void draw_number(int32_t value, int32_t x, int32_t y) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  draw_text_hi(text, x, y, TEXT_COLOUR);
}

void send_id(uint8_t type) {
  uint8_t id[2];
  // The body of the message is own_id as two little-endian bytes.
  le::store_u16(id, own_id);
  Send_Message_All(Build_Message(type, 1, static_cast<const void*>(id), 2));
}

bool exit_down() { return controls.bindings[EXIT_BINDING].state != 0; }

// The first ESC's warning stands for a second; a second fresh press in it counts at once.
bool warn_and_wait() {
  draw_text_hi("Hit ESC Again to Disconnect ", 120, 400, TEXT_COLOUR);
  present_frame();
  // held starts true because the first press is still down when the wait begins. Only a release
  // followed by a new press counts as the second press.
  bool held = true;
  const int32_t start = rtl_clock();
  // The wait polls every 10 ms for up to one second, and stops early if the machine asks to quit.
  while (rtl_clock() - start < CLOCKS_PER_SECOND && !machine_quit_requested()) {
    rtl_delay(10);
    poll_controls(&controls);
    if (!exit_down()) held = false;
    else if (!held) return true;
  }
  // If ESC is still down when the second ends, the latch keeps the next frame from reading it as a
  // fresh press.
  esc_latch = held ? 1 : 0;
  return false;
}
}  // namespace

void Team_Totals(int32_t (&totals)[16]) {
  std::fill(std::begin(totals), std::end(totals), 0);
  for (int i = 0; i < entries(); ++i)
    if (roster[i].team < TEAMS) totals[roster[i].team] += scores[i];
}

void KillScoreScreen::Enter() {
  clip_window = {0, 318, 0, 199};
  caption_shown = 0;
  caption_was_shown = 1;
  // An aborted mission presets done. Run reads it to leave straight for the login screen.
  done = mission_aborted ? 1 : 0;
  Load_Screen_Picture("killscre");
  for (Button& b : buttons) b = Button{};
  last_button = 0;
  // One button, covering the bottom strip, is the click area.
  Set_Button(*this, 0, 1, 400, 638, 479, 0);
  coop_mission_running = 0;
}

void KillScoreScreen::Leave() {
  // When going to the login screen, this machine announces that it is leaving instead of resetting
  // the players.
  if (current_screen == SCREEN_LOGIN) {
    play_mode = 0;
    send_id(PKT_LEAVE);
    net_flush();
    return;
  }
  // Only the humans are set back to setup.
  for (int i = 0; i < humans(); ++i) roster[i].state = PLAYER_SETUP;
}

void KillScoreScreen::Draw_Background() { copy_full_frame(screen_background); }

void KillScoreScreen::Draw_Net_Status() {
  for (int i = 0; i < entries(); ++i) draw_text_hi(Format_Player_Label(i, 1), 10, 240 + 12 * i, TEXT_COLOUR);
}

void KillScoreScreen::Draw_Streaks() {
  draw_text_hi("KILLS STREAK", 540, 264, HEAD_COLOUR);
  draw_text_hi("KILLED STREAK", 540, 364, HEAD_COLOUR);
  char text[40];
  for (int k = 0; k < BEST_STREAKS; ++k) {
    const StreakEntry& kill = best_kill_streaks[k];
    std::snprintf(text, sizeof text, "%-2d %.*s", kill.length, static_cast<int>(strnlen(kill.name, sizeof kill.name)),
                  kill.name);
    draw_text_hi(text, 540, 300 - 12 * k, TEXT_COLOUR);
    const StreakEntry& death = best_death_streaks[k];
    std::snprintf(text, sizeof text, "%-2d %.*s", death.length,
                  static_cast<int>(strnlen(death.name, sizeof death.name)), death.name);
    draw_text_hi(text, 540, 400 - 12 * k, TEXT_COLOUR);
  }
}

void KillScoreScreen::Draw_Finished() {
  bool all = true;
  // With no humans, `all` stays true. The phase is only ever raised here, never lowered.
  for (int i = 0; i < humans(); ++i) all = all && roster[i].state == PLAYER_EXITED;
  if (all && phase < KILLS_ALL_FINISHED) phase = KILLS_ALL_FINISHED;
  char text[80];
  for (int i = 0; i < entries(); ++i) {
    // A non-human entry shows as finished only once every human has.
    const bool finished = i < humans() ? roster[i].state == PLAYER_EXITED : all;
    if (finished)
      std::snprintf(text, sizeof text, "%s %s", name_of(i).c_str(), "finished");
    else
      std::snprintf(text, sizeof text, "waiting for %s to finish mission", name_of(i).c_str());
    draw_text_hi(text, 320, 240 + 12 * i, TEXT_COLOUR);
  }
}

void KillScoreScreen::Draw_Table() {
  int32_t totals[TEAMS];
  Team_Totals(totals);
  draw_text_hi("TOTAL", 556, 15, TEXT_COLOUR);
  draw_text_hi("TOTAL", 1, 222, TEXT_COLOUR);
  if (team_game) {
    draw_text_hi("Team", 586, 15, TEXT_COLOUR);
    draw_text_hi("Team #", 1, 15, TEXT_COLOUR);
  }
  for (int i = 0; i < entries(); ++i) {
    const std::string name = name_of(i);
    // Player i's row is 12 pixels a step from y 30, and their column is 30 pixels a step from x
    // 76.
    const int32_t row = 30 + 12 * i, column = 76 + 30 * i;
    // A long name stops short of the first column, and a column's title short of the title
    // beside it on its line (they alternate between two lines).
    Draw_Text_Fitted(name.c_str(), 10, row, TEXT_COLOUR, 70);
    Draw_Text_Fitted(name.c_str(), column, i % 2 == 0 ? 5 : 15, TEXT_COLOUR, column + 56);
    draw_number(scores[i], 556, row);
    draw_number(deaths[i], column, 222);
    if (team_game) {
      draw_number(roster[i].team < TEAMS ? totals[roster[i].team] : 0, 586, row);
      draw_number(roster[i].team, 1, row);
    }
    // Row i is the killer: cell j counts how often i killed j.
    for (int j = 0; j < entries(); ++j) draw_number(kill_matrix[j * MAX_PLAYERS + i], 76 + 30 * j, row);
  }
}

void KillScoreScreen::Run() {
  // This machine counts itself finished before the others hear of it.
  if (in_roster(own_index)) roster[own_index].state = PLAYER_EXITED;
  next = SCREEN_NET_SETUP;
  phase = KILLS_WAITING;
  escape_once = 0;
  // Coming from an aborted mission, the screen skips the wait and goes to the login screen. done
  // is cleared for next time.
  if (done) {
    phase = KILLS_LEAVE_AT_ONCE;
    play_mode = 0;
    next = SCREEN_LOGIN;
    done = 0;
  }
  // The first notice goes out at once.
  last_exit_sent = rtl_clock() - EXIT_INTERVALS * send_interval - 1;
  while (phase < KILLS_LEAVE && !machine_quit_requested()) {
    const int32_t now = rtl_clock();
    if (now - last_exit_sent > EXIT_INTERVALS * send_interval) {
      send_id(PKT_EXITED_MISSION);
      last_exit_sent = now;
    }
    Draw_Background();
    Draw_Streaks();
    Draw_Finished();
    // esc_latch is read before Front_End_Input runs, so an ESC held from before does not count as
    // a new press.
    const bool escape_was_held = esc_latch != 0;
    Front_End_Input(*this);
    const bool down = Click_Down();
    // A click ends the screen only when it is fresh and every human has finished.
    if (down && !click_latch && phase == KILLS_ALL_FINISHED) phase = KILLS_LEAVE;
    click_latch = down ? 1 : 0;
    // Once everyone has finished, ESC acts like a click. Before that, the first press warns. A
    // second press within the second, or any later fresh press once escape_once is set, leaves the
    // game.
    if (exit_down() && !escape_was_held && phase < KILLS_LEAVE) {
      if (phase == KILLS_ALL_FINISHED) {
        phase = KILLS_LEAVE;
      } else if (escape_once || warn_and_wait()) {
        play_mode = 0;
        send_id(PKT_LEAVE);
        net_flush();
        next = SCREEN_LOGIN;
        phase = KILLS_LEAVE_AT_ONCE;
      } else {
        escape_once = 1;
      }
    }
    Draw_Table();
    Chat_Tick();
    Idle();
    present_frame();
  }
  // next stays the network setup screen unless the loop left for the login screen.
  current_screen = next;
}

void killscores_reset() {
  // Restores the state that Run sets, so tests start alike.
  kill_score_screen.phase = KILLS_WAITING;
  kill_score_screen.next = SCREEN_NET_SETUP;
  kill_score_screen.escape_once = 0;
  kill_score_screen.last_exit_sent = 0;
}
