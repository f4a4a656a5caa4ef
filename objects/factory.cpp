/*
 * Makes effects, ground fires and weapon pickups, and pushes each onto the effects list.
 * Spawn_Debris splits a number between a pickup and a fire, and Spawn_Effect picks the effect
 * class from its kind. Net_Spawn_Pickup makes the pickup here before Send_Pickup announces it.
 * Each allocation uses nothrow new, so a failed one spawns nothing and reports nothing.
 */
#include "objects/factory.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "mission/state.h"
#include "net/net.h"
#include "objects/bot.h"
#include "objects/effects.h"
#include "objects/pickup.h"
#include "objects/world.h"
#include "render/terrain.h"

int32_t difficulty = 0;

void factory_reset() { difficulty = 0; }

namespace {

// Flying debris leaves along the player's forward axis, a little upward.
constexpr int32_t DEBRIS_SPEED = 600;
constexpr int32_t DEBRIS_LIFT = 300;

}  // namespace

// For example, 205 gives pickup item 5 with the weapon's own load, and 300 gives a fire of size
// (300 - 290) * 20 = 200; z is ignored, since both sit on the terrain height.
void Spawn_Debris(int32_t number, int32_t x, int32_t y, int32_t z) {
  if (number < 300) {
    Spawn_Pickup(number - 200, x, y, z, -1);
    return;
  }
  // Any debris number gives a size; the fire itself caps it.
  const int64_t size = (int64_t{number} - 290) * 20;
  // The product is taken in 64 bits and capped at INT32_MAX before narrowing, so a large number
  // cannot wrap into a negative size; the fire is credited to owner 0.
  GroundFire* fire = new (std::nothrow) GroundFire(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)), 0);
  if (!fire) return;
  fire->position = {x, y, terrain_height(x, y)};
  fire->type = static_cast<uint16_t>(number);
  List_Push(fire, world_lists[LIST_EFFECTS]);
}

void Spawn_Effect(EffectKind kind, int32_t x, int32_t y, int32_t z, int32_t size, int32_t owner_id) {
  const FixVector at = {x, y, z};
  GameObject* effect = nullptr;
  switch (kind) {
    case EffectKind::Explosion:
    case EffectKind::ExplosionToo: effect = new (std::nothrow) Explosion(size); break;
    case EffectKind::ImpactFlash: effect = new (std::nothrow) ImpactFlash(size); break;
    case EffectKind::SmokeCloud: effect = new (std::nothrow) SmokeCloud(size); break;
    case EffectKind::GroundFire: effect = new (std::nothrow) GroundFire(size, owner_id); break;
    case EffectKind::Lightning: effect = new (std::nothrow) Lightning(size); break;
    case EffectKind::TeleportIn: effect = new (std::nothrow) TeleportIn(at, size); break;
    case EffectKind::Debris: {
      // Without a player's bot (between missions, in tests) the debris flies along +y.
      const FixVector forward = local_player ? local_player->orientation.axis1 : FixVector{0, FIX_ONE, 0};
      FixVector v = vec_scale(forward, DEBRIS_SPEED);
      v.z += DEBRIS_LIFT;
      effect = new (std::nothrow) Debris(v);
      break;
    }
    // Smoke (6) and any number outside the enum land here.
    default: effect = new (std::nothrow) Smoke(size); break;
  }
  if (!effect) return;
  effect->position = at;
  List_Push(effect, world_lists[LIST_EFFECTS]);
}

void Spawn_Pickup(int32_t item, int32_t x, int32_t y, int32_t, int32_t amount) {
  WeaponPickup* pickup = new (std::nothrow) WeaponPickup(item);
  if (!pickup) return;
  pickup->position = {x, y, terrain_height(x, y)};
  pickup->weapon.ammo = static_cast<int16_t>(amount);
  // 200 + item mirrors Spawn_Debris's number - 200, so a pickup's type is the debris number that
  // makes it; the amount is cut to 16 bits.
  pickup->type = static_cast<uint16_t>(200 + item);
  List_Push(pickup, world_lists[LIST_EFFECTS]);
}

void Net_Spawn_Pickup(int32_t item, int32_t x, int32_t y, int32_t z, int32_t amount) {
  Spawn_Pickup(item, x, y, z, amount);
  Send_Pickup(item, x, y, z, amount);
}

void Send_Pickup(int32_t item, int32_t x, int32_t y, int32_t z, int32_t amount) {
  uint8_t item_byte = static_cast<uint8_t>(item);
  uint8_t where[12];
  const int32_t coords[3] = {x, y, z};
  for (int c = 0; c < 3; ++c)
    for (int b = 0; b < 4; ++b) where[c * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(coords[c]) >> (8 * b));
  uint8_t count[2] = {static_cast<uint8_t>(amount), static_cast<uint8_t>(amount >> 8)};
  Send_Message_All(Build_Message(PKT_PICKUP, 3, &item_byte, 1, where, 12, count, 2));
}
