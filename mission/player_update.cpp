// The player's bot's frame: its own operations in order, parts and weapons, pickups, the local
// human's controls and firing, the torso motor, head recentring and recharging.
#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "media/sound.h"
#include "mission/mission.h"
#include "mission/player.h"
#include "mission/profiles.h"
#include "net/net.h"
#include "objects/fire.h"
#include "objects/pickup.h"
#include "platform/controls.h"
#include "platform/fade.h"

namespace {

// A remote human whose roster entry has this state is killed in Update.
constexpr int32_t STATE_LEFT_MISSION = 6;
// Stored in a human's ai_mode when a pickup key shares the fire key, so that press does not also
// fire; fire resets ai_mode to 0 once both fire keys are up.
constexpr int32_t FIRE_LOCK = 1;
constexpr int32_t WEIGHT_MESSAGE_FRAMES = 50;  // 51200 time units

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }
// True only on the frame a binding goes down.
bool pressed(int b) { return controls.bindings[b].state != 0 && controls.previous_state[b] == 0; }
bool held(int b) { return controls.bindings[b].state != 0; }
bool same_code(int a, int b) {
  return controls.bindings[a].source == controls.bindings[b].source && controls.bindings[a].code == controls.bindings[b].code;
}
bool is_gun(int32_t item) { return item >= 0 && item <= LAST_GUN_ID; }

}  // namespace

// A hidden body skips the updates of the cockpit, the ring, the pods and parts 13 to 18. If any of
// parts 1 to 3 goes past its limit, the body is pushed past its own limit.
void Player::update_parts() {
  if (!body.hidden) {
    body.Update();
    for (int i : {1, 4, 2, 3, 13, 14, 15, 16, 17, 18})
      if (!parts[i].hidden) parts[i].Update();
    // Losing the cockpit or a weapon pod loses the bot.
    for (int i : {1, 2, 3})
      if (parts[i].damage > parts[i].damage_limit) body.damage = body.damage_limit + 1;
  }
  static constexpr int LEFT[4] = {5, 7, 9, 11}, RIGHT[4] = {6, 8, 10, 12};
  for (const int* chain : {LEFT, RIGHT})
    for (int k = 0; k < 4 && !parts[chain[k]].hidden; ++k) parts[chain[k]].Update();
  if (!parts[0].hidden) {
    parts[0].Update();
    for (int m = 0; m < primary_count; ++m)
      if (!primary_mounts[m].hidden) primary_mounts[m].Update();
    for (int m = 0; m < secondary_count; ++m)
      if (!secondary_mounts[m].hidden) secondary_mounts[m].Update();
  }
  if (!shield_generator.hidden) shield_generator.Update();
}

// offered_pickup is cleared on each call, and only a pickup that is not being removed and holds a
// gun or launcher counts.
void Player::check_pickup() {
  offered_pickup = nullptr;
  if (remote_owned || controller == CONTROLLER_COMPUTER || !touched_pickup || touched_pickup->remove) return;
  auto* pickup = static_cast<WeaponPickup*>(touched_pickup);
  const int32_t item = pickup->item;
  if (!is_gun(item) && !Is_Launcher_Item(item)) return;

  int mount = -1;  // -1 none, 0 the main guns, 1 + i secondary mount i
  bool offer = false;
  if (controller == CONTROLLER_HUMAN) {
    if (pressed(BIND_PICKUP_PRIMARY) && item <= LAST_GUN_ID) {
      if (same_code(BIND_PICKUP_PRIMARY, BIND_PRIMARY_FIRE)) ai_mode = FIRE_LOCK;
      mount = 0;
    } else if (pressed(BIND_PICKUP_SECONDARY) && item >= FIRST_LAUNCHER_ID) {
      if (same_code(BIND_PICKUP_SECONDARY, BIND_SECONDARY_FIRE)) ai_mode = FIRE_LOCK;
      int chosen = -1;
      for (int i = 0; i < secondary_count && chosen < 0; ++i)
        if (secondary_mounts[i].weapon_type == 0) chosen = i;
      if (chosen < 0)
        for (int i = 0; i < secondary_count; ++i) {
          const WeaponMount& m = secondary_mounts[i];
          if (m.ammo != 0 || m.recharges) continue;
          if (chosen < 0 || (secondary_selected[i] && !secondary_selected[chosen])) chosen = i;
        }
      if (chosen < 0)
        for (int i = 0; i < secondary_count && chosen < 0; ++i)
          if (secondary_selected[i]) chosen = i;
      mount = 1 + (chosen < 0 ? 0 : chosen);
    } else {
      // With neither pickup key pressed, the pickup is only offered, and the weight check below is
      // skipped.
      offered_pickup = touched_pickup;
      offer = true;
    }
  }
  // A network computer bot takes a gun if the pickup is its target or is in its profile's list. It
  // takes a launcher when Choose_Profile_Mount returns above 0, and that value is used directly as
  // mount. Taking anything resets its AI and flags a send.
  if (controller == CONTROLLER_NET_COMPUTER) {
    const AiProfile* profile = Player_Profile(this);
    if (is_gun(item)) {
      if (touched_pickup == target || Weapon_In_Profile_List(profile, primary_mounts[0], item)) mount = 0;
    } else {
      const int chosen = Choose_Profile_Mount(profile, secondary_count, secondary_mounts, item);
      if (chosen > 0) mount = chosen;
    }
    if (mount >= 0) {
      ai_mode = AI_DEFAULT;
      target = nullptr;
      net_state.target_id = NO_NET_ID;
      net_state.ai_mode = ai_mode;
      send_now = 1;
    }
  }

  // The old weapon is dropped as a pickup, with its ammo cut to 16 bits, before the new one is set
  // with the pickup's ammo.
  if (mount == 0) {
    Drop_Weapon_Pickup(primary_mounts[0].weapon_type, position, static_cast<int16_t>(primary_mounts[0].ammo));
    Set_Primary_Weapon(this, item, pickup->weapon.ammo);
    pickup->remove = 1;
  } else if (mount > 0) {
    WeaponMount& m = secondary_mounts[mount - 1];
    Drop_Weapon_Pickup(m.weapon_type, position, static_cast<int16_t>(m.ammo));
    Set_Secondary_Weapon(this, mount - 1, item, pickup->weapon.ammo);
    pickup->remove = 1;
  }
  if (mount >= 0) {
    if (play_mode != 0) {
      const int32_t zero = 0;
      const uint8_t team_byte = team, mount_byte = static_cast<uint8_t>(mount);
      Build_Message(PKT_PICKUP_TAKEN, 5, &net_id, 4, &item, 4, &team_byte, 1, &mount_byte, 1, &zero, 4);
      Send_Message_All(14);
    }
    Play_Sound_3D(SOUND_PICKUP, position, 6, 60, 0);
  }
  if (controller == CONTROLLER_HUMAN && !offer) {
    Set_Weights(this);
    // The weight message shows whenever Set_Weights returns zero.
    if (!Set_Weights(this)) {
      Show_Message("You have exceeded your weight allowance.", WEIGHT_MESSAGE_FRAMES, 1);
    }
  }
}

// Nothing fires while the torso is exploding or the bot is dying. During secondary fire,
// fire_target holds the target only for the duration of the Fire calls.
void Player::fire() {
  if (parts[0].explode_time != 0 || dying_time != 0) return;
  const bool primary = held(BIND_PRIMARY_FIRE), secondary = held(BIND_SECONDARY_FIRE);
  if (primary && ai_mode != FIRE_LOCK)
    for (int m = 0; m < primary_count; ++m) primary_mounts[m].Fire();
  if (secondary && ai_mode != FIRE_LOCK) {
    fire_target = target;
    for (int m = 0; m < secondary_count; ++m)
      if (secondary_selected[m]) secondary_mounts[m].Fire();
    Set_Weights(this);
    fire_target = nullptr;
  }
  if (!primary && !secondary) ai_mode = 0;
}

void Player::drive() {
  Find_Aim_Target(this);
  const int32_t* axis = controls.axes;
  if (view_mode == 3 || view_mode == 4) {
    map_camera_yaw += axis[0] * time_step >> 12;
    map_camera_distance += static_cast<int32_t>(
        (int64_t{(time_step * axis[1]) >> 7} * (map_camera_distance >> 3)) >> 10);
    map_camera_distance = clamp(map_camera_distance, 51200, 512000);
  } else if (view_mode <= 2) {
    if (pressed(BIND_TARGET)) Select_Next_Target();
    auto chase = [&] {
      chase_angle += (axis[0] * time_step >> 10) >> 1;
      chase_distance += ((time_step >> 3) * axis[1]) >> 4;
    };
    if (held(BIND_PITCH_TURRET)) {
      if (controls.mode[1]) torso_pitch += axis[1] * time_step >> 12;
      else torso_pitch = axis[1] * 4;
      torso_pitch_moved = 1;
      if (view_mode == 2) chase();
      torso_yaw = clamp(torso_yaw, -800, 800);
      // The squared, signed response gives -50 for an axis of 100. The throttle keeps the value
      // saved while driving.
      turn_rate = -(std::abs(axis[0]) * axis[0]) / 200;
      throttle = saved_throttle;
    } else if (held(BIND_HEAD_CONTROL)) {
      if (controls.mode[1]) head_pitch += axis[1] * time_step >> 10;
      else head_pitch = axis[1] * 2;
      if (controls.mode[0]) head_yaw -= axis[0] * time_step >> 10;
      else head_yaw = -8 * axis[0];
      if (view_mode == 2 && dying_time == 0) chase();
      throttle = saved_throttle;
    } else {
      turn_rate = -(std::abs(axis[0]) * axis[0]) / 200;
      // For example, an axis of -100 with drive_share 0 gives 100*100*5>>10 = 48, which is then
      // scaled by speed_factor/1024.
      throttle = static_cast<int32_t>((int64_t{-axis[1]} * (reactor.drive_share + 100) * 5) >> 10);
      throttle = static_cast<int32_t>((int64_t{throttle} * speed_factor) >> 10);
      if (torso_twist_enabled) {
        if (controls.mode[2]) torso_yaw -= axis[2] * time_step >> 12;
        else torso_yaw = controls.axis_source[2] == AXIS_MOUSE_X ? -2 * axis[2] : -8 * axis[2];
        torso_yaw_moved = 1;
      } else {
        torso_yaw = 0;
      }
      const bool mouse_pitch = controls.axis_source[3] == AXIS_MOUSE_Y;
      if (controls.mode[3]) torso_pitch += axis[3] * time_step >> 12;
      else torso_pitch = mouse_pitch ? axis[3] : axis[3] * 4;
      torso_pitch_moved = 1;
      // The pitch assist is folded into a mouse-driven pitch and then cleared. In absolute mode
      // the axis is written back so the next read starts from it.
      if (mouse_pitch) {
        torso_pitch = clamp(torso_pitch + aim_pitch_assist, -256, 256);
        aim_pitch_assist = 0;
        if (!controls.mode[3]) controls.axes[3] = torso_pitch;
      }
      Aim_Assist_Pitch(this);
      if (view_mode == 1 && head_tracking) Track_Target_Head(this);
      torso_yaw = clamp(torso_yaw, -800, 800);
      saved_throttle = throttle;
    }
  }
  torso_pitch = clamp(torso_pitch, -256, 256);
}

void Player::Update() {
  if (controller == CONTROLLER_HUMAN) {
    // The clock difference is divided by 100 and split into minutes and seconds.
    const int32_t t = (rtl_clock() - mission_start_clock) / 100;
    mission_minutes = t / 60;
    mission_seconds = t % 60;
  }
  Manage_Power(this);
  reactor.Update();
  if (target && target->dying_time != 0) target = nullptr;
  // The position is kept inside the map's x and y range and a height range.
  position.x = clamp(position.x, 5120, 0x7F000);
  position.y = clamp(position.y, 5120, 0x7F000);
  position.z = clamp(position.z, 0, 0x8000);

  if (play_mode != 0) {
    Export_Net_Damage();
    Fill_Net_State();
    if (!remote_owned) {
      Net_Sync_Timer();
    } else if (controller == CONTROLLER_HUMAN && roster_index < MAX_PLAYERS &&
               roster[roster_index].state == STATE_LEFT_MISSION && dying_time == 0) {
      dying_time = 1;
      body.damage = body.damage_limit + 1;
    }
  }

  // Follow_Terrain adds the slope throttle and force before Move uses them. Collisions stop once
  // dying_time passes 60<<10. Dying starts when the body or torso explodes, and Die_Step then runs
  // every frame.
  Follow_Terrain();
  Move();
  if ((dying_time >> 10) < 60) Avoid_Collisions();
  if (dying_time != 0) {
    Die_Step();
  } else if (body.explode_time != 0 || parts[0].explode_time != 0) {
    dying_time = 1;
    Die_Step();
  }
  Place_Parts();
  if (dying_time == 0 && controller != CONTROLLER_HUMAN) Run_AI();
  update_parts();
  check_pickup();
  // touched_pickup must be set again by contact before the next check.
  touched_pickup = nullptr;

  // The throttle and turn_rate that drive sets take effect in the next frame's Move.
  if (local_human()) fire();
  if (local_human()) drive();
  if (controller == CONTROLLER_HUMAN && remote_owned) {
    const int32_t a = net_turn_axis;
    // A remote human's axes arrive through Merge_Net_Damage and are turned into driving with a >>8
    // turn scale and a factor of 3 for throttle.
    turn_rate = -(std::abs(a) * a) >> 8;
    throttle = static_cast<int32_t>((int64_t{-net_throttle_axis} * (reactor.drive_share + 100) * 3) >> 10);
    throttle = static_cast<int32_t>((int64_t{throttle} * speed_factor) >> 10);
    torso_yaw = clamp(torso_yaw, -800, 800);
    saved_throttle = throttle;
  }
  chase_distance = clamp(chase_distance, 4096, 25600);

  if (local_human() && mission_loading == 0) {
    // The torso servo loop plays while either torso angle changed by more than 2 since the last
    // frame, and it is stopped once when they settle.
    if (std::abs(prev_torso_yaw - torso_yaw) > 2 || std::abs(prev_torso_pitch - torso_pitch) > 2) {
      torso_sound_on = 1;
      Play_Loop_Sound_3D(SOUND_TORSO_TWIST, position, &torso_sound, 3, 40);
    } else if (torso_sound_on) {
      Stop_Loop_Sound(&torso_sound);
      torso_sound_on = 0;
    }
  } else {
    torso_sound_on = 0;
  }
  prev_torso_pitch = torso_pitch;
  prev_torso_yaw = torso_yaw;
  torso_yaw_moved = torso_pitch_moved = 0;

  // Place_Parts later limits aim_pitch plus body pitch to ±256.
  aim_pitch = clamp(torso_pitch + pitch + aim_pitch_assist, -256, 256);
  aim_yaw = torso_yaw;

  // The head drifts back to centre. For example, head_yaw 800 with time_step 1024 gives 64*800>>10
  // = 50, which is clamped to 48.
  int32_t d = clamp(static_cast<int32_t>((int64_t{time_step >> 4} * head_yaw) >> 10), -48, 48);
  head_yaw -= d;
  d = clamp(static_cast<int32_t>((int64_t{time_step >> 5} * head_pitch) >> 10), -32, 32);
  head_pitch -= d;
  head_yaw = clamp(head_yaw, -800, 800);
  head_pitch = clamp(head_pitch, -256, 256);
  // This keeps head, aim and body pitch together within ±256.
  const int32_t look = head_pitch + aim_pitch + pitch;
  if (look > 256) head_pitch -= look - 256;
  if (look < -256) head_pitch += -256 - look;

  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  eye_position = vec_add(mat_mul_vec(orientation, eye_offset), position);
  // The bot does not advance while touching a building.
  if (building_contact == 0) position = vec_add(position, vec_scale(velocity, time_step));
  Check_Trigger_Zones(this);

  // The weapon share is a percentage of the reactor output. For example, output 100 with a share
  // of 50 gives 50, and with time_step 1024 each recharging mount gains 5.
  const int32_t share = reactor.output * reactor.weapon_share / 100;
  const int32_t gain = (share * time_step / 10) >> 10;
  for (int m = 0; m < primary_count; ++m)
    if (primary_mounts[m].recharges) primary_mounts[m].reserve += gain;
  for (int m = 0; m < secondary_count; ++m)
    if (secondary_mounts[m].recharges) secondary_mounts[m].reserve += gain;
}

// With auto_aim on, the assist grows toward the aim target's vertical offset only while the target
// lies near the torso's forward axis. With auto_aim off, the assist decays by time_step/32768 of
// itself.
void Aim_Assist_Pitch(Player* p) {
  if (p->auto_aim) {
    if (!p->aim_target) return;
    const FixVector to = vec_sub(p->aim_target->body.position, p->parts[0].position);
    const FixMatrix& o = p->parts[0].orientation;
    const FixVector local = vec_normalize_fast({vec_dot(o.axis0, to), vec_dot(o.axis1, to), vec_dot(o.axis2, to)});
    if (local.x >= -128 && local.x <= 128 && local.y > 400) aim_pitch_assist += (time_step * local.z) >> 13;
  } else if (aim_pitch_assist != 0) {
    aim_pitch_assist -= static_cast<int32_t>((int64_t{aim_pitch_assist} * time_step) >> 15);
  }
}

// The head turns toward the target in view axes. Pitch changes only while the target is ahead, by
// at most 64 per call; yaw always changes, by at most 128.
void Track_Target_Head(Player* p) {
  if (!p->target) return;
  const FixVector to = vec_sub(p->target->body.position, p->parts[0].position);
  const FixMatrix& o = p->view_orientation;
  const FixVector local = vec_normalize_fast({vec_dot(o.axis0, to), vec_dot(o.axis1, to), vec_dot(o.axis2, to)});
  if (local.y > 512) p->head_pitch += clamp(((local.z >> 3) * time_step) >> 10, -64, 64);
  p->head_yaw -= clamp(((local.x >> 2) * time_step) >> 10, -128, 128);
}
