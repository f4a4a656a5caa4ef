/*
 * Builds and runs the three-legged gun: a body on the unit, three legs and a head hung from the
 * body, and one weapon mount carried by the head. The constructor picks the weapon by variant and
 * starts the AI in attack mode. Each Update checks whether the gun has died, rebuilds the aim from
 * yaw and pitch, and sets its height from the terrain. It then calls Place_Parts, which chains
 * each part's position from the one it hangs on, and only after that attacks or sweeps.
 * Acquire_Target records a found target in the network state.
 */
#include "units/tripod.h"

#include <algorithm>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "platform/fade.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/terrain.h"
#include "units/gunturret.h"

namespace {

constexpr int32_t BODY_MODEL = 68, HEAD_MODEL = 69, FIRST_LEG_MODEL = 70;
constexpr int32_t BODY_HIT_POINTS = 1024, HEAD_LIMIT = 512, LEG_LIMIT = 3072;
constexpr FixVector BODY_OFFSET = {0, -14, 668};
constexpr FixVector HEAD_OFFSET = {0, 72, 612};
constexpr FixVector LEG_OFFSETS[TRIPOD_LEGS] = {{0, 1519, -277}, {947, -461, -307}, {-972, -486, -307}};
constexpr FixVector MOUNT_OFFSET = {0, 500, 160};
constexpr int32_t WEAPON_BY_VARIANT[] = {4, 5, 55};
constexpr int32_t BOX_HALF = 2048;
constexpr int32_t LEVEL = 6;
constexpr int32_t AIM_LINE_TABLE = 42;

}  // namespace

TripodTurret::TripodTurret(int32_t variant_number) : variant(variant_number) {
  Request_Sound(SOUND_TURRET_MOTOR);
  Set_Body(BODY_MODEL, BODY_HIT_POINTS);
  body.offset = BODY_OFFSET;
  Set_Parts(&head, 1, HEAD_MODEL, HEAD_LIMIT);
  head.offset = HEAD_OFFSET;
  for (int i = 0; i < TRIPOD_LEGS; ++i) {
    Set_Parts(legs + i, 1, FIRST_LEG_MODEL + i, LEG_LIMIT);
    legs[i].offset = LEG_OFFSETS[i];
  }
  // Legs and head hang from the body, but only the head carries damage and takes blasts.
  Hang_Parts(legs, TRIPOD_LEGS);
  Hang_Parts(&head, 1);
  Carry_Damage(&head, 1);
  Take_Blasts(&head, 1);
  box_min = {-BOX_HALF, -BOX_HALF, -BOX_HALF};
  box_max = {BOX_HALF, BOX_HALF, BOX_HALF};
  // The variant is clamped into the table, so any variant outside 0..2 takes the nearest entry:
  // variant 5 uses index 2, and -1 uses index 0.
  mount.Set_Type(WEAPON_BY_VARIANT[std::clamp(variant, 0, 2)]);
  mount.offset = MOUNT_OFFSET;
  radius = 1024;
  drag = 700;
  armour_class = 0;
  skill = LEVEL;
  Fit_All();
  Reset_AI(AI_ATTACK);
  aim_yaw = aim_pitch = turn_rate = 0;
  aim_orientation = mat_identity;
}

TripodTurret::~TripodTurret() {
  // The motor loop is stopped only while it is playing.
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
  mount.Release_Sounds();
  Unrequest_Sound(SOUND_TURRET_MOTOR);
}

void TripodTurret::Update() {
  if (play_mode != 0) {
    Fill_Net_State();
    if (!remote_owned) Net_Sync_Timer();
  }
  if (!body.hidden) body.Update();
  turret::Roll_Target_Draws(*this);
  if (dying_time > 0) {
    Dying_Step();
  } else {
    // Either the body or the head exploding starts the death. Setting dying_time to 1 sends the
    // next frame down the Dying_Step branch, so while dying_time stays above zero this explosion
    // is not spawned again.
    if (body.explode_time != 0 || head.explode_time != 0) {
      dying_time = 1;
      Spawn_Effect(EffectKind::Explosion, position.x, position.y, position.z, 1024, No_Effect_Owner);
    }
    if (!head.hidden) {
      head.Update();
      // A lost leg brings the head down, and with it the turret.
      for (ModelPart& leg : legs) {
        if (!leg.hidden) leg.Update();
        // The check is made every frame, so a hidden leg keeps the head over its limit until the
        // head is hidden too.
        if (leg.hidden) head.damage = head.damage_limit + 1;
      }
    }
    mount.Update();
    // This runs only while the gun is alive, so a dying gun keeps its last aim.
    aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  }
  position.z = terrain_height(position.x, position.y);
  // Runs after aim_orientation is rebuilt, so the head and the mount take this frame's aim.
  Place_Parts();
  if (target) Attack();
  else turret::Sweep(*this);
  turret::Paint_Aim_Line(*this, AIM_LINE_TABLE);
  if (dying_time == 0) Play_Loop_Sound_3D(SOUND_TURRET_MOTOR, position, &loop_sound, 4, 30);
}

void TripodTurret::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  body.orientation = mat_mul_local(orientation, body.local_orientation);
  head.position = vec_add(body.position, mat_mul_vec(body.orientation, head.offset));
  head.orientation = aim_orientation;
  // The mount is carried along the aim and not along the body, so it turns and tilts with the
  // head.
  mount.position = vec_add(head.position, mat_mul_vec(aim_orientation, mount.offset));
  mount.orientation = aim_orientation;
  for (ModelPart& leg : legs) {
    leg.position = vec_add(body.position, mat_mul_vec(body.orientation, leg.offset));
    leg.orientation = mat_mul_local(body.orientation, leg.local_orientation);
  }
}

void TripodTurret::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  for (ModelPart& leg : legs)
    if (!leg.hidden) draw_list_insert(&leg);
  if (!head.hidden) draw_list_insert(&head);
  // Far drawing flushes the list unclipped; every other case clips it.
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void TripodTurret::Draw_Parts() {
  // Unlike Place_Parts, this sets the head and the mount from the unit's own orientation instead
  // of the aim.
  head.orientation = orientation;
  mount.position = vec_add(head.position, mat_mul_vec(head.orientation, mount.offset));
  mount.orientation = head.orientation;
  if (!body.hidden) draw_list_insert(&body);
  for (ModelPart& leg : legs)
    if (!leg.hidden) draw_list_insert(&leg);
  if (!head.hidden) draw_list_insert(&head);
  draw_list_flush_clipped();
}

void TripodTurret::Dying_Step() {
  // The shift by 10 passes 1 only from 2048 upward: 2047 gives 1 and does nothing, while 2048
  // gives 2 and forces the head and the first leg over their limits.
  if ((dying_time >> 10) > 1) {
    head.damage = head.damage_limit + 1;
    legs[0].damage = legs[0].damage_limit + 1;
  }
  UnitShell<GroundBot>::Dying_Step();
  turret::Tip_Head(*this);
}

// Led from the target's main part, which may sit well above its position.
void TripodTurret::Attack() { turret::Attack(*this, mount, target ? target->body.position : zero_vector); }

void TripodTurret::Acquire_Target() {
  // No search is made while path_marker is 1.
  if (path_marker == 1) return;
  GameObject* found = Find_Target(1, this);
  if (!found) return;
  target = found;
  // The target and the AI mode are written to the network state, and send_now asks for it to be
  // sent at once instead of waiting for the timer.
  net_state.target_id = found->net_id;
  net_state.ai_mode = ai_mode;
  send_now = 1;
}
