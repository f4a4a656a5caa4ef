#include "units/seeth.h"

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

constexpr int32_t HIT_POINTS = 40960;
constexpr int32_t TURRET_LIMIT = 40960;
constexpr int32_t LEG_LIMIT = 10240;
constexpr int32_t BOX_HALF = 2048;
constexpr int32_t RADIUS = 4096;
constexpr int32_t GUN_ITEM = 68;
constexpr int32_t ANIMATION_SLOT = 13;
constexpr uint8_t SEETH_VOICE = 62, SEETH_STEP = 63;
constexpr int32_t LOUDNESS = 80;
constexpr int TARGET_VOICE_BIAS = 5;
// The guns fire while the target lies within this of straight ahead (normalised, 1024 = 1).
constexpr int32_t FIRE_CONE = 256;
constexpr int32_t DYING_RATE = 50;
// Without death blasts nothing else destroys the body of a unit felled by its legs: after this
// many nominal frames of dying its body goes, and with it the unit.
constexpr int32_t BODY_LAST_FRAME = 20;
// Upper and lower part of each leg, first to fourth.
constexpr int LEGS[4][2] = {{1, 3}, {2, 4}, {5, 7}, {6, 8}};

}  // namespace

Seeth::Seeth(int32_t variant_number) : variant(variant_number) {
  Hang_Parts(parts, SEETH_PARTS);
  // Word 1 the turret, words 2..9 the leg parts 1..8.
  Carry_Damage(parts, SEETH_PARTS);
  hit_box_at_body_ = true;
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  radius = RADIUS;
  Set_Body(122, HIT_POINTS);
  Set_Parts(&parts[0], 1, 123, TURRET_LIMIT);
  for (const auto& leg : LEGS) {
    Set_Parts(&parts[leg[0]], 1, 125, LEG_LIMIT);
    Set_Parts(&parts[leg[1]], 1, 124, LEG_LIMIT);
  }
  mount0.Set_Type(GUN_ITEM);
  mount1.Set_Type(GUN_ITEM);
  mount0.offset = {-500, 2048, 0};
  mount1.offset = {500, 2048, 0};
  mount0.local_orientation = mat_identity;
  mount1.local_orientation = mat_identity;
  Fit_All();
  mount0.Fit_Bounds();
  mount1.Fit_Bounds();
  animation = animation_sets[ANIMATION_SLOT];
  drag = 500;
  climb_limit = 512;
  skill = difficulty + 7;
  armour_class = 8;
  anim_from = anim_to = walk_phase = 0;
  aim_yaw = aim_pitch = 0;
  turn_rate = 0;
  aim_orientation = mat_identity;
  Reset_AI(AI_DEFAULT);
  voice_sound = SEETH_VOICE;
  step_sound = SEETH_STEP;
  Request_Sound(voice_sound);
  Request_Sound(step_sound);
}

Seeth::~Seeth() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(step_sound);
  mount1.Release_Sounds();
  mount0.Release_Sounds();
}

void Seeth::Update() {
  GroundBot::Update();
  if (dying_time == 0) {
    int lost = 0;
    for (int i = 1; i < SEETH_PARTS; ++i) lost += parts[i].hidden ? 1 : 0;
    // Two leg parts gone, of one leg or two: it goes down, dying from the next frame.
    if (lost > 1) dying_time = wrap_add(dying_time, 1);
  }
  for (const auto& leg : LEGS) {
    if (parts[leg[0]].hidden) continue;
    parts[leg[0]].Update();
    if (!parts[leg[1]].hidden) parts[leg[1]].Update();
  }
  if (!parts[0].hidden) {
    parts[0].Update();
    mount0.Update();
    mount1.Update();
    // The guns never run dry.
    mount0.ammo = mount0.max_ammo;
    mount1.ammo = mount1.max_ammo;
  }
  on_screen = 0;
}

void Seeth::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[0].hidden) draw_list_insert(&parts[0]);
  for (const auto& leg : LEGS) {
    if (parts[leg[0]].hidden) continue;
    draw_list_insert(&parts[leg[0]]);
    if (!parts[leg[1]].hidden) draw_list_insert(&parts[leg[1]]);
  }
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void Seeth::Draw_Parts() {
  draw_list_insert(&body);
  draw_list_insert(&parts[0]);
  for (const auto& leg : LEGS) {
    draw_list_insert(&parts[leg[0]]);
    draw_list_insert(&parts[leg[1]]);
  }
  draw_list_flush_clipped();
}

void Seeth::Place_Parts() {
  ModelPart* mounts[] = {&mount0, &mount1};
  const PartLink others[] = {{&parts[1], &body}, {&parts[3], &parts[1]}, {&parts[2], &body}, {&parts[4], &parts[2]},
                             {&parts[5], &body}, {&parts[7], &parts[5]}, {&parts[6], &body}, {&parts[8], &parts[6]}};
  Place_Walker_Parts(*this, &parts[0], true, mounts, 2, others, 8);
}

void Seeth::Animate(int32_t from, int32_t to, int32_t fraction) {
  const RecordLink links[] = {{1, &parts[0], RecordUse::orientation_while_dying},
                              {2, &parts[1], RecordUse::both},
                              {3, &parts[3], RecordUse::both},
                              {4, &parts[2], RecordUse::both},
                              {5, &parts[4], RecordUse::both},
                              {6, &parts[5], RecordUse::both},
                              {7, &parts[7], RecordUse::both},
                              {8, &parts[6], RecordUse::both},
                              {9, &parts[8], RecordUse::both}};
  Animate_Walker(*this, from, to, fraction, links, 9);
}

int Seeth::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!segment_box_entry(vec_sub(p0, body.position), vec_sub(p1, body.position), box_min, box_max, hit)) return 0;
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  if (!parts[0].hidden && parts[0].Hit_Segment(p0, p1, hit, false)) any = true;
  for (const auto& leg : LEGS) {
    if (parts[leg[0]].hidden) continue;
    if (parts[leg[0]].Hit_Segment(p0, p1, hit, false)) any = true;
    if (!parts[leg[1]].hidden && parts[leg[1]].Hit_Segment(p0, p1, hit, false)) any = true;
  }
  if (!any) return 0;
  // A line-of-fire probe only asks whether something is in the way.
  return Walker_Struck(*this, Skill_Search_Shift(skill));
}

int Seeth::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + RADIUS) return 0;
  if (!remote_owned) {
    Acquire_Target();
    body.damage = wrap_add(body.damage, amount);
    for (ModelPart& part : parts) part.damage = wrap_add(part.damage, amount);
    Export_Net_Damage();
    send_now = 2;
  }
  return 1;
}

void Seeth::Take_Target(GameObject* found) {
  target = found;
  net_state.target_id = found->net_id;
  net_state.ai_mode = AI_ATTACK;
  destination = vec_sub(found->position, vec_scale(vec_normalize_fast(vec_sub(found->position, position)), SEETH_STAND_OFF));
  net_state.destination = destination;
  send_now = 1;
  ai_mode = AI_ATTACK;
}

// The other side's buildings first; only when none is in sight, the unit most ahead.
void Seeth::Acquire_Target() {
  if (path_marker == 1) return;
  const auto best_in = [this](ObjectListNode* list, GameObject*& found, int32_t& best) {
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
  };
  GameObject* found = nullptr;
  int32_t best = -1024;
  best_in(world_lists[team == 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS], found, best);
  if (found) {
    Take_Target(found);
    return;
  }
  best = -1024;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t)
    if (t != team) best_in(world_lists[t], found, best);
  if (!found) return;
  if (!target) Play_Sound_3D(voice_sound, position, TARGET_VOICE_BIAS, LOUDNESS, 0);
  Take_Target(found);
}

void Seeth::Attack() { Attack_With_Twin_Guns(*this, parts[0], mount0, mount1, FIRE_CONE, false); }

void Seeth::Move() {
  GroundBot::Move();
  if (parts[0].hidden) {
    // Turret gone: it stands jerking between random keyframes until it dies.
    ground_speed = Ground_Speed(*this);
    walk_phase = rtl_rand() & 1023;
    anim_from = rtl_rand() & 7;
    anim_to = rtl_rand() & 7;
    speed = 0;
    Animate(anim_from, anim_to, std::abs(walk_phase));
    return;
  }
  Walk_Cycle(*this, STAND_RATE_SLOW, {step_sound, 0, LOUDNESS});
}

int Seeth::Avoid_Collisions() { return GroundBot::Avoid_Collisions() != 0 ? 1 : 0; }

void Seeth::Wait() {
  GroundBot::Wait();
  speed = 0;
}

void Seeth::Dying_Step() {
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
    for (int i : {1, 4, 3, 6, 8, 7}) parts[i].damage = LEG_LIMIT + 1;
  if (n > BODY_LAST_FRAME && body.damage <= body.damage_limit) body.damage = body.damage_limit + 1;
  if (body.hidden) remove = 1;
  if (n < 4) terrain_paint_shadow(position.x >> 10, position.y >> 10, n + 5);
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
  Dying_Blend(*this, n, DYING_RATE);
  // The scorch grows a cell a nominal frame until the unit is removed.
  terrain_paint_shadow(position.x >> 10, position.y >> 10, n + 5);
}
