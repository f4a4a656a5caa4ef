// seeds:
#include <algorithm>
#include <cstring>

#include "fuzz/harness.h"
#include "mission/mission.h"
#include "mission/transfer.h"
#include "net/net.h"
#include "net/roster.h"
#include "net/session.h"
#include "objects/world.h"
#include "units/factory.h"

namespace {

// A joiner's machine: three players in the roster, the joiner last, and nothing in the world
// (a unit whose files are missing ends the last input before it emptied the world).
void make_joiner() {
  local_player = nullptr;
  Free_World_Lists();
  Init_World_Lists();
  play_mode = 2;
  game_mode = 2;
  team_count = 3;
  roster_count = 3;
  human_count = 3;
  for (int i = 0; i < 3; ++i) {
    roster[i] = RosterEntry{};
    roster[i].id = static_cast<int16_t>(4 + i);
    roster[i].team = static_cast<uint8_t>(i);
    roster[i].chassis = 1;
    roster[i].state = 7;
  }
  own_index = 2;
  transfer_reset();
}

}  // namespace

// The input is the records of a transfer one after the other, each as long as its kind says
// (the last one may fall short); a counter takes the numbers its count names behind it, as far
// as the input goes. The world then takes two steps, so that what they made runs.
FUZZ_BYTES(data, size) {
  make_joiner();
  size_t at = 0;
  while (at < size) {
    size_t length = size - at;
    if (length >= 2 && data[at + 1] < GAME_DATA_KINDS && size_t(GAME_DATA_LENGTHS[data[at + 1]]) < length) {
      size_t kind_length = size_t(GAME_DATA_LENGTHS[data[at + 1]]);
      if (data[at + 1] == GAME_DATA_COUNTER)
        kind_length += 1 + size_t(HANDED_NUMBERS_BYTES) * data[at + GAME_DATA_NUMBERS_AT];
      length = std::min(length, kind_length);
    }
    Apply_Game_Data(data + at, static_cast<int>(length > 4096 ? 4096 : length));
    at += length;
  }
  Update_World_Objects();
  Update_World_Objects();
  Remove_Dead_Objects();
  local_player = nullptr;
  Free_World_Lists();
  play_mode = 0;
  roster_count = 0;
  object_id_counter = 0;
}
