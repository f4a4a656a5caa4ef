// The network setup screen, the lobby of a network game: every player votes on the options,
// the host tallies the votes into the agreed options every interval, players pick teams and
// chat, and when every human is ready a five-second countdown starts the game.
#pragma once

#include <cstdint>

#include "frontend/screen.h"
#include "net/roster.h"

constexpr int32_t AGREED_ROW = 16;  // the selected row that shows the agreed options
constexpr int32_t PANEL_ANARCHY = 0, PANEL_COMPUTER = 1, PANEL_COOP = 3;

class NetSetupScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Leave() override;
  void Draw_Background() override;

  // Every waiting message (own ones skipped, except join requests), until one ends the screen.
  void Pump_Messages();
  // One received message in net_message (`length` bytes), as the screen's pump takes it.
  void Take_Message(int length);
  // The actions of a left click on a button (sound aside).
  void Press(int32_t button);
  void Free_Panels();
  // What the screen's messages do to it: a joiner the host added (NO_ROSTER_SLOT: none), an
  // entry another machine added, an entry removed (the own one ends the screen), the end.
  void joined(int added);
  void added(int index);
  void removed(int named);
  void finish();

  int32_t selected = 0;     // 0..15 a roster row, 16 the agreed options
  int32_t final_countdown = 0;
  int32_t countdown_start = 0;
  int32_t pressed = 255;    // the button clicked this frame
  int32_t panel = PANEL_ANARCHY;
  int32_t view = 0;         // 0 comments, 1 options
  int32_t right_latch = 0;

 private:
  void frame();
  void apply_options(bool countdown_completed);
  void enable_vote_set(bool on);
  void enable_coop_set();
  void select_row(int32_t row);
  void row_removed(int index);
  void row_added(int index);
  void draw_row(int i);
  void draw_options(const VoteRecord& v, int32_t y);
  void draw_panel_marks();
  uint8_t* panels_[3] = {};
  uint8_t remembered_state_ = 0;
  bool state_remembered_ = false;
};

extern NetSetupScreen net_setup_screen;

// The host's tally of the humans' votes into game_options, with the computer players the
// agreed count asks for added or removed (added only while the roster has room).
void Tally_Options(int32_t* selected);
// The winner of one byte of the humans' votes, counted in roster order: it starts as `start`
// with no votes and changes only to a value whose count becomes strictly larger, so a tie keeps
// the value that reached the top count first. With `some`, the count is of non-zero against 0.
// Votes above `highest` are not counted.
uint8_t Tally_Vote(uint8_t VoteRecord::*field, uint8_t start = 0, bool some = false, uint8_t highest = 255);

void netsetup_reset();
