// Weapon pickups: a weapon lying on the ground, turning slowly with its short name floating
// above it. It does not give itself away: each frame it tells every player's bot that comes
// near that it is within reach, and the bot decides whether to take it (setting its remove).
#pragma once

#include <cstdint>

#include "objects/gameobject.h"
#include "objects/weapons.h"

// A player's bot (network id above this) this near (fast distance) may take a pickup.
constexpr int32_t PICKUP_REACH = 3072;
// Type numbers of pickups are this plus the item id.
constexpr int32_t PICKUP_TYPE_BASE = 200;

class WeaponPickup : public GameObject {
 public:
  // Item 0 is an empty pickup: it goes at the next removal pass.
  explicit WeaponPickup(int32_t item_id);
  ~WeaponPickup() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  // Takes the blast into the weapon's damage, which nothing reads: blasts never remove it.
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;

  int32_t item = 0;
  // Its look, its short name and, in `ammo`, the amount the pickup holds (-1: a full load).
  WeaponMount weapon;
};
