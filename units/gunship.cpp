#include "units/gunship.h"

#include <algorithm>

#include "machine/machine.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/marks.h"

namespace {

using fixmath_detail::wrap_add;

struct PartSpec {
  int32_t model, damage_limit;
  FixVector offset;
  int32_t yaw, roll;
  bool hidden;
};

struct VariantSpec {
  int32_t body_model, hit_points;
  PartSpec parts[GUNSHIP_PARTS];
  int32_t weapon;
  FixVector gun_offset;
  int32_t level_base;  // level = this + difficulty
  int32_t armour;
};

const VariantSpec VARIANTS[2] = {
    {61,
     6144,
     {{62, 6144, {0, 1297, -87}, 0, 0, false},
      {63, 5120, {-792, -3, -48}, 0, 0, false},
      {60, 3072, {792, -3, -48}, 0, 0, false},
      {64, 3072, {-1177, 698, -765}, 0, 0, false},
      {59, 3072, {1151, 723, -773}, 0, 0, false},
      {58, 3072, {0, -1221, -524}, 2048, 0, false},
      {57, 6144, {0, -1193, -858}, 2048, 0, false},
      {64, 5120, {-800, -1166, -375}, 0, 0, true},
      {64, 5120, {800, -1127, 307}, -90, -1711, true}},
     63,
     {0, 0, -100},
     3,
     6},
    {253,
     9216,
     {{254, 9216, {14, -903, 269}, 0, 0, false},
      {258, 8192, {-1230, 1785, -292}, 0, 0, false},
      {262, 8192, {1112, 1623, -265}, 0, 0, false},
      {256, 8192, {-1622, 2186, 382}, 0, 0, false},
      {260, 8192, {1584, 2164, 410}, 0, 0, false},
      {257, 8192, {-834, 814, -204}, 0, 0, false},
      {261, 8192, {810, 718, -178}, 0, 0, false},
      {255, 8192, {-1070, 740, 265}, 0, 0, false},
      {259, 8192, {1135, 776, 263}, 0, 0, false}},
     69,
     {0, 3500, 0},
     6,
     8},
};

constexpr int ENGINE_SOUND = 67;
constexpr int32_t RADIUS = 2048;
constexpr FixVector BOX_MIN = {-1000, -1000, -512}, BOX_MAX = {1000, 1000, 512};
constexpr int32_t BOLT_JITTER = 100;
constexpr int32_t AIM_YAW_LIMIT = 1500, AIM_PITCH_LIMIT = 512;
constexpr int32_t SHADOW_REACH = 10240, SHADOW_SIZE = 5;

// offset in the frame m: each component one 32-bit sum of three products, shifted once.
FixVector frame_offset(const FixMatrix& m, FixVector o) {
  auto comp = [&](int32_t a, int32_t b, int32_t c) {
    const uint32_t sum = static_cast<uint32_t>(a) * static_cast<uint32_t>(o.x) +
                         static_cast<uint32_t>(b) * static_cast<uint32_t>(o.y) +
                         static_cast<uint32_t>(c) * static_cast<uint32_t>(o.z);
    return static_cast<int32_t>(sum) >> 10;
  };
  return {comp(m.axis0.x, m.axis1.x, m.axis2.x), comp(m.axis0.y, m.axis1.y, m.axis2.y),
          comp(m.axis0.z, m.axis1.z, m.axis2.z)};
}

}  // namespace

namespace hover {

void Place_Gun(const Bot& unit, const ModelPart& carrier, WeaponMount& gun) {
  gun.position = vec_add(carrier.position, frame_offset(carrier.orientation, gun.offset));
  mat_mul_fast(&unit.orientation, &unit.aim_orientation, &gun.orientation);
}

FixVector Aim_Gun(Bot& unit, const WeaponMount& gun, const GameObject& target) {
  const FixVector to_target = vec_sub(target.position, gun.position);
  unit.turn_rate = (-vec_normalize_fast(in_axes(unit.orientation, to_target)).x) >> 5;

  FixVector d = in_axes(gun.orientation, to_target);
  d.z = wrap_add(d.z, target.radius / 4);
  const FixVector m = vec_normalize_fast(d);
  const int32_t fine = time_step >> 7, coarse = time_step >> 5;
  if (m.x > 16) unit.aim_yaw -= fine;
  if (m.x < -16) unit.aim_yaw += fine;
  if (m.x > 64) unit.aim_yaw -= coarse;
  if (m.x < -64) unit.aim_yaw += coarse;
  if (m.y > 0) {  // only a target in front of the gun raises or lowers it
    const int32_t big = time_step >> 6, small = time_step >> 8;
    if (m.z > 32) unit.aim_pitch += big;
    if (m.z < -32) unit.aim_pitch -= big;
    if (m.z > 8) unit.aim_pitch += small;
    if (m.z < -8) unit.aim_pitch -= small;
  }
  unit.aim_pitch = std::clamp(unit.aim_pitch, -AIM_PITCH_LIMIT, AIM_PITCH_LIMIT);
  unit.aim_yaw = std::clamp(unit.aim_yaw, -AIM_YAW_LIMIT, AIM_YAW_LIMIT);
  return m;
}

bool Keep_Target(Bot& unit) {
  if (!unit.target) {
    unit.ai_mode = AI_DEFAULT;
    unit.net_state.ai_mode = AI_DEFAULT;
    unit.net_state.target_id = NO_NET_ID;
    unit.send_now = 1;
    return false;
  }
  // The mode stays; the next call finds no target and leaves it.
  if (unit.target->dying_time >= 1) {
    unit.target = nullptr;
    unit.net_state.target_id = NO_NET_ID;
    unit.send_now = 1;
    return false;
  }
  return true;
}

void Dying_Step(AirBot& unit, ModelPart& second, ModelPart& third) {
  const int32_t n = unit.dying_time >> 10;
  const FixVector at = unit.position;
  if (death_blasts_enabled) {
    const int64_t damage = (int64_t{unit.body.damage_limit} * (time_step >> 4)) >> 10;
    Area_Damage(at.x, at.y, at.z, wrap_add(unit.radius, unit.radius), static_cast<int32_t>(damage), No_Damage_Owner,
                Blast_Damage_Class);
  }
  if (unit.death_event_1) {
    const int32_t row = unit.death_event_1;
    unit.death_event_1 = 0;
    run_event_hook(at.x, at.y, row);
  }
  if (unit.death_event_2) {
    const int32_t row = unit.death_event_2;
    unit.death_event_2 = 0;
    run_event_hook(at.x, at.y, row);
  }
  if (n > 1) {
    second.damage = wrap_add(second.damage_limit, 1);
    third.damage = wrap_add(third.damage_limit, 1);
  }
  if (n < 4) terrain_paint_shadow(at.x >> 10, at.y >> 10, n + 5);
  if (ipx_link) unit.send_now = 1;
  unit.dying_time = wrap_add(unit.dying_time, time_step);
  if (unit.loop_sound.active) Stop_Loop_Sound(&unit.loop_sound);
}

void Shadow_And_Loop(AirBot& unit, int sound) {
  const FixVector p = vec_sub(vec_add(unit.position, vec_scale(unit.orientation.axis1, SHADOW_REACH)),
                              vec_scale(unit.orientation.axis2, SHADOW_REACH));
  terrain_paint_shadow(p.x >> 10, p.y >> 10, SHADOW_SIZE);
  if (unit.dying_time == 0) Play_Loop_Sound_3D(sound, unit.position, &unit.loop_sound, 0, LOOP_LOUDNESS);
}

}  // namespace hover

Gunship::Gunship(int32_t variant_number) : variant(variant_number) {
  Hang_Parts(parts, GUNSHIP_PARTS);
  Carry_Damage(parts, GUNSHIP_PARTS);
  Take_Blasts(parts, GUNSHIP_PARTS);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
  flight_class = FLIGHT_GUNSHIP;
  // Its side parts are its engines, left ones first.
  Add_Engine(&parts[1], 1);
  Add_Engine(&parts[3], 1);
  Add_Engine(&parts[2], -1);
  Add_Engine(&parts[4], -1);

  radius = RADIUS;
  box_min = BOX_MIN;
  box_max = BOX_MAX;
  position = zero_vector;
  orientation = mat_identity;
  net_id = 0;
  body.offset = zero_vector;
  // Variants the factory never passes keep the parts and gun unset.
  if (variant == 0 || variant == 1) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    for (int i = 0; i < GUNSHIP_PARTS; ++i) {
      const PartSpec& p = v.parts[i];
      Set_Parts(&parts[i], 1, p.model, p.damage_limit);
      parts[i].offset = p.offset;
      parts[i].local_orientation = mat_from_angles(p.yaw, 0, p.roll);
      parts[i].hidden = p.hidden ? 1 : 0;
    }
    gun.Set_Type(v.weapon);
    gun.offset = v.gun_offset;
    Set_Flight(FLIGHT_GUNSHIP, variant);  // mass, drag and cruise height
    skill = v.level_base + difficulty;
    armour_class = v.armour;
  } else {
    Set_Body(body.model, body.damage_limit);
  }
  gun.local_orientation = mat_identity;
  Fit_All();
  speed = 0;
  force = push_force = acceleration = travel = velocity = zero_vector;
  turn_rate = pitch_rate = roll_rate = 0;
  landing = 0;
  Reset_AI(AI_DEFAULT);
  burst_count = 0;
  death_event_1 = death_event_2 = 0;
  aim_yaw = aim_pitch = 0;
  loop_sound = LoopSoundHandle{};
  script_slot = 1;
  script_line = 1;
  script_word = 0;
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  Request_Sound(ENGINE_SOUND);
}

Gunship::~Gunship() {
  gun.Release_Sounds();
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(ENGINE_SOUND);
}

void Gunship::Update() {
  AirBot::Update();
  // No part loss kills it outright: it dies when its body gives.
  for (ModelPart& part : parts) part.Update();
  gun.Update();
  gun.reserve = hover::GUN_RESERVE;  // the zap gun reloads from it; the flamethrower cannot
  hover::Shadow_And_Loop(*this, ENGINE_SOUND);
}

void Gunship::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  body.orientation = mat_mul(orientation, body.local_orientation);
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  for (ModelPart& part : parts) {
    part.position = vec_add(body.position, mat_mul_vec(body.orientation, part.offset));
    part.orientation = mat_mul(body.orientation, part.local_orientation);
  }
  hover::Place_Gun(*this, parts[0], gun);
}

void Gunship::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  for (int i = 0; i < GUNSHIP_PARTS; ++i) {
    if (parts[i].hidden) continue;
    draw_list_insert(&parts[i]);
    if (i == 0) gun.Draw();
  }
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
  if (variant != 1) return;
  // Two bolts from the left parts to a right part chosen afresh each frame; a destroyed part
  // still holds its end.
  draw_lightning(parts[1].position, (rtl_rand() & 1) ? parts[2].position : parts[4].position, BOLT_JITTER);
  draw_lightning(parts[3].position, (rtl_rand() & 1) ? parts[2].position : parts[4].position, BOLT_JITTER);
}

int Gunship::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!segment_box_entry(vec_sub(p0, body.position), vec_sub(p1, body.position), box_min, box_max, hit)) return 0;
  // Anything that reaches the box makes it look round, whether a part is struck or not; a
  // line-of-fire probe is no shot.
  if (!trace_probe && !remote_owned) Acquire_Target();
  bool any = !body.hidden && body.Hit_Segment(p0, p1, hit, false);
  for (ModelPart& part : parts)
    if (!part.hidden && part.Hit_Segment(p0, p1, hit, false)) any = true;
  if (!any) return 0;
  if (trace_probe) return 1;
  if (remote_owned) hit_part = &drone_hit_part;
  Export_Net_Damage();
  send_now = 2;
  hit_armour = armour_class;
  return 1;
}

int Gunship::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + radius) return 0;
  if (!remote_owned) Acquire_Target();
  return FlyingUnit::Blast_Hit(centre, blast_radius, amount);
}

void Gunship::Dying_Step() {
  hover::Dying_Step(*this, parts[2], parts[3]);
  if (body.hidden) remove = 1;
}

void Gunship::Export_Net_Damage() {
  FlyingUnit::Export_Net_Damage();
  net_state.destination = destination;
}

void Gunship::Acquire_Target() { AirBot::Acquire_Target(); }

void Gunship::Attack() {
  hover_height = hover::ATTACK_HEIGHT;
  landing = 0;
  if (burst_count > skill) {
    Drop_Target(*this);
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = AI_DEFAULT;
    burst_count = 0;
    return;
  }
  if (!hover::Keep_Target(*this)) return;
  const FixVector m = hover::Aim_Gun(*this, gun, *target);
  if (m.x > -64 && m.x < 64 && m.z > -64 && m.z < 64 && !remote_owned && gun.Fire()) burst_count += 1;
  // The destination moves with the target.
  const FixVector toward = vec_normalize_fast(vec_sub(target->position, position));
  destination = vec_sub(target->position, vec_scale(toward, GUNSHIP_STAND_OFF));
  Steer_To(hover::ATTACK_SPEED);
}
