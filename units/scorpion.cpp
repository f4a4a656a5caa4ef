#include "units/scorpion.h"

#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "media/sound.h"
#include "net/net.h"
#include "objects/animation.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/poly.h"
#include "render/terrain.h"
#include "units/walker.h"

namespace {

using fixmath_detail::wrap_add;

constexpr int32_t PART_LIMIT = 20480;
constexpr int32_t BOX_HALF = 2048;
constexpr int32_t RADIUS = 5120;
constexpr int32_t BODY_MODEL = 700;
// Models of parts 0..12 in order.
constexpr int32_t PART_MODELS[SCORPION_PARTS] = {701, 702, 703, 703, 704, 704, 705, 705, 706, 706, 708, 709, 710};
constexpr int32_t SHIELD_ITEM = 100;
constexpr int32_t GUN_ITEM = 69;
constexpr FixVector MOUNT_AT = {0, 1024, 0};
constexpr int32_t ANIMATION_SLOT = 12;
constexpr int VOICE_BIAS = 2, TARGET_VOICE_BIAS = 5;
constexpr int32_t VOICE_LOUDNESS = 80, TARGET_VOICE_LOUDNESS = 90, STEP_LOUDNESS = 90;
constexpr int32_t VOICE_CHANCE = 16;  // in 1024 each frame
// The tail strikes while the target lies within this of the head's aim (normalised, 1024 = 1).
constexpr int32_t STRIKE_WINDOW = 256;
constexpr int32_t AIM_YAW_RANGE = 1024;
constexpr int32_t ATTACK_SPEED = 512000;
constexpr int32_t DYING_RATE = 50;
// The shield shows this far from the body's centre, on the side of the hit.
constexpr int32_t SHIELD_DISTANCE = 5000;
// Shimmer brightness: rings 0..7 and 16..23 flicker from this base, the middle ring stays dim.
constexpr int32_t SHIMMER_BASE = 42, SHIMMER_DIM = 31;
constexpr int32_t SHIMMER_VERTICES = 24;
constexpr int32_t FULL_TURN = 4096;
// Upper and lower part of each leg, first to fourth; the tail from its base.
constexpr int LEGS[4][2] = {{2, 4}, {3, 5}, {6, 8}, {7, 9}};
constexpr int TAIL[3] = {10, 11, 12};
// Destroyed two nominal frames into dying: both parts of the first leg, the upper part of the
// second and the lower parts of the rear legs.
constexpr int WRECKED[5] = {3, 2, 4, 9, 8};

}  // namespace

Scorpion::Scorpion(int32_t variant_number) : variant(variant_number) {
  Hang_Parts(parts, SCORPION_PARTS);
  // Word 1 the head, words 2..6 parts 2..6, word 7 the shield's load, word 8 the rear segment.
  Carry_Damage(&parts[1], 6);
  Carry_Damage(&shield, 1);
  Carry_Damage(&parts[SCORPION_REAR], 1);
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  radius = RADIUS;
  Set_Body(BODY_MODEL, PART_LIMIT);
  for (int i = 0; i < SCORPION_PARTS; ++i) Set_Parts(&parts[i], 1, PART_MODELS[i], PART_LIMIT);
  shield.Set_Type(SHIELD_ITEM);
  shield.model = SCORPION_SHIELD_MODEL;
  shield.draw_kind = 0;
  shield.damage = 0;
  shield.offset = zero_vector;
  shield.local_orientation = mat_identity;
  for (WeaponMount* m : {&mount0, &mount1}) {
    m->Set_Type(GUN_ITEM);
    m->offset = MOUNT_AT;
    m->local_orientation = mat_identity;
  }
  // The second mount is carried but never shows and never fires.
  mount1.hidden = 1;
  Fit_All();
  shield.Fit_Bounds();
  mount0.Fit_Bounds();
  mount1.Fit_Bounds();
  animation = animation_sets[ANIMATION_SLOT];
  drag = 500;
  climb_limit = 512;
  skill = difficulty + 5;
  armour_class = 8;
  shield_flash = 0;
  tail_angle = TAIL_REST;
  tail_rate = -(time_step >> 5);
  Reset_Walk_State(*this);
  Reset_AI(AI_DEFAULT);
  voice_sound = SOUND_SCORPION_VOICE;
  step_sound = SOUND_ALIEN_STEP;
  Request_Sound(voice_sound);
  Request_Sound(step_sound);
}

Scorpion::~Scorpion() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(step_sound);
  mount1.Release_Sounds();
  mount0.Release_Sounds();
}

void Scorpion::Update() {
  Hold_And_Sync();
  if (!body.hidden) body.Update();
  if (dying_time == 0) {
    Run_AI();
    Follow_Terrain();
    Move();
    Avoid_Collisions();
    // A lost head brings the body down with it.
    if (parts[SCORPION_HEAD].explode_time != 0) body.damage = wrap_add(body.damage_limit, 1);
    if (body.explode_time != 0 || parts[SCORPION_REAR].explode_time != 0) {
      dying_time = 1;
      Dying_Step();
    }
  } else {
    Dying_Step();
  }
  Place_Parts();
  shield.Update();
  if (!parts[SCORPION_REAR].hidden) parts[SCORPION_REAR].Update();
  for (const auto& leg : LEGS) Update_Chain(parts, leg, 2);
  Update_Chain(parts, TAIL, 3);
  if (!parts[SCORPION_HEAD].hidden) {
    parts[SCORPION_HEAD].Update();
    mount0.Update();
    mount1.Update();
  }
  on_screen = 0;
  Step_Tail();
  if ((rtl_rand() & 1023) < VOICE_CHANCE) Play_Sound_3D(voice_sound, position, VOICE_BIAS, VOICE_LOUDNESS, 0);
}

void Scorpion::Step_Tail() {
  if (tail_angle > TAIL_TOP) tail_rate = 0;
  int64_t angle = int64_t{tail_angle} + tail_rate;
  // Before the first strike the tail curls on for ever: whole turns are wound back (the pose
  // is the same), never to above the top, so the angle stays small.
  if (angle < TAIL_TOP - FULL_TURN) angle = TAIL_TOP - (int64_t{TAIL_TOP} - angle) % FULL_TURN;
  tail_angle = static_cast<int32_t>(std::min<int64_t>(angle, INT32_MAX));
}

void Scorpion::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[SCORPION_HEAD].hidden) {
    draw_list_insert(&parts[SCORPION_HEAD]);
    mount1.Draw();
    mount0.Draw();
  }
  if (!parts[SCORPION_REAR].hidden) draw_list_insert(&parts[SCORPION_REAR]);
  for (const auto& leg : LEGS) Draw_Chain(parts, leg, 2);
  Draw_Chain(parts, TAIL, 3);
  if (shield_flash != 0) {
    if (Polyhedron* model = find_polyhedron(SCORPION_SHIELD_MODEL)) {
      // Only the vertices the model has: a smaller model is not written past.
      for (int32_t v = 0; v < model->vertex_count && v < SHIMMER_VERTICES; ++v) {
        int32_t level = SHIMMER_DIM;
        if (v < 8 || v >= 16) level = std::max(SHIMMER_DIM, shield_flash * 8 + SHIMMER_BASE - (rtl_rand() & 31));
        model->intensities[v] = level;
      }
      // Drawn with these intensities as they stand, unlit.
      for (int32_t f = 0; f < model->face_count; ++f) model->faces[f].face_type = FACE_GOURAUD_SHADED;
      model->lit = 0;
    }
    draw_list_insert(&shield);
  }
  Flush_Walker(*this);
  shield_flash = std::max(0, shield_flash - 1);
}

void Scorpion::Draw_Parts() {
  draw_list_insert(&body);
  for (int i : {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12}) draw_list_insert(&parts[i]);
  draw_list_flush_clipped();
}

void Scorpion::Place_Parts() {
  ModelPart& head = parts[SCORPION_HEAD];
  ModelPart& rear = parts[SCORPION_REAR];
  const PartLink others[] = {{&rear, &body},          {&parts[2], &body},     {&parts[4], &parts[2]},
                             {&parts[3], &body},      {&parts[5], &parts[3]}, {&parts[6], &rear},
                             {&parts[8], &parts[6]},  {&parts[7], &rear},     {&parts[9], &parts[7]},
                             {&parts[10], &rear},     {&parts[11], &parts[10]}, {&parts[12], &parts[11]}};
  Place_Walker_Parts(*this, &head, true, nullptr, 0, others, 12);
  if (on_screen) {
    shield.position = vec_add(body.position, mat_mul_vec(body.orientation, shield.offset));
    shield.orientation = mat_mul_local(body.orientation, shield.local_orientation);
  } else {
    shield.position = vec_add(body.position, shield.offset);
    shield.orientation = orientation;
  }
  // The shot leaves the tail tip in the direction the head aims.
  const ModelPart& tip = parts[SCORPION_TAIL_TIP];
  for (WeaponMount* m : {&mount0, &mount1}) {
    m->position = vec_add(tip.position, mat_mul_vec(head.orientation, m->offset));
    m->orientation = head.orientation;
  }
}

void Scorpion::Animate(int32_t from, int32_t to, int32_t fraction) {
  if (!on_screen) return;
  const RecordLink links[] = {{1, &parts[0], RecordUse::both},
                              {2, &parts[1], RecordUse::orientation_while_dying},
                              {3, &parts[2], RecordUse::both},
                              {4, &parts[4], RecordUse::both},
                              {5, &parts[3], RecordUse::both},
                              {6, &parts[5], RecordUse::both},
                              {7, &parts[6], RecordUse::both},
                              {8, &parts[8], RecordUse::both},
                              {9, &parts[7], RecordUse::both},
                              {10, &parts[9], RecordUse::both},
                              {13, &parts[10], RecordUse::offset_only},
                              {14, &parts[11], RecordUse::offset_only},
                              {15, &parts[12], RecordUse::offset_only}};
  Animate_Walker(*this, from, to, fraction, links, 13);
  // The tail bends by its own state at each joint; its base turns sideways with the head.
  parts[10].local_orientation = mat_from_angles(aim_yaw, tail_angle, 0);
  parts[11].local_orientation = mat_from_angles(0, tail_angle, 0);
  parts[12].local_orientation = parts[11].local_orientation;
}

int Scorpion::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  FixVector entry;
  if (!Segment_Meets_Box(*this, p0, p1, &entry)) return 0;
  *hit = vec_add(body.position, entry);
  if (Shield_Up()) {
    // A line-of-fire probe only asks whether something is in the way.
    if (trace_probe) return 1;
    shield_flash = SCORPION_SHIELD_FLASH;
    // The entry in the body's own frame, so that the shield shows on the side that was hit
    // however the unit is turned.
    const FixVector e = in_axes(body.orientation, entry);
    FixVector at = vec_scale(vec_normalize_fast(e), SHIELD_DISTANCE);
    at.z = 0;
    // A hit from straight above or below has no side: the shield shows where it last did
    // rather than turning about nothing.
    if (at.x != 0 || at.y != 0) {
      shield.offset = at;
      const FixVector forward = vec_normalize_fast(at);
      FixVector side = mat_mul_vec(mat_from_angles(-1024, 0, 0), forward);
      side.z = 0;
      side = vec_normalize_fast(side);
      shield.local_orientation = {side, forward, vec_cross(side, forward)};
    }
    *hit = vec_add(body.position, mat_mul_vec(body.orientation, e));
    hit_point = *hit;
    hit_part = &shield;
    if (remote_owned) {
      // A copy's shield fills as the owner's does; its parts take nothing here.
      Export_Net_Damage();
      send_now = 2;
      hit_armour = armour_class;
      return 1;
    }
    return Walker_Struck(*this, Skill_Search_Shift(skill));
  }
  bool any = false;
  for (ModelPart* part : {&body, &parts[SCORPION_REAR], &parts[SCORPION_HEAD]})
    if (!part->hidden && part->Hit_Segment(p0, p1, hit, false)) any = true;
  for (const auto& leg : LEGS)
    if (Hit_Chain(parts, leg, 2, p0, p1, hit)) any = true;
  if (Hit_Chain(parts, TAIL, 3, p0, p1, hit)) any = true;
  if (!any) return 0;
  return Walker_Struck(*this, Skill_Search_Shift(skill));
}

int Scorpion::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + radius) return 0;
  if (Shield_Up()) {
    // Even on a copy: the shield's load travels like a part's damage.
    shield.damage = wrap_add(shield.damage, amount);
    Export_Net_Damage();
    send_now = 2;
  }
  if (amount > 0 && !remote_owned) {
    // A blast reaches the parts whether or not the shield is up; the lower rear legs take nothing.
    body.damage = wrap_add(body.damage, amount);
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12}) parts[i].damage = wrap_add(parts[i].damage, amount);
    Export_Net_Damage();
    send_now = 2;
  }
  if (!remote_owned && (rtl_rand() & 1023) < (time_step >> Skill_Search_Shift(skill))) Acquire_Target();
  return 1;
}

// The other side's buildings in sight first, the one most ahead of the head's aim; only when
// none is, the units of every other team, dying ones too.
void Scorpion::Acquire_Target() {
  if (path_marker == 1) return;
  const VoiceCue voice = {TARGET_VOICE_BIAS, TARGET_VOICE_LOUDNESS};
  Acquire_Buildings_First(*this, SCORPION_RANGE, &voice, &voice);
}

void Scorpion::Attack() {
  const auto drop = [this] {
    target = nullptr;
    net_state.target_id = NO_NET_ID;
    send_now = 1;
  };
  if (burst_count > skill) {
    drop();
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = AI_DEFAULT;
    burst_count = 0;
    return;
  }
  if (!target) {
    drop();
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = AI_DEFAULT;
    return;
  }
  // A dying target is let go; the next step, without one, ends the attack.
  if (target->dying_time > 0) return drop();
  const ModelPart& head = parts[SCORPION_HEAD];
  FixVector d = in_axes(head.orientation, vec_sub(target->position, parts[SCORPION_TAIL_TIP].position));
  d.z = wrap_add(d.z, target->radius / 2);
  const FixVector n = vec_normalize_fast(d);
  if (n.x > 16) aim_yaw -= time_step >> 6;
  else if (n.x < -16) aim_yaw += time_step >> 6;
  if (n.y > 0) {
    if (n.z > 8) aim_pitch += time_step >> 7;
    else if (n.z < -8) aim_pitch -= time_step >> 7;
  }
  aim_pitch = std::clamp(aim_pitch, AIM_PITCH_MIN, AIM_PITCH_MAX);
  aim_yaw = std::clamp(aim_yaw, -AIM_YAW_RANGE, AIM_YAW_RANGE);
  if (n.x > -STRIKE_WINDOW && n.x < STRIKE_WINDOW && n.z > -STRIKE_WINDOW && n.z < STRIKE_WINDOW && !remote_owned &&
      head.explode_time == 0) {
    // Cocked: from the next update the tail swings up until it passes the top.
    tail_angle = TAIL_COCKED;
    tail_rate = time_step >> 4;
    Place_Parts();
    if (Fire_As(*this, mount0)) burst_count += 1;
  }
  Steer_To(ATTACK_SPEED);
  if (std::abs(speed) < 256) {
    const FixVector toward = vec_normalize_fast(in_axes(orientation, vec_sub(target->position, position)));
    turn_rate = (-toward.x) >> 5;
  }
}

void Scorpion::Move() {
  GroundBot::Move();
  Walk_Cycle(*this, STAND_RATE_SLOW, {step_sound, 0, STEP_LOUDNESS});
}

void Scorpion::Follow_Terrain() {
  GroundBot::Follow_Terrain();
  // The long body clears the ground on slopes.
  const int32_t ground = terrain_height(position.x, position.y);
  const int64_t lift = pitch > 0 ? 2 * int64_t{pitch} : 8 * -int64_t{pitch};
  position.z = static_cast<int32_t>(std::clamp<int64_t>(ground + lift, INT32_MIN, INT32_MAX));
}

void Scorpion::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, 4);
  if (n > 1) Wreck_Parts(parts, WRECKED, 5);
  if (body.hidden || parts[SCORPION_REAR].hidden) remove = 1;
  if (n < 4) Scorch(*this, n + 5);
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
  Dying_Blend(*this, n, DYING_RATE);
  // The scorch grows a cell a nominal frame until the unit is removed.
  Scorch(*this, n + 5);
}
