// FourLegged: the four-legged walkers. A part on the body (a turret, a crane) stands above four
// legs of two parts each; every part's damage travels in the network words. Both kinds draw,
// hit-test and die alike; each sets its own parts and says how it answers a hit.
#pragma once

#include <climits>
#include <cstdint>

#include "units/walker.h"

// Part 0 on the body, then the legs as FOUR_LEGS names them.
constexpr int FOUR_LEGGED_PARTS = 9;

class FourLegged : public Walker {
 public:
  void Draw() override;
  void Place_Parts() override;
  void Animate(int32_t from, int32_t to, int32_t fraction) override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  void Dying_Step() override;

  int32_t variant;
  ModelPart parts[FOUR_LEGGED_PARTS];

 protected:
  // The parts hung from the body, every one carried, in a box round it. `wrecked` names the six
  // parts destroyed while it lies dying.
  FourLegged(int32_t variant_number, const int* wrecked);
  // The models of the legs: each upper part, and the lower parts of the front and back pairs.
  void Set_Legs(int32_t upper_model, int32_t front_lower_model, int32_t back_lower_model, int32_t damage_limit);

  // A hit may make it look for whoever fired, by a chance its skill sets.
  bool answers_hits_ = false;
  // After this many nominal frames of dying its body goes, and with it the unit.
  int32_t body_last_frame_ = INT32_MAX;
  // Two gun mounts make part 0 an aimed turret that carries them; without them it takes its
  // keyframe turn like the legs.
  ModelPart* first_mount_ = nullptr;
  ModelPart* second_mount_ = nullptr;

 private:
  const int* wrecked_;
};
