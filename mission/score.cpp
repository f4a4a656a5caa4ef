// The score screens of view 4: text only, in 320x200 coordinates (draw_text scales them).
#include "mission/score.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mission/events.h"
#include "mission/mission.h"
#include "net/net.h"
#include "platform/draw2d.h"
#include "platform/font.h"
#include "platform/video.h"

namespace {

// Draws the objectives screen and the kill table as text in 320x200 coordinates, from the
// mission's globals, the roster, the scores and the kill matrix. Draw_Objectives narrows the
// shared clip_window for each objective text and widens it again, so later drawing is not cut.
// Both screens copy names through copy_name, because a name field may fill its array without a
// terminator. Both screens take the roster size through roster_entries, so a count outside
// 0..MAX_PLAYERS never indexes past the arrays.
constexpr uint8_t WHITE = 255, BRIGHT = 254, MAIN = 252, ALTERNATE = 249, WAIT_TEXT = 248;
constexpr uint8_t IN_MISSION = 7, COMPUTER_PLAYER = 9;
// The objective texts wrap inside their column, left of the counts.
constexpr int32_t TEXT_COLUMN_LEFT = 22, TEXT_COLUMN_RIGHT = 150;
constexpr int32_t FULL_RIGHT = 318, FULL_BOTTOM = 198;

int roster_entries() { return std::clamp<int32_t>(roster_count, 0, MAX_PLAYERS); }

// A roster or streak name, which need not be terminated inside its field.
template <size_t N>
void copy_name(char* out, size_t out_size, const char (&name)[N], size_t max_chars) {
  // Takes the shortest of three lengths: the terminated length within the field, the cap and the
  // room left before the terminator. For example, an unterminated 16-byte field with a cap of 6
  // and a 16-byte out gives 6 characters. out_size must be at least 1.
  const size_t n = std::min({strnlen(name, N), max_chars, out_size - 1});
  std::memcpy(out, name, n);
  out[n] = 0;
}

void draw_number(int32_t value, int32_t x, int32_t y, uint8_t colour) {
  // Sixteen bytes hold any int32_t in decimal, sign included.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  draw_text(text, x, y, colour);
}

}  // namespace

void Draw_Objectives() {
  draw_text("MISSION OBJECTIVE", 25, 24, WHITE);
  draw_text("STATUS", 155, 24, WHITE);
  draw_hline(25, 205, 30, WHITE);

  // Objectives are read from index 1, so objectives[0] is never drawn, and the clamp keeps i at
  // most MAX_OBJECTIVES - 1.
  const int32_t count = std::clamp<int32_t>(objective_count, 0, MAX_OBJECTIVES - 1);
  char text[64];
  for (int32_t i = 1; i <= count; ++i) {
    const Objective& o = objectives[i];
    // Rows are 14 units apart, starting at y = 35 for the first objective.
    const int32_t y = 21 + 14 * i;
    const bool reached = o.current >= o.target;
    const uint8_t colour = reached ? MAIN : BRIGHT;
    // The clip is narrowed only for the text, so a long objective is cut at x = 150 instead of
    // running into the counts.
    clip_window.x0 = TEXT_COLUMN_LEFT;
    clip_window.x1 = TEXT_COLUMN_RIGHT;
    char objective_text[OBJECTIVE_TEXT_SIZE];
    copy_name(objective_text, sizeof objective_text, o.text, OBJECTIVE_TEXT_SIZE - 1);
    draw_text(objective_text, 25, y, colour);
    clip_window.x0 = 0;
    clip_window.x1 = FULL_RIGHT;
    // The current/target pair is shown only for objectives with a target above 1.
    if (o.target > 1) {
      std::snprintf(text, sizeof text, "%d/%d", o.current, o.target);
      draw_text(text, 150, y, colour);
    }
    draw_text(reached ? "COMPLETE" : "INCOMPLETE", 170, y, colour);
  }

  const bool network = play_mode != 0;
  // Outside a network game one line is drawn, holding only the kill count of entry 0 in MAIN.
  const int lines = network ? roster_entries() : 1;
  for (int i = 0; i < lines; ++i) {
    char line[96] = "";
    uint8_t colour = MAIN;
    if (network) {
      const RosterEntry& e = roster[i];
      copy_name(line, sizeof line, e.name, sizeof e.name);
      if (team_game) {
        std::strcat(line, e.team == 0 ? "(Good)" : "(Evil)");
      }
      std::strcat(line, " -");
      if (e.state != IN_MISSION) {
        std::strcat(line, "exited");
        colour = WHITE;
      } else {
        // Players still in the mission show in WAIT_TEXT on the local team and in BRIGHT
        // otherwise; players who left show in WHITE.
        colour = e.team == local_team ? WAIT_TEXT : BRIGHT;
      }
    }
    const size_t used = std::strlen(line);
    // The kills are appended after whatever the name part already holds, within the space that
    // remains in the line.
    std::snprintf(line + used, sizeof line - used, " %d %s", Get_Player_Kills(i), "kills");
    draw_text(line, 245, 10 + 7 * i, colour);
  }

  clip_window.y1 = FULL_BOTTOM;
  // The sign of the outcome picks the headline. A forced outcome also prints its event text below
  // the headline.
  const int32_t outcome = Check_Mission_Outcome();
  if (outcome > 0)
    draw_text("MISSION COMPLETE", 85, 170, MAIN);
  else if (outcome < 0)
    draw_text("MISSION FAILED", 85, 170, BRIGHT);
  else
    draw_text("MISSION INCOMPLETE", 85, 170, BRIGHT);
  if (mission_outcome != 0) {
    char forced[OUTCOME_TEXT_CHARS + 1];
    copy_name(forced, sizeof forced, outcome_text, OUTCOME_TEXT_CHARS);
    draw_text(forced, 25, 184, mission_outcome > 0 ? MAIN : BRIGHT);
  }
  clip_window.y1 = FULL_BOTTOM;
}

void Draw_Kill_Table() {
  const int n = roster_entries();
  // Every team byte a roster entry can hold has its total, so none adds to a stale one.
  int32_t team_totals[MAX_PLAYERS] = {};
  for (int i = 0; i < n; ++i)
    if (roster[i].team < MAX_PLAYERS) team_totals[roster[i].team] += scores[i];

  draw_text("TOTAL", 278, 1, WHITE);
  draw_text("TOTAL", 1, 142, WHITE);
  if (team_game) {
    draw_text("Team", 293, 7, WHITE);
    draw_text("Team #", 1, 1, WHITE);
  }

  for (int i = 0; i < n; ++i) {
    const RosterEntry& e = roster[i];
    const int32_t y = 14 + 8 * i;
    // Computer players count as playing only while they have a chassis; other players are dimmed
    // to ALTERNATE.
    const bool playing = e.state == IN_MISSION || (e.state == COMPUTER_PLAYER && e.chassis != 0);
    const uint8_t c = playing ? WHITE : ALTERNATE;
    char name[16];
    // Names are cut to 10 characters in SVGA mode and to 6 otherwise.
    copy_name(name, sizeof name, e.name, svga_mode ? 10 : 6);
    draw_text(name, 10, y, c);
    // Column headers are 15 units apart and alternate between y = 1 and y = 7, so neighbouring
    // names do not overlap.
    draw_text(name, 38 + 15 * i, i % 2 == 0 ? 1 : 7, c);
    if (team_game) {
      draw_number(e.team, 1, y, c);
      draw_number(e.team < MAX_PLAYERS ? team_totals[e.team] : 0, 302, y, WHITE);
    }
    draw_number(scores[i], 287, y, c);
    draw_number(deaths[i], 47 + 15 * i, 142, c);
    // Row i, column j shows kill_matrix[j * MAX_PLAYERS + i].
    for (int j = 0; j < n; ++j) draw_number(kill_matrix[j * MAX_PLAYERS + i], 47 + 15 * j, y, c);
  }

  draw_text("KILLS STREAK", 10, 166, BRIGHT);
  draw_text("KILLED STREAK", 170, 166, BRIGHT);
  for (int k = 0; k < BEST_STREAKS; ++k) {
    char name[20], line[40];
    copy_name(name, sizeof name, best_kill_streaks[k].name, sizeof best_kill_streaks[k].name);
    std::snprintf(line, sizeof line, "%-2d %s", best_kill_streaks[k].length, name);
    // The first streak is drawn lowest (y = 190), and each later streak is drawn 8 units higher.
    draw_text(line, 10, 190 - 8 * k, BRIGHT);
    copy_name(name, sizeof name, best_death_streaks[k].name, sizeof best_death_streaks[k].name);
    std::snprintf(line, sizeof line, "%-2d %s", best_death_streaks[k].length, name);
    draw_text(line, 170, 190 - 8 * k, BRIGHT);
  }
}
