/*
 * Shield and reactor parts. Set_Type loads each from an item id; Update then runs every frame: the
 * shield clamps its load and applies the overload penalty, while the reactor recomputes the drive
 * share, heats and cools, and trips to safe settings after too long in the warm or hot band.
 */
#include "objects/shield.h"

#include "net/net.h"
#include "objects/factory.h"
#include "platform/fade.h"

namespace {

constexpr int32_t OVERLOAD_PENALTY = 1024;
constexpr int32_t SHIELD_CAPACITY[3] = {6144, 12288, 20480};
constexpr int32_t BONUS_PER_LEVEL = 2048;
constexpr int32_t FREE_FOR_ALL = 2;

struct ReactorLevel {
  int32_t output, warm_rate, warm_limit, hot_rate, hot_limit;
};
constexpr ReactorLevel REACTOR_LEVELS[3] = {{100, 100, 600, 200, 750}, {200, 80, 800, 150, 950}, {400, 50, 900, 100, 1050}};
constexpr int32_t WARM = 3500, HOT = 4000;
constexpr int32_t START_TEMPERATURE = 2000;
constexpr int32_t TRIP_SETTING = 80;
constexpr int32_t SAFE_SHARE = 50;

const ReactorLevel* level_of(int32_t item) {
  if (!Is_Reactor_Item(item)) return nullptr;
  return &REACTOR_LEVELS[item - FIRST_REACTOR_ITEM];
}

}  // namespace

ShieldGenerator::ShieldGenerator() {
  damage_limit = 5;
  damage = 0;
}

void ShieldGenerator::Set_Type(int32_t item) {
  int32_t capacity = 0;
  if (Is_Shield_Item(item)) capacity = SHIELD_CAPACITY[item - FIRST_SHIELD_ITEM];
  // With capacity 6144 at difficulty 0 this gives 6144 + 2 * 2048 = 10240; difficulty 2 adds
  // nothing.
  if (capacity != 0 && !(play_mode != 0 && game_mode == FREE_FOR_ALL)) capacity += (2 - difficulty) * BONUS_PER_LEVEL;
  damage_limit = capacity;
}

void ShieldGenerator::Update() {
  if (damage < 0) damage = 0;
  if (damage_limit == 0) return;
  if (damage < damage_limit) overloaded = 0;
  // The penalty comes once per overload: overloaded clears only after the load drops below
  // capacity again.
  if (damage >= damage_limit && !overloaded) {
    damage += OVERLOAD_PENALTY;
    overloaded = 1;
  }
}

int ShieldGenerator::Hit_Box(FixVector p0, FixVector p1, FixVector* hit) {
  return ModelPart::Hit_Segment(p0, p1, hit, false);
}

Reactor::Reactor() = default;

void Reactor::Set_Type(int32_t item) {
  item_id = item;
  overheat_time = 0;
  temperature = shown_temperature = START_TEMPERATURE;
  output_setting = 100;
  if (const ReactorLevel* level = level_of(item)) {
    output = level->output;
    shield_share = weapon_share = SAFE_SHARE;
    drive_share = 75;
  } else {
    output = shield_share = weapon_share = drive_share = 0;
    item_id = 0;
  }
}

void Reactor::Update() {
  // At setting 100 with both shares at 50: 100 - 12 - 12 = 76.
  drive_share = output_setting - shield_share / 4 - weapon_share / 4;
  // At time_step 1024 and setting 100, heating is 16 and cooling is (T - 1000) / 100, so the
  // temperature settles near 2600; the trip setting 80 heats by 3 and settles near 1300.
  temperature += static_cast<int32_t>((int64_t{(output_setting - 75) * 2 / 3} * time_step) >> 10);
  temperature -= static_cast<int32_t>((int64_t{(temperature - 1000) / 100} * time_step) >> 10);
  shown_temperature = temperature / 100 * 100;

  const ReactorLevel* level = level_of(item_id);
  if (!level) return;
  bool trip = false;
  if (temperature >= WARM && temperature < HOT) {
    // overheat_time is reset only by a trip, not by cooling below WARM; level 0 gains 2 per
    // nominal frame here, tripping after 300 frames.
    overheat_time += static_cast<int32_t>((int64_t{time_step} * level->warm_rate / 50) >> 10);
    if (overheat_time >= level->warm_limit) trip = true;
  }
  if (!trip && temperature >= HOT) {
    overheat_time += static_cast<int32_t>((int64_t{time_step} * level->hot_rate / 50) >> 10);
    if (overheat_time >= level->hot_limit) trip = true;
  }
  if (trip) {
    output_setting = TRIP_SETTING;
    shield_share = weapon_share = SAFE_SHARE;
    overheat_time = 0;
  }
}
