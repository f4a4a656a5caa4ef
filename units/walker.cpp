/*
 * Free helpers shared by the walking unit classes: keyframe blending, placing parts in a
 * hierarchy, stepping the walk phase, aiming and firing, taking hits, choosing targets, two-legged
 * movement and falling, and dying. The phase helpers move walk_phase, anim_from and anim_to on the
 * Bot; Walk_Cycle picks walking, turning or standing from ground speed, steps the phase, and then
 * calls the unit's Animate with the blend. Part placement reads the offsets and local orientations
 * that animation wrote, so a class animates before it places. The target helpers write the target,
 * ai_mode and destination both locally and into net_state, and set send_now so other machines hear
 * of the change. Four-legged helpers walk the FOUR_LEGS table in a fixed order for placing,
 * animating, drawing and hit testing.
 */
#include "units/walker.h"

#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "media/sound.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "units/unit.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

// Multiplying as unsigned makes an overflowing product wrap modulo 2^32 instead of being
// undefined.
int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Matrix times vector with the three 32-bit products of a row summed, then shifted once: the
// parts' offsets are small enough, and it is the cheaper product.
FixVector mul_vec_fast(const FixMatrix& m, FixVector v) {
  const auto row = [&](int32_t a, int32_t b, int32_t c) {
    // The three wrapped products are summed with wrapping adds and shifted once at the end.
    return wrap_add(wrap_add(wrap_mul(a, v.x), wrap_mul(b, v.y)), wrap_mul(c, v.z)) >> 10;
  };
  return {row(m.axis0.x, m.axis1.x, m.axis2.x), row(m.axis0.y, m.axis1.y, m.axis2.y),
          row(m.axis0.z, m.axis1.z, m.axis2.z)};
}

bool keyframe_ok(int32_t k) { return k >= 0 && k < ANIMATION_FRAMES; }

// The phase moves at most WALK_PHASE_STEP_LIMIT in either direction per call, however large the
// delta.
int64_t limit_step(int64_t delta) { return std::clamp(delta, -WALK_PHASE_STEP_LIMIT, WALK_PHASE_STEP_LIMIT); }

}  // namespace

void Interpolate_Keyframe(const Bot& unit, ModelPart& part, int32_t from, int32_t to, int32_t fraction, int record) {
  // On any bad input the part is left exactly as it was.
  if (!unit.animation || !keyframe_ok(from) || !keyframe_ok(to) || record < 0 || record >= ANIMATION_PARTS) return;
  const BlendedRecord r = Blend_Record(*unit.animation, from, to, fraction, record);
  part.offset = r.offset;
  part.local_orientation = mat_from_angles(r.yaw, r.pitch, r.roll);
}

void Animate_Walker(Bot& unit, int32_t from, int32_t to, int32_t fraction, const RecordLink* links, int count) {
  // Off-screen units skip animation entirely, body included.
  if (!unit.on_screen || !unit.animation || !keyframe_ok(from) || !keyframe_ok(to)) return;
  // The body always takes record 0.
  Interpolate_Keyframe(unit, unit.body, from, to, fraction, 0);
  for (int i = 0; i < count; ++i) {
    const RecordLink& link = links[i];
    // Links with a record out of range are skipped without touching their part.
    if (link.record < 0 || link.record >= ANIMATION_PARTS) continue;
    const BlendedRecord r = Blend_Record(*unit.animation, from, to, fraction, link.record);
    link.part->offset = r.offset;
    // A link marked orientation_while_dying gets only its offset while alive, and its orientation
    // too once dying.
    if (link.use == RecordUse::both || (link.use == RecordUse::orientation_while_dying && unit.dying_time != 0))
      link.part->local_orientation = mat_from_angles(r.yaw, r.pitch, r.roll);
  }
}

void Place_Walker_Parts(Bot& unit, ModelPart* aimed, bool aims, ModelPart* const* mounts, int mount_count,
                        const PartLink* others, int count) {
  ModelPart& body = unit.body;
  body.position = vec_add(unit.position, mul_vec_fast(unit.orientation, body.offset));
  mat_mul_fast(&unit.orientation, &body.local_orientation, &body.orientation);
  if (aims) {
    // Written back, so the state sent to the other machines holds the clamped angles.
    unit.aim_pitch = std::clamp(unit.aim_pitch, AIM_PITCH_MIN, AIM_PITCH_MAX);
    unit.aim_yaw = std::clamp(unit.aim_yaw, -AIM_YAW_LIMIT, AIM_YAW_LIMIT);
    unit.aim_orientation = mat_from_angles(unit.aim_yaw, unit.aim_pitch, 0);
  }
  if (aimed) {
    aimed->position = vec_add(body.position, mul_vec_fast(body.orientation, aimed->offset));
    // While alive and aiming, the aimed part turns by the clamped aim; dying or not aiming, it
    // turns by its own animated local orientation.
    const FixMatrix* turn = aims && unit.dying_time == 0 ? &unit.aim_orientation : &aimed->local_orientation;
    mat_mul_fast(&body.orientation, turn, &aimed->orientation);
    for (int i = 0; i < mount_count; ++i) {
      mounts[i]->position = vec_add(aimed->position, mul_vec_fast(aimed->orientation, mounts[i]->offset));
      // Mounts take the aimed part's orientation unchanged; only their offsets differ.
      mounts[i]->orientation = aimed->orientation;
    }
  }
  for (int i = 0; i < count; ++i) {
    ModelPart& part = *others[i].part;
    const ModelPart& parent = *others[i].parent;
    // Off screen, the offset is added without turning and the orientation is left as it was.
    if (unit.on_screen) {
      part.position = vec_add(parent.position, mul_vec_fast(parent.orientation, part.offset));
      mat_mul_fast(&parent.orientation, &part.local_orientation, &part.orientation);
    } else {
      part.position = vec_add(parent.position, part.offset);
    }
  }
}

// Position and orientation may follow two different parents.
void Place_Part(ModelPart& part, const ModelPart& position_parent, const ModelPart& orientation_parent) {
  part.position = vec_add(position_parent.position, mul_vec_fast(position_parent.orientation, part.offset));
  mat_mul_fast(&orientation_parent.orientation, &part.local_orientation, &part.orientation);
}

int Walk_Phase_Step(Bot& unit, int64_t phase_delta) {
  int footfalls = 0;
  unit.walk_phase = static_cast<int32_t>(unit.walk_phase + limit_step(phase_delta));
  // Forward, each full 1024 of phase advances one keyframe: a phase of 1000 plus 100 gives 76,
  // anim_from takes the old anim_to, and anim_to moves on by one.
  while (unit.walk_phase > 1023) {
    unit.walk_phase -= 1024;
    unit.anim_from = unit.anim_to;
    unit.anim_to += 1;
    // Keyframes wrap within WALK_FIRST..WALK_LAST.
    if (unit.anim_to > WALK_LAST) unit.anim_to = WALK_FIRST;
    else if (unit.anim_to < WALK_FIRST) unit.anim_to = WALK_LAST;
    // A footfall is counted each time keyframe 1 or 3 is reached, so one call can report several.
    if (unit.anim_to == 1 || unit.anim_to == 3) ++footfalls;
  }
  // Backwards each keyframe spans 1023 of phase.
  while (unit.walk_phase < 0) {
    unit.walk_phase += 1023;
    unit.anim_to = unit.anim_from;
    unit.anim_from -= 1;
    if (unit.anim_from > WALK_LAST) unit.anim_from = WALK_FIRST;
    else if (unit.anim_from < WALK_FIRST) unit.anim_from = WALK_LAST;
    // Backwards, the keyframe being left behind is the one tested for a footfall.
    if (unit.anim_from == 1 || unit.anim_from == 3) ++footfalls;
  }
  return footfalls;
}

void Turn_Phase_Step(Bot& unit, int64_t phase_delta) {
  const auto wrap = [&unit] {
    if (unit.anim_to < TURN_FIRST) unit.anim_to = TURN_LAST;
    else if (unit.anim_to > TURN_LAST) unit.anim_to = TURN_FIRST;
  };
  unit.walk_phase = static_cast<int32_t>(unit.walk_phase + limit_step(phase_delta));
  // Turning uses the TURN_FIRST..TURN_LAST range and, unlike walking, keeps the same from/to order
  // in both directions.
  while (unit.walk_phase > 1023) {
    unit.walk_phase -= 1024;
    unit.anim_from = unit.anim_to;
    unit.anim_to += 1;
    wrap();
  }
  // Backwards, the phase stays negative until it passes -1023, and Walk_Cycle blends by its
  // magnitude.
  while (unit.walk_phase < -1023) {
    unit.walk_phase += 1024;
    unit.anim_from = unit.anim_to;
    unit.anim_to -= 1;
    wrap();
  }
}

void Stand_Phase_Step(Bot& unit, int64_t phase_delta) {
  unit.walk_phase = static_cast<int32_t>(unit.walk_phase + limit_step(phase_delta));
  // Each full 1024 of phase moves toward STAND_KEYFRAME; a negative phase never advances.
  while (unit.walk_phase > 1023) {
    unit.walk_phase -= 1024;
    unit.anim_from = unit.anim_to;
    unit.anim_to = STAND_KEYFRAME;
  }
}

int32_t Ground_Speed(const Bot& unit) {
  const int32_t length = vec_length_fast(unit.velocity);
  // Speed is signed by whether velocity points along axis1 or against it.
  return vec_dot(unit.velocity, unit.orientation.axis1) < 0 ? -length : length;
}

WalkMode Walk_Cycle(Bot& unit, int32_t stand_rate, const StepSound& step) {
  unit.ground_speed = Ground_Speed(unit);
  WalkMode mode;
  // Speeds at or below WALK_SPEED_MIN, either way, fall through to turning or standing.
  if (std::abs(int64_t{unit.ground_speed}) > WALK_SPEED_MIN) {
    mode = WalkMode::walking;
    const int64_t travelled = int64_t{unit.ground_speed} * time_step;
    const int64_t step_length = unit.animation ? unit.animation->step_length : 0;
    // Phase delta = speed * time_step * step_length >> 20: speed 512, time_step 64 and step_length
    // 1024 give 32. Without an animation the step length is 0 and the phase stands still.
    const int footfalls = Walk_Phase_Step(unit, (travelled * step_length >> 10) >> 10);
    for (int i = 0; i < footfalls; ++i) {
      if (step.positioned) Play_Sound_3D(step.sound, unit.position, step.priority_bias, step.loudness, 0);
      else Play_Sound(step.sound);
    }
  } else if (unit.turn_rate != 0) {
    mode = WalkMode::turning;
    // Same scale as walking: turn_rate * time_step * TURN_STEP_LENGTH >> 20.
    Turn_Phase_Step(unit, (int64_t{unit.turn_rate} * time_step * TURN_STEP_LENGTH >> 10) >> 10);
  } else {
    mode = WalkMode::standing;
    Stand_Phase_Step(unit, int64_t{time_step} * stand_rate >> 10);
  }
  // The blend is the phase's magnitude, so a negative turning phase blends as a positive one.
  unit.Animate(unit.anim_from, unit.anim_to, std::abs(unit.walk_phase));
  return mode;
}

// Blends toward FALLEN_KEYFRAME with a phase that grows by its own eighth plus d * time_step >> 10
// each call: a phase of 80 with d 1024 at time_step 64 becomes 80 + 10 + 64 = 154. While n is
// below 1 the phase restarts from 0 every call.
void Dying_Blend(Bot& unit, int32_t n, int32_t d) {
  if (n < 1) unit.walk_phase = 0;
  const int64_t phase = int64_t{unit.walk_phase} + (unit.walk_phase >> 3) + (int64_t{d} * time_step >> 10);
  unit.walk_phase = static_cast<int32_t>(std::clamp<int64_t>(phase, -DYING_PHASE_LIMIT, DYING_PHASE_LIMIT));
  unit.Animate(unit.anim_from, FALLEN_KEYFRAME, std::abs(unit.walk_phase));
}

void Attack_With_Twin_Guns(GroundBot& unit, const ModelPart& aimed, WeaponMount& first, WeaponMount& second,
                           int32_t window, bool reset_on_dying) {
  constexpr int32_t ATTACK_SPEED = 512000;
  constexpr int32_t AIM_YAW_RANGE = 1024;
  const auto drop = [&unit](bool reset_mode, bool reset_volleys) {
    unit.target = nullptr;
    unit.net_state.target_id = NO_NET_ID;
    unit.send_now = 1;
    if (reset_mode) {
      unit.ai_mode = AI_DEFAULT;
      unit.net_state.ai_mode = AI_DEFAULT;
    }
    if (reset_volleys) unit.burst_count = 0;
  };
  // Once the bursts exceed the unit's skill, the attack ends and the burst count is cleared.
  if (unit.burst_count > unit.skill) return drop(true, true);
  if (!unit.target) return drop(true, false);
  // A dying target is always let go; whether the mode and the burst count are reset as well
  // depends on reset_on_dying.
  if (unit.target->dying_time > 0) return drop(reset_on_dying, reset_on_dying);
  // The offset to the target is taken in the aimed part's axes, with its z component raised by
  // half the target's radius.
  FixVector d = in_axes(aimed.orientation, vec_sub(unit.target->position, aimed.position));
  d.z = wrap_add(d.z, unit.target->radius / 2);
  const FixVector n = vec_normalize_fast(d);
  // Dead zones of 16 for yaw and 8 for pitch stop the aim hunting around a target it already
  // faces; pitch moves only while the target lies on the positive axis1 side.
  if (n.x > 16) unit.aim_yaw -= time_step >> 6;
  else if (n.x < -16) unit.aim_yaw += time_step >> 6;
  if (n.y > 0) {
    if (n.z > 8) unit.aim_pitch += time_step >> 7;
    else if (n.z < -8) unit.aim_pitch -= time_step >> 7;
  }
  unit.aim_pitch = std::clamp(unit.aim_pitch, AIM_PITCH_MIN, AIM_PITCH_MAX);
  unit.aim_yaw = std::clamp(unit.aim_yaw, -AIM_YAW_RANGE, AIM_YAW_RANGE);
  // Both guns fire only when the target is inside the window on both axes, the unit is owned here,
  // and the aimed part is not exploding.
  if (n.x > -window && n.x < window && n.z > -window && n.z < window && !unit.remote_owned &&
      aimed.explode_time == 0) {
    Fire_As(unit, first);
    // A burst is counted only when the second gun fires.
    if (Fire_As(unit, second)) unit.burst_count += 1;
  }
  unit.Steer_To(ATTACK_SPEED);
  // When nearly stopped, the unit turns in place toward the target at a rate taken from the
  // target's sideways component.
  if (std::abs(unit.speed) < 256) {
    const FixVector toward =
        vec_normalize_fast(in_axes(unit.orientation, vec_sub(unit.target->position, unit.position)));
    unit.turn_rate = (-toward.x) >> 5;
  }
}

int Walker_Struck(GroundBot& unit, int search_shift) {
  // A probe reports a hit with no search and no Report_Hit.
  if (trace_probe) return 1;
  // A negative search_shift turns the chance search off.
  if (!unit.remote_owned && search_shift >= 0 && (rtl_rand() & 1023) < (time_step >> search_shift))
    unit.Acquire_Target();
  return Report_Hit(unit);
}

// Any nonzero answer from the base becomes 1.
int Walker::Avoid_Collisions() { return GroundBot::Avoid_Collisions() != 0 ? 1 : 0; }

void Walker::Wait() {
  GroundBot::Wait();
  // Speed is zeroed after the base Wait runs.
  speed = 0;
}

void Reset_Walk_State(GroundBot& unit) {
  unit.anim_from = unit.anim_to = unit.walk_phase = 0;
  unit.aim_orientation = mat_identity;
  unit.aim_yaw = unit.aim_pitch = 0;
  unit.turn_rate = 0;
  unit.burst_count = 0;
}

int Update_Chain(ModelPart* parts, const int* chain, int length) {
  int shown = 0;
  // The chain stops at its first hidden part: later parts are neither updated nor counted, so the
  // return value is how many leading parts are shown.
  for (; shown < length && !parts[chain[shown]].hidden; ++shown) parts[chain[shown]].Update();
  return shown;
}

void Draw_Chain(ModelPart* parts, const int* chain, int length) {
  // As in Update_Chain, a hidden part hides everything after it in the chain.
  for (int i = 0; i < length && !parts[chain[i]].hidden; ++i) draw_list_insert(&parts[chain[i]]);
}

bool Hit_Chain(ModelPart* parts, const int* chain, int length, FixVector p0, FixVector p1, FixVector* hit) {
  bool any = false;
  for (int i = 0; i < length && !parts[chain[i]].hidden; ++i)
    if (parts[chain[i]].Hit_Segment(p0, p1, hit, false)) any = true;
  return any;
}

void Flush_Walker(const GameObject& unit) {
  if (unit.draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

bool Segment_Meets_Box(const GroundBot& unit, FixVector p0, FixVector& p1, FixVector* hit) {
  return Segment_Enters_Box(unit.body.position, unit.box_min, unit.box_max, p0, p1, hit);
}

void Knock_Torso(GroundBot& unit) {
  // A line-of-fire probe moves nothing.
  if (trace_probe) return;
  // Reads the face recorded by the last box test, so it must follow that test; faces 0 and 1 move
  // the yaw, faces 2 and 4 lower the pitch, and any other face raises it.
  switch (box_hit_face) {
    case 0: unit.aim_yaw -= TORSO_KNOCK; break;
    case 1: unit.aim_yaw += TORSO_KNOCK; break;
    case 2: case 4: unit.aim_pitch -= TORSO_KNOCK; break;
    default: unit.aim_pitch += TORSO_KNOCK; break;
  }
  unit.speed = 0;
}

void Take_Blast_Damage(GroundBot& unit, ModelPart* first, int count, int32_t amount) {
  // No distance test is made here; the caller decides that the blast reaches the unit.
  if (unit.remote_owned) return;
  unit.body.damage = wrap_add(unit.body.damage, amount);
  for (int i = 0; i < count; ++i) first[i].damage = wrap_add(first[i].damage, amount);
  unit.Export_Net_Damage();
  unit.send_now = 2;
}

void Flinch(GroundBot& unit, FixVector d) {
  int32_t flinch;
  // The larger of the two components picks the flinch; a tie goes to the sideways pair.
  if (std::abs(int64_t{d.y}) > std::abs(int64_t{d.x})) flinch = d.y > 0 ? FLINCH_AHEAD : FLINCH_BEHIND;
  else flinch = d.x > 0 ? FLINCH_RIGHT : FLINCH_LEFT;
  // The old from keyframe becomes the target, so the blend runs from the flinch back toward it.
  unit.anim_to = unit.anim_from;
  unit.anim_from = flinch;
}

void Twitch(GroundBot& unit) {
  unit.ground_speed = Ground_Speed(unit);
  // Phase and both keyframes are random, with keyframes in 0..7.
  unit.walk_phase = rtl_rand() & 1023;
  unit.anim_from = rtl_rand() & 7;
  unit.anim_to = rtl_rand() & 7;
  unit.speed = 0;
}

ObjectListNode* Enemy_Buildings(const GroundBot& unit) {
  // Team 0 looks at the enemy buildings list; every other team looks at the player buildings list.
  return world_lists[unit.team == 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS];
}

// Returns the in-range candidate most closely in line with the aim's axis1, and only one that
// beats the best value passed in. The best value is updated in place, so repeated calls keep one
// running best. Sight is tested last, only for candidates that would win.
GameObject* Best_Facing(const GroundBot& unit, ObjectListNode* list, int32_t range, int32_t& best) {
  GameObject* found = nullptr;
  for (ObjectListNode* n = list; n; n = n->next) {
    GameObject* c = n->object;
    if (!c || c == &unit || !Is_Target_Candidate(*c)) continue;
    const FixVector d = vec_sub(c->position, unit.position);
    if (vec_length_fast(d) >= range) continue;
    const int32_t facing = vec_dot(vec_normalize_fast(d), unit.aim_orientation.axis1);
    if (facing <= best || c->remove) continue;
    if (Sight_Blocked(unit.position, c->position)) continue;
    found = c;
    best = facing;
  }
  return found;
}

GameObject* Best_Facing_Unit(const GroundBot& unit, int32_t range, int32_t& best) {
  GameObject* found = nullptr;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    // Each other team's list is searched with the shared best, so a later team's unit wins only if
    // it faces the aim better.
    if (t == unit.team) continue;
    if (GameObject* c = Best_Facing(unit, world_lists[t], range, best)) found = c;
  }
  return found;
}

void Engage_Target(GroundBot& unit, GameObject* found, const VoiceCue* voice) {
  // The voice plays only when the unit had no target before.
  if (voice && !unit.target) Play_Sound_3D(unit.voice_sound, unit.position, voice->priority_bias, voice->loudness, 0);
  unit.target = found;
  unit.ai_mode = AI_ATTACK;
  unit.net_state.target_id = found->net_id;
  unit.net_state.ai_mode = AI_ATTACK;
  const FixVector toward = vec_normalize_fast(vec_sub(found->position, unit.position));
  // The destination stops WALKER_STAND_OFF short of the target along the line from the unit.
  unit.destination = vec_sub(found->position, vec_scale(toward, WALKER_STAND_OFF));
  unit.net_state.destination = unit.destination;
  unit.send_now = 1;
}

void Acquire_Buildings_First(GroundBot& unit, int32_t range, const VoiceCue* building_voice,
                             const VoiceCue* unit_voice) {
  // Starting at -1024 lets almost any facing win; units are searched only when no building was
  // found.
  int32_t best = -1024;
  if (GameObject* building = Best_Facing(unit, Enemy_Buildings(unit), range, best)) {
    Engage_Target(unit, building, building_voice);
    return;
  }
  best = -1024;
  if (GameObject* found = Best_Facing_Unit(unit, range, best)) Engage_Target(unit, found, unit_voice);
}

void Two_Legged_Move(GroundBot& unit, int32_t& fall_rate, int32_t speed_max, const LegFall& legs) {
  constexpr int FALL_VOICE_BIAS = 7;
  constexpr int32_t FALL_VOICE_LOUDNESS = 70;
  unit.thrust = wrap_sub(unit.thrust, fix_mul(unit.drag, unit.speed));
  // Speed changes by at most 256 per step and stays within -2048..speed_max.
  unit.speed = std::clamp(unit.speed + std::clamp(fix_mul(unit.thrust, time_step), -256, 256), -2048, speed_max);
  unit.velocity = vec_scale(unit.orientation.axis1, unit.speed);
  // The push is divided by mass and added to velocity; a mass of 0 skips it.
  if (unit.mass != 0) unit.velocity = vec_add(vec_div(unit.push_force, unit.mass), unit.velocity);
  unit.heading = wrap_add(unit.heading, fix_mul(unit.turn_rate, time_step));

  const auto fall = [&](int32_t side, ModelPart& foot) {
    // The fall voice plays only as a fall begins, while fall_rate is still 0.
    if (fall_rate == 0) Play_Sound_3D(unit.voice_sound, unit.position, FALL_VOICE_BIAS, FALL_VOICE_LOUDNESS, 0);
    // Fall rate grows by its own eighth plus a side-signed push, and the lost foot is kept
    // wrecked.
    fall_rate = wrap_add(fall_rate, (fall_rate >> 3) + side * (time_step >> 6));
    unit.body.damage = wrap_add(unit.body.damage, time_step >> 5);
    foot.damage = foot.damage_limit + 1;
  };
  // The second leg is looked at first: with both lost, the first leg's push wins the sign.
  if (legs.second_lost) fall(-1, legs.second_foot);
  if (legs.first_lost) fall(+1, legs.first_foot);
  // With both legs lost, the unit is killed outright.
  if (legs.first_lost && legs.second_lost) {
    unit.roll = -752;
    unit.body.damage = KILL_DAMAGE;
  }
  // An ongoing fall overrides the roll.
  if (fall_rate != 0) unit.roll = fall_rate;
  // Rolling past FALL_LIMIT either way kills the unit and holds the roll at the limit.
  if (unit.roll < -FALL_LIMIT || unit.roll > FALL_LIMIT) {
    unit.roll = std::clamp(unit.roll, -FALL_LIMIT, FALL_LIMIT);
    unit.body.damage = KILL_DAMAGE;
  }

  unit.orientation = mat_from_angles(unit.heading, unit.pitch, unit.roll);
  unit.position = vec_add(unit.position, vec_scale(unit.velocity, time_step));
  // Push and thrust are used up each step and must be supplied again.
  unit.push_force = zero_vector;
  unit.thrust = 0;
  Walk_Cycle(unit, STAND_RATE_FAST, {unit.step_sound, 2, 70});
}

int32_t Begin_Dying_Step(GroundBot& unit, int blast_shift) {
  // Whole dying thousands: 0 for the first 1024 of dying, 1 up to 2047, and so on.
  const int32_t n = unit.dying_time >> 10;
  if (death_blasts_enabled) {
    // A larger blast_shift gives a weaker blast: limit 6144 at time_step 64 with shift 4 gives 24
    // per step.
    const int64_t damage = int64_t{unit.body.damage_limit} * (time_step >> blast_shift) >> 10;
    Area_Damage(unit.position.x, unit.position.y, unit.position.z, wrap_add(unit.radius, unit.radius),
                static_cast<int32_t>(damage), No_Damage_Owner, Blast_Damage_Class);
  }
  if (n < 1) unit.walk_phase = 0;
  Fire_Death_Events(unit, unit.position.x, unit.position.y);
  return n;
}

void Wreck_Parts(ModelPart* parts, const int* which, int count) {
  // Each listed part is pushed to one past its limit, whatever damage it held.
  for (int i = 0; i < count; ++i) parts[which[i]].damage = wrap_add(parts[which[i]].damage_limit, 1);
}

void Scorch(const GameObject& unit, int32_t radius) {
  terrain_paint_shadow(unit.position.x >> 10, unit.position.y >> 10, radius);
}

void Place_Four_Legged(GroundBot& unit, ModelPart* parts, ModelPart* first_mount, ModelPart* second_mount) {
  ModelPart* mounts[] = {first_mount, second_mount};
  const bool aims = first_mount != nullptr;
  PartLink others[8];
  // Each upper leg hangs from the body and each lower leg from its upper leg, so the order in
  // others places parents first.
  for (int leg = 0; leg < 4; ++leg) {
    others[2 * leg] = {&parts[FOUR_LEGS[leg][0]], &unit.body};
    others[2 * leg + 1] = {&parts[FOUR_LEGS[leg][1]], &parts[FOUR_LEGS[leg][0]]};
  }
  // Part 0 is placed in full even off screen, aimed or not.
  Place_Walker_Parts(unit, &parts[0], aims, mounts, aims ? 2 : 0, others, 8);
}

void Animate_Four_Legged(GroundBot& unit, ModelPart* parts, bool aimed, int32_t from, int32_t to, int32_t fraction) {
  RecordLink links[9];
  // Part 0 takes record 1 and the legs take records 2 to 9; while aimed, part 0's orientation is
  // animated only once dying.
  links[0] = {1, &parts[0], aimed ? RecordUse::orientation_while_dying : RecordUse::both};
  for (int leg = 0; leg < 4; ++leg) {
    links[1 + 2 * leg] = {2 + 2 * leg, &parts[FOUR_LEGS[leg][0]], RecordUse::both};
    links[2 + 2 * leg] = {3 + 2 * leg, &parts[FOUR_LEGS[leg][1]], RecordUse::both};
  }
  Animate_Walker(unit, from, to, fraction, links, 9);
}

void Draw_Four_Legged(GroundBot& unit, ModelPart* parts) {
  light_level_at(unit.position.x, unit.position.y, unit.position.z);
  if (!unit.body.hidden) draw_list_insert(&unit.body);
  if (!parts[0].hidden) draw_list_insert(&parts[0]);
  // A hidden upper leg also hides its lower leg.
  for (const auto& leg : FOUR_LEGS) Draw_Chain(parts, leg, 2);
  Flush_Walker(unit);
}

bool Hit_Four_Legged(GroundBot& unit, ModelPart* parts, FixVector p0, FixVector p1, FixVector* hit) {
  bool any = false;
  if (!unit.body.hidden && unit.body.Hit_Segment(p0, p1, hit, false)) any = true;
  if (!parts[0].hidden && parts[0].Hit_Segment(p0, p1, hit, false)) any = true;
  for (const auto& leg : FOUR_LEGS)
    if (Hit_Chain(parts, leg, 2, p0, p1, hit)) any = true;
  return any;
}

void Update_Aimed_Guns(ModelPart& aimed, WeaponMount& first, WeaponMount& second) {
  // A hidden aimed part skips the gun updates and leaves both reserves unchanged.
  if (aimed.hidden) return;
  aimed.Update();
  first.Update();
  second.Update();
  // Both reserves are set to GUN_RESERVE on every update.
  first.reserve = GUN_RESERVE;
  second.reserve = GUN_RESERVE;
}

void Chatter(const GroundBot& unit) {
  constexpr int32_t CHANCE = 16;
  constexpr int BIAS = 2;
  constexpr int32_t LOUDNESS = 70;
  // About 16 chances in 1024 per call.
  if ((rtl_rand() & 1023) < CHANCE) Play_Sound_3D(unit.voice_sound, unit.position, BIAS, LOUDNESS, 0);
}
