// MissileGunship: the heavy hovering gunship of spawn types 118..120, high above the terrain.
// It carries a gun under its nose and, in variants 1 and 2, two rocket pods on its flanks that
// turn inward the nearer the target is, so that both converge on it. It takes a building over
// a unit, fires for as long as it has a target, and when it has burnt out it leaves a rising
// object where it was.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/flight.h"

constexpr int MISSILE_GUNSHIP_PARTS = 5;
// The pods turn inward by (this - distance) / 1000 angle units.
constexpr int32_t POD_TURN_RANGE = 65536;

class MissileGunship : public FlyingUnit {
 public:
  explicit MissileGunship(int32_t variant);
  ~MissileGunship() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Attack() override;
  void Acquire_Target() override;
  void Evade() override {}
  void Mode_Two_Behaviour() override {}

  int32_t variant;
  // 1 and 3 on the left, 2 and 4 on the right: the engines.
  ModelPart parts[MISSILE_GUNSHIP_PARTS];
  // The pods are drawn, hit and blasted like parts; their damage does not travel. Declared in
  // this order so that the gun goes first, then the right pod, then the left.
  WeaponMount left_pod;
  WeaponMount right_pod;
  WeaponMount gun;  // under part 0

 private:
  void Take_Target(GameObject* object);
};
