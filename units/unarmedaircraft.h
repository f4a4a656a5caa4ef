// UnarmedAircraft: the unarmed winged aircraft of spawn type 112. It never attacks: it flies its
// bot script at a great height, lands for the script's waits, and plays an engine loop while it
// flies, a touchdown sound when it lands and a take-off sound when it lifts off. A lost wing
// sends it spinning down; a lost nose destroys it.
#pragma once

#include <cstdint>

#include "units/flight.h"
#include "units/unit.h"

constexpr int UNARMED_AIRCRAFT_PARTS = 5;

class UnarmedAircraft : public FlyingUnit {
 public:
  explicit UnarmedAircraft(int32_t variant);
  ~UnarmedAircraft() override;

  void Update() override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Attack() override;
  void Acquire_Target() override {}
  void Follow_Terrain() override;

  // 0, 1 the wings; 2, 3 hidden side parts; 4 the nose.
  ModelPart part[UNARMED_AIRCRAFT_PARTS];
  int32_t touchdown = 0;  // set from landing until the next take-off
  int32_t variant;
};
