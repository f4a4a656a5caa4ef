// The in-mission console: the line the player types during a mission, run as a word with up to
// two numbers, and sent to the other players as a comment in a network game.
#pragma once

#include "net/messages.h"

#include <cstdint>

// REALCHAT: every keystroke sends the open line as a comment.
extern int32_t real_chat;
// Binding that waits for a new input after COMMAND; NO_PENDING_BINDING when none. The frame loop
// assigns the input and clears it.
constexpr int32_t NO_PENDING_BINDING = -1;
extern int32_t pending_binding;
// Written by DEBUG; nothing in the game reads them.
constexpr int DEBUG_VALUE_COUNT = 10;
extern int32_t debug_values[DEBUG_VALUE_COUNT];
// Set when the fuel-air barrage requested its blast and whistle; the mission's end releases them.
extern uint8_t extra_sounds_requested;

// The second number that the spawning words GLEMRUST and FOLTEX need before they act.
constexpr int32_t CONSOLE_GUARD = 4711;

// SKALPIRO n: makes mission n of the campaign available (Open_Mission). The campaign belongs to
// the front end above this layer, so the program sets it; until then it does nothing.
extern void (*open_mission_hook)(int32_t mission);

// Once per frame: draws the open line and runs a completed one.
void Update_Console();
// Runs typed_line as a console word, then empties the line.
void Execute_Console_Command();
// Letters a..z of a zero-terminated line become A..Z in place.
void Upcase_Line(char* line);
// Moves the first object with this net id from one team list to another (teams
// 0..team_count-1 only); its own team field stays.
void Move_Object_To_Team(int32_t net_id, int32_t from_team, int32_t to_team);
// The slot of a chassis's walk animation, chosen at random.
int32_t Random_Player_Animation();

// Back to the start state (tests): the console's globals as at program start.
void console_reset();
