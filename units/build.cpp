#include "units/build.h"

#include <algorithm>

#include "machine/machine.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/bytes.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"
#include "units/unit.h"

namespace {

FixMatrix transpose(const FixMatrix& m) {
  return mat_from_rows(m.axis0.x, m.axis0.y, m.axis0.z, m.axis1.x, m.axis1.y, m.axis1.z, m.axis2.x, m.axis2.y,
                       m.axis2.z);
}

void place_from(const ModelPart& parent, ModelPart& part) {
  part.position = vec_add(parent.position, mat_mul_vec(parent.orientation, part.offset));
  mat_mul_fast(&parent.orientation, &part.local_orientation, &part.orientation);
}

// Part-state list: the net id in the first 4 bytes, then the body's word and one per part.
constexpr int STATE_WORDS_AT = 4;

}  // namespace

Building::Building(int32_t type_number) : building_type(type_number) {
  position = zero_vector;
  orientation = mat_identity;
  heading = pitch = roll = 0;
  net_id = 0;
  armour_class = 0;
  remove = 0;
  part_count = 0;
  body.damage_limit = BUILDING_DEFAULT_HIT_POINTS;
  for (ModelPart& part : parts) {
    part.damage_limit = BUILDING_DEFAULT_PART_LIMIT;
    part.hidden = 1;
  }
  // No layout yet: a body of model 0 at the building's origin, no parts.
  body.model = 0;
  body.offset = zero_vector;
  body.local_orientation = mat_identity;
  body.damage = 0;
  body.draw_kind = 0;
  body.Fit_Bounds();
  Compute_Extents();
  dying_time = 0;
  death_event_1 = death_event_2 = 0;
  dirty = 0;
  velocity = zero_vector;
  Request_Sound(BUILDING_COLLAPSE_SOUND);
}

Building::~Building() { Unrequest_Sound(BUILDING_COLLAPSE_SOUND); }

void Building::Compute_Extents() {
  box_min = body.box_min;
  box_max = body.box_max;
  for (int i = 0; i < part_count; ++i) {
    const FixVector lo = vec_add(parts[i].box_min, parts[i].offset), hi = vec_add(parts[i].box_max, parts[i].offset);
    box_min = {std::min(box_min.x, lo.x), std::min(box_min.y, lo.y), std::min(box_min.z, lo.z)};
    box_max = {std::max(box_max.x, hi.x), std::max(box_max.y, hi.y), std::max(box_max.z, hi.z)};
  }
  FixVector size = vec_sub(box_max, box_min);
  size.z = 0;
  radius = vec_length_fast(size) / 2;
  body.offset.x -= static_cast<int32_t>((int64_t{box_max.x} + box_min.x) / 2);
  body.offset.y -= static_cast<int32_t>((int64_t{box_max.y} + box_min.y) / 2);
}

void Building::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  mat_mul_fast(&orientation, &body.local_orientation, &body.orientation);
  for (int i = 0; i < part_count; ++i) place_from(body, parts[i]);
}

void Building::Update() {
  if (play_mode != 0) {
    const uint32_t id = static_cast<uint32_t>(net_id);
    for (int b = 0; b < 4; ++b) part_states[b] = static_cast<uint8_t>(id >> (8 * b));
    le::store_u16(part_states + STATE_WORDS_AT, static_cast<uint16_t>(body.damage));
    for (int i = 0; i < part_count; ++i)
      le::store_u16(part_states + STATE_WORDS_AT + 2 + 2 * i, static_cast<uint16_t>(parts[i].damage));
    Send_Part_States();
  }
  bool all_burst = body.explode_time != 0;
  for (int i = 0; i < part_count && all_burst; ++i) all_burst = parts[i].explode_time != 0;
  if (all_burst && dying_time == 0) {
    Play_Sound_3D(BUILDING_COLLAPSE_SOUND, position, 8, 50, 0);
    dying_time += time_step;
  }
  if (dying_time > 0) Dying_Step();
  if (!body.hidden) body.Update();
  for (int i = 0; i < part_count; ++i)
    if (!parts[i].hidden) parts[i].Update();
  const int32_t ground = terrain_height(position.x, position.y);
  if (ground != position.z) {
    position.z = ground;
    Place_Parts();
  }
}

void Building::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  for (int i = 0; i < part_count; ++i)
    if (!parts[i].hidden) draw_list_insert(&parts[i]);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

int Building::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  const FixMatrix into = transpose(orientation);
  const FixVector q0 = mat_mul_vec(into, vec_sub(p0, body.position));
  const FixVector q1 = mat_mul_vec(into, vec_sub(p1, body.position));
  if (!segment_box_entry_inside(q0, q1, box_min, box_max, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, true)) any = true;
  for (int i = 0; i < part_count; ++i)
    if (!parts[i].hidden && parts[i].Hit_Segment(p0, p1, hit, true)) any = true;
  if (!any) return 0;
  if (remote_owned) hit_part = &drone_hit_part;
  dirty = 1;
  hit_armour = armour_class;
  return 1;
}

int Building::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  const int64_t distance = vec_length_fast(vec_sub(centre, body.position));
  if (distance >= int64_t{blast_radius} + radius) return 0;
  if (!remote_owned) {
    if (!body.hidden) body.damage = fixmath_detail::wrap_add(body.damage, amount);
    for (int i = 0; i < part_count; ++i)
      if (!parts[i].hidden) parts[i].damage = fixmath_detail::wrap_add(parts[i].damage, amount);
    dirty = 1;
  }
  return 1;
}

void Building::Dying_Step() {
  const int32_t k = dying_time >> 10;
  const int32_t r = std::max(radius, int32_t{1});
  if ((rtl_rand() & 1023) < 512)
    Spawn_Effect(1, position.x + rtl_rand() % r - r / 2, position.y + rtl_rand() % r - r / 2,
                 position.z + rtl_rand() % r, r / 2 + (rtl_rand() & 1023), No_Effect_Owner);
  if (death_blasts_enabled) {
    const int64_t damage = (int64_t{body.damage_limit} * (time_step >> 6)) >> 10;
    Area_Damage(position.x, position.y, position.z, fixmath_detail::wrap_add(radius, radius),
                static_cast<int32_t>(damage), No_Damage_Owner, Blast_Damage_Class);
  }
  if (death_event_1) {
    run_event_hook(position.x, position.y, death_event_1);
    death_event_1 = 0;
  }
  if (death_event_2) {
    run_event_hook(position.x, position.y, death_event_2);
    death_event_2 = 0;
  }
  if (k > 7) {
    remove = 1;
    building_grid_dirty = 1;
  }
  if (k < 4) terrain_paint_shadow(position.x >> 10, position.y >> 10, k + 5);
  if (ipx_link && (k < 2 || k > 5)) dirty = 1;
  dying_time = fixmath_detail::wrap_add(dying_time, time_step);
}

void Building::Apply_Part_States(const uint8_t* record) {
  const auto raise = [](ModelPart& part, uint16_t word) {
    if (int32_t{word} > part.damage) part.damage = word;
  };
  raise(body, le::get_u16(record + STATE_WORDS_AT));
  const int count = std::clamp(part_count, 0, MAX_BUILDING_PARTS);
  for (int i = 0; i < count; ++i) raise(parts[i], le::get_u16(record + STATE_WORDS_AT + 2 + 2 * i));
}
