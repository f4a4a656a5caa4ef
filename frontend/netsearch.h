// The network search: finds a game on the IPX network by broadcasting join requests, or
// starts one when nobody answers (the searcher with the lowest node value hosts).
#pragma once

#include <cstdint>

#include "frontend/screen.h"

// A player who joined a cooperative game while the others armed asks the host for the
// campaign state once the setup screen's countdown ends.
extern int32_t coop_join_pending;
// The setup screen gives every player a team of its own when the options are applied.
extern uint8_t fresh_team_per_player;

// What a search round ended with.
enum SearchResult : int32_t {
  SEARCH_NONE = 0,
  SEARCH_NOBODY = 1,       // nobody answered
  SEARCH_SETUP = 2,        // joined a game still voting
  SEARCH_ARMING = 3,       // joined while the others arm
  SEARCH_IN_PROGRESS = 4,  // joined a game in progress
  SEARCH_REJECTED = 5,
};

// The node value of an IPX node: its bytes weighted 1, 2, 4, 8, 16 and 32 in address order.
int32_t Node_Value(const uint8_t* node);

class NetSearchScreen : public Screen {
 public:
  void Enter() override;
  void Run() override;
  void Draw_Background() override;

  // One received message of the search in net_message (`length` bytes): the searchers heard,
  // a rejection, the host's answer and the roster tail. Messages after a result are dropped.
  void Take_Message(int length);
  // The text shown for a result (joining, rejection, host), after a round that ended with one.
  const char* Result_Text() const;
  // After a round that found nobody or joined: the own entry's state, the mode of the game and
  // the way on to the setup screen. True when the search starts again instead (a searcher
  // with a lower node value will host).
  bool Conclude();

  // The round's six seconds are over: a rejection held, when no host took this machine, is
  // the result; otherwise nobody answered.
  void End_Round();

  int32_t result = SEARCH_NONE;
  int32_t reason = 0;
  int32_t own_value = 0;
  int32_t lowest_value = 0;
  bool requested = false;  // this round's join request went out: a rejection may answer it
  int32_t held_reason = 0;  // the last rejection of this round, shown if no host takes this machine

 private:
  // One search from the start: true when it ended with a result to act on.
  bool search();
  void show(const char* text);
  int32_t last_request = 0;
  bool failed = false;  // the IPX driver did not start
};

extern NetSearchScreen net_search_screen;

void netsearch_reset();
