#include "units/biped.h"

#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/animation.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "units/walker.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

struct VariantSpec {
  int32_t body_model, hit_points;
  int32_t torso_model, torso_limit;
  int32_t upper_models[2], upper_limit;
  int32_t lower_model, lower_limit;
  int32_t foot_model, foot_limit;
  int32_t left_item, right_item;
  FixVector left_at, right_at;
  int slot;
  int32_t radius, climb_limit, drag, level_base, armour;
  uint8_t voice, step;
};

const VariantSpec VARIANTS[3] = {
    {0, 1024, 1, 3072, {2, 2}, 2048, 3, 2048, 4, 2048, 1, 1, {-250, 100, 0}, {250, 100, 0}, 0, 2048, 700, 450, 3, 1,
     50, 57},
    {19, 3072, 20, 4096, {21, 21}, 4096, 22, 4096, 23, 10240, 2, 2, {-400, 100, 0}, {400, 100, 0}, 1, 1024, 512, 260, 4,
     0, 44, 45},
    {31, 6144, 32, 10240, {33, 36}, 8192, 34, 8192, 35, 5120, 0, 68, {-250, 100, 0}, {250, 100, 0}, 2, 3072, 512, 170,
     5, 0, 46, 45},
};

constexpr int32_t BOX_HALF = 2048;
constexpr int32_t VOICE_LOUDNESS = 70;
constexpr int VOICE_BIAS = 2, TARGET_VOICE_BIAS = 4, FALL_VOICE_BIAS = 7;
constexpr int32_t VOICE_CHANCE = 16;  // in 1024 each frame
constexpr int32_t TORSO_KNOCK = 512;
constexpr int32_t GUN_RESERVE = 6000;
constexpr int32_t DYING_RATE = 20;
constexpr int32_t REMOVE_AFTER = 20;  // nominal frames of dying
// The legs, upper part first: a hidden part hides those below it.
constexpr int FIRST_LEG[3] = {1, 3, 5}, SECOND_LEG[3] = {2, 4, 6};

}  // namespace

Biped::Biped(int32_t variant_number) : variant(variant_number) {
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  Hang_Parts(parts, BIPED_PARTS);
  // Network words 1..5: the torso and the four leg parts; the feet are not exchanged.
  Carry_Damage(parts, 5);
  hit_box_at_body_ = true;
  if (variant >= 0 && variant <= 2) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    Set_Parts(&parts[0], 1, v.torso_model, v.torso_limit);
    Set_Parts(&parts[1], 1, v.upper_models[0], v.upper_limit);
    Set_Parts(&parts[2], 1, v.upper_models[1], v.upper_limit);
    Set_Parts(&parts[3], 2, v.lower_model, v.lower_limit);
    Set_Parts(&parts[5], 2, v.foot_model, v.foot_limit);
    left_mount.Set_Type(v.left_item);
    right_mount.Set_Type(v.right_item);
    left_mount.offset = v.left_at;
    right_mount.offset = v.right_at;
    animation = animation_sets[v.slot];
    radius = v.radius;
    climb_limit = v.climb_limit;
    drag = v.drag;
    skill = difficulty + v.level_base;
    armour_class = v.armour;
    voice_sound = v.voice;
    step_sound = v.step;
  }
  Fit_All();
  body.size *= 2;
  left_mount.local_orientation = mat_identity;
  right_mount.local_orientation = mat_identity;
  anim_from = anim_to = walk_phase = 0;
  aim_orientation = mat_identity;
  aim_yaw = aim_pitch = 0;
  turn_rate = 0;
  fall_rate = 0;
  burst_count = 0;
  Reset_AI(AI_DEFAULT);
  Request_Sound(voice_sound);
  Request_Sound(step_sound);
}

Biped::~Biped() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(step_sound);
  right_mount.Release_Sounds();
  left_mount.Release_Sounds();
}

void Biped::Update() {
  GroundBot::Update();
  for (const int* leg : {FIRST_LEG, SECOND_LEG})
    for (int i = 0; i < 3 && !parts[leg[i]].hidden; ++i) parts[leg[i]].Update();
  if (!parts[0].hidden) {
    parts[0].Update();
    left_mount.Update();
    right_mount.Update();
    // The lasers reload from this for ever; weapons that do not reload fire their load only.
    left_mount.reserve = GUN_RESERVE;
    right_mount.reserve = GUN_RESERVE;
  }
  on_screen = 0;
  if ((rtl_rand() & 1023) < VOICE_CHANCE) Play_Sound_3D(voice_sound, position, VOICE_BIAS, VOICE_LOUDNESS, 0);
}

void Biped::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[0].hidden) draw_list_insert(&parts[0]);
  for (const int* leg : {FIRST_LEG, SECOND_LEG})
    for (int i = 0; i < 3 && !parts[leg[i]].hidden; ++i) draw_list_insert(&parts[leg[i]]);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void Biped::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts) draw_list_insert(&part);
  draw_list_flush_clipped();
}

void Biped::Place_Parts() {
  ModelPart* mounts[] = {&left_mount, &right_mount};
  const PartLink others[] = {{&parts[1], &body},     {&parts[3], &parts[1]}, {&parts[5], &parts[3]},
                             {&parts[2], &body},     {&parts[4], &parts[2]}, {&parts[6], &parts[4]}};
  Place_Walker_Parts(*this, &parts[0], true, mounts, 2, others, 6);
}

void Biped::Animate(int32_t from, int32_t to, int32_t fraction) {
  const RecordLink links[] = {{1, &parts[0], RecordUse::orientation_while_dying},
                              {2, &parts[1], RecordUse::both},
                              {3, &parts[3], RecordUse::both},
                              {4, &parts[5], RecordUse::both},
                              {5, &parts[2], RecordUse::both},
                              {6, &parts[4], RecordUse::both},
                              {7, &parts[6], RecordUse::both}};
  Animate_Walker(*this, from, to, fraction, links, 7);
}

int Biped::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!segment_box_entry(vec_sub(p0, body.position), vec_sub(p1, body.position), box_min, box_max, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  ModelPart& torso = parts[0];
  if (!torso.hidden && torso.Hit_Segment(p0, p1, hit, false)) {
    any = true;
    // The blow turns the torso away from the face it struck; a line-of-fire probe moves nothing.
    if (!trace_probe) {
      switch (box_hit_face) {
        case 0: aim_yaw -= TORSO_KNOCK; break;
        case 1: aim_yaw += TORSO_KNOCK; break;
        case 2: case 4: aim_pitch -= TORSO_KNOCK; break;
        default: aim_pitch += TORSO_KNOCK; break;
      }
      speed = 0;
    }
  }
  for (const int* leg : {FIRST_LEG, SECOND_LEG})
    for (int i = 0; i < 3 && !parts[leg[i]].hidden; ++i)
      if (parts[leg[i]].Hit_Segment(p0, p1, hit, false)) any = true;
  if (!any) return 0;
  return Walker_Struck(*this, Skill_Search_Shift(skill));
}

int Biped::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{radius} + blast_radius) return 0;
  if (!remote_owned) {
    body.damage = wrap_add(body.damage, amount);
    for (int i = 0; i < 5; ++i) parts[i].damage = wrap_add(parts[i].damage, amount);
    Export_Net_Damage();
    send_now = 2;
  }
  return 1;
}

void Biped::Take_Target(GameObject* found) {
  if (!target) Play_Sound_3D(voice_sound, position, TARGET_VOICE_BIAS, VOICE_LOUDNESS, 0);
  target = found;
  ai_mode = AI_ATTACK;
  net_state.target_id = found->net_id;
  net_state.ai_mode = AI_ATTACK;
  destination = vec_sub(found->position, vec_scale(vec_normalize_fast(vec_sub(found->position, position)), BIPED_STAND_OFF));
  net_state.destination = destination;
  send_now = 1;
}

// The unit most ahead of the torso in sight, then the other side's buildings: a building in
// sight always wins.
void Biped::Acquire_Target() {
  if (path_marker == 1) return;
  const auto best_in = [this](ObjectListNode* list) {
    GameObject* found = nullptr;
    int32_t best = -1024;
    for (ObjectListNode* n = list; n; n = n->next) {
      GameObject* c = n->object;
      if (!c || c == this) continue;
      const FixVector d = vec_sub(c->position, position);
      if (vec_length_fast(d) >= TARGET_RANGE) continue;
      const int32_t facing = vec_dot(vec_normalize_fast(d), aim_orientation.axis1);
      if (facing <= best || c->remove) continue;
      if (Sight_Blocked(position, c->position)) continue;
      found = c;
      best = facing;
    }
    return std::pair{found, best};
  };
  GameObject* found = nullptr;
  int32_t best = -1024;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == team) continue;
    const auto [c, f] = best_in(world_lists[t]);
    if (c && f > best) {
      found = c;
      best = f;
    }
  }
  if (found) Take_Target(found);
  const auto building = best_in(world_lists[team == 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS]).first;
  if (building) Take_Target(building);
}

void Biped::Attack() { Attack_With_Twin_Guns(*this, parts[0], left_mount, right_mount, 32, false); }

void Biped::Move() {
  thrust = wrap_sub(thrust, fix_mul(drag, speed));
  speed = std::clamp(speed + std::clamp(fix_mul(thrust, time_step), -256, 256), -2048, 2048);
  velocity = vec_scale(orientation.axis1, speed);
  if (mass != 0) velocity = vec_add(vec_div(push_force, mass), velocity);
  heading = wrap_add(heading, fix_mul(turn_rate, time_step));

  // A lost leg: the biped rolls over to the other side, ever faster, and its foot goes.
  const bool first_lost = parts[1].explode_time != 0 || parts[3].explode_time != 0;
  const bool second_lost = parts[2].explode_time != 0 || parts[4].explode_time != 0;
  if (second_lost) {
    if (fall_rate == 0) Play_Sound_3D(voice_sound, position, FALL_VOICE_BIAS, VOICE_LOUDNESS, 0);
    fall_rate = wrap_add(fall_rate, (fall_rate >> 3) - (time_step >> 6));
    body.damage = wrap_add(body.damage, time_step >> 5);
    parts[6].damage = parts[6].damage_limit + 1;
  }
  if (first_lost) {
    if (fall_rate == 0) Play_Sound_3D(voice_sound, position, FALL_VOICE_BIAS, VOICE_LOUDNESS, 0);
    fall_rate = wrap_add(fall_rate, (fall_rate >> 3) + (time_step >> 6));
    body.damage = wrap_add(body.damage, time_step >> 5);
    parts[5].damage = parts[5].damage_limit + 1;
  }
  if (first_lost && second_lost) {
    roll = -752;
    body.damage = BIPED_KILL_DAMAGE;
  }
  if (fall_rate != 0) roll = fall_rate;
  if (roll < -BIPED_FALL_LIMIT || roll > BIPED_FALL_LIMIT) {
    roll = std::clamp(roll, -BIPED_FALL_LIMIT, BIPED_FALL_LIMIT);
    body.damage = BIPED_KILL_DAMAGE;
  }

  orientation = mat_from_angles(heading, pitch, roll);
  position = vec_add(position, vec_scale(velocity, time_step));
  push_force = zero_vector;
  thrust = 0;
  Walk_Cycle(*this, STAND_RATE_FAST, {step_sound, 2, 70});
}

int Biped::Avoid_Collisions() { return GroundBot::Avoid_Collisions() != 0 ? 1 : 0; }

void Biped::Wait() {
  GroundBot::Wait();
  speed = 0;
}

void Biped::Dying_Step() {
  const int32_t n = dying_time >> 10;
  if (death_blasts_enabled) {
    const int64_t damage = int64_t{body.damage_limit} * (time_step >> 4) >> 10;
    Area_Damage(position.x, position.y, position.z, wrap_add(radius, radius), static_cast<int32_t>(damage),
                No_Damage_Owner, Blast_Damage_Class);
  }
  if (n < 1) walk_phase = 0;
  if (death_event_1) {
    run_event_hook(position.x, position.y, death_event_1);
    death_event_1 = 0;
  }
  if (death_event_2) {
    run_event_hook(position.x, position.y, death_event_2);
    death_event_2 = 0;
  }
  if (n > 1)
    for (int i : {4, 3, 5}) parts[i].damage = parts[i].damage_limit + 1;
  if (n > REMOVE_AFTER) remove = 1;
  Dying_Blend(*this, n, DYING_RATE);
  if (n < 2) terrain_paint_shadow(position.x >> 10, position.y >> 10, 4 * n + 5);
  if (ipx_link && (n < 2 || n > 18)) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
}
