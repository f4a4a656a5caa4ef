// The computer players' behaviour: a computer bot placed by a mission runs the ground units'
// dispatcher and scripts through the Player's own attack, search, steering, evade, wait and
// pickup operations; a network computer player has a dispatcher of its own.
#include <algorithm>
#include <cstdlib>

#include "machine/machine.h"
#include "mission/player.h"
#include "mission/profiles.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/fire.h"
#include "objects/world.h"
#include "platform/fade.h"

namespace {

constexpr uint8_t NETWORK_COMPUTER_STATE = 9;
constexpr int32_t FULL_MAP = 0;
// Time units: 1024 to a nominal frame.
constexpr int32_t RETREAT_TIME = 102400;
constexpr int32_t PICKUP_TIME = 102400;
constexpr int32_t PICKUP_PAUSE_AFTER_TIMEOUT = 20480;
constexpr int32_t PICKUP_PAUSE_AFTER_DROP = 51200;
constexpr int32_t OPEN_WANDER_RANGE = 204800;
// Distances.
constexpr int32_t RETREAT_DISTANCE = 102400;
constexpr int32_t REACH_STEP = 6144;
constexpr int32_t DODGE_STEP = 3072;
constexpr int32_t DODGE_NEAR = 6144;
constexpr int32_t SEARCH_RANGE = 65536;
constexpr int32_t FULL_MAP_RANGE = 1024000;
constexpr int32_t NET_ARRIVAL = 2048;
constexpr int32_t BOT_ARRIVAL = 5120;
// Aim limits of the torso and guns, and the cones (of a 1024 direction) the weapons fire in.
constexpr int32_t PITCH_LIMIT = 256;
constexpr int32_t YAW_LIMIT = 1024;
constexpr int32_t GUN_CONE = 256;
constexpr int32_t LAUNCHER_CONE = 64;
constexpr int32_t FIRST_PICKUP_TYPE = 201, LAST_PICKUP_TYPE = 299, PICKUP_TYPE_BASE = 200;
constexpr int32_t LAST_GUN = 10;

// v in the frame of m: x along axis0, y along axis1, z along axis2.
FixVector into_frame(const FixMatrix& m, FixVector v) { return {vec_dot(m.axis0, v), vec_dot(m.axis1, v), vec_dot(m.axis2, v)}; }

// The stand-off point short of the object, on the line from the bot.
FixVector short_of(const GameObject* q, FixVector from) {
  return vec_sub(q->position, vec_scale(vec_normalize_fast(vec_sub(q->position, from)), TARGET_STAND_OFF));
}

// A step along the bot's own axis: away from the point when it lies ahead, else toward it.
FixVector step_from(const Player& p, FixVector toward, int32_t length) {
  const FixVector step = vec_scale(p.orientation.axis1, length);
  return vec_dot(p.orientation.axis1, vec_sub(toward, p.position)) > 0 ? vec_sub(p.position, step)
                                                                         : vec_add(p.position, step);
}

}  // namespace

AiProfile* Player_Profile(const Player* p) {
  if (!p || p->controller != CONTROLLER_NET_COMPUTER || p->roster_index >= MAX_PLAYERS) return nullptr;
  // Computer players follow the humans in the roster.
  int humans = 0;
  for (int i = 0; i < roster_count && i < MAX_PLAYERS; ++i)
    if (roster[i].state != NETWORK_COMPUTER_STATE) ++humans;
  const int k = p->roster_index - humans;
  return k >= 0 && k < PROFILE_SLOTS ? ai_profiles[k] : nullptr;
}

void Player::Run_AI() {
  if (controller == CONTROLLER_COMPUTER) {
    GroundBot::Run_AI();
    return;
  }
  if (pickup_timer > 0) pickup_timer -= time_step;
  if (ai_mode != AI_DEFAULT) destination_set = 0;
  switch (ai_mode) {
    case AI_DEFAULT:
      target = nullptr;
      Acquire_Target();
      if (!target) {  // nothing in reach: wander without a time limit, searching every frame
        arrived = 1;
        ai_mode = AI_WANDER;
        wander_range = OPEN_WANDER_RANGE;
        wait_timer = WAIT_FOREVER;
      }
      break;
    case AI_ATTACK: Attack(); break;
    case AI_MODE_TWO: Mode_Two_Behaviour(); break;
    case AI_WANDER:
      GroundBot::Wander();
      if (!target) Acquire_Target();
      else Attack();
      break;
    case AI_EVADE: Evade(); break;
    default: break;
  }
}

void Player::Attack() {
  const bool simulated = remote_owned == 0;
  if (primary_mounts[0].ammo < 1 && simulated) {  // out of ammunition: back off, look for more
    ai_mode = AI_MODE_TWO;
    net_state.ai_mode = AI_MODE_TWO;
    target = nullptr;
    net_state.target_id = NO_NET_ID;
    send_now = 1;
    wait_timer = RETREAT_TIME;
    destination = vec_sub(position, vec_scale(orientation.axis1, RETREAT_DISTANCE));
    shot_count() = 0;
    return;
  }
  if (shot_count() > 4 * skill) {  // enough shots at this one
    target = nullptr;
    ai_mode = AI_DEFAULT;
    net_state.target_id = NO_NET_ID;
    net_state.ai_mode = 0;
    send_now = 1;
    shot_count() = 0;
    return;
  }
  if (!target) {
    ai_mode = AI_DEFAULT;
    net_state.ai_mode = 0;
    net_state.target_id = NO_NET_ID;
    send_now = 1;
    return;
  }
  if (target->dying_time > 0) {
    target = nullptr;
    net_state.target_id = NO_NET_ID;
    send_now = 1;
    return;
  }

  // Aim at where the target will be, half its radius up, from the first gun in the torso's frame.
  const FixVector predicted = vec_add(target->position, vec_scale(target->velocity, time_step));
  FixVector r = into_frame(parts[0].orientation, vec_sub(predicted, primary_mounts[0].position));
  r.z += target->radius >> 1;
  const FixVector n = vec_normalize_fast(r);

  if (n.x > 16) torso_yaw -= time_step >> 6;
  else if (n.x < -16) torso_yaw += time_step >> 6;
  if (n.y > 0) {
    const int32_t lift = static_cast<int32_t>(std::llabs(int64_t{n.z} * time_step) >> 13);
    if (n.z > 2) torso_pitch += lift;
    else if (n.z < -2) torso_pitch -= lift;
  }
  const bool pitch_clamped = torso_pitch > PITCH_LIMIT || torso_pitch < -PITCH_LIMIT;
  torso_pitch = std::clamp(torso_pitch, -PITCH_LIMIT, PITCH_LIMIT);
  if (pitch_clamped && n.y > 0) {  // beyond the guns' reach: step back or forward
    destination = step_from(*this, target->position, REACH_STEP);
    net_state.destination = destination;
  }
  torso_yaw = std::clamp(torso_yaw, -YAW_LIMIT, YAW_LIMIT);

  if (simulated) {
    trace_probe = 1;
    GameObject* in_way = nullptr;
    FixVector hit;
    const int k = Trace_Line(primary_mounts[0].position, target->position, &in_way, &hit, NO_ATTACKER);
    trace_probe = 0;
    const bool ground_clear = k != TRACE_GROUND;  // a unit in the way does not stop the fire
    if (ground_clear && std::abs(n.x) < GUN_CONE && std::abs(n.z) < GUN_CONE && parts[0].explode_time == 0) {
      if (primary_mounts[0].Fire()) shot_count() += 1;
      for (int m = 1; m < primary_count; ++m) primary_mounts[m].Fire();
    }
    if (ground_clear && std::abs(n.x) < LAUNCHER_CONE && std::abs(n.z) < LAUNCHER_CONE) {
      fire_target = target;
      for (int i = 0; i < secondary_count; ++i)
        if (secondary_mounts[i].recharges || (rtl_rand() & 0x3FF) < (time_step >> 3)) secondary_mounts[i].Fire();
      fire_target = nullptr;
    }
  }

  // Dodge: near its point the bot takes a new step every second frame.
  const int32_t e = vec_length_fast(vec_sub(destination, position));
  if (e < DODGE_NEAR && wait_step == 0) {
    wait_step = 1;
    destination = step_from(*this, target->position, DODGE_STEP);
    net_state.destination = destination;
  } else {
    wait_step = 0;
  }
  Steer_To(e);

  // A slow bot turns its body toward the target.
  const FixVector f = vec_normalize_fast(into_frame(orientation, vec_sub(target->position, position)));
  if (std::abs(speed) < 256) turn_rate = (-f.x) >> 5;
}

void Player::Acquire_Target() {
  if (path_marker == 1) return;  // a P command of the bot's script has the search off
  if (target && target->remove) target = nullptr;
  if (ai_mode == AI_MODE_TWO) {
    if (!target) Seek_Pickup(this);
    return;
  }

  GameObject* q = Find_Target(0, this);
  if (q && q->team != team) {
    target = q;
    ai_mode = AI_ATTACK;
    net_state.target_id = q->net_id;
    net_state.ai_mode = AI_ATTACK;
    destination = short_of(q, position);
    net_state.destination = destination;
    send_now = 1;
    return;
  }

  // The best-facing building of the other side within reach and in sight; of equals the first.
  GameObject* candidate = nullptr;
  int32_t best = -1024;
  ObjectListNode* buildings = world_lists[team == 0 ? LIST_ENEMY_BUILDINGS : LIST_PLAYER_BUILDINGS];
  for (ObjectListNode* node = buildings ? buildings->next : nullptr; node; node = node->next) {
    GameObject* b = node->object;
    const FixVector d = vec_sub(b->position, position);
    if (!(vec_length_fast(d) < SEARCH_RANGE)) continue;
    const int32_t facing = vec_dot(vec_normalize_fast(d), aim_orientation.axis1);
    if (facing > best && b->remove == 0 && !Sight_Blocked(position, b->position)) {
      candidate = b;
      best = facing;
    }
  }

  if (controller == CONTROLLER_NET_COMPUTER) {
    if (!candidate && Seek_Pickup(this)) return;
    if (net_map_mode == FULL_MAP) {  // with the full map every enemy's place is known
      int32_t nearest = FULL_MAP_RANGE;
      for (int t = 0; t < team_count && t < MAX_TEAMS; ++t) {
        if (t == team) continue;
        for (ObjectListNode* node = world_lists[t]; node; node = node->next) {
          GameObject* u = node->object;
          if (u == this || u->remove != 0 || u->dying_time != 0 || !Is_Target_Candidate(*u)) continue;
          const int32_t l = vec_length_fast(vec_sub(u->position, position));
          if (l < nearest) {
            candidate = u;
            nearest = l;
          }
        }
      }
    }
  }

  if (candidate) {
    target = candidate;
    net_state.target_id = candidate->net_id;
    net_state.ai_mode = ai_mode;
    destination = short_of(candidate, position);
    net_state.destination = destination;
    send_now = 1;
    ai_mode = AI_ATTACK;
  }
}

void Player::Default_Behaviour() { GroundBot::Default_Behaviour(); }

void Player::Evade() {
  if (target) Attack();
  GroundBot::Evade();
}

void Player::Steer_To(int32_t) {
  const FixVector l = into_frame(orientation, vec_sub(destination, position));
  destination_distance = vec_length_fast(l);
  if (destination_distance < (controller == CONTROLLER_NET_COMPUTER ? NET_ARRIVAL : BOT_ARRIVAL)) {
    arrived = 1;
    destination_set = 0;
  }
  // Always the full power the reactor gives the drive, forward or in reverse.
  const int64_t s = l.y > 0 ? 128 : -128;
  const int64_t full = (s * (int64_t{reactor.drive_share} + 100) * 5) >> 10;
  throttle = static_cast<int32_t>((full * speed_factor) >> 10);
  turn_rate = l.x > 1024 ? -16 : (l.x < -1024 ? 16 : 0);

  if (blocked) {  // the ground drops ahead: give the point up and wander off to the right
    if (ai_mode == AI_MODE_TWO) {
      pickup_timer = PICKUP_PAUSE_AFTER_DROP;
      target = nullptr;
    }
    ai_mode = AI_WANDER;
    arrived = 0;
    destination = vec_add(position, vec_scale(orientation.axis0, wander_range));
    wait_timer = ((rtl_rand() & 63) << 10) + 30720;
    net_state.destination = destination;
    net_state.ai_mode = AI_WANDER;
    send_now = 1;
  }
}

void Player::Wait() {
  GroundBot::Wait();
  speed = 0;  // the bot stands while it waits
}

void Player::Mode_Two_Behaviour() {
  wait_timer -= time_step;
  if (wait_timer < 0) {  // no pickup reached in time: wander, and search none for a while
    pickup_timer = PICKUP_PAUSE_AFTER_TIMEOUT;
    ai_mode = AI_WANDER;
    wander_range = OPEN_WANDER_RANGE;
    wait_timer = WAIT_FOREVER;
    target = nullptr;
    return;
  }
  if (!target) Acquire_Target();
  Steer_To(vec_length_fast(vec_sub(destination, position)) >> 1);
}

int Seek_Pickup(Player* p) {
  if (p->controller == CONTROLLER_COMPUTER || p->pickup_timer > 0) return 0;
  const AiProfile* profile = Player_Profile(p);
  ObjectListNode* list = world_lists[LIST_EFFECTS];
  for (ObjectListNode* node = list ? list->next : nullptr; node; node = node->next) {
    GameObject* o = node->object;
    if (o->type < FIRST_PICKUP_TYPE || o->type > LAST_PICKUP_TYPE) continue;
    const FixVector d = vec_sub(o->position, p->position);
    if (!(vec_length_fast(d) < SEARCH_RANGE)) continue;
    if (!(vec_dot(vec_normalize_fast(d), p->aim_orientation.axis1) > -1024)) continue;
    if (o->remove != 0 || Sight_Blocked(p->position, o->position)) continue;
    const int32_t item = o->type - PICKUP_TYPE_BASE;
    const bool wanted = item <= LAST_GUN ? Weapon_In_Profile_List(profile, p->primary_mounts[0], item) != 0
                                         : Choose_Profile_Mount(profile, p->secondary_count, p->secondary_mounts, item) != 0;
    if (!wanted) continue;
    p->target = o;
    p->net_state.target_id = o->net_id;
    p->net_state.ai_mode = p->ai_mode;
    p->destination = o->position;
    p->net_state.destination = p->destination;
    p->send_now = 1;
    p->ai_mode = AI_MODE_TWO;
    p->wait_timer = PICKUP_TIME;
    return 1;
  }
  return 0;
}
