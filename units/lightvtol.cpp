/*
 * Builds and runs the light VTOL aircraft. The constructor picks one of two rows of models, damage
 * limits, offsets, gun and armour, hangs five parts on the body, and sets up scripted flight.
 * Update destroys the craft when its front part explodes. Place_Parts aims the gun from that front
 * part. Hit_Segment tests the box, then the parts, and sometimes starts a target search. Attack
 * keeps a target chosen by facing and fires in counted bursts while the gun lines up.
 */
#include "units/lightvtol.h"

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
#include "units/aircraft.h"
#include "units/unit.h"

namespace {

using fixmath_detail::wrap_add;

// A nonzero roll becomes the part's local orientation; zero keeps the identity.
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

constexpr int32_t RADIUS = 1024;
constexpr int32_t REMOVE_AFTER_FRAMES = 20;
constexpr int32_t FIRE_WINDOW = 64;

}  // namespace

LightVtol::LightVtol(int32_t variant_number) : variant(variant_number) {
  // Variant 0 takes row 0 and every other number takes row 1, so the index is always in range;
  // Set_Flight still receives the raw variant.
  const VariantValues& v = VARIANTS[variant == 0 ? 0 : 1];
  Request_Sound(SOUND_LIGHT_VTOL_ENGINE);
  Set_Body(v.body_model, v.hit_points);
  body.offset = v.body_offset;
  for (int i = 0; i < LIGHT_VTOL_PARTS; ++i) {
    Set_Parts(parts + i, 1, v.parts[i].model, v.parts[i].damage_limit);
    parts[i].offset = v.parts[i].offset;
    parts[i].local_orientation = v.parts[i].roll ? mat_from_angles(0, 0, v.parts[i].roll) : mat_identity;
  }
  // All five parts hang from the body, carry damage and take blasts.
  Hang_Parts(parts, LIGHT_VTOL_PARTS);
  Carry_Damage(parts, LIGHT_VTOL_PARTS);
  Take_Blasts(parts, LIGHT_VTOL_PARTS);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
  Set_Flight(FLIGHT_LIGHT_VTOL, variant, parts);

  gun.Set_Type(v.gun_item);
  gun.offset = v.gun_offset;
  gun.local_orientation = mat_identity;

  Set_Frame(RADIUS);
  // For example, difficulty 3 gives skill 5 for variant 0 and 7 for variant 1.
  skill = difficulty + v.level_over_difficulty;
  armour_class = v.armour_class;
  aircraft::Start_Scripted(*this);
  Start_At_Rest();
}

LightVtol::~LightVtol() {
  gun.Release_Sounds();
  Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(SOUND_LIGHT_VTOL_ENGINE);
}

void LightVtol::Update() {
  FlyingUnit::Update();
  // The front part carries the gun: losing it destroys the craft.
  if (parts[0].explode_time != 0) body.damage = wrap_add(body.damage_limit, 1);
  for (ModelPart& part : parts) part.Update();
  gun.Update();
  gun.reserve = aircraft::GUN_RESERVE;  // the laser never runs dry
  aircraft::Shadow_And_Loop(*this, SOUND_LIGHT_VTOL_ENGINE);
}

void LightVtol::Place_Parts() {
  FlyingUnit::Place_Parts();
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  // Placed after aim_orientation is rebuilt, so the gun follows this frame's aim, from the front
  // part rather than the body.
  aircraft::Place_Gun(*this, parts[0], gun);
}

void LightVtol::Draw() {
  aircraft::Queue_With_Gun(*this, parts, LIGHT_VTOL_PARTS, gun);
  aircraft::Flush(*this);
}

// Every standing part is tested so that the nearest hit wins; only a part hit may make the
// craft look for the shooter.
int LightVtol::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  // A segment that misses the box is rejected before any part is tested.
  if (!aircraft::Reaches_Box(*this, p0, p1, hit)) return 0;
  if (!aircraft::Hits_Parts(*this, parts, LIGHT_VTOL_PARTS, p0, p1, hit)) return 0;
  // A line-of-fire probe only asks whether something is in the way.
  if (trace_probe) return 1;
  if (!remote_owned) {
    // The random draw runs 0..1023. With time_step 1024 and a shift of 2 the limit is 256, about a
    // one-in-four chance of searching on each hit.
    if (static_cast<int32_t>(rtl_rand() & 1023) < (time_step >> Skill_Search_Shift(skill))) Acquire_Target();
  }
  return Report_Hit(*this);
}

void LightVtol::Dying_Step() {
  // Removed once dying_time >> 10 exceeds 20, that is, from dying_time 21504 on.
  if ((dying_time >> 10) > REMOVE_AFTER_FRAMES) remove = 1;
  aircraft::Dying_Step(*this, parts[2], parts[3]);
}

// The enemy unit the gun faces best, near enough and in sight; buildings are left alone.
void LightVtol::Acquire_Target() {
  if (air_path_marker == 1) return;
  GameObject* best = nullptr;
  // A candidate must face better than this, and each later one better than the best so far.
  int32_t best_facing = -1024;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == team) continue;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* c = n->object;
      if (!c || c == this || !Is_Target_Candidate(*c)) continue;
      const FixVector d = vec_sub(c->position, position);
      if (vec_length_fast(d) >= LIGHT_VTOL_SEARCH_RANGE) continue;
      // Facing is the direction to the candidate against the gun's forward axis. Sight_Blocked,
      // the last test, runs only for candidates that would beat the best.
      const int32_t facing = vec_dot(vec_normalize_fast(d), aim_orientation.axis1);
      if (facing <= best_facing || c->remove) continue;
      if (Sight_Blocked(position, c->position)) continue;
      best = c;
      best_facing = facing;
    }
  }
  if (!best) return;
  const FixVector towards = vec_normalize_fast(vec_sub(best->position, position));
  // The point given is short of the target by the stand-off distance, along the line from the
  // craft.
  aircraft::Take_Target(*this, *best, vec_sub(best->position, vec_scale(towards, LIGHT_VTOL_STAND_OFF)));
}

void LightVtol::Attack() {
  hover_height = aircraft::ATTACK_HEIGHT;
  landing = 0;
  // Nothing is aimed or fired once the bursts are spent or the target is not kept.
  if (aircraft::Bursts_Spent(*this) || !aircraft::Keep_Target(*this)) return;
  const FixVector m = aircraft::Aim_Gun(*this, gun, *target, aircraft::HOVER_AIM);

  if (m.x > -FIRE_WINDOW && m.x < FIRE_WINDOW && m.z > -FIRE_WINDOW && m.z < FIRE_WINDOW && !remote_owned) {
    // Only shots that Fire_As reports as fired count towards the bursts.
    if (Fire_As(*this, gun)) burst_count += 1;
  }
  // It steers at attack speed whether or not it fired.
  Steer_To(aircraft::ATTACK_SPEED);
}
