#include "units/jetfighter.h"

#include <algorithm>
#include <climits>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "units/aircraft.h"

namespace {

constexpr int32_t BODY_MODEL = 65, TAIL_MODEL = 66, WING_MODEL = 67;
constexpr int32_t HIT_POINTS = 3072;
constexpr FixVector TAIL_OFFSET = {0, -1065, 602};
constexpr FixVector LEFT_WING_OFFSET = {-609, -307, -220};
constexpr FixVector RIGHT_WING_OFFSET = {638, -304, -230};
constexpr FixVector GUN_OFFSET = {0, 400, -100};
constexpr int32_t MASS = 6144;
constexpr int32_t RADIUS = 1024;
// The idle gun points down ahead.
constexpr int32_t IDLE_AIM_PITCH = -128;
// It aims at the upper half of its target, turns its gun finely, and swings it less far and
// more down than up.
constexpr aircraft::AimRule AIM = {2, 8, -256, 128, 512};
// Within this (of 1024) on both cross axes the gun lines up and fires.
constexpr int32_t FIRE_WINDOW = 64;

struct Variant {
  int32_t weapon, ammunition, refire;  // refire 0: the weapon's own
  int32_t level;
};
constexpr Variant VARIANTS[] = {
    {4, 1000, 0, 8},      // 30mm cannon
    {63, 100, 2048, 8},   // flamethrower
    {55, 30, 51200, 6},   // radar missiles
};

}  // namespace

JetFighter::JetFighter(int32_t variant_number) : variant(variant_number) {
  Request_Sound(SOUND_WHISTLE);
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
  Set_Frame(RADIUS);
  armour_class = 0;
  Start_At_Rest();
}

JetFighter::~JetFighter() {
  gun.Release_Sounds();
  Unrequest_Sound(SOUND_WHISTLE);
}

void JetFighter::Update() {
  FlyingUnit::Update();
  for (ModelPart& p : part) p.Update();
  gun.Update();
  gun.reserve = aircraft::GUN_RESERVE;  // the cannon's load never runs out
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
    Play_Sound(SOUND_WHISTLE);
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
    if (aircraft::Reaches_Box(*this, p0, p1, &entry)) Acquire_Target();
  }
  return FlyingUnit::Hit_Segment(p0, p1, hit);
}

int JetFighter::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  return aircraft::Blast_Looks_Round(*this, centre, blast_radius, amount);
}

// The tail and the left wing go first, so the dying jet rolls and falls.
void JetFighter::Dying_Step() {
  aircraft::Break_Parts(*this, part[0], part[1]);
  FlyingUnit::Dying_Step();
}

void JetFighter::Place_Parts() {
  FlyingUnit::Place_Parts();
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  aircraft::Place_Gun(*this, body, gun);
}

void JetFighter::Acquire_Target() {
  if (air_path_marker == 1) return;
  GameObject* chosen = nullptr;
  int32_t nearest = JET_SEARCH_RANGE;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == team) continue;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* c = n->object;
      if (!c || c == this || !Is_Target_Candidate(*c)) continue;
      const int32_t d = vec_length_fast(vec_sub(c->position, position));
      if (d >= nearest || c->remove) continue;
      if (Sight_Blocked(position, c->position)) continue;
      chosen = c;
      nearest = d;
    }
  }
  if (!chosen) return;
  aircraft::Take_Target(
      *this, *chosen,
      vec_sub(chosen->position, vec_scale(vec_normalize_fast(vec_sub(chosen->position, position)), TARGET_STAND_OFF)));
}

void JetFighter::Attack() {
  hover_height = aircraft::ATTACK_HEIGHT;
  landing = 0;
  // A target behind is passed: dropped, to be taken again from ahead. The mode stays for this
  // frame; the next one returns to the default behaviour, which soon takes a target again.
  if (target && vec_dot(vec_sub(target->position, position), orientation.axis1) < 0) {
    Drop_Target(*this);
    return;
  }
  if (!aircraft::Keep_Target(*this)) return;
  const FixVector m = aircraft::Aim_Gun(*this, gun, *target, AIM);
  if (m.x > -FIRE_WINDOW && m.x < FIRE_WINDOW && m.z > -FIRE_WINDOW && m.z < FIRE_WINDOW && !remote_owned) Fire_As(*this, gun);
  Steer_To(aircraft::ATTACK_SPEED);
}
