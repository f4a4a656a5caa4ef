// Building: every structure of a mission, a body and up to 50 parts on the synced-object base,
// whose damage travels as part-state lists. For now a building has only its body (model 0);
// its layout files, draw-order tree, collapsing parts and the types with behaviour of their
// own come with its own work.
#pragma once

#include <cstdint>

#include "objects/bot.h"

constexpr int MAX_BUILDING_PARTS = 50;
constexpr int32_t MAX_NUM_BUILDINGS = 200;
// Hit points of a building's body and limit of its parts while no layout gives others.
constexpr int32_t BUILDING_DEFAULT_HIT_POINTS = 20480;
constexpr int32_t BUILDING_DEFAULT_PART_LIMIT = 15360;
// The sound of a building collapsing.
constexpr int BUILDING_COLLAPSE_SOUND = 55;

class Building : public SyncedObject {
 public:
  explicit Building(int32_t building_type);

  void Update() override;
  void Draw() override;
  int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) override;
  int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) override;
  void Dying_Step() override;
  ~Building() override;
  void Apply_Part_States(const uint8_t* record) override;
  // World placement of the body and parts from the building's position; every part hangs
  // from the body.
  virtual void Place_Parts();

  // Box, radius and the centring of the footprint from the body and parts.
  void Compute_Extents();

  ModelPart parts[MAX_BUILDING_PARTS];
  uint8_t support[MAX_BUILDING_PARTS] = {};     // 0 the body, k part k - 1
  uint8_t fall_state[MAX_BUILDING_PARTS] = {};  // 0 standing, 1 falling, 255 landed
  int32_t building_type;
};
