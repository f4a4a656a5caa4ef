// The special weapons' shots: the flamethrower's burning ball, the psycho ball, the zap bolt
// that stays joined to its muzzle and strikes its part unscaled, and the aliens' shots with
// their lightning trail.
#pragma once

#include <cstdint>

#include "objects/projectile.h"

class Bot;

class FlameBurst : public Projectile {
 public:
  FlameBurst();

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;

  int32_t blast_radius = 5120;
  ModelPart second_flame;
  ModelPart third_flame;
};

class PsychoShot : public Projectile {
 public:
  PsychoShot();

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;

  int32_t blast_radius = 5120;
  int32_t anim_clock = 0;

 private:
  void Hit(FixVector at);
};

class ZapShot : public Projectile {
 public:
  ZapShot();

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;

  FixVector start_point = zero_vector;  // the muzzle, fixed at the first update
};

class AlienShot : public Projectile {
 public:
  explicit AlienShot(int32_t variant_number);

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;

  int32_t blast_radius = 5120;
  ModelPart glow;
  SmokeTrail trail;
  int32_t variant;  // 0..4
};
