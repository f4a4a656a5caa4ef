// The mission's side of a network game: keep-alives while it loads or waits, the watch on a
// silent peer, the answer to a ping, the players' status lines and the outcome when one team is
// left.
#pragma once

#include "net/messages.h"

#include <cstdint>


// The clock of the last keep-alive Net_Keep_Alive sent.
extern int32_t keep_alive_clock;

// Network games only: pumps messages and sends a keep-alive of `type` every 3 send intervals
// (at once when `reset`).
void Net_Keep_Alive(uint8_t type, uint8_t reset);
// Once per frame: the own heartbeat, then the watch on one peer (pinged, then dropped).
void Check_Net_Timeouts();
// Drops a peer that stayed away too long: "<name> timed out" on the message line, message 14
// naming it to everybody, and its roster entry removed.
void Drop_Timed_Out(int32_t index);
// The reply to a peer's ping: a keep-alive with the local network id.
void Answer_Ping();
// Network games only: one status line per participant.
void Draw_Net_Status();
// Decides the mission when every participant left in it, apart from roster index `left_out`,
// is on one team.
void Check_Team_Victory(int32_t left_out);

// Back to the start state (tests).
void netduty_reset();
