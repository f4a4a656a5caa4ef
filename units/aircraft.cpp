/*
 * Gives the aircraft classes their shared steps: placing and aiming a gun, holding, taking and
 * dropping a target, testing shots and blasts against the craft, drawing, and the shadow, engine
 * loop and dying step. Each function writes back into the unit it is given. Mode and target
 * changes are mirrored into net_state so peers see them. Aim_Gun reads the gun position and
 * orientation that Place_Gun writes, so a craft places its gun before aiming it.
 */
#include "units/aircraft.h"

#include <algorithm>

#include "machine/machine.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"

namespace aircraft {

namespace {

using fixmath_detail::wrap_add;

constexpr int32_t SHADOW_REACH = 10240, SHADOW_SIZE = 5;

}  // namespace

void Place_Gun(const Bot& unit, const ModelPart& carrier, WeaponMount& gun) {
  // The offset is turned by the carrier's orientation, but the gun's own orientation is the unit's
  // orientation times aim_orientation, not the carrier's.
  gun.position = vec_add(carrier.position, Frame_Offset(carrier.orientation, gun.offset));
  mat_mul_fast(&unit.orientation, &unit.aim_orientation, &gun.orientation);
}

FixVector Aim_Gun(Bot& unit, const WeaponMount& gun, const GameObject& target, const AimRule& rule) {
  // The nose turns toward the target; Move leaves this turn rate alone while attacking.
  const FixVector to_target = vec_sub(target.position, gun.position);
  // The target is taken in the unit's own axes and normalised. Its sideways part, negated and
  // shifted down 5, becomes the turn rate, so a target straight to the side at x = 1024 gives -32.
  unit.turn_rate = (-vec_normalize_fast(in_axes(unit.orientation, to_target)).x) >> 5;

  FixVector d = in_axes(gun.orientation, to_target);
  // The aim point rises along the gun's z by the target's radius over lead_divisor: a radius of
  // 1024 under HOVER_AIM lifts it 256. lead_divisor must not be zero.
  d.z = wrap_add(d.z, target.radius / rule.lead_divisor);
  const FixVector m = vec_normalize_fast(d);
  // The steps scale with time_step, so the turn speed does not depend on frame length. At
  // time_step 1024 the fine step is 8 and the coarse 32, and an error past 64 takes both, 40 a
  // frame.
  const int32_t fine = time_step >> 7, coarse = time_step >> 5;
  if (m.x > rule.fine_window) unit.aim_yaw -= fine;
  if (m.x < -rule.fine_window) unit.aim_yaw += fine;
  if (m.x > 64) unit.aim_yaw -= coarse;
  if (m.x < -64) unit.aim_yaw += coarse;
  if (m.y > 0) {  // only a target in front of the gun raises or lowers it
    const int32_t big = time_step >> 6, small = time_step >> 8;
    if (m.z > 32) unit.aim_pitch += big;
    if (m.z < -32) unit.aim_pitch -= big;
    if (m.z > 8) unit.aim_pitch += small;
    if (m.z < -8) unit.aim_pitch -= small;
  }
  unit.aim_pitch = std::clamp(unit.aim_pitch, rule.pitch_min, rule.pitch_max);
  unit.aim_yaw = std::clamp(unit.aim_yaw, -rule.yaw_limit, rule.yaw_limit);
  return m;
}

void Start_Scripted(Bot& unit) {
  unit.burst_count = 0;
  unit.loop_sound = LoopSoundHandle{};
  unit.script_slot = 1;
  unit.script_line = 1;
}

bool Bursts_Spent(Bot& unit) {
  // With skill 2 the attack goes on while burst_count is 0 to 2 and ends at 3.
  if (unit.burst_count <= unit.skill) return false;
  Drop_Target(unit);
  unit.ai_mode = AI_DEFAULT;
  unit.net_state.ai_mode = AI_DEFAULT;
  unit.burst_count = 0;
  return true;
}

bool Keep_Target(Bot& unit) {
  if (!unit.target) {
    unit.ai_mode = AI_DEFAULT;
    unit.net_state.ai_mode = AI_DEFAULT;
    Drop_Target(unit);
    return false;
  }
  // The mode stays; the next call finds no target and leaves it.
  if (unit.target->dying_time >= 1) {
    Drop_Target(unit);
    return false;
  }
  return true;
}

void Take_Target(Bot& unit, GameObject& object, FixVector destination) {
  unit.target = &object;
  unit.ai_mode = AI_ATTACK;
  unit.net_state.target_id = object.net_id;
  unit.net_state.ai_mode = AI_ATTACK;
  unit.destination = destination;
  unit.net_state.destination = destination;
  unit.send_now = 1;
}

bool Reaches_Box(const Bot& unit, FixVector p0, FixVector& p1, FixVector* hit) {
  return Segment_Enters_Box(unit.body.position, unit.box_min, unit.box_max, p0, p1, hit);
}

bool Hits_Parts(Bot& unit, ModelPart* parts, int count, FixVector p0, FixVector p1, FixVector* hit) {
  bool any = !unit.body.hidden && unit.body.Hit_Segment(p0, p1, hit, false);
  for (int i = 0; i < count; ++i)
    if (!parts[i].hidden && parts[i].Hit_Segment(p0, p1, hit, false)) any = true;
  return any;
}

int Blast_Looks_Round(FlyingUnit& unit, FixVector centre, int32_t blast_radius, int32_t amount) {
  // The sum is taken in 64 bits so a large blast radius cannot overflow. A blast out of reach
  // neither wakes the craft nor damages it. The qualified call runs FlyingUnit's own Blast_Hit
  // rather than an override.
  if (vec_length_fast(vec_sub(centre, unit.body.position)) >= int64_t{blast_radius} + unit.radius) return 0;
  if (!unit.remote_owned) unit.Acquire_Target();
  return unit.FlyingUnit::Blast_Hit(centre, blast_radius, amount);
}

void Queue_With_Gun(Bot& unit, ModelPart* parts, int count, WeaponMount& gun) {
  light_level_at(unit.position.x, unit.position.y, unit.position.z);
  if (!unit.body.hidden) draw_list_insert(&unit.body);
  for (int i = 0; i < count; ++i) {
    if (parts[i].hidden) continue;
    draw_list_insert(&parts[i]);
    // The gun is drawn right after part 0 is queued, and not at all while part 0 is hidden.
    if (i == 0) gun.Draw();
  }
}

void Flush(const Bot& unit) {
  if (unit.draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void Paint_Shadow(const AirBot& unit) {
  const FixVector p = vec_sub(vec_add(unit.position, vec_scale(unit.orientation.axis1, SHADOW_REACH)),
                              vec_scale(unit.orientation.axis2, SHADOW_REACH));
  // The point lies SHADOW_REACH along axis1 and back along axis2, shifted down 10 bits as the
  // terrain call takes it.
  terrain_paint_shadow(p.x >> 10, p.y >> 10, SHADOW_SIZE);
}

void Shadow_And_Loop(AirBot& unit, int sound) {
  Paint_Shadow(unit);
  if (unit.dying_time == 0) Play_Loop_Sound_3D(sound, unit.position, &unit.loop_sound, 0, LOOP_LOUDNESS);
}

void Break_Parts(const AirBot& unit, ModelPart& first, ModelPart& second) {
  // Nothing breaks until dying_time reaches 2048; each part's damage is then set one past its
  // limit.
  if ((unit.dying_time >> 10) <= 1) return;
  first.damage = wrap_add(first.damage_limit, 1);
  second.damage = wrap_add(second.damage_limit, 1);
}

void Dying_Step(AirBot& unit, ModelPart& second, ModelPart& third) {
  const int32_t n = unit.dying_time >> 10;
  const FixVector at = unit.position;
  if (death_blasts_enabled) {
    // A limit of 4096 at time_step 1024 deals 4096 * 64 >> 10 = 256 a step, over twice the radius.
    const int64_t damage = (int64_t{unit.body.damage_limit} * (time_step >> 4)) >> 10;
    Area_Damage(at.x, at.y, at.z, wrap_add(unit.radius, unit.radius), static_cast<int32_t>(damage), No_Damage_Owner,
                Blast_Damage_Class);
  }
  Fire_Death_Events(unit, at.x, at.y);
  Break_Parts(unit, second, third);
  // The scorch grows from 5 to 8 over the first four 1024-unit steps of dying.
  if (n < 4) terrain_paint_shadow(at.x >> 10, at.y >> 10, n + 5);
  if (ipx_link) unit.send_now = 1;
  unit.dying_time = wrap_add(unit.dying_time, time_step);
  if (unit.loop_sound.active) Stop_Loop_Sound(&unit.loop_sound);
}

}  // namespace aircraft
