// Shots in flight: the Projectile base that every shot class shares (its record, the world
// exit test, the grid-cell contact scan and the part drawing), the smoke trail drawn behind
// rockets, missiles and alien shots, and the three direct-fire shots: LaserBolt, PlasmaBolt
// and CannonTracer, the visible tracer of a gun's ray.
//
// Shots live in the projectile list only. They are never entered in the sector grid, have no
// network id and send no state: every machine flies its own copy of every shot.
#pragma once

#include <cstdint>

#include "media/sound.h"
#include "objects/gameobject.h"

class Bot;

// Shots farther out than this, or higher than MAX_SHOT_HEIGHT, are removed; there is no lower
// height limit.
constexpr int32_t WORLD_EDGE = 0x80000;
constexpr int32_t MAX_SHOT_HEIGHT = 0x8000;
constexpr int32_t MAX_MISSILE_HEIGHT = 0x10000;

// The shots' sounds start at priority 10 - bias; with all channels busy a new sound takes the
// place of one of a larger value. The blasts, whistles and zaps of the rockets, missiles,
// shells and special shots so keep their channels against the direct-fire shots' many hits,
// while the player's own guns, the hits on bots and the explosions outrank them.
constexpr int32_t HEAVY_SHOT_SOUND_BIAS = 6;
constexpr int32_t SHOT_SOUND_BIAS = 4;  // the direct-fire shots' hits

class Projectile : public GameObject {
 public:
  Projectile();

  void Update() override {}
  void Draw() override {}
  // The impact step runs in the root's dying-step slot.
  void Dying_Step() override { Impact_Step(); }
  virtual void Impact_Step() {}
  virtual void Move_And_Collide() {}
  // Only the guided missiles look for targets.
  virtual void Acquire_Target() {}

  // remove = 1 when the shot has left the map's square or risen above `ceiling`.
  void World_Exit_Test(int32_t ceiling = MAX_SHOT_HEIGHT);

  // The contact scan of the shot's grid cell (cell-scan classes): every unit and building of
  // the cell that lies ahead and within the class's threshold is a candidate; with a
  // look-ahead of n frames the candidate's segment test from the shot's position decides,
  // and each contact goes to On_Unit_Contact / On_Building_Contact. Units may take their own
  // look-ahead (0: the candidate test alone decides, the contact point is the shot's).
  void Scan_Cell_Contacts(int32_t look_ahead, bool reset_hit_point, int32_t unit_look_ahead = -1);
  // Twice the shot's velocity length: how far the contact scan reaches besides radii.
  int32_t Reach() const;
  // Distance below which a unit is a candidate.
  virtual int32_t Unit_Threshold(const Bot& unit, int32_t reach) const;
  virtual void On_Unit_Contact(Bot& unit, FixVector at);
  virtual void On_Building_Contact(GameObject& building, FixVector at);

  // Places the parts in the shot's frame, lights them by fog distance and draws them.
  void Draw_Shot_Parts(ModelPart* const* parts, int count);

  int32_t damage = 0;
  int32_t width = 0;
  FixVector shot_velocity = zero_vector;  // per nominal frame
  int32_t step_count = 0;
  int32_t effect_done = 0;
  int32_t ground_hit = 0;
  int32_t owner_id = 0;
  int32_t spared_id = NO_NET_ID;  // the unit its blast leaves unharmed
};

// The last positions of a shot, newest first, drawn as a trail that narrows behind it.
class SmokeTrail {
 public:
  void Add_Point(FixVector point);
  void Draw() const;

  uint32_t style = 1;  // 1 glowing bolt segments, 4 lightning
  uint8_t count = 0;
  FixVector points[15] = {};
};

constexpr int32_t TRAIL_BOLTS = 1;
constexpr int32_t TRAIL_LIGHTNING = 4;

class LaserBolt : public Projectile {
 public:
  LaserBolt();

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;

  int32_t edge_colour = 0;
  int32_t core_colour = 0;
  uint8_t ground_sound = SOUND_LASER_GROUND_HIT;
  uint8_t object_sound = SOUND_LASER_HIT;
};

class PlasmaBolt : public Projectile {
 public:
  PlasmaBolt();

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;
  void On_Unit_Contact(Bot& unit, FixVector at) override;
  void On_Building_Contact(GameObject& building, FixVector at) override;
};

// Three updates of show along a gun's ray; the ray already did the damage.
class CannonTracer : public Projectile {
 public:
  CannonTracer();

  void Update() override;
  void Draw() override;
  void Impact_Step() override;
  void Move_And_Collide() override;
};

// Contact radii.
constexpr int32_t LASER_RADIUS = 5120;
constexpr int32_t PLASMA_RADIUS = 3072;
constexpr int32_t TRACER_RADIUS = 8192;
constexpr int32_t SHOT_RADIUS = 6144;  // the other classes
