// The campaign reset of the squad and stock, and what a mission writes back into the design.
#include "frontend/squad.h"

#include <algorithm>
#include <iterator>

#include "frontend/campaign.h"
#include "net/net.h"
#include "units/factory.h"

// While this is null, Store_Bot_Loadout writes nothing back.
bool (*player_bot_items_hook)(int32_t items[LOADOUT_ITEMS]) = nullptr;

void New_Game() {
  std::fill(std::begin(types_seen), std::end(types_seen), uint8_t{0});
  Set_Launch_Label(1);
  // Allowances by chassis type, with entry 0 for no bot. For example, type 1 allows 4500 and type
  // 7 allows 25000.
  static constexpr int32_t ALLOWANCE[NUM_CHASSIS + 1] = {0, 4500, 5500, 6000, 9000, 9000, 17000, 25000};
  std::copy(std::begin(ALLOWANCE), std::end(ALLOWANCE), chassis_max_weight);
  current_bot = 1;
  // Every design is emptied first, with chassis 0 meaning no bot. Then bots 1 and 2 get their
  // default loadouts.
  for (int b = 1; b <= NUM_BOTS; ++b) {
    BotLoadout& bot = squad[b];
    bot.gun = 0;
    std::fill(std::begin(bot.mount), std::end(bot.mount), 0);
    bot.shield = 100;
    bot.reactor = 103;
    bot.chassis = 0;
  }
  Init_Bot_Loadout(1);
  Init_Bot_Loadout(2);

  inventory[0] = InventoryItem{};
  for (int id = 1; id <= 10; ++id) inventory[id].count = 0;
  for (int id = 50; id <= 67; ++id) {
    inventory[id].count = 0;
    inventory[id].weight = 1000;
  }
  for (int id = 68; id <= 99; ++id) {
    inventory[id].count = 0;
    inventory[id].weight = 10000;
  }
  for (int id = 100; id <= 105; ++id) inventory[id].count = 0;
  Init_Item_Weights();
  Init_Item_Tables();

  // Update_Bot_Weight works on current_bot, so each bot is made current in turn. current_bot then
  // ends at 0, meaning none chosen.
  for (int b = NUM_BOTS; b >= 1; --b) {
    current_bot = b;
    Update_Bot_Weight();
  }
  current_bot = 0;
}

void Store_Bot_Loadout() {
  // A team game in play mode with game_mode 1 never writes back. A drawn mission (result 0) writes
  // nothing either.
  if (play_mode != 0 && team_game && game_mode == 1) return;
  if (mission_result == 0) return;
  if (mission_result < 0) {
    // A lost mission keeps its items only when losing it closes the mission itself.
    const bool closes_itself = current_mission >= 1 && current_mission <= LAST_MISSION &&
                               (Mission_Record(current_mission).close_on_loss & (1u << current_mission));
    if (!closes_itself) return;
  }
  if (current_bot < 1 || current_bot > NUM_BOTS) return;
  int32_t items[LOADOUT_ITEMS];
  if (!player_bot_items_hook || !player_bot_items_hook(items)) return;
  BotLoadout& bot = squad[current_bot];
  // The hook fills items in Loadout_Items order: the gun, mounts 0..3, the shield, then the
  // reactor.
  bot.gun = items[0];
  for (int i = 0; i < 4; ++i) bot.mount[i] = items[1 + i];
  bot.shield = items[5];
  bot.reactor = items[6];
}
