// JetFighter: the winged attack aircraft of spawn types 103..105 (variant = type - 103). Its
// nose is held down, so it never stops; it attacks in strafing passes: it takes the nearest
// enemy, fires while its gun lines up, drops the target once it is behind and circles back.
// A whoosh plays, not positioned, when it passes close by the viewpoint.
#pragma once

#include <cstdint>

#include "objects/weapons.h"
#include "units/flight.h"
#include "units/unit.h"

constexpr int JET_PARTS = 3;
// How near a pass comes for its whoosh, and how long after one no other plays.
constexpr int32_t JET_FLYBY_RANGE = 20480;
constexpr int32_t JET_FLYBY_PAUSE = 40960;
// Farthest enemy its own search takes.
constexpr int32_t JET_SEARCH_RANGE = 102400;

class JetFighter : public FlyingUnit {
 public:
  explicit JetFighter(int32_t variant);
  ~JetFighter() override;
  void Steer_To(int32_t speed) override;

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Place_Parts() override;
  void Attack() override;
  void Acquire_Target() override;
  int Avoid_Collisions() override { return 0; }

  ModelPart part[JET_PARTS];  // 0 tail, 1 left wing, 2 right wing
  WeaponMount gun;
  int32_t flyby_timer = 0;
  int32_t variant;

  // The whoosh step of Update: while its pause has run out and the jet is near the viewpoint,
  // plays when the viewpoint's foot on the jet's path lies within the next sixteen frames.
  void Fly_By_Sound();
};
