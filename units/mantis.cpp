#include "units/mantis.h"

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
#include "units/walker.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

constexpr int32_t BOX_HALF = 8192;
constexpr int32_t RADIUS = 12288;
constexpr int32_t BODY_MODEL = 911, HIT_POINTS = 61440;
constexpr int32_t NECK_MODEL = 913, NECK_LIMIT = 61440;
constexpr int32_t HEAD_MODEL = 912, HEAD_LIMIT = 46080;
struct LegSpec {
  int32_t models[3];
  int32_t limits[3];
};
constexpr LegSpec LEG_SPECS[4] = {
    {{914, 915, 916}, {40960, 40960, 46080}},
    {{920, 921, 922}, {40960, 40960, 46080}},
    {{917, 918, 919}, {30720, 30720, 30720}},
    {{923, 924, 925}, {30720, 30720, 30720}},
};
constexpr int32_t MOUNT_ITEMS[MANTIS_MOUNTS] = {8, 70, 68, 68, 71, 72, 75, 54, 59, 75};
constexpr int ANIMATION_SLOT = 14;
constexpr int32_t DRAG = 600;
constexpr int32_t CLIMB_LIMIT = 512;
constexpr int32_t LEVEL_BASE = 6;
constexpr int32_t ARMOUR = 13;
constexpr int32_t VOICE_CHANCE = 16, TWITCH_CHANCE = 16;  // in 1024 each frame
constexpr int32_t FIRE_WINDOW = 64;
constexpr int32_t AIM_YAW_RANGE = 1024;
constexpr int32_t ATTACK_SPEED = 512000;
constexpr int BLAST_SHIFT = 6;
constexpr int32_t DYING_RATE = 20;
constexpr int32_t REMOVE_AFTER = 20;  // nominal frames of dying
// Animation records of the parts: 1 the neck, 2 the head, then each leg from the upper part down.
constexpr int LEG_RECORDS[4][3] = {{3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12, 13, 14}};
// Parts lost once the dying is under way: the first leg's lower part, the fourth's lower part and
// the third's foot.
constexpr int FALLING_PARTS[3] = {3, 11, 12};

}  // namespace

Mantis::Mantis(int32_t variant_number) : variant(variant_number) {
  Hang_Parts(parts, MANTIS_PARTS);
  for (WeaponMount& m : mounts) Hang_Parts(&m, 1);
  // Network words 1..9: the head, then the legs' upper and lower parts.
  for (int p : {1, 3, 5, 2, 4, 9, 11, 8, 10}) Carry_Damage(&parts[p], 1);
  if (variant == 0) {
    box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
    box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
    radius = RADIUS;
    Set_Body(BODY_MODEL, HIT_POINTS);
    Set_Parts(&parts[MANTIS_NECK], 1, NECK_MODEL, NECK_LIMIT);
    Set_Parts(&parts[MANTIS_HEAD], 1, HEAD_MODEL, HEAD_LIMIT);
    for (int leg = 0; leg < 4; ++leg)
      for (int i = 0; i < 3; ++i)
        Set_Parts(&parts[MANTIS_LEGS[leg][i]], 1, LEG_SPECS[leg].models[i], LEG_SPECS[leg].limits[i]);
    for (int i = 0; i < MANTIS_MOUNTS; ++i) mounts[i].Set_Type(MOUNT_ITEMS[i]);
    animation = animation_sets[ANIMATION_SLOT];
    drag = DRAG;
    climb_limit = CLIMB_LIMIT;
    skill = difficulty + LEVEL_BASE;
    armour_class = ARMOUR;
  }
  Fit_All();
  Reset_Walk_State(*this);
  flinch_timer = 0;
  Reset_AI(AI_DEFAULT);
  voice_sound = SOUND_MANTIS_VOICE;
  step_sound = SOUND_ALIEN_STEP;
  Request_Sound(SOUND_MANTIS_VOICE);
  Request_Sound(SOUND_CONVULSE);
  Request_Sound(SOUND_ALIEN_STEP);
}

Mantis::~Mantis() {
  Unrequest_Sound(SOUND_MANTIS_VOICE);
  Unrequest_Sound(SOUND_CONVULSE);
  Unrequest_Sound(SOUND_ALIEN_STEP);
}

int Mantis::Whole_Legs() const {
  int whole = 0;
  for (const auto& leg : MANTIS_LEGS)
    if (!parts[leg[0]].hidden && !parts[leg[1]].hidden && !parts[leg[2]].hidden) ++whole;
  return whole;
}

void Mantis::Update() {
  GroundBot::Update();
  if (!parts[MANTIS_NECK].hidden) parts[MANTIS_NECK].Update();
  int whole = 0;
  for (const auto& leg : MANTIS_LEGS)
    if (Update_Chain(parts, leg, 3) == 3) ++whole;
  if (whole < MANTIS_MIN_LEGS) body.damage = wrap_add(body.damage_limit, 1);
  if (!parts[MANTIS_HEAD].hidden) {
    parts[MANTIS_HEAD].Update();
    // Only the plasma gun reloads from this reserve; the nova needs more and never does.
    for (WeaponMount& m : mounts) {
      m.Update();
      m.reserve = GUN_RESERVE;
    }
  }
  on_screen = 0;
  if ((rtl_rand() & 1023) < VOICE_CHANCE) Play_Sound(voice_sound);
}

void Mantis::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (!parts[MANTIS_NECK].hidden) draw_list_insert(&parts[MANTIS_NECK]);
  if (!parts[MANTIS_HEAD].hidden) draw_list_insert(&parts[MANTIS_HEAD]);
  for (const auto& leg : MANTIS_LEGS) Draw_Chain(parts, leg, 3);
  Flush_Walker(*this);
}

void Mantis::Draw_Parts() {
  draw_list_insert(&body);
  draw_list_insert(&parts[MANTIS_NECK]);
  draw_list_insert(&parts[MANTIS_HEAD]);
  for (const auto& leg : MANTIS_LEGS)
    for (int p : leg) draw_list_insert(&parts[p]);
  draw_list_flush_clipped();
}

void Mantis::Place_Parts() {
  // The legs hang from the body and are placed with it (only their positions while unseen);
  // the neck, head and mounts are placed in full, seen or not, as the guns fire from them.
  PartLink legs[12];
  int n = 0;
  for (const auto& leg : MANTIS_LEGS) {
    legs[n++] = {&parts[leg[0]], &body};
    legs[n++] = {&parts[leg[1]], &parts[leg[0]]};
    legs[n++] = {&parts[leg[2]], &parts[leg[1]]};
  }
  Place_Walker_Parts(*this, nullptr, true, nullptr, 0, legs, n);
  ModelPart& neck = parts[MANTIS_NECK];
  ModelPart& head = parts[MANTIS_HEAD];
  Place_Part(neck, body, body);
  Place_Part(head, neck, neck);
  if (dying_time == 0) mat_mul_fast(&neck.orientation, &aim_orientation, &head.orientation);
  for (WeaponMount& m : mounts) {
    Place_Part(m, head, head);
    m.orientation = head.orientation;
  }
}

void Mantis::Animate(int32_t from, int32_t to, int32_t fraction) {
  if (!on_screen || !animation) return;
  for (int i = 0; i < MANTIS_MOUNTS; ++i) mounts[i].offset = animation->frames[MANTIS_MOUNT_KEYFRAME][i + 1].offset;
  // That keyframe holds a body pose only; its other records are the mounts' positions.
  if (from == MANTIS_MOUNT_KEYFRAME) {
    Animate_Walker(*this, from, to, fraction, nullptr, 0);
    return;
  }
  RecordLink links[MANTIS_PARTS];
  int n = 0;
  links[n++] = {1, &parts[MANTIS_NECK], RecordUse::both};
  links[n++] = {2, &parts[MANTIS_HEAD], RecordUse::orientation_while_dying};
  for (int leg = 0; leg < 4; ++leg)
    for (int i = 0; i < 3; ++i) links[n++] = {LEG_RECORDS[leg][i], &parts[MANTIS_LEGS[leg][i]], RecordUse::both};
  // A second blast during the flinch from ahead blends toward that keyframe, whose part records
  // are the mounts' positions and no pose: the parts then hold the keyframe they come from,
  // and only the body blends on.
  if (to == MANTIS_MOUNT_KEYFRAME) {
    Animate_Walker(*this, from, from, 0, links, n);
    Interpolate_Keyframe(*this, body, from, to, fraction, 0);
    return;
  }
  Animate_Walker(*this, from, to, fraction, links, n);
}

int Mantis::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!Segment_Meets_Box(*this, p0, p1, hit)) return 0;
  const int shift = Skill_Search_Shift(skill);
  // A line-of-fire probe only asks whether the unit is in the way: it wakes nothing.
  if (!trace_probe && !remote_owned && (rtl_rand() & 1023) < (time_step >> shift)) Acquire_Target();
  bool any = false;
  if (!body.hidden && body.Hit_Segment(p0, p1, hit, false)) any = true;
  for (int p : {MANTIS_NECK, MANTIS_HEAD})
    if (!parts[p].hidden && parts[p].Hit_Segment(p0, p1, hit, false)) any = true;
  for (const auto& leg : MANTIS_LEGS)
    if (Hit_Chain(parts, leg, 3, p0, p1, hit)) any = true;
  if (!any) return 0;
  return Walker_Struck(*this, shift);
}

int Mantis::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  // Measured in the body's own frame: the flinch leans away from where the blast came from.
  const FixVector d = in_axes(body.orientation, vec_sub(centre, body.position));
  if (vec_length_fast(d) >= int64_t{blast_radius} + RADIUS) return 0;
  Take_Blast_Damage(*this, parts, MANTIS_PARTS, amount);
  speed = 0;
  if (dying_time == 0) {
    flinch_timer = MANTIS_FLINCH;
    walk_phase = 0;
  }
  Flinch(*this, d);
  return 1;
}

// The other side's buildings in sight within the usual range first, the one most ahead of the
// head; only when none is, the units of the other teams, from much farther. Its voice is heard
// alike everywhere.
void Mantis::Acquire_Target() {
  if (path_marker == 1) return;
  int32_t best = -1024;
  if (GameObject* building = Best_Facing(*this, Enemy_Buildings(*this), TARGET_RANGE, best)) {
    Engage_Target(*this, building, nullptr);
    return;
  }
  GameObject* found = Find_Target(0, this);
  if (!found) return;
  if (!target) Play_Sound(voice_sound);
  Engage_Target(*this, found, nullptr);
}

// Back to the default behaviour, which soon finds a target again.
void Mantis::Give_Up_Target() {
  Drop_Target(*this);
  ai_mode = AI_DEFAULT;
  net_state.ai_mode = AI_DEFAULT;
}

void Mantis::Attack() {
  if (burst_count > skill || (target && target->dying_time > 0)) {
    Give_Up_Target();
    burst_count = 0;
    return;
  }
  if (!target) return Give_Up_Target();
  const ModelPart& head = parts[MANTIS_HEAD];
  FixVector d = in_axes(head.orientation, vec_sub(target->position, head.position));
  d.z = wrap_add(d.z, target->radius / 2);
  const bool far = d.y > MANTIS_FAR, near = d.y < MANTIS_NEAR;
  const FixVector n = vec_normalize_fast(d);
  if (n.x > 16) aim_yaw -= time_step >> 6;
  if (n.x < -16) aim_yaw += time_step >> 6;
  if (n.y > 0) {
    if (n.z > 8) aim_pitch += time_step >> 7;
    if (n.z < -8) aim_pitch -= time_step >> 7;
  }
  aim_pitch = std::clamp(aim_pitch, AIM_PITCH_MIN, AIM_PITCH_MAX);
  aim_yaw = std::clamp(aim_yaw, -AIM_YAW_RANGE, AIM_YAW_RANGE);
  if (n.x > -FIRE_WINDOW && n.x < FIRE_WINDOW && !remote_owned && head.explode_time == 0) {
    if (Fire_As(*this, mounts[0])) burst_count += 1;
    if (!far) {
      if (body.damage > MANTIS_DESPERATE || near) {
        for (int i = 1; i < MANTIS_MOUNTS; ++i) Fire_As(*this, mounts[i]);
      } else if (rtl_rand() % 10 == 2) {
        Fire_As(*this, mounts[rtl_rand() % 10]);
      }
    }
  }
  Steer_To(ATTACK_SPEED);
  if (std::abs(speed) < 256) {
    const FixVector toward = vec_normalize_fast(in_axes(orientation, vec_sub(target->position, position)));
    turn_rate = (-toward.x) >> 5;
  }
}

void Mantis::Move() {
  GroundBot::Move();
  if (parts[MANTIS_HEAD].hidden) {
    Twitch(*this);
    if ((rtl_rand() & 1023) < TWITCH_CHANCE) Play_Sound(SOUND_CONVULSE);
  } else if (flinch_timer != 0) {
    ground_speed = Ground_Speed(*this);
    walk_phase = wrap_add(walk_phase, time_step >> 3);
    flinch_timer = wrap_sub(flinch_timer, time_step >> 3);
    speed = 0;
    if (flinch_timer < 0) {
      flinch_timer = 0;
      anim_from = anim_to;
    }
  } else {
    Walk_Cycle(*this, STAND_RATE_SLOW, {step_sound, 0, 0, false});
    return;
  }
  Animate(anim_from, anim_to, std::abs(walk_phase));
}

void Mantis::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, BLAST_SHIFT);
  flinch_timer = 0;
  if (n > 1) Wreck_Parts(parts, FALLING_PARTS, 3);
  if (n < 2) {
    Scorch(*this, 4 * n + 5);
    if (ipx_link) send_now = 1;
  }
  if (n > REMOVE_AFTER) remove = 1;
  Dying_Blend(*this, n, DYING_RATE);
  if (n < 4) {
    Scorch(*this, n + 5);
    if (ipx_link) send_now = 1;
  }
  dying_time = wrap_add(dying_time, time_step);
}
