// Area shells: the nova, a glowing ball that hugs the terrain and bursts against everything it
// passes, and the mortar and fuel-air shells, which fall under gravity, whistle as they turn
// down and blow up over an area.
#pragma once

#include <cstdint>

#include "objects/projectile.h"

class Bot;

class NovaBlast : public Projectile {
 public:
  NovaBlast();

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;
  int32_t Unit_Threshold(const Bot& unit, int32_t reach) const override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;

  int32_t blast_radius = 5120;

 private:
  void Burst();
};

// The ballistic flight shared by the two shells.
class BallisticShell : public Projectile {
 public:
  BallisticShell(int32_t model, int32_t blast, int32_t whistle_loudness);

  void Update() override;
  void Draw() override;
  void Impact_Step() override;

  int32_t blast_radius;
  ModelPart second_part;  // built with the shell, never drawn

 protected:
  virtual void Impact_Smoke() {}

 private:
  int32_t whistle_loudness_;
};

class MortarShell : public BallisticShell {
 public:
  MortarShell();

  void Move_And_Collide() override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;

 protected:
  void Impact_Smoke() override;

 private:
  void Hit(FixVector at);
};

class FuelAirShell : public BallisticShell {
 public:
  FuelAirShell();

  void Move_And_Collide() override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;

 private:
  void Hit(FixVector at);
};
