/*
 * Runs the gun turret, together with turret helpers that take any GroundBot. The helpers roll
 * random target searches and drops, turn the aim toward a target one frame ahead and fire when the
 * line is clear, sweep the aim when idle, paint an aim arrow on the terrain and tip the head while
 * dying. GunTurret builds its body, four base parts and seven head parts from a layout file; each
 * Update syncs net state, updates parts, starts or steps dying, pins the turret to the terrain,
 * places the parts, then attacks or sweeps.
 */
#include "units/gunturret.h"

#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "mission/state.h"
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
#include "units/layout.h"

namespace {

constexpr int32_t BODY_MODEL = 100, BASE_MODEL = 101, FIRST_HEAD_MODEL = 102;
constexpr int32_t BODY_HIT_POINTS = 1024, HEAD_LIMIT = 512, BASE_LIMIT = 3072;
constexpr int32_t BOX_HALF = 2048;
constexpr int32_t AMMUNITION = 800;
constexpr FixVector MOUNT_OFFSET = {0, 100, 160};
constexpr int32_t WEAPON_BY_VARIANT[] = {1, 2, 66};
constexpr int32_t AIM_LINE_TABLE = 16;

// Within this facing (of 1024) and this far a unit is a candidate of the turret's own search.
constexpr int32_t MIN_FACING = 500;

// The mask wraps into 0..ANGLE_STEPS-1 only as long as ANGLE_STEPS is a power of two.
int32_t wrap_angle(int32_t a) { return a & (ANGLE_STEPS - 1); }

}  // namespace

namespace turret {

void Roll_Target_Draws(GroundBot& unit) {
  const int32_t level = Held_Skill(unit.skill);
  // The chance per call is the shifted time_step out of 1024: at a time_step of 1024 and level 3 a
  // search has 16 and a drop 32; at level 5 it is 64 and 8, so higher levels search more and drop
  // less.
  if ((rtl_rand() & 1023) < (time_step >> (9 - level))) unit.Acquire_Target();
  if ((rtl_rand() & 1023) < (time_step >> (level + 2))) Drop_Target(unit);
}

void Attack(GroundBot& unit, WeaponMount& mount, FixVector target_point) {
  GameObject* target = unit.target;
  // A dying target is dropped and the mode left alone; a missing target also puts the AI mode,
  // local and sent, back to its default.
  if (target && target->dying_time > 0) {
    Drop_Target(unit);
    return;
  }
  if (!target) {
    unit.ai_mode = AI_DEFAULT;
    unit.net_state.ai_mode = AI_DEFAULT;
    Drop_Target(unit);
    return;
  }
  // One frame ahead of the target's motion, in the mount's own axes.
  const FixVector aim = vec_add(target_point, vec_scale(target->velocity, time_step));
  const FixVector w = vec_sub(aim, mount.position);
  FixVector d = {vec_dot(mount.orientation.axis0, w), vec_dot(mount.orientation.axis1, w),
                 vec_dot(mount.orientation.axis2, w)};
  // Aims a quarter of the target's radius further along the mount's axis2.
  d.z += target->radius / 4;
  const FixVector n = vec_normalize_fast(d);

  // Each step scales with the off-axis share and the frame length: n.x of 400 at a time_step of
  // 1024 gives a yaw step of 100, and pitch takes an eighth, so n.z of 400 gives 50. Within 4 in x
  // and 2 in z the aim holds still.
  const int32_t yaw_step = static_cast<int32_t>((int64_t{std::abs(n.x) >> 2} * time_step) >> 10);
  if (n.x > 4) unit.aim_yaw -= yaw_step;
  else if (n.x < -4) unit.aim_yaw += yaw_step;
  // Pitch moves only while the target lies ahead along axis1, the line of fire used below.
  if (n.y > 0) {
    const int32_t pitch_step = static_cast<int32_t>((int64_t{std::abs(n.z) >> 3} * time_step) >> 10);
    if (n.z > 2) unit.aim_pitch += pitch_step;
    else if (n.z < -2) unit.aim_pitch -= pitch_step;
  }
  // A little unsteadiness every frame, whatever its length.
  unit.aim_yaw = wrap_angle(unit.aim_yaw + (rtl_rand() & 15) - 8);
  // The jitter runs from -8 to +7, and pitch is then clamped to the turret's range.
  unit.aim_pitch = std::clamp(unit.aim_pitch + (rtl_rand() & 15) - 8, TURRET_PITCH_MIN, TURRET_PITCH_MAX);

  // Firing needs x and z both within 256 of the barrel, and only the owning machine fires.
  if (!(n.x > -256 && n.x < 256 && n.z > -256 && n.z < 256) || unit.remote_owned) return;
  // The line of fire as far as the target: the ground or one of the own side holds fire.
  const FixVector end = vec_add(mount.position, vec_scale(vec_normalize_fast(mount.orientation.axis1), vec_length_fast(d)));
  GameObject* in_line = nullptr;
  FixVector at = zero_vector;
  trace_probe = 1;
  const int result = Trace_Line(mount.position, end, &in_line, &at, NO_ATTACKER);
  trace_probe = 0;
  if (result == TRACE_GROUND) return;
  // Nothing in line, or another team's object, lets the gun fire.
  if (result == TRACE_OBJECT && in_line && in_line->team == unit.team) return;
  Fire_As(unit, mount);
}

void Sweep(GroundBot& unit) { unit.aim_yaw = wrap_angle(unit.aim_yaw + (time_step >> 5)); }

void Paint_Aim_Line(const GroundBot& unit, int32_t shade_table) {
  // The arrow points 1024 angle steps from the aim yaw, starts c/256 and s/256 from the unit's
  // position divided by 1024, and runs c/16 and s/16 further.
  const int angle = wrap_angle(unit.aim_yaw + 1024);
  const int32_t c = cos_table[angle], s = sin_table[angle];
  const int32_t x0 = (unit.position.x >> 10) + (c >> 8), y0 = (unit.position.y >> 10) + (s >> 8);
  terrain_paint_arrow(x0, y0, x0 + (c >> 4), y0 + (s >> 4), 2, shade_table);
}

void Tip_Head(GroundBot& unit) {
  // Update rebuilds aim_orientation only while alive, so this pitch of time_step/2 adds up frame
  // after frame.
  unit.aim_orientation = mat_mul(unit.aim_orientation, mat_from_angles(0, time_step >> 1, 0));
  if (unit.loop_sound.active) Stop_Loop_Sound(&unit.loop_sound);
}

}  // namespace turret

GunTurret::GunTurret(int32_t variant_number) : variant(variant_number) {
  Request_Sound(SOUND_TURRET_MOTOR);
  Set_Body(BODY_MODEL, BODY_HIT_POINTS);
  for (int i = 0; i < TURRET_HEAD_PARTS; ++i) Set_Parts(head + i, 1, FIRST_HEAD_MODEL + i, HEAD_LIMIT);
  Set_Parts(base_parts, TURRET_BASE_PARTS, BASE_MODEL, BASE_LIMIT);
  Hang_Parts(base_parts, TURRET_BASE_PARTS);
  Hang_Parts(head, TURRET_HEAD_PARTS);
  // Words 1..5 carry head parts 0..4, 6..9 the base; head parts 5 and 6 do not travel.
  Carry_Damage(head, 5);
  Carry_Damage(base_parts, TURRET_BASE_PARTS);
  // Only head part 0 and the base parts take blasts.
  Take_Blasts(head, 1);
  Take_Blasts(base_parts, TURRET_BASE_PARTS);
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  Load_Layout("bot\\agun.ebt");
  // Out-of-range variants take the nearest weapon: -1 gets the first, 5 the third.
  const int v = std::clamp(variant, 0, 2);
  mount.Set_Type(WEAPON_BY_VARIANT[v]);
  mount.max_ammo = AMMUNITION;
  mount.Set_Ammo(AMMUNITION);
  mount.offset = MOUNT_OFFSET;
  radius = 1024;
  drag = 700;
  armour_class = 0;
  skill = difficulty + 5;
  Fit_All();
  Reset_AI(AI_ATTACK);
  aim_yaw = aim_pitch = 0;
  aim_orientation = mat_identity;
}

GunTurret::~GunTurret() {
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
  mount.Release_Sounds();
  Unrequest_Sound(SOUND_TURRET_MOTOR);
}

// Always the body, the four base parts and the seven head parts, whatever the count says.
void GunTurret::Load_Layout(const char* name) {
  PartLayoutFile file;
  if (!file.Open(name)) return;
  file.Read_Pivot(body);
  for (ModelPart& part : base_parts) file.Read_Part(part);
  for (ModelPart& part : head) file.Read_Part(part);
}

void GunTurret::Update() {
  // Net state is filled only when play_mode is not 0, and the sync timer runs only on the owning
  // machine.
  if (play_mode != 0) {
    Fill_Net_State();
    if (!remote_owned) Net_Sync_Timer();
  }
  turret::Roll_Target_Draws(*this);
  if (!body.hidden) body.Update();
  if (dying_time > 0) {
    Dying_Step();
  } else {
    // Either explosion sets dying_time, so the effect spawns once and Dying_Step takes over from
    // the next frame.
    if (body.explode_time != 0 || head[0].explode_time != 0) {
      Spawn_Effect(EffectKind::Explosion, position.x, position.y, position.z, 1024, No_Effect_Owner);
      dying_time = 1;
    }
    if (!head[0].hidden) {
      head[0].Update();
      mount.Update();
      // Losing any piece of the gun takes the head, and with it the turret.
      const auto step = [this](ModelPart& part) {
        if (!part.hidden) part.Update();
        if (part.hidden) head[0].damage = head[0].damage_limit + 1;
      };
      for (ModelPart& part : base_parts) step(part);
      for (int i = 1; i < TURRET_HEAD_PARTS; ++i) step(head[i]);
    }
    aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  }
  // Dying or not, the turret sits on the terrain before its parts are placed.
  position.z = terrain_height(position.x, position.y);
  Place_Parts();
  if (target) Attack();
  else turret::Sweep(*this);
  turret::Paint_Aim_Line(*this, AIM_LINE_TABLE);
  if (dying_time == 0) Play_Loop_Sound_3D(SOUND_TURRET_MOTOR, position, &loop_sound, 4, 20);
}

void GunTurret::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  body.orientation = mat_mul_local(orientation, body.local_orientation);
  // The head turns in world axes, whatever the body's lean.
  for (ModelPart& part : head) {
    part.position = vec_add(body.position, mat_mul_vec(aim_orientation, part.offset));
    part.orientation = aim_orientation;
  }
  for (ModelPart& part : base_parts) {
    part.position = vec_add(body.position, mat_mul_vec(body.orientation, part.offset));
    part.orientation = mat_mul_local(body.orientation, part.local_orientation);
  }
  mount.position = vec_add(head[0].position, mat_mul_vec(aim_orientation, mount.offset));
  mount.orientation = aim_orientation;
}

void GunTurret::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  for (ModelPart& part : base_parts)
    if (!part.hidden) draw_list_insert(&part);
  // A hidden head part 0 hides the whole head, whatever the other head parts' state.
  if (!head[0].hidden)
    for (ModelPart& part : head)
      if (!part.hidden) draw_list_insert(&part);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void GunTurret::Draw_Parts() {
  // Head part 0 is drawn in the unit's own orientation rather than the aim, always clipped.
  head[0].orientation = orientation;
  if (!body.hidden) draw_list_insert(&body);
  for (ModelPart& part : base_parts)
    if (!part.hidden) draw_list_insert(&part);
  if (!head[0].hidden)
    for (ModelPart& part : head)
      if (!part.hidden) draw_list_insert(&part);
  draw_list_flush_clipped();
}

void GunTurret::Dying_Step() {
  // Once dying_time reaches 2048, every part is pushed past its limit on each call.
  if ((dying_time >> 10) > 1) {
    for (ModelPart& part : head) part.damage = part.damage_limit + 1;
    for (ModelPart& part : base_parts) part.damage = part.damage_limit + 1;
  }
  UnitShell<GroundBot>::Dying_Step();
  turret::Tip_Head(*this);
}

void GunTurret::Attack() { turret::Attack(*this, mount, target ? target->position : zero_vector); }

// The unit of another side that the head faces best, near enough; no line of sight.
void GunTurret::Acquire_Target() {
  // Does nothing while path_marker is 1.
  if (path_marker == 1) return;
  GameObject* best = nullptr;
  int32_t best_facing = MIN_FACING;
  for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
    if (t == team) continue;
    for (ObjectListNode* n = world_lists[t]; n; n = n->next) {
      GameObject* c = n->object;
      if (c == this || c->remove || !Is_Target_Candidate(*c)) continue;
      const FixVector d = vec_sub(c->position, position);
      if (vec_length_fast(d) >= TARGET_RANGE) continue;
      // facing is the dot product of the direction to the candidate with the head's axis1; because
      // the test is strict, the first of equal candidates is kept.
      const int32_t facing = vec_dot(vec_normalize_fast(d), head[0].orientation.axis1);
      if (facing > best_facing) {
        best = c;
        best_facing = facing;
      }
    }
  }
  if (!best) return;
  target = best;
  net_state.target_id = best->net_id;
  net_state.ai_mode = ai_mode;
  // Flags the state to be sent, carrying the new target id and AI mode.
  send_now = 1;
}
