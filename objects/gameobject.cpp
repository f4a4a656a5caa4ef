#include "objects/gameobject.h"

#include "mission/state.h"
#include "render/camera.h"

// A new object counts as heard from for its first ten network intervals, so that it is not
// taken for a silent one before its owner's first state arrives.
GameObject::GameObject()
    : last_heard(static_cast<int32_t>(static_cast<uint32_t>(frame_clock) + 10u * static_cast<uint32_t>(send_interval))) {}

GameObject::~GameObject() = default;

void GameObject::Update() {}

void GameObject::Draw() {
  draw_list_insert(&body);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

int GameObject::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  const FixMatrix& m = orientation;
  const FixMatrix r = mat_from_rows(m.axis0.x, m.axis0.y, m.axis0.z, m.axis1.x, m.axis1.y, m.axis1.z, m.axis2.x,
                                    m.axis2.y, m.axis2.z);
  const FixVector q0 = mat_mul_vec(r, vec_sub(p0, position));
  const FixVector q1 = mat_mul_vec(r, vec_sub(p1, position));
  if (!segment_box_entry(q0, q1, box_min, box_max, hit)) return 0;
  return body.Hit_Segment(p0, p1, hit, false);
}

int GameObject::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  const int64_t d = vec_length_fast(vec_sub(centre, position));
  if (d >= int64_t{blast_radius} + radius) return 0;
  body.damage = fixmath_detail::wrap_add(body.damage, amount);
  return 1;
}

void GameObject::Dying_Step() {}

void GameObject::Spare_Hook() {}
