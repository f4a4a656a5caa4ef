// The squad and stock tables and the front end's globals that the mission runtime reads, with
// the operations that touch only them.
#include "frontend/campaign_state.h"
#include "frontend/squad.h"
#include "mission/mission.h"

#include <algorithm>
#include <array>
#include <iterator>

// Indexed from 1 to NUM_BOTS; entry 0 is never set up. current_bot 0 selects no bot, so
// Update_Bot_Weight returns false for it.
BotLoadout squad[NUM_BOTS + 1];
int32_t current_bot = 0;
InventoryItem inventory[NUM_ITEMS];
// Indexed by chassis type with entry 0 unused; squad_reset restores it from DEFAULT_CHASSIS_MAX,
// which holds the same values.
int32_t chassis_max_weight[NUM_CHASSIS + 1] = {0, 4500, 5500, 6000, 9000, 9000, 17000, 25000};

int32_t current_screen = SCREEN_INTRO;
int32_t mission_count = 0;

// World 4 has a fixed count, WORLD4_MISSIONS; the other worlds use mission_count.
int32_t World_Mission_Count() { return current_world == 4 ? WORLD4_MISSIONS : mission_count; }
int32_t mission_result = 0;
int32_t bot_lost = 0;
int32_t mission_aborted = 0;
int32_t map_cell_step = 38;
uint8_t map_colours[NUM_MAP_COLOURS] = {140, 150, 156, 164, 140, 3};

int32_t sky_enabled = 1;
int32_t terrain_detail = 1;
int32_t display_device = 0;
int32_t hires_mission = 0;
int32_t invulnerable = 0;
int32_t shield_flash_3d = 1;
int32_t auto_aim_allowed = 1;
// Before any file the words hold the live variables' start values, so a missing file changes
// nothing.
constexpr int32_t GRAPHICS_START[GRAPHICS_WORDS] = {65536, 1, 1, 63, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 2, 0, 368, 368};
int32_t graphics_words[GRAPHICS_WORDS];
namespace {
// The lambda runs once during static initialisation and copies the start values in; the bool
// exists only to trigger that copy.
const bool graphics_words_set = [] {
  std::copy(std::begin(GRAPHICS_START), std::end(GRAPHICS_START), graphics_words);
  return true;
}();
}  // namespace

namespace {
struct NamedItem {
  int id;
  const char* name;
};
constexpr NamedItem ITEM_NAMES[] = {
    {1, "Light Laser"},           {2, "Combat Laser"},           {3, "Heavy Combat Laser"},
    {4, "30mm Cannon"},           {5, "50mm Cannon"},            {6, "70mm Cannon"},
    {7, "Light Rail Gun"},        {8, "Light Plasma Gun"},       {9, "Heavy Rail Gun"},
    {10, "Heavy Plasma Gun"},     {50, "8 pack large rockets"},  {51, "18 pack small rockets"},
    {52, "64 pack small rockets"}, {53, "18 pack large rockets"}, {54, "IR Missiles"},
    {55, "RO Missiles"},          {56, "Nukes"},                 {57, "Mortars"},
    {58, "Fuel Air Mortars"},     {59, "Nova Cannon"},           {60, "Super Nova Cannon"},
    {61, "Mine"},                 {62, "Rolling Mine"},          {63, "Flamethrower"},
    {64, "120mm Howitzer"},       {65, "210mm Howitzer"},        {66, "Light Rapidfire"},
    {67, "Heavy Rapidfire"},      {100, "Lvl 1 Shield Generator"}, {101, "Lvl 2 Shield Generator"},
    {102, "Lvl 3 Shield Generator"}, {103, "Lvl 1 Reactor"},     {104, "Lvl 2 Reactor"},
    {105, "Lvl 3 Reactor"},
};

constexpr int32_t DEFAULT_CHASSIS_MAX[NUM_CHASSIS + 1] = {0, 4500, 5500, 6000, 9000, 9000, 17000, 25000};

struct ItemRow {
  int32_t id, weight;
  uint16_t picture, size_class;
};
// picture is the item's entry in the arming bay catalogue, e.g. item 9 uses entry 27 and item 100
// uses entry 29. No row has id 0, so the empty slot's record is never filled.
constexpr ItemRow ITEM_ROWS[] = {
    {1, 500, 1, 1},     {2, 1000, 2, 2},    {3, 1500, 3, 3},    {4, 1000, 4, 1},
    {5, 1500, 5, 2},    {6, 2000, 6, 3},    {7, 1250, 7, 0},    {8, 3000, 8, 2},
    {9, 2500, 27, 0},   {10, 3500, 28, 3},  {50, 800, 9, 1},    {51, 800, 10, 1},
    {52, 2000, 11, 2},  {53, 2000, 12, 2},  {54, 1000, 13, 2},  {55, 1000, 14, 3},
    {56, 4000, 15, 3},  {57, 1500, 16, 2},  {58, 5000, 17, 3},  {59, 6000, 18, 3},
    {60, 20000, 19, 0}, {61, 1500, 20, 1},  {62, 1500, 21, 2},  {63, 1000, 22, 2},
    {64, 3000, 23, 2},  {65, 5000, 24, 3},  {66, 1000, 25, 1},  {67, 2000, 26, 2},
    {100, 1000, 29, 1}, {101, 2000, 30, 2}, {102, 3000, 31, 3}, {103, 1000, 32, 1},
    {104, 2000, 33, 2}, {105, 3000, 34, 3},
};

// Only bounds-checks the id against the inventory table; item 0, the empty slot, passes.
bool has_record(int32_t item) { return item >= 0 && item < NUM_ITEMS; }
}  // namespace

// Indexed by item id, with nullptr for ids that have no name; every id in ITEM_NAMES must be below
// NUM_ITEMS.
const std::array<const char*, NUM_ITEMS> item_long_names = [] {
  std::array<const char*, NUM_ITEMS> names{};
  for (const NamedItem& item : ITEM_NAMES) names[item.id] = item.name;
  return names;
}();

// The order is gun, mounts 0 to 3, shield, reactor, which fills seven slots.
void Loadout_Items(const BotLoadout& design, int32_t items[LOADOUT_ITEMS]) {
  items[0] = design.gun;
  for (int i = 0; i < 4; ++i) items[1 + i] = design.mount[i];
  items[5] = design.shield;
  items[6] = design.reactor;
}

// Ids outside the table weigh 0. The empty slot reads inventory[0], which stays 0 after a reset
// because no row sets it.
int32_t Item_Weight(int32_t item) { return has_record(item) ? inventory[item].weight : 0; }

int32_t Chassis_Max_Weight(int32_t chassis) {
  return chassis >= 1 && chassis <= NUM_CHASSIS ? chassis_max_weight[chassis] : 0;
}

// The starting bot: Light Laser, an 18 pack of small rockets, and Lvl 1 shield and reactor on
// chassis 1. It weighs 500 + 800 + 1000 + 1000 = 3300 of the chassis's 4500.
void Init_Bot_Loadout(int32_t n) {
  if (n < 1 || n > NUM_BOTS) return;
  BotLoadout& bot = squad[n];
  bot.gun = 1;
  bot.mount[0] = 51;
  bot.mount[1] = bot.mount[2] = bot.mount[3] = 0;
  bot.shield = 100;
  bot.reactor = 103;
  bot.chassis = 1;
}

// Writes only the ids listed in ITEM_ROWS; it must run again after squad_reset, which zeroes the
// inventory.
void Init_Item_Weights() {
  for (const ItemRow& row : ITEM_ROWS) inventory[row.id].weight = row.weight;
}

// Kept apart from the weights, but it too must be rerun after squad_reset.
void Init_Item_Tables() {
  for (const ItemRow& row : ITEM_ROWS) {
    inventory[row.id].picture = row.picture;
    inventory[row.id].size_class = row.size_class;
  }
}

// Recomputes the selected bot's limit and weight from scratch. It returns true when the weight is
// at or under the limit; an equal weight passes.
bool Update_Bot_Weight() {
  if (current_bot < 1 || current_bot > NUM_BOTS) return false;
  BotLoadout& bot = squad[current_bot];
  int32_t items[LOADOUT_ITEMS];
  Loadout_Items(bot, items);
  bot.max_weight = Chassis_Max_Weight(bot.chassis);
  bot.weight = 0;
  for (int32_t item : items) bot.weight += Item_Weight(item);
  return bot.max_weight >= bot.weight;
}

// Counts are bytes and wrap, so 0 with delta -1 becomes 255. Items_In_Stock with the same delta
// tells beforehand whether each count stays at 0 or above. Ids outside the table are skipped.
void Adjust_Item_Stock(const BotLoadout& design, int32_t delta) {
  int32_t items[LOADOUT_ITEMS];
  Loadout_Items(design, items);
  for (int32_t item : items)
    if (has_record(item)) inventory[item].count = static_cast<uint8_t>(inventory[item].count + delta);
}

// An id outside the table counts as 0, so it fails any negative delta and passes a zero or
// positive one.
bool Items_In_Stock(const BotLoadout& design, int32_t delta) {
  int32_t items[LOADOUT_ITEMS];
  Loadout_Items(design, items);
  for (int32_t item : items) {
    const int32_t count = has_record(item) ? inventory[item].count : 0;
    if (count + delta < 0) return false;
  }
  return true;
}

// Restores the chassis limits but not the item weights or pictures; Init_Item_Weights and
// Init_Item_Tables must follow.
void squad_reset() {
  std::fill(std::begin(squad), std::end(squad), BotLoadout{});
  current_bot = 0;
  std::fill(std::begin(inventory), std::end(inventory), InventoryItem{});
  std::copy(std::begin(DEFAULT_CHASSIS_MAX), std::end(DEFAULT_CHASSIS_MAX), chassis_max_weight);
}

// Resets the front end's globals to their start values, graphics words included. mission_count is
// left as it was.
void frontend_state_reset() {
  squad_reset();
  current_screen = SCREEN_INTRO;
  current_world = 1;
  current_mission = 1;
  mission_result = 0;
  bot_lost = 0;
  mission_aborted = 0;
  map_cell_step = 38;
  map_colours[0] = 140, map_colours[1] = 150, map_colours[2] = 156, map_colours[3] = 164, map_colours[4] = 140;
  map_colours[5] = 3;
  sky_enabled = 1;
  terrain_detail = 1;
  display_device = 0;
  hires_mission = 0;
  invulnerable = 0;
  shield_flash_3d = 1;
  auto_aim_allowed = 1;
  voice_option = 1;
  std::copy(std::begin(GRAPHICS_START), std::end(GRAPHICS_START), graphics_words);
}
