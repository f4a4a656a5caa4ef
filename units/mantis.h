// Mantis: the giant four-legged walker of spawn type 20. A neck on its body carries a head with
// ten weapon mounts; four legs of three segments each carry the body. It aims its head at its
// target and fires its plasma gun whenever aimed, adds its other weapons near the target or
// when nearly destroyed, flinches from blasts, twitches without its head and collapses below
// three whole legs. Its voice and footfalls are heard alike everywhere on the map.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/walker.h"

constexpr int MANTIS_PARTS = 14;
constexpr int MANTIS_MOUNTS = 10;
constexpr int MANTIS_NECK = 0, MANTIS_HEAD = 1;
// Each leg's upper, lower and foot part, first leg to fourth.
constexpr int MANTIS_LEGS[4][3] = {{2, 3, 6}, {4, 5, 7}, {8, 9, 12}, {10, 11, 13}};
// Fewer whole legs than this and the body gives way.
constexpr int MANTIS_MIN_LEGS = 3;
// A blast makes it stand and flinch this long (time units, 8 nominal frames).
constexpr int32_t MANTIS_FLINCH = 1023;
// The keyframe whose records 1..10 are the mounts' positions on the head; as the flinch from a
// blast ahead it moves only the body.
constexpr int32_t MANTIS_MOUNT_KEYFRAME = FLINCH_AHEAD;
// Unit targets are searched this far (buildings only within the usual range).
constexpr int32_t MANTIS_TARGET_RANGE = 153600;
// Ahead of the head beyond this the target draws plasma fire only; nearer than NEAR every
// ready weapon fires, as it does once the body's damage passes DESPERATE.
constexpr int32_t MANTIS_FAR = 65536, MANTIS_NEAR = 14336;
constexpr int32_t MANTIS_DESPERATE = 56320;

class Mantis : public Walker {
 public:
  explicit Mantis(int32_t variant);
  ~Mantis() override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Draw_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t fraction) override;
  void Attack() override;
  void Acquire_Target() override;
  void Move() override;

  // Legs whose three parts all still show.
  int Whole_Legs() const;

  int32_t variant;
  // 0 the neck, 1 the head; the legs' parts as MANTIS_LEGS lists them.
  ModelPart parts[MANTIS_PARTS];
  // 0 the plasma gun; all hang from the head.
  WeaponMount mounts[MANTIS_MOUNTS];
  int32_t flinch_timer = 0;

 private:
  void Give_Up_Target();
};
