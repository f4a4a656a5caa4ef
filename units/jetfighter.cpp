#include "units/jetfighter.h"

#include <algorithm>
#include <climits>

#include "machine/machine.h"
#include "mission/mission.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"

namespace {

constexpr int32_t BODY_MODEL = 65, TAIL_MODEL = 66, WING_MODEL = 67;
constexpr int32_t HIT_POINTS = 3072;
constexpr FixVector TAIL_OFFSET = {0, -1065, 602};
constexpr FixVector LEFT_WING_OFFSET = {-609, -307, -220};
constexpr FixVector RIGHT_WING_OFFSET = {638, -304, -230};
constexpr FixVector GUN_OFFSET = {0, 400, -100};
constexpr int32_t MASS = 6144;
constexpr int32_t RADIUS = 1024;
constexpr FixVector BOX_MIN = {-1000, -1000, -512}, BOX_MAX = {1000, 1000, 512};
// The gun's reserve each frame: the cannon's time-spent load never runs out.
constexpr int32_t GUN_RESERVE = 6000;
// Attacking flies lower than cruising.
constexpr int32_t ATTACK_HEIGHT = 6144;
// The idle gun points down ahead.
constexpr int32_t IDLE_AIM_PITCH = -128;
constexpr int32_t AIM_PITCH_MIN = -256, AIM_PITCH_MAX = 128, AIM_YAW_LIMIT = 512;
// Within this (of 1024) on both cross axes the gun lines up and fires.
constexpr int32_t FIRE_WINDOW = 64;
// The steering ignores its speed.
constexpr int32_t ATTACK_SPEED = 512000;

struct Variant {
  int32_t weapon, ammunition, refire;  // refire 0: the weapon's own
  int32_t level;
};
constexpr Variant VARIANTS[] = {
    {4, 1000, 0, 8},      // 30mm cannon
    {63, 100, 2048, 8},   // flamethrower
    {55, 30, 51200, 6},   // radar missiles
};

// Rotation times a local offset with the three products summed before the one shift.
FixVector place_offset(const FixMatrix& m, FixVector v) {
  const auto row = [&v](int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(v.x) +
                                static_cast<uint32_t>(b) * static_cast<uint32_t>(v.y) +
                                static_cast<uint32_t>(c) * static_cast<uint32_t>(v.z)) >> 10;
  };
  return {row(m.axis0.x, m.axis1.x, m.axis2.x), row(m.axis0.y, m.axis1.y, m.axis2.y),
          row(m.axis0.z, m.axis1.z, m.axis2.z)};
}

}  // namespace

JetFighter::JetFighter(int32_t variant_number) : variant(variant_number) {
  Request_Sound(JET_FLYBY_SOUND);
  Set_Body(BODY_MODEL, HIT_POINTS);
  body.offset = zero_vector;
  Set_Parts(&part[0], 1, TAIL_MODEL, HIT_POINTS);
  Set_Parts(&part[1], 2, WING_MODEL, HIT_POINTS);
  part[0].offset = TAIL_OFFSET;
  part[1].offset = LEFT_WING_OFFSET;
  part[1].local_orientation = mat_from_angles(-110, 0, 400);
  part[2].offset = RIGHT_WING_OFFSET;
  part[2].local_orientation = mat_from_angles(110, 0, 1672);
  // Shots try the body, the wings, then the tail.
  Hang_Parts(&part[1], 2);
  Hang_Parts(&part[0], 1);
  Carry_Damage(part, JET_PARTS);
  Take_Blasts(part, JET_PARTS);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
  // It is removed when its body's explosion has ended, however long that takes.
  dying_limit_ = INT32_MAX;

  // The wings are its engines.
  Add_Engine(&part[1], 1);
  Add_Engine(&part[2], -1);
  flight_class = FLIGHT_JET_FIGHTER;
  mass = MASS;

  gun.offset = GUN_OFFSET;
  gun.local_orientation = mat_identity;
  if (variant >= 0 && variant <= 2) {
    const Variant& v = VARIANTS[variant];
    gun.Set_Type(v.weapon);
    gun.max_ammo = v.ammunition;
    if (v.refire != 0) gun.refire_interval = v.refire;
    gun.Set_Ammo(v.ammunition);
    Set_Flight(FLIGHT_JET_FIGHTER, variant);  // drag and cruise height
    skill = v.level;
  }
  radius = RADIUS;
  box_min = BOX_MIN;
  box_max = BOX_MAX;
  armour_class = 0;
  position = zero_vector;
  orientation = mat_identity;
  net_id = 0;
  speed = 0;
  velocity = acceleration = travel = force = push_force = zero_vector;
  turn_rate = pitch_rate = roll_rate = 0;
  landing = 0;
  aim_yaw = aim_pitch = 0;
  death_event_1 = 0;
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  Fit_All();
  Reset_AI(AI_DEFAULT);
}

JetFighter::~JetFighter() {
  gun.Release_Sounds();
  Unrequest_Sound(JET_FLYBY_SOUND);
}

void JetFighter::Update() {
  FlyingUnit::Update();
  for (ModelPart& p : part) p.Update();
  gun.Update();
  gun.reserve = GUN_RESERVE;
  if (!target) {
    aim_pitch = IDLE_AIM_PITCH;
    aim_yaw = 0;
  }
  Fly_By_Sound();
}

void JetFighter::Fly_By_Sound() {
  // Held just below zero while it waits near the viewpoint, so that it never runs off.
  flyby_timer = static_cast<int32_t>(std::max<int64_t>(int64_t{flyby_timer} - time_step, -1));
  if (flyby_timer >= 0) return;
  const FixVector d1 = vec_sub(camera.position, position);
  if (vec_length_fast(d1) >= JET_FLYBY_RANGE) {
    flyby_timer = 0;
    return;
  }
  const FixVector s = vec_scale(velocity, time_step);
  const FixVector d2 = vec_sub(camera.position, vec_add(position, s));
  if (vec_dot(d1, s) >= 0 && vec_dot(d2, vec_negate(s)) >= 0) {
    Play_Sound(JET_FLYBY_SOUND);
    flyby_timer = JET_FLYBY_PAUSE;
  }
}

void JetFighter::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) {
    draw_list_insert(&body);
    gun.Draw();
  }
  for (ModelPart& p : part)
    if (!p.hidden) draw_list_insert(&p);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

// Any shot that reaches its box makes it look for a target, hit or not; a line-of-fire probe
// only asks whether something is in the way.
int JetFighter::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!trace_probe && !remote_owned) {
    FixVector entry;
    if (segment_box_entry(vec_sub(p0, body.position), vec_sub(p1, body.position), box_min, box_max, &entry))
      Acquire_Target();
  }
  return FlyingUnit::Hit_Segment(p0, p1, hit);
}

int JetFighter::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (!remote_owned && vec_length_fast(vec_sub(centre, body.position)) < int64_t{blast_radius} + radius)
    Acquire_Target();
  return FlyingUnit::Blast_Hit(centre, blast_radius, amount);
}

// The tail and the left wing go first, so the dying jet rolls and falls.
void JetFighter::Dying_Step() {
  if ((dying_time >> 10) > 1) {
    part[0].damage = part[0].damage_limit + 1;
    part[1].damage = part[1].damage_limit + 1;
  }
  FlyingUnit::Dying_Step();
}

void JetFighter::Place_Parts() {
  FlyingUnit::Place_Parts();
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  gun.position = vec_add(body.position, place_offset(body.orientation, gun.offset));
  mat_mul_fast(&orientation, &aim_orientation, &gun.orientation);
}

void JetFighter::Acquire_Target() {
  if (air_path_marker == 1) return;
  GameObject* chosen = nullptr;
  int32_t nearest = JET_SEARCH_RANGE;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == team) continue;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* c = n->object;
      if (!c || c == this) continue;
      const int32_t d = vec_length_fast(vec_sub(c->position, position));
      if (d >= nearest || c->remove) continue;
      if (Sight_Blocked(position, c->position)) continue;
      chosen = c;
      nearest = d;
    }
  }
  if (!chosen) return;
  target = chosen;
  ai_mode = AI_ATTACK;
  net_state.target_id = chosen->net_id;
  net_state.ai_mode = ai_mode;
  destination = vec_sub(chosen->position,
                        vec_scale(vec_normalize_fast(vec_sub(chosen->position, position)), TARGET_STAND_OFF));
  net_state.destination = destination;
  send_now = 1;
}

void JetFighter::Attack() {
  hover_height = ATTACK_HEIGHT;
  landing = 0;
  // A target behind is passed: dropped, to be taken again from ahead. The mode stays for this
  // frame; the next one returns to the default behaviour, which soon takes a target again.
  if (target && vec_dot(vec_sub(target->position, position), orientation.axis1) < 0) {
    Drop_Target(*this);
    return;
  }
  if (!target) {
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = AI_DEFAULT;
    Drop_Target(*this);
    return;
  }
  if (target->dying_time >= 1) {
    Drop_Target(*this);
    return;
  }
  const FixVector to_target = vec_sub(target->position, gun.position);
  const FixVector n = vec_normalize_fast(in_axes(orientation, to_target));
  turn_rate = (-n.x) >> 5;

  FixVector d = in_axes(gun.orientation, to_target);
  d.z += target->radius / 2;
  const FixVector m = vec_normalize_fast(d);
  if (m.x > 8) aim_yaw -= time_step >> 7;
  if (m.x < -8) aim_yaw += time_step >> 7;
  if (m.x > 64) aim_yaw -= time_step >> 5;
  if (m.x < -64) aim_yaw += time_step >> 5;
  if (m.y > 0) {
    if (m.z > 32) aim_pitch += time_step >> 6;
    if (m.z < -32) aim_pitch -= time_step >> 6;
    if (m.z > 8) aim_pitch += time_step >> 8;
    if (m.z < -8) aim_pitch -= time_step >> 8;
  }
  aim_pitch = std::clamp(aim_pitch, AIM_PITCH_MIN, AIM_PITCH_MAX);
  aim_yaw = std::clamp(aim_yaw, -AIM_YAW_LIMIT, AIM_YAW_LIMIT);
  if (m.x > -FIRE_WINDOW && m.x < FIRE_WINDOW && m.z > -FIRE_WINDOW && m.z < FIRE_WINDOW && !remote_owned) gun.Fire();
  Steer_To(ATTACK_SPEED);
}
