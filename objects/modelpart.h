// ModelPart: one positioned instance of a polyhedral model or a sprite. It is the unit of
// drawing (the part draw list queues parts) and of hit testing and damage (a shot damages the
// part it hits). A part whose damage passes its limit plays an explosion in place, then hides.
#pragma once

#include <cstdint>

#include "platform/fixmath.h"

class ModelPart {
 public:
  ModelPart();

  // The explosion step of a destroyed part; owners call it once per frame while not hidden.
  virtual void Update();
  // Segment p0 -> p1 (world points) against the part's box, and with `exact` against the
  // faces of its polyhedron. On a hit: 1, `hit` = world entry point, and the nearest hit so
  // far recorded in hit_point / hit_part.
  virtual int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit, bool exact);
  // Weapon mounts, shields and reactors are parts too, and are deleted through this class.
  virtual ~ModelPart() = default;
  ModelPart(const ModelPart&) = default;
  ModelPart& operator=(const ModelPart&) = default;

  // Box, scale and size from the model (draw kind 0), the size (other kinds) or both (kind 2).
  void Fit_Bounds();

  FixVector position = zero_vector;       // world, placed by the owner every frame
  FixMatrix orientation = mat_identity;   // world
  FixVector offset = zero_vector;         // in the owner's frame
  FixMatrix local_orientation = mat_identity;
  int32_t explode_time = 0;  // 0 intact; 1024 on the first destroyed frame, then growing
  // Read with the placement every frame, so it sits beside it.
  uint8_t hidden = 0;
  FixVector scale = {FIX_ONE, FIX_ONE, FIX_ONE};
  int32_t model = 0;   // poly_list index
  int32_t frame = 0;   // bitmap slot of sprite and billboard parts
  int32_t size = 1024;
  uint8_t draw_kind = 0;  // 0 polyhedron, 1..6 sprites and billboards
  int32_t damage = 0;
  int32_t damage_limit = 10;  // destroyed when damage > damage_limit
  uint8_t wire_colour = 0;  // the cockpit's wireframe display sets it before drawing
  FixVector box_min = {-FIX_ONE, -FIX_ONE, -FIX_ONE};  // in the part's own frame
  FixVector box_max = {FIX_ONE, FIX_ONE, FIX_ONE};
};

// The nearest hit found since the caller last cleared hit_part.
extern FixVector hit_point;
extern ModelPart* hit_part;
// Armour class of the object last hit, published by the unit hit tests.
extern int32_t hit_armour;
// Takes the damage of hits on objects another machine simulates; belongs to nobody.
extern ModelPart drone_hit_part;

// Explosion frames run 1..7; at 8 the part is hidden.
constexpr int32_t LAST_EXPLOSION_FRAME = 7;
