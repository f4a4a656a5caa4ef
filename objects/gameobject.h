// GameObject: the root of every object in a mission's 3D world (units, buildings, shots,
// effects, pickups). The world lists, the sector grid, the renderer, the hit tests and the
// network code read this record without knowing the concrete class, and drive every object
// through its seven virtual operations, which derived classes keep in this order.
#pragma once

#include <cstdint>

#include "objects/modelpart.h"
#include "platform/fixmath.h"

constexpr int32_t NO_NET_ID = 10000;
constexpr uint8_t NO_TEAM = 0xFF;

class alignas(64) GameObject {
 public:
  // Only the body, team, remove, dying_time, velocity, type and last_heard are the root's to
  // set; the rest is the derived constructor's duty.
  GameObject();

  virtual void Update();
  // Queues the body on the part draw list and flushes the list (clipped when near).
  virtual void Draw();
  // Segment p0 -> p1 (world points) against the object's box, then the body's; 1 on a hit,
  // with `hit` the entry point and the nearest hit recorded in hit_point / hit_part.
  virtual int Hit_Segment(FixVector p0, FixVector p1, FixVector* hit);
  // 1 when the blast reaches the object (distance < blast radius + radius), adding the
  // amount to the body's damage; else 0.
  virtual int Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount);
  virtual void Dying_Step();
  // Kept so that every class's operations stay in the same places; nothing calls it.
  virtual void Spare_Hook();
  virtual ~GameObject();

  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // An object starts a cache line, and what the update pass reads of it comes first: what the
  // neighbourhood searches read of every unit near them (team, position, radius, remove) in the
  // first line, then its motion, then the body's placement (see ModelPart).
  uint16_t type = 0;
  uint8_t team = NO_TEAM;
  FixVector position = zero_vector;
  int32_t radius = 0;
  int32_t remove = 0;
  FixVector velocity = zero_vector;  // per nominal frame
  FixMatrix orientation = mat_identity;  // axis0 right, axis1 forward, axis2 up
  int32_t heading = 0;
  int32_t pitch = 0;
  int32_t roll = 0;
  int32_t turn_rate = 0;
  int32_t dying_time = 0;
  int32_t net_id = NO_NET_ID;  // none until the creator gives one
  ModelPart body;
  int32_t last_heard = 0;  // frame_clock of the newest state of this object
  FixVector box_min = zero_vector;  // in the object's own frame
  FixVector box_max = zero_vector;
  int32_t draw_far = 0;  // set by the scene list: 1 when deeper than twice the radius
  int32_t on_screen = 0;
  int32_t death_event_1 = 0;
  int32_t death_event_2 = 0;
  int32_t armour_class = 0;
  // For the scene's occlusion plan (render/occlusion.h). A Draw that paints the body and the
  // parts listed here and nothing else sets them; -1 parts: the plan knows nothing of what the
  // object paints.
  ModelPart* const* drawn_parts = nullptr;
  int32_t drawn_part_count = -1;
  // The plan that marked the object, and its recording there (-1: painted over, not drawn).
  uint32_t plan_stamp = 0;
  int32_t plan_entry = -1;
  // The plan that found parts of it painted over, and which: bit i for drawn part i (i < 63),
  // bit 63 for the body.
  uint32_t parts_stamp = 0;
  uint64_t parts_covered = 0;
};

// Asks for an object's first OBJECT_PREFETCH_BYTES ahead of a pass that will read it. A unit
// holds its parts inline (about 2 KB), and its update or drawing reads most of them through one
// dependent load after another; among hundreds of units they are seldom still in the cache. A
// prefetch never faults, so the bytes beyond a smaller object cost only the asking.
constexpr uintptr_t OBJECT_PREFETCH_BYTES = 2560;
inline void Prefetch_Object(const GameObject* o) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(o);
  // Written out whole: a loop spends three more instructions on each line asked for.
#pragma GCC unroll 64
  for (uintptr_t offset = 0; offset < OBJECT_PREFETCH_BYTES; offset += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(at + offset));
}
