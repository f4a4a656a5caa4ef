// seeds:
#include <cstring>

#include "fuzz/harness.h"
#include "mission/console.h"
#include "mission/events.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "net/net.h"
#include "objects/world.h"
#include "platform/keyboard.h"

// A line as the keyboard leaves it when Enter completes it (at most 60 characters, no zero
// byte), run by the console with the player's bot on the map; an odd first byte makes it a
// network game, where the line also goes out as a comment.
FUZZ_BYTES(data, size) {
  if (size == 0) return;
  // Enough models for the bot and whatever the words spawn.
  fuzz_fill_models();
  world_reset();
  Init_World_Lists();
  events_reset();
  team_count = 2;
  local_team = 0;
  auto* bot = new Player(101);
  bot->position = {200 * 1024, 200 * 1024, 0};
  bot->team = 0;
  bot->net_id = 10100;
  Team_List_Add(bot, &world_lists[0]);
  local_player = bot;
  play_mode = data[0] & 1;
  roster_count = 1;
  own_index = 0;

  size_t length = 0;
  for (size_t i = 1; i < size && length < TYPED_LINE_MAX && data[i] != 0; ++i) typed_line[length++] = static_cast<char>(data[i]);
  typed_line[length] = 0;
  typed_length = static_cast<int32_t>(length);
  line_done = 1;
  Update_Console();

  local_player = nullptr;
  Clear_Queued_Messages();
  world_reset();
}
