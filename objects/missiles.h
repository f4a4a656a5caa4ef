// Rockets and the guided missiles. Every contact is a blast: rockets trace their path like a
// bolt, the guided classes carry a proximity fuse armed from their sixth update and steer at
// a target held by network id, so that a target that leaves the world is never followed.
#pragma once

#include <cstdint>

#include "objects/projectile.h"

class Bot;

constexpr int32_t SHOT_BLAST_RADIUS = 5120;
constexpr int32_t NUKE_BLAST_RADIUS = 40960;

// Steps shared by the shots that blow up.
// A blast of the shot's damage at its position, credited to its firer.
void Shot_Blast(const Projectile& shot, int32_t blast_radius, int32_t damage_class);
// A shot found at or below the ground: moved back to where its last step met the ground,
// when the line test finds that point.
void Back_To_Ground(Projectile& shot);
// The rocket's contact test: a trace along the next step, a blast at the shot on the ground
// (a large crater at the ground point and smoke by body size), or at the entry point of an
// object hit.
void Trace_Rocket_Step(Projectile& shot, int32_t blast_radius, uint8_t ground_sound, uint8_t object_sound);
// 0 or 1 with the run-time clock: flames and glows flicker between frames 3 and 4.
int32_t Clock_Parity();

// The fireball of a shot that blew up: frames 0..7 in the air, 24..29 raised 1700 over the
// ground; removed after nine updates when `dying_time` grows by `step` from 1.
void Explosion_Animation(Projectile& shot, int32_t step);

class Rocket : public Projectile {
 public:
  explicit Rocket(int32_t variant_number);

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;

  int32_t variant;  // 0 small rocket, 1 large rocket, 7 howitzer shell
  int32_t blast_radius = SHOT_BLAST_RADIUS;
  ModelPart flame;
  SmokeTrail trail;
  uint8_t ground_sound = SOUND_EXPLOSION;
  uint8_t object_sound = SOUND_EXPLOSION;
};

// The flight and fuse shared by the three guided classes.
class GuidedMissile : public Projectile {
 public:
  GuidedMissile(int32_t model, int32_t body_size, int32_t flame_size, int32_t flame_back, int32_t blast);

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;
  int32_t Unit_Threshold(const Bot& unit, int32_t reach) const override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;

  // The target now, looked up by its id; null when none or no longer in the world.
  GameObject* Target() const;
  void Set_Target(const GameObject* object);

  int32_t blast_radius;
  ModelPart flame;
  int32_t target_id = NO_NET_ID;
  int32_t speed_set = 0;
  int32_t speed = 0;
  SmokeTrail trail;

 protected:
  virtual int32_t Speed_Up() const;
  virtual int32_t Flame_Flicker() const;
  virtual void Ground_Blast();
  // The blast of one unit or building contact.
  virtual void Contact_Blast();
  void Steer(const GameObject& target);
};

class HomingMissile : public GuidedMissile {
 public:
  explicit HomingMissile(int32_t variant_number);

  void Draw() override;
  void Acquire_Target() override;

  int32_t variant;  // 1 infrared missile, 2 torpedo
};

class RadarMissile : public GuidedMissile {
 public:
  RadarMissile();
};

class NukeMissile : public GuidedMissile {
 public:
  NukeMissile();

  void Impact_Step() override;
  void Detonate();

 protected:
  int32_t Speed_Up() const override;
  int32_t Flame_Flicker() const override;
  void Ground_Blast() override;
  void Contact_Blast() override;
};
