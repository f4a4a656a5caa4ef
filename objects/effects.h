// Visual effects: explosions, flashes, smoke, fire, lightning, a unit's arrival and flying
// debris, each a small world object in the effects list.
//
// Not built yet: each effect shows nothing and ends at its first update.
#pragma once

#include <cstdint>

#include "objects/gameobject.h"

class EffectStandIn : public GameObject {
 public:
  void Update() override { remove = 1; }
  void Draw() override {}
};

class Explosion : public EffectStandIn {
 public:
  explicit Explosion(int32_t size_value) : size(size_value) {}
  int32_t size;
};

class ImpactFlash : public EffectStandIn {
 public:
  explicit ImpactFlash(int32_t size_value) : size(size_value) {}
  int32_t size;
};

class SmokeCloud : public EffectStandIn {
 public:
  explicit SmokeCloud(int32_t size_value) : size(size_value) {}
  int32_t size;
};

class Smoke : public EffectStandIn {
 public:
  explicit Smoke(int32_t size_value) : size(size_value) {}
  int32_t size;
};

class GroundFire : public EffectStandIn {
 public:
  GroundFire(int32_t size_value, int32_t owner) : size(size_value), owner_id(owner) {}
  int32_t size;
  int32_t owner_id;  // credited with the fire's area damage
};

class Lightning : public EffectStandIn {
 public:
  explicit Lightning(int32_t size_value) : size(size_value) {}
  int32_t size;
};

class TeleportIn : public EffectStandIn {
 public:
  TeleportIn(FixVector at, int32_t size_value) : size(size_value) { position = at; }
  int32_t size;
};

class Debris : public EffectStandIn {
 public:
  explicit Debris(FixVector velocity_value) : fall_velocity(velocity_value) {}
  FixVector fall_velocity;  // per nominal frame
};
