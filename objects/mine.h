// Mines: ground units that lie still, or roll downhill, until a moving unit comes near, and then
// blow up. Missions place contact mines; the mine launchers throw them. Every mine has team 16,
// so mines never set each other off and show on no radar.
#pragma once

#include <cstdint>

#include "objects/groundbot.h"

// The team of every mine.
constexpr uint8_t MINE_TEAM = 16;
// The spawn types of the placed mines, variants 0..2.
constexpr int32_t FIRST_MINE_TYPE = 25;
constexpr int32_t LAST_MINE_TYPE = 27;
// A unit must move faster than this (fast length of its velocity) to set a mine off.
constexpr int32_t MINE_TRIGGER_SPEED = 50;

class Mine : public GroundBot {
 public:
  // Variants 0..2 (spawn types 25..27); thrown mines are variant 0.
  explicit Mine(int32_t variant);
  ~Mine() override;

  void Update() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  void Draw_Parts() override;
  void Merge_Net_Damage(const BotNetState& record) override;
  void Export_Net_Damage() override;
  // The mine's attack: Check_Trigger.
  void Attack() override;

  // Sets the mine off when a unit other than a mine moves near it.
  void Check_Trigger();

  int32_t blast_radius = 0;
  int32_t blast_damage = 0;
  int32_t trigger_radius = 0;  // fast distance
  int32_t landed = 1;          // 0 while a thrown mine flies
  int32_t owner_id = 0;        // credited with the blast

 protected:
  Mine(int32_t variant, int32_t model);
  // The step of a mine on the ground before it may go off; the rolling mine rolls here.
  virtual void Ground_Step() {}
  // 1 when the mine sits on the ground from now on.
  virtual void Settle();
};

// A mine that rolls downhill, slowly losing speed, turning its face into its roll.
class RollingMine : public Mine {
 public:
  explicit RollingMine(int32_t variant);

  void Place_Parts() override;
  void Move() override;
  // The ground base's terrain step, with a stronger slide and no climbing demand.
  void Follow_Terrain() override;

  int32_t roll_angle = 0;  // 0..16383
  int32_t bob_height = 512;
  int32_t spare = 0;
  int32_t roll_radius = 512;
  FixVector roll_step = zero_vector;  // displacement per nominal frame

 protected:
  void Ground_Step() override;
  void Settle() override;
};
