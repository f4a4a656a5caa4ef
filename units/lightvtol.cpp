#include "units/lightvtol.h"

#include <algorithm>

#include "machine/machine.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"

namespace {

using fixmath_detail::wrap_add;

struct PartLayout {
  int32_t model, damage_limit;
  FixVector offset;
  int32_t roll;
};

struct VariantValues {
  int32_t body_model, hit_points;
  FixVector body_offset;
  PartLayout parts[LIGHT_VTOL_PARTS];
  int32_t gun_item;
  FixVector gun_offset;
  int32_t level_over_difficulty;
  int32_t armour_class;
};

constexpr VariantValues VARIANTS[2] = {
    {12, 3072, {0, 0, 0},
     {{13, 3072, {0, 385, 0}, 0},
      {14, 512, {-410, 0, 0}, 0},
      {14, 512, {410, 0, 0}, 0},
      {15, 3072, {-125, -1100, -50}, 400},
      {15, 3072, {125, -1100, -50}, 1648}},
     1, {0, 0, -100}, 2, 0},
    {115, 2048, {0, 11, 0},
     {{116, 2048, {0, 519, 28}, 0},
      {113, 1024, {-546, 489, -190}, 0},
      {114, 1024, {545, 489, -105}, 0},
      {111, 1024, {-545, 157, 200}, 0},
      {112, 1024, {544, 155, 200}, 0}},
     2, {0, 400, -100}, 4, 1},
};

// The engine loop's loudness in percent; hit tests stop at each part's box.
constexpr int Loop_Loudness = 40;
constexpr bool Exact_Hit_Test_Flag = false;

constexpr int32_t RADIUS = 1024;
constexpr FixVector BOX_MIN = {-1000, -1000, -512}, BOX_MAX = {1000, 1000, 512};
constexpr int32_t ATTACK_HEIGHT = 6144;
constexpr int32_t ATTACK_SPEED = 512000;
// The shadow falls ahead of and below the craft, along its own axes.
constexpr int32_t SHADOW_DISTANCE = 10240;
constexpr int32_t SHADOW_SIZE = 5;
constexpr int32_t REMOVE_AFTER_FRAMES = 20;
// The aim turns faster when far off; these are the limits of its swing.
constexpr int32_t AIM_YAW_LIMIT = 1500;
constexpr int32_t AIM_PITCH_LIMIT = 512;
constexpr int32_t FIRE_WINDOW = 64;

void drop_target(LightVtol& u) {
  u.target = nullptr;
  u.net_state.target_id = NO_NET_ID;
  u.send_now = 1;
}

}  // namespace

LightVtol::LightVtol(int32_t variant_number) : variant(variant_number) {
  const VariantValues& v = VARIANTS[variant == 0 ? 0 : 1];
  Request_Sound(LIGHT_VTOL_ENGINE_SOUND);
  Set_Body(v.body_model, v.hit_points);
  body.offset = v.body_offset;
  for (int i = 0; i < LIGHT_VTOL_PARTS; ++i) {
    Set_Parts(parts + i, 1, v.parts[i].model, v.parts[i].damage_limit);
    parts[i].offset = v.parts[i].offset;
    parts[i].local_orientation = v.parts[i].roll ? mat_from_angles(0, 0, v.parts[i].roll) : mat_identity;
  }
  Hang_Parts(parts, LIGHT_VTOL_PARTS);
  Carry_Damage(parts, LIGHT_VTOL_PARTS);
  Take_Blasts(parts, LIGHT_VTOL_PARTS);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
  Set_Flight(FLIGHT_LIGHT_VTOL, variant, parts);

  gun.Set_Type(v.gun_item);
  gun.offset = v.gun_offset;
  gun.local_orientation = mat_identity;

  radius = RADIUS;
  box_min = BOX_MIN;
  box_max = BOX_MAX;
  position = zero_vector;
  orientation = mat_identity;
  net_id = 0;
  skill = difficulty + v.level_over_difficulty;
  armour_class = v.armour_class;
  speed = 0;
  force = acceleration = travel = velocity = zero_vector;
  turn_rate = pitch_rate = roll_rate = 0;
  landing = 0;
  burst_count = 0;
  death_event_1 = 0;
  aim_yaw = aim_pitch = 0;
  loop_sound = LoopSoundHandle{};
  script_slot = 1;
  script_line = 1;
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  Fit_All();
  Reset_AI(AI_DEFAULT);
}

LightVtol::~LightVtol() {
  gun.Release_Sounds();
  Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(LIGHT_VTOL_ENGINE_SOUND);
}

void LightVtol::Update() {
  FlyingUnit::Update();
  // The front part carries the gun: losing it destroys the craft.
  if (parts[0].explode_time != 0) body.damage = wrap_add(body.damage_limit, 1);
  for (ModelPart& part : parts) part.Update();
  gun.Update();
  gun.reserve = LIGHT_VTOL_GUN_RESERVE;
  const FixVector shadow = vec_sub(vec_add(position, vec_scale(orientation.axis1, SHADOW_DISTANCE)),
                                   vec_scale(orientation.axis2, SHADOW_DISTANCE));
  terrain_paint_shadow(shadow.x >> 10, shadow.y >> 10, SHADOW_SIZE);
  if (dying_time == 0) Play_Loop_Sound_3D(LIGHT_VTOL_ENGINE_SOUND, position, &loop_sound, 0, Loop_Loudness);
}

void LightVtol::Place_Parts() {
  FlyingUnit::Place_Parts();
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  // One shift for the three products together.
  const FixMatrix& m = parts[0].orientation;
  const FixVector o = gun.offset;
  const auto row = [&](int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>((static_cast<uint32_t>(a) * static_cast<uint32_t>(o.x) +
                                 static_cast<uint32_t>(b) * static_cast<uint32_t>(o.y) +
                                 static_cast<uint32_t>(c) * static_cast<uint32_t>(o.z))) >> 10;
  };
  gun.position = vec_add(parts[0].position, {row(m.axis0.x, m.axis1.x, m.axis2.x), row(m.axis0.y, m.axis1.y, m.axis2.y),
                                             row(m.axis0.z, m.axis1.z, m.axis2.z)});
  mat_mul_fast(&orientation, &aim_orientation, &gun.orientation);
}

void LightVtol::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[0].hidden) {
    draw_list_insert(&parts[0]);
    gun.Draw();
  }
  for (int i = 1; i < LIGHT_VTOL_PARTS; ++i)
    if (!parts[i].hidden) draw_list_insert(&parts[i]);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

// Every standing part is tested so that the nearest hit wins; only a part hit may make the
// craft look for the shooter.
int LightVtol::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!segment_box_entry(vec_sub(p0, body.position), vec_sub(p1, body.position), box_min, box_max, hit)) return 0;
  bool any = !body.hidden && body.Hit_Segment(p0, p1, hit, Exact_Hit_Test_Flag);
  for (ModelPart& part : parts)
    if (!part.hidden && part.Hit_Segment(p0, p1, hit, Exact_Hit_Test_Flag)) any = true;
  if (!any) return 0;
  // A line-of-fire probe only asks whether something is in the way.
  if (trace_probe) return 1;
  if (!remote_owned) {
    const int shift = 9 - std::clamp(skill, 0, 9);
    if (static_cast<int32_t>(rtl_rand() & 1023) < (time_step >> shift)) Acquire_Target();
  } else {
    hit_part = &drone_hit_part;
  }
  Export_Net_Damage();
  send_now = 2;
  hit_armour = armour_class;
  return 1;
}

void LightVtol::Dying_Step() {
  const int32_t n = dying_time >> 10;
  if (death_blasts_enabled) {
    const int64_t damage = (int64_t{body.damage_limit} * (time_step >> 4)) >> 10;
    Area_Damage(position.x, position.y, position.z, wrap_add(radius, radius), static_cast<int32_t>(damage),
                No_Damage_Owner, Blast_Damage_Class);
  }
  if (death_event_1 != 0) {
    run_event_hook(position.x, position.y, death_event_1);
    death_event_1 = 0;
  }
  if (death_event_2 != 0) {
    run_event_hook(position.x, position.y, death_event_2);
    death_event_2 = 0;
  }
  if (n > 1) {
    parts[2].damage = wrap_add(parts[2].damage_limit, 1);
    parts[3].damage = wrap_add(parts[3].damage_limit, 1);
  }
  if (n > REMOVE_AFTER_FRAMES) remove = 1;
  if (n < 4) terrain_paint_shadow(position.x >> 10, position.y >> 10, n + 5);
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
}

// The enemy unit the gun faces best, near enough and in sight; buildings are left alone.
void LightVtol::Acquire_Target() {
  if (air_path_marker == 1) return;
  GameObject* best = nullptr;
  int32_t best_facing = -1024;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == team) continue;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* c = n->object;
      if (!c || c == this) continue;
      const FixVector d = vec_sub(c->position, position);
      if (vec_length_fast(d) >= LIGHT_VTOL_SEARCH_RANGE) continue;
      const int32_t facing = vec_dot(vec_normalize_fast(d), aim_orientation.axis1);
      if (facing <= best_facing || c->remove) continue;
      if (Sight_Blocked(position, c->position)) continue;
      best = c;
      best_facing = facing;
    }
  }
  if (!best) return;
  target = best;
  ai_mode = AI_ATTACK;
  net_state.target_id = best->net_id;
  net_state.ai_mode = ai_mode;
  const FixVector towards = vec_normalize_fast(vec_sub(best->position, position));
  destination = vec_sub(best->position, vec_scale(towards, LIGHT_VTOL_STAND_OFF));
  net_state.destination = destination;
  send_now = 1;
}

void LightVtol::Attack() {
  hover_height = ATTACK_HEIGHT;
  landing = 0;
  if (burst_count > skill) {
    drop_target(*this);
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = 0;
    burst_count = 0;
    return;
  }
  if (!target) {
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = 0;
    drop_target(*this);
    return;
  }
  // The mode stays on until the next call finds no target.
  if (target->dying_time >= 1) {
    drop_target(*this);
    return;
  }

  // The nose turns toward the target; Move leaves this turn rate alone while attacking.
  const FixVector to_target = vec_sub(target->position, gun.position);
  turn_rate = (-vec_normalize_fast(in_axes(orientation, to_target)).x) >> 5;

  FixVector d = in_axes(gun.orientation, to_target);
  d.z = wrap_add(d.z, target->radius / 4);
  const FixVector m = vec_normalize_fast(d);
  const int32_t fine_yaw = time_step >> 7, coarse_yaw = time_step >> 5;
  if (m.x > 16) aim_yaw -= fine_yaw;
  if (m.x < -16) aim_yaw += fine_yaw;
  if (m.x > 64) aim_yaw -= coarse_yaw;
  if (m.x < -64) aim_yaw += coarse_yaw;
  if (m.y > 0) {
    const int32_t coarse_pitch = time_step >> 6, fine_pitch = time_step >> 8;
    if (m.z > 32) aim_pitch += coarse_pitch;
    if (m.z < -32) aim_pitch -= coarse_pitch;
    if (m.z > 8) aim_pitch += fine_pitch;
    if (m.z < -8) aim_pitch -= fine_pitch;
  }
  aim_pitch = std::clamp(aim_pitch, -AIM_PITCH_LIMIT, AIM_PITCH_LIMIT);
  aim_yaw = std::clamp(aim_yaw, -AIM_YAW_LIMIT, AIM_YAW_LIMIT);

  if (m.x > -FIRE_WINDOW && m.x < FIRE_WINDOW && m.z > -FIRE_WINDOW && m.z < FIRE_WINDOW && !remote_owned) {
    gun.owner_id = net_id;
    if (gun.Fire()) burst_count += 1;
  }
  Steer_To(ATTACK_SPEED);
}
