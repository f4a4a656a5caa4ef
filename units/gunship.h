// Gunship: the large hovering gunship of spawn types 23 (variant 0, a flamethrower) and 24
// (variant 1, a zap gun, with lightning running between its side parts). It picks targets with
// the flying base's search but attacks only when its script or a received state puts it in
// attack mode; then it keeps 8192 short of its moving target. Any shot or blast that reaches
// it makes it look for a target at once.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/flight.h"

constexpr int GUNSHIP_PARTS = 9;
// While attacking it holds this far short of its target.
constexpr int32_t GUNSHIP_STAND_OFF = 8192;

class Gunship : public FlyingUnit {
 public:
  explicit Gunship(int32_t variant);
  ~Gunship() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Export_Net_Damage() override;
  void Attack() override;
  void Acquire_Target() override;
  void Evade() override {}
  void Mode_Two_Behaviour() override {}

  int32_t variant;
  // 1 and 3 on the left, 2 and 4 on the right: the engines.
  ModelPart parts[GUNSHIP_PARTS];
  WeaponMount gun;  // under part 0
};
