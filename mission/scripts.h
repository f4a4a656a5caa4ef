// The bot scripts of a mission folder, "0bot.dat".."9bot.dat", into `bot_scripts`.
#pragma once

#include <cstdint>

enum BotScriptCommand : uint8_t {
  SCRIPT_GO = 0,
  SCRIPT_WAIT = 1,
  SCRIPT_LOOP = 2,
  SCRIPT_WANDER = 3,
  SCRIPT_TRIGGER = 4,
  SCRIPT_MODE = 5,
  SCRIPT_COUNTER_JUMP = 6,
  SCRIPT_DESTROY = 7,
  SCRIPT_PATROL_WAIT = 8,
};

// Lines 1..count of the slot (at most 39; line 0 is never written). A missing file leaves the
// slot as it was; false when the file is there but could not be read, ends before the lines its
// count gives, or holds a line cut short or with a number of more than 3 digits (the console
// has named it).
bool Load_Bot_Script(const char* name, int32_t slot);

// Back to the start state (tests and benchmarks): every line of every slot empty.
void scripts_reset();
