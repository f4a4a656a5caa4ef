/*
 * Builds and flies the rising object: a glow sprite body with a flame part hung below it, pointed
 * down. Each update speeds the climb, raises the position, removes the object once it is above
 * WORLD_TOP, counts dying updates once the body has started to explode, then updates and places
 * both parts at the new position. Hit tests try the body's box before its polygons; blasts only
 * add to the body's damage.
 */
#include "objects/rising.h"

#include "objects/world.h"
#include "platform/fade.h"
#include "platform/video.h"
#include "render/camera.h"
#include "render/lights.h"

namespace {

constexpr int32_t PART_DAMAGE_LIMIT = 10240;
constexpr int32_t GLOW_FRAME = 30;
constexpr int32_t GLOW_SIZE = 512;
constexpr uint8_t FLAME_KIND = 3;  // fixed-light billboard
constexpr int32_t FLAME_FRAME = 3;
constexpr int32_t FLAME_SIZE = 1024;
constexpr int32_t FLAME_DROP = 512;
constexpr int32_t FLAME_PITCH = 0xFC00;  // taken modulo a turn: pointing straight down
constexpr int32_t WORLD_TOP = 0x8000;
constexpr int32_t DYING_UPDATES = 6;

void intact(ModelPart& part) {
  part.damage_limit = PART_DAMAGE_LIMIT;
  part.damage = 0;
  part.hidden = 0;
  part.explode_time = 0;
}

}  // namespace

RisingObject::RisingObject() {
  position = zero_vector;
  orientation = mat_identity;
  net_id = 0;
  body.draw_kind = svga_mode ? 6 : 4;
  body.frame = GLOW_FRAME;
  body.size = GLOW_SIZE;
  body.local_orientation = mat_identity;
  intact(body);
  body.Fit_Bounds();
  // The offset lifts the body so that the bottom of its box sits on the object's position: a
  // box_min.z of -512 gives an offset of 512.
  body.offset = {0, 0, -body.box_min.z};
  jet.draw_kind = FLAME_KIND;
  jet.frame = FLAME_FRAME;
  jet.size = FLAME_SIZE;
  jet.offset = {0, 0, -FLAME_DROP};
  jet.local_orientation = mat_from_angles(0, FLAME_PITCH, 0);
  intact(jet);
  jet.Fit_Bounds();
  box_min = body.box_min;
  box_max = body.box_max;
  radius = vec_length_fast(vec_sub(box_max, box_min)) >> 1;
  dying_time = 0;
  climb_speed = 0;
}

void RisingObject::Update() {
  // 32 faster every nominal frame.
  climb_speed = fixmath_detail::wrap_add(climb_speed, time_step >> 5);
  position.z = fixmath_detail::wrap_add(position.z, fix_mul(climb_speed, time_step));
  if (position.z > WORLD_TOP) remove = 1;
  // While the body explodes the count rises here and again in Dying_Step, 2 per update, so removal
  // comes on the fourth update (2, 4, 6, then 8 > 6).
  if (body.explode_time != 0) ++dying_time;
  if (dying_time != 0) Dying_Step();
  body.Update();
  body.position = vec_add(position, body.offset);
  jet.Update();
  jet.position = vec_add(position, jet.offset);
  jet.orientation = mat_mul_local(orientation, jet.local_orientation);
}

void RisingObject::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!jet.hidden) draw_list_insert(&jet);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

int RisingObject::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  const FixVector q0 = vec_sub(p0, body.position), q1 = vec_sub(p1, body.position);
  if (!segment_box_entry(q0, q1, box_min, box_max, hit)) return 0;
  return body.Hit_Segment(p0, p1, hit, false);
}

int RisingObject::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  // Widened to 64 bits so the sum of the two radii cannot overflow.
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + radius) return 0;
  body.damage = fixmath_detail::wrap_add(body.damage, amount);
  return 1;
}

void RisingObject::Dying_Step() {
  ++dying_time;
  if (dying_time > DYING_UPDATES) remove = 1;
}
