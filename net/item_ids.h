// The numbers of a bot's parts that the squad, its designs, the saved games, the network's
// loadouts and the pickups share. Item ids: 0 is no item, 1..10 guns, 50..75 launchers and
// special weapons, 100..102 shields and 103..105 reactors; no item has the ids between.
// Chassis types: 1..NUM_CHASSIS, 0 for no bot.
#pragma once

#include <cstdint>

constexpr int NUM_CHASSIS = 7;

constexpr int32_t FIRST_GUN_ID = 1;
constexpr int32_t LAST_GUN_ID = 10;
constexpr int32_t FIRST_LAUNCHER_ID = 50;
constexpr int32_t LAST_WEAPON_ID = 75;  // the last launcher
constexpr int32_t FIRST_SHIELD_ITEM = 100;
constexpr int32_t LAST_SHIELD_ITEM = 102;
constexpr int32_t FIRST_REACTOR_ITEM = 103;
constexpr int32_t LAST_REACTOR_ITEM = 105;

constexpr bool Is_Gun_Item(int32_t id) { return id >= FIRST_GUN_ID && id <= LAST_GUN_ID; }
constexpr bool Is_Launcher_Item(int32_t id) { return id >= FIRST_LAUNCHER_ID && id <= LAST_WEAPON_ID; }
constexpr bool Is_Shield_Item(int32_t id) { return id >= FIRST_SHIELD_ITEM && id <= LAST_SHIELD_ITEM; }
constexpr bool Is_Reactor_Item(int32_t id) { return id >= FIRST_REACTOR_ITEM && id <= LAST_REACTOR_ITEM; }
// A design's place holds nothing (0) or an item of its kind.
constexpr bool Empty_Or(int32_t id, bool (*kind)(int32_t)) { return id == 0 || kind(id); }
