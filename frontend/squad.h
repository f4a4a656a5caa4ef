// The squad of four bot designs, the equipment stock and the weight rule. The tables are
// globals that the mission runtime reads (state.cpp); New_Game and the write-back after a
// mission are the front end's (squad.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "net/item_ids.h"

constexpr int NUM_BOTS = 4;
constexpr int NUM_ITEMS = 150;
constexpr int LOADOUT_ITEMS = 7;  // gun, four mounts, shield, reactor

// One design: item ids (0 = empty place) and a chassis type (0 = no bot). Files store it as
// 37 bytes, field by field; in memory it is an ordinary struct.
struct BotLoadout {
  int32_t gun = 0;
  int32_t mount[4] = {};
  int32_t shield = 0;
  int32_t reactor = 0;
  uint8_t chassis = 0;
  int32_t weight = 0;
  int32_t max_weight = 0;
};
constexpr int BOT_LOADOUT_BYTES = 37;

// The stock record of one item id. Files store it as 9 bytes.
struct InventoryItem {
  uint8_t count = 0;
  int32_t weight = 0;
  uint16_t picture = 0;
  uint16_t size_class = 0;
};
constexpr int INVENTORY_ITEM_BYTES = 9;

extern BotLoadout squad[NUM_BOTS + 1];  // record 0 is unused; bots are 1..4
extern int32_t current_bot;              // 0: none chosen yet
extern InventoryItem inventory[NUM_ITEMS];
extern int32_t chassis_max_weight[NUM_CHASSIS + 1];  // by chassis type; entry 0 unused

// The arming bay's long names by item id; null for an id no item uses.
extern const std::array<const char*, NUM_ITEMS> item_long_names;

// The design's seven item ids in the order gun, mounts 0..3, shield, reactor.
void Loadout_Items(const BotLoadout& design, int32_t items[LOADOUT_ITEMS]);
// An item's weight; ids without a record weigh 0.
int32_t Item_Weight(int32_t item);
// The allowance of a chassis type; a type outside 1..7 allows 0 kg.
int32_t Chassis_Max_Weight(int32_t chassis);

void Init_Bot_Loadout(int32_t n);
void Init_Item_Weights();
// Weight and allowance of current_bot; true when it is within the allowance.
bool Update_Bot_Weight();
void Adjust_Item_Stock(const BotLoadout& design, int32_t delta);
bool Items_In_Stock(const BotLoadout& design, int32_t delta);

// The campaign reset: an empty squad but for two default bots, an empty stock.
void New_Game();

// The items the player's bot carried out of the mission, in Loadout_Items order; the mission's
// player fills them in through this hook (false: no bot to read).
extern bool (*player_bot_items_hook)(int32_t items[LOADOUT_ITEMS]);
// The write-back after a mission.
void Store_Bot_Loadout();

// Back to the start state (tests and benchmarks).
void squad_reset();
