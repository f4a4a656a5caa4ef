// Weapon pickups: a weapon lying on the ground with its ammunition, for the player to take.
//
// Not built yet: a pickup shows nothing and cannot be taken.
#pragma once

#include <cstdint>

#include "objects/gameobject.h"

class WeaponPickup : public GameObject {
 public:
  explicit WeaponPickup(int32_t item_id) : item(item_id) { type = static_cast<uint16_t>(200 + item_id); }
  void Draw() override {}
  int32_t item;
  int32_t ammunition = 0;  // of the weapon it holds
};
