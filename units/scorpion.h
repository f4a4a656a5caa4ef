// Scorpion: the four-legged walker of spawn type 18. Its gun sits at the tip of a three-segment
// tail that it cocks and lets swing up to strike, and a shield generator takes every shot on a
// shield until the shield is worn out for good. It dies when its head, its body or its rear
// segment is destroyed.
#pragma once

#include <cstdint>

#include "objects/shield.h"
#include "objects/weapons.h"
#include "units/walker.h"

constexpr int SCORPION_PARTS = 13;
// Parts: 0 the rear segment, 1 the head (aimed); legs first to fourth as upper, lower: 2 and 4,
// 3 and 5, 6 and 8, 7 and 9; the tail base, middle and tip 10, 11, 12.
constexpr int SCORPION_REAR = 0, SCORPION_HEAD = 1, SCORPION_TAIL_BASE = 10, SCORPION_TAIL_TIP = 12;
// The model the shield shows as, and how many drawn frames it shimmers after a hit.
constexpr int32_t SCORPION_SHIELD_MODEL = 336;
constexpr int32_t SCORPION_SHIELD_FLASH = 6;
// A target must be nearer than this.
constexpr int32_t SCORPION_RANGE = 102400;
// The tail at rest, cocked to strike, and the bend above which it stops swinging up.
constexpr int32_t TAIL_REST = -512, TAIL_COCKED = -700, TAIL_TOP = -128;

class Scorpion : public Walker {
 public:
  explicit Scorpion(int32_t variant);
  ~Scorpion() override;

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
  void Follow_Terrain() override;

  // While the load is below the capacity.
  bool Shield_Up() const { return shield.damage < shield.damage_limit; }

  int32_t variant;
  ModelPart parts[SCORPION_PARTS];
  ShieldGenerator shield;
  int32_t shield_flash = 0;
  int32_t tail_angle = TAIL_REST;
  int32_t tail_rate = 0;
  WeaponMount mount0;
  WeaponMount mount1;

 private:
  void Step_Tail();
};
