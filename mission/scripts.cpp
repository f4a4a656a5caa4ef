#include "mission/scripts.h"

#include <cstdio>

#include "mission/mission.h"
#include "mission/text_tables.h"

using namespace text_tables;

namespace {

constexpr int SCRIPT_LINE_SIZE = 50;  // 49 characters and the terminator

uint8_t command_of(char letter) {
  switch (letter | 0x20) {
    case 'w': return SCRIPT_WAIT;
    case 'l': return SCRIPT_LOOP;
    case 'r': return SCRIPT_WANDER;
    case 't': return SCRIPT_TRIGGER;
    case 's': return SCRIPT_MODE;
    case 'c': return SCRIPT_COUNTER_JUMP;
    case 'd': return SCRIPT_DESTROY;
    case 'p': return SCRIPT_PATROL_WAIT;
    default: return SCRIPT_GO;
  }
}

}  // namespace

bool Load_Bot_Script(const char* name, int32_t slot) {
  if (slot < 0 || slot >= NUM_BOT_SCRIPTS) return true;
  bool unreadable = false;
  FILE* file = Open_Table(name, true, &unreadable);
  if (!file) return !unreadable;
  char line[SCRIPT_LINE_SIZE];
  int32_t count = Read_Count(file, line, sizeof line);
  if (count > MAX_SCRIPT_LINES - 1) count = MAX_SCRIPT_LINES - 1;
  // letter,a; or letter,a,b;. A field that is no number of 1 to 3 digits would keep the line
  // before's value: the line is refused instead.
  const bool whole = Read_Rows(file, name, count, 2, line, sizeof line, [&](int32_t n) {
    const uint8_t command = command_of(line[0]);
    int at = 0;
    int32_t a = 0, b = 0;
    Skip_To(line, at, ",");
    if (line[at] == ',') ++at;
    if (!Short_Number(line, at, ",;", &a)) return false;
    if (line[at] == ',') {
      ++at;
      if (!Short_Number(line, at, ";", &b)) return false;
    }
    // Waits and wanders count in time units.
    const bool timed = command == SCRIPT_WAIT || command == SCRIPT_WANDER || command == SCRIPT_PATROL_WAIT;
    bot_scripts[n * NUM_BOT_SCRIPTS + slot] = {command, timed ? a * 1024 : a, b};
    return true;
  });
  std::fclose(file);
  return whole;
}

void scripts_reset() {
  for (BotScriptLine& line : bot_scripts) line = BotScriptLine{};
}
