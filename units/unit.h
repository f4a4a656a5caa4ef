// What every unit class shares. Its parts hang from the body; the class names them once, and
// the shell places, draws, hit-tests and blasts them, runs the common death and carries their
// damage in the ten network words. Each class then replaces what its own behaviour needs.
#pragma once

#include <cstdint>

#include "objects/airbot.h"
#include "objects/groundbot.h"

// When set, a dying unit's explosion also damages what stands near it.
extern int32_t death_blasts_enabled;

// Back to the start state (tests and benchmarks): death blasts on.
void units_reset();

// v in the frame of the axes m holds.
inline FixVector in_axes(const FixMatrix& m, FixVector v) {
  return {vec_dot(m.axis0, v), vec_dot(m.axis1, v), vec_dot(m.axis2, v)};
}

// The shift that gives a unit of this skill (held to 0..9) its chance of answering a hit by
// looking for whoever fired: (time_step >> shift) in 1024.
inline int Skill_Search_Shift(int32_t skill) { return 9 - (skill < 0 ? 0 : skill > 9 ? 9 : skill); }

constexpr int MAX_UNIT_PARTS = 24;
// A dying unit is removed once its dying counter has run this long, unless its body burnt
// out first (whole part above 7: 8192 time units).
constexpr int32_t UNIT_DYING_LIMIT = 8192;

template <class Base>
class UnitShell : public Base {
 public:
  void Update() override { Base::Update(); }
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  ~UnitShell() override;

  void Place_Parts() override;
  void Draw_Parts() override;
  void Merge_Net_Damage(const BotNetState& record) override;
  void Export_Net_Damage() override;
  void Attack() override { Base::Attack(); }
  void Acquire_Target() override { Base::Acquire_Target(); }

  int Part_Count() const { return part_total_; }
  ModelPart* Part(int i) const { return parts_[i]; }

 protected:
  UnitShell() = default;

  // Appends parts that hang from the body, in drawing and hit-test order.
  void Hang_Parts(ModelPart* first, int count);
  // Parts whose damage travels in network words 1, 2, ... (the body is word 0).
  void Carry_Damage(ModelPart* first, int count);
  // Parts that take a blast's damage besides the body.
  void Take_Blasts(ModelPart* first, int count);

  // Constructor steps shared by the classes.
  void Set_Body(int32_t model, int32_t hit_points);
  void Set_Parts(ModelPart* first, int count, int32_t model, int32_t damage_limit);
  void Fit_All();
  void Reset_AI(uint8_t mode);

  // Whether a hit makes the unit look for a target at once (by chance, by its skill).
  bool reacts_to_fire_ = false;
  // Hit tests also try hidden parts (the beacon's lamps stay targets however they look).
  bool hits_hidden_parts_ = false;
  // The box of the segment test, and the blast's distance, are taken around the body's world
  // position instead of the object's.
  bool hit_box_at_body_ = false;
  bool blast_at_body_ = false;
  // A dying unit is removed once its dying counter reaches this, if its body has not burnt
  // out first.
  int32_t dying_limit_ = UNIT_DYING_LIMIT;

 private:
  ModelPart* parts_[MAX_UNIT_PARTS] = {};
  int part_total_ = 0;
  ModelPart* damage_words_[BOT_DAMAGE_WORDS - 1] = {};
  int damage_word_count_ = 0;
  ModelPart* blast_parts_[MAX_UNIT_PARTS] = {};
  int blast_part_total_ = 0;
};

// The slots the walkers and the tank replace (animation, AI, movement, terrain); each forwards
// to the base until its class fills it.
template <class Base>
class WalkerSlots : public UnitShell<Base> {
 public:
  void Animate(int32_t from, int32_t to, int32_t blend) override { Base::Animate(from, to, blend); }
  void Run_AI() override { Base::Run_AI(); }
  void Move() override { Base::Move(); }
  int Avoid_Collisions() override { return Base::Avoid_Collisions(); }
  void Default_Behaviour() override { Base::Default_Behaviour(); }
  void Evade() override { Base::Evade(); }
  void Wait() override { Base::Wait(); }
  void Mode_Two_Behaviour() override { Base::Mode_Two_Behaviour(); }
  void Follow_Terrain() override { Base::Follow_Terrain(); }
};

// The slots the vehicles and aircraft replace (AI, movement, steering, terrain).
template <class Base>
class VehicleSlots : public UnitShell<Base> {
 public:
  void Run_AI() override { Base::Run_AI(); }
  void Move() override { Base::Move(); }
  int Avoid_Collisions() override { return Base::Avoid_Collisions(); }
  void Default_Behaviour() override { Base::Default_Behaviour(); }
  void Go_To_Waypoint() override { Base::Go_To_Waypoint(); }
  void Evade() override { Base::Evade(); }
  void Wander() override { Base::Wander(); }
  void Steer_To(int32_t speed) override { Base::Steer_To(speed); }
  void Wait() override { Base::Wait(); }
  void Mode_Two_Behaviour() override { Base::Mode_Two_Behaviour(); }
  void Follow_Terrain() override { Base::Follow_Terrain(); }
};

extern template class UnitShell<GroundBot>;
extern template class UnitShell<AirBot>;
