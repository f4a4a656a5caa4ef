/*
 * Builds a four-legged walker from one of three variant tables, with a turret, four two-part legs
 * and two gun mounts updated with the turret. Update refreshes the legs and guns and collapses the
 * walker when too few legs are whole. Move chooses between convulsing, holding still after a blast
 * and walking. Dying_Step scorches, wrecks parts and finally removes it. Placing, drawing,
 * animating, hit testing and attacking go through shared four-legged helpers.
 */
#include "units/quadped.h"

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
  int32_t turret_model, turret_limit;
  int32_t upper_models[4], lower_models[4], leg_limit;
  int32_t left_item, right_item;  // 0 leaves the mount empty
  int slot;
  int32_t radius, drag, level_base, armour;
  uint8_t voice;
};

const VariantSpec VARIANTS[3] = {
    {5, 1800, 6, 2048, {7, 7, 7, 7}, {8, 8, 8, 8}, 4096, 1, 1, 3, 2048, 350, 3, 3, SOUND_QUADPED_0_VOICE},
    {24, 8192, 25, 8192, {26, 26, 26, 26}, {27, 27, 27, 27}, 6144, 0, 63, 4, 3072, 500, 5, 4, SOUND_QUADPED_1_VOICE},
    {37, 5120, 38, 5120, {39, 49, 41, 51}, {40, 50, 42, 52}, 5120, 68, 68, 5, 3072, 300, 4, 2, SOUND_QUADPED_2_VOICE},
};

constexpr FixVector LEFT_AT = {-250, 100, 0}, RIGHT_AT = {250, 100, 0};
constexpr int32_t BOX_HALF = 2048;
constexpr int32_t CLIMB_LIMIT = 512;
constexpr int32_t VOICE_LOUDNESS = 70;
constexpr int TARGET_VOICE_BIAS = 5, CONVULSE_BIAS = 6;
constexpr int32_t CONVULSE_CHANCE = 32;  // in 1024 each frame
constexpr int32_t FIRE_WINDOW = 64;
constexpr int32_t DYING_RATE = 20;
constexpr int32_t REMOVE_AFTER = 20;  // nominal frames of dying
// Destroyed while it lies dying.
constexpr int WRECKED[3] = {1, 6, 7};

}  // namespace

Quadped::Quadped(int32_t variant_number) : variant(variant_number) {
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  climb_limit = CLIMB_LIMIT;
  Hang_Parts(parts, QUADPED_PARTS);
  Carry_Damage(parts, QUADPED_PARTS);
  hit_box_at_body_ = true;
  step_sound = SOUND_QUADPED_STEP;
  // For a variant outside 0..2 no table is applied, but the shared setup below still runs.
  if (variant >= 0 && variant <= 2) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    Set_Parts(&parts[0], 1, v.turret_model, v.turret_limit);
    for (int leg = 0; leg < 4; ++leg) {
      Set_Parts(&parts[FOUR_LEGS[leg][0]], 1, v.upper_models[leg], v.leg_limit);
      Set_Parts(&parts[FOUR_LEGS[leg][1]], 1, v.lower_models[leg], v.leg_limit);
    }
    // Variant 1's zero left item leaves the left mount unset. The right mount is always set.
    if (v.left_item) {
      left_mount.Set_Type(v.left_item);
      left_mount.offset = LEFT_AT;
      left_mount.local_orientation = mat_identity;
    }
    right_mount.Set_Type(v.right_item);
    right_mount.offset = RIGHT_AT;
    right_mount.local_orientation = mat_identity;
    animation = animation_sets[v.slot];
    radius = v.radius;
    drag = v.drag;
    skill = difficulty + v.level_base;
    armour_class = v.armour;
    voice_sound = v.voice;
  }
  Fit_All();
  // Staggers state sends: the period shifted left by 10, plus 0..4095. A period of 2 gives
  // 2048..6143.
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  destination_set = 0;
  Reset_Walk_State(*this);
  hold_timer = 0;
  Reset_AI(AI_DEFAULT);
  // The destructor releases these same three sounds through the same voice and step fields.
  Request_Sound(voice_sound);
  Request_Sound(SOUND_CONVULSE);
  Request_Sound(step_sound);
}

Quadped::~Quadped() {
  Unrequest_Sound(voice_sound);
  Unrequest_Sound(SOUND_CONVULSE);
  Unrequest_Sound(step_sound);
  right_mount.Release_Sounds();
  left_mount.Release_Sounds();
}

int Quadped::Whole_Legs() const {
  int whole = 0;
  for (const auto& leg : FOUR_LEGS)
    if (!parts[leg[0]].hidden && !parts[leg[1]].hidden) ++whole;
  return whole;
}

void Quadped::Update() {
  GroundBot::Update();
  int whole = 0;
  for (const auto& leg : FOUR_LEGS)
    if (Update_Chain(parts, leg, 2) == 2) ++whole;
  // With fewer than QUADPED_MIN_LEGS whole legs, the body's damage is pushed one past its limit.
  if (whole < QUADPED_MIN_LEGS) body.damage = wrap_add(body.damage_limit, 1);
  Update_Aimed_Guns(parts[0], left_mount, right_mount);
  on_screen = 0;
  Chatter(*this);
}

void Quadped::Draw() { Draw_Four_Legged(*this, parts); }

void Quadped::Draw_Parts() {
  draw_list_insert(&body);
  for (ModelPart& part : parts) draw_list_insert(&part);
  draw_list_flush_clipped();
}

void Quadped::Place_Parts() { Place_Four_Legged(*this, parts, &left_mount, &right_mount); }

void Quadped::Animate(int32_t from, int32_t to, int32_t fraction) {
  Animate_Four_Legged(*this, parts, true, from, to, fraction);
}

int Quadped::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!Segment_Meets_Box(*this, p0, p1, hit)) return 0;
  // The skill shift scales the chance that a hit starts a search. With time_step 256 and shift 2,
  // a random 0..1023 must fall below 64.
  const int shift = Skill_Search_Shift(skill);
  // A line-of-fire probe only asks whether the unit is in the way: it wakes nothing.
  if (!trace_probe && !remote_owned && (rtl_rand() & 1023) < (time_step >> shift)) Acquire_Target();
  if (!Hit_Four_Legged(*this, parts, p0, p1, hit)) return 0;
  return Walker_Struck(*this, shift);
}

int Quadped::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  // Measured in the body's own frame: the flinch leans away from where the blast came from.
  const FixVector d = in_axes(body.orientation, vec_sub(centre, body.position));
  // Reach is the radius plus the blast radius, summed in 64 bits. Outside it nothing changes and 0
  // returns.
  if (vec_length_fast(d) >= int64_t{radius} + blast_radius) return 0;
  Take_Blast_Damage(*this, parts, QUADPED_PARTS, amount);
  speed = 0;
  // A dying quadped starts no hold, though its speed and walk phase are still reset.
  if (dying_time == 0) hold_timer = QUADPED_HOLD;
  walk_phase = 0;
  Flinch(*this, d);
  return 1;
}

// The other side's buildings in sight first, the one most ahead of the turret; only when none
// is, the units of every other team.
void Quadped::Acquire_Target() {
  if (path_marker == 1) return;
  const VoiceCue voice{TARGET_VOICE_BIAS, VOICE_LOUDNESS};
  Acquire_Buildings_First(*this, TARGET_RANGE, nullptr, &voice);
}

void Quadped::Attack() { Attack_With_Twin_Guns(*this, parts[0], left_mount, right_mount, FIRE_WINDOW, true); }

void Quadped::Move() {
  GroundBot::Move();
  // Convulsing applies only while it is alive and its turret is gone.
  if (dying_time == 0 && parts[0].hidden) {
    // Without its turret it convulses where it stands.
    Twitch(*this);
    if ((rtl_rand() & 1023) < CONVULSE_CHANCE)
      Play_Sound_3D(SOUND_CONVULSE, position, CONVULSE_BIAS, VOICE_LOUDNESS, 0);
  } else if (hold_timer != 0 && dying_time == 0) {
    ground_speed = Ground_Speed(*this);
    walk_phase = wrap_add(walk_phase, time_step >> 3);
    // With time_step 64, the walk phase advances 8 and the hold counts down 8, clamped at 0.
    // Setting anim_from to anim_to keeps the pose on one keyframe.
    hold_timer = std::max(0, wrap_sub(hold_timer, time_step >> 3));
    speed = 0;
    anim_from = anim_to;
  } else {
    Walk_Cycle(*this, STAND_RATE_SLOW, {step_sound, 0, 50});
    // Walk_Cycle animates on its own, so this branch returns before the shared Animate.
    return;
  }
  Animate(anim_from, anim_to, std::abs(walk_phase));
}

void Quadped::Dying_Step() {
  const int32_t n = Begin_Dying_Step(*this, 6);
  // A hold left over from a blast is cleared on the first dying step.
  if (n < 1) hold_timer = 0;
  if (n > 1) Wreck_Parts(parts, WRECKED, 3);
  // At n 0 both scorches use 5, and at n 1 they use 9 and 6. From n 4 on, neither runs.
  if (n < 2) Scorch(*this, 4 * n + 5);
  if (n > REMOVE_AFTER) remove = 1;
  Dying_Blend(*this, n, DYING_RATE);
  if (n < 4) Scorch(*this, n + 5);
  // While linked, every dying step asks for an immediate state send.
  if (ipx_link) send_now = 1;
  dying_time = wrap_add(dying_time, time_step);
}
