#include "mission/console.h"

#include <cstdlib>

int32_t real_chat = 0;
int32_t pending_binding = NO_PENDING_BINDING;
int32_t debug_values[DEBUG_VALUE_COUNT] = {};
uint8_t extra_sounds_requested = 0;

void Update_Console() {}
void Execute_Console_Command() {}

void Upcase_Line(char* line) {
  for (; *line != 0; ++line)
    if (*line >= 'a' && *line <= 'z') *line = static_cast<char>(*line - 'a' + 'A');
}

void Move_Object_To_Team(int32_t, int32_t, int32_t) {}

int32_t Random_Player_Animation() {
  static constexpr int32_t walk_slots[7] = {17, 18, 19, 6, 7, 8, 10};
  return walk_slots[std::rand() % 7];
}

void console_reset() {
  real_chat = 0;
  pending_binding = NO_PENDING_BINDING;
  for (int32_t& v : debug_values) v = 0;
  extra_sounds_requested = 0;
}
