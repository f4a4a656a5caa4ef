// The between-missions network services every screen calls.
#pragma once

#include <cstdint>

// A network mission is under way: set by the mission vote once every human has voted, cleared
// by the results and kill screens. The roster's join answers read it.
extern int32_t& coop_mission_running;

// The chat line: the typed line is the own comment; a completed line goes to everybody.
void Chat_Tick();
// The network part of a screen's idle step: every waiting message, the time-out watch, the
// keep-alive with the own comment (every send interval, every two while anybody plays a
// mission) and the flush.
void Lobby_Pump();
// One player's status line: name, team or side, state word, then the comment or "ABOUT TO
// TIMEOUT" for a human silent for five send intervals.
const char* Net_Status_Line(int index);
// The status lines of every player at the screen's top, in a network game.
void Draw_Net_Status_Lines();
// Copies the background back under the multi-player status lines.
void Restore_Status_Area();
