// The shot classes beyond the direct-fire ones: rockets and missiles, area shells and the
// special shots. Fire_Projectile makes them with their numbers.
//
// Not built yet (shells and special shots): each flies nowhere, hurts nothing and ends at its
// first update.
#pragma once

#include <cstdint>

#include "objects/missiles.h"
#include "objects/projectile.h"
#include "objects/shockring.h"

class ShotStandIn : public Projectile {
 public:
  ShotStandIn() { radius = SHOT_RADIUS; }
  void Update() override { remove = 1; }
};

class MortarShell : public ShotStandIn {};
class FuelAirShell : public ShotStandIn {};
class NovaBlast : public ShotStandIn {};
class FlameBurst : public ShotStandIn {};
class PsychoShot : public ShotStandIn {};
class ZapShot : public ShotStandIn {};

class AlienShot : public ShotStandIn {
 public:
  explicit AlienShot(int32_t variant_number) : variant(variant_number) {}
  int32_t variant;
};
