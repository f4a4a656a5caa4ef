#include "objects/airbot.h"

#include <algorithm>

#include "mission/state.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/unit_index.h"
#include "objects/world.h"
#include "render/terrain.h"
#include "machine/machine.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

int32_t wrap_mul(int32_t a, int32_t m) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(m)); }

// Flight: tilt rates and angles, the acceleration and the per-frame displacement are capped.
constexpr int32_t MAX_RATE = 32;
constexpr int32_t MAX_TILT = 256;
constexpr int32_t MAX_ACCELERATION = 1024;
constexpr int32_t MAX_TRAVEL = 3072;
// Height control: deeper than this below the surface is a crash; a landing unit is pushed by
// a fixed amount; each terrain probe above the unit adds this to a tilt rate.
constexpr int32_t CRASH_DEPTH = 512;
constexpr int32_t LANDING_PUSH = 0x1400;
constexpr int32_t PROBE_RATE = 64;
constexpr int32_t TAKE_OFF_HEIGHT = 0x1800;
constexpr int32_t ARRIVAL_DISTANCE = 5120;
// Collision avoidance.
constexpr int32_t MIN_PUSH_DISTANCE = 0x400;
constexpr int32_t UNIT_PUSH = 0xC800;
constexpr int32_t BUILDING_PUSH = 0x11800;
constexpr int32_t BACK_OFF = 0xC00;

}  // namespace

AirBot::AirBot() {
  orientation = mat_identity;
  mass = 0x2800;
  drag = 0xC00;
  force = acceleration = travel = zero_vector;
  hover_height = 0x1400;
  landing = 0;
  air_path_marker = -1;
  send_timer = state_send_period << 10;
  loop_sound = LoopSoundHandle{};
  follows_owner_on_any_link_ = true;
}

AirBot::~AirBot() { Stop_Loop_Sound(&loop_sound); }

// The frame update without flight: the flight model and the AI come with the aircraft.
void AirBot::Update() {
  Hold_And_Sync();
  if (!body.hidden) body.Update();
  if (dying_time != 0) Dying_Step();
  Run_AI();
  Follow_Terrain();
  Move();
  Avoid_Collisions();
  if (body.explode_time != 0 && dying_time == 0) {
    dying_time = 1;
    Dying_Step();
  }
  Place_Parts();
}

void AirBot::Fill_Net_State() {
  net_state.position = position;
  net_state.velocity = velocity;
  net_state.heading = heading;
  net_state.pitch = pitch;
  net_state.roll = roll;
  net_state.speed = 0;
  net_state.aim_yaw = 0;
  net_state.aim_pitch = 0;
}

// The body is tested even when hidden.
int AirBot::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  const FixVector q0 = vec_sub(p0, body.position), q1 = vec_sub(p1, body.position);
  if (!segment_box_entry(q0, q1, box_min, box_max, hit)) return 0;
  return Body_Hit(p0, p1, hit);
}

// A drone is never reached by a blast, so no attacker is recorded on it.
int AirBot::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (remote_owned) return 0;
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + radius) return 0;
  body.damage = wrap_add(body.damage, amount);
  Export_Net_Damage();
  send_now = 2;
  return 1;
}

void AirBot::Dying_Step() {
  Fire_Death_Events(*this, position.x, position.y);
  const int32_t t = dying_time >> 10;
  if (body.hidden) remove = 1;
  if (t < 4) terrain_paint_shadow(position.x >> 10, position.y >> 10, t + 5);
  dying_time = wrap_add(dying_time, time_step);
  send_now = 1;
}

void AirBot::Evade() {}

void AirBot::Acquire_Target() { Search_Nearest_Target(*this); }

void AirBot::Default_Behaviour() { Run_Script(air_path_marker); }

// A flying unit waits on the ground: it comes down, rests, and climbs again when the wait ends.
void AirBot::Wait() {
  wait_timer = wrap_sub(wait_timer, time_step);
  hover_height = 0;
  landing = 1;
  if (wait_timer < 1) {
    wait_timer = 0;
    step_done = 1;
    air_path_marker = -1;
    hover_height = TAKE_OFF_HEIGHT;
    net_state.hover_height = TAKE_OFF_HEIGHT;
    net_state.path_marker = -1;
    send_now = 1;
    landing = 0;
  }
}

// Aims at where the unit will be a few frames on; the tilt rates do the steering, so the speed
// demand is not used.
void AirBot::Steer_To(int32_t) {
  // Aim at where the unit will be four nominal frames on: four frames of travel (velocity / 16
  // each), not four times the velocity, which would be 64 frames and turn it back far short.
  const FixVector ahead = {velocity.x >> 2, velocity.y >> 2, velocity.z >> 2};
  const FixVector d = vec_sub(vec_sub(destination, position), ahead);
  const FixVector local = {vec_dot(orientation.axis0, d), vec_dot(orientation.axis1, d),
                           vec_dot(orientation.axis2, d)};
  destination_distance = vec_length_fast(local);
  if (int64_t{hover_height} + ARRIVAL_DISTANCE > destination_distance) {
    arrived = 1;
    destination_set = 0;
  } else {
    arrived = 0;
  }
  pitch_rate = std::clamp(-(local.y >> 8), -MAX_RATE, MAX_RATE);
  roll_rate = std::clamp(-(local.x >> 8), -MAX_RATE, MAX_RATE);
}

void AirBot::Move() {
  force = vec_sub(force, vec_scale(velocity, drag));  // air drag

  const int32_t damp_step = time_step >> 4, rate_step = time_step >> 2;
  pitch_rate -= fix_mul(damp_step, pitch) + fix_mul(rate_step, pitch_rate);
  roll_rate -= fix_mul(damp_step, roll) + fix_mul(rate_step, roll_rate);
  pitch_rate = std::clamp(pitch_rate, -MAX_RATE, MAX_RATE);
  roll_rate = std::clamp(roll_rate, -MAX_RATE, MAX_RATE);
  pitch = std::clamp(pitch + fix_mul(pitch_rate, time_step), -MAX_TILT, MAX_TILT);
  roll = std::clamp(roll + fix_mul(roll_rate, time_step), -MAX_TILT, MAX_TILT);

  // Tilting pushes the unit sideways and forward; height is the terrain controller's.
  FixVector tilt = mat_mul_vec(orientation, {-roll * 32, -pitch * 128, 0});
  tilt.z = 0;
  force = vec_add(force, tilt);

  acceleration = mass != 0 ? vec_div(force, mass) : zero_vector;
  if (vec_length_fast(acceleration) > MAX_ACCELERATION) acceleration = vec_normalize(acceleration);

  heading = Turn_Heading(heading, fix_mul(turn_rate, time_step));
  orientation = mat_from_angles(heading, pitch, roll);

  velocity = vec_add(velocity, acceleration);

  travel = vec_scale(velocity, 64);
  if (vec_length(travel) > MAX_TRAVEL) travel = vec_scale(vec_normalize(travel), MAX_TRAVEL);

  // The nose turns into the direction of travel.
  const FixVector local = {vec_dot(orientation.axis0, travel), vec_dot(orientation.axis1, travel),
                           vec_dot(orientation.axis2, travel)};
  turn_rate = vec_length_fast(local) > 32 ? (-vec_normalize_fast(local).x) >> 4 : 0;

  position = vec_add(position, vec_scale(travel, time_step));
  force = zero_vector;
  thrust = 0;
}

void AirBot::Follow_Terrain() {
  const int32_t ground = terrain_height(position.x, position.y);
  if (ground > position.z) {
    if (landing) {  // touched down: it rests
      position.z = ground;
      velocity = zero_vector;
    } else if (int64_t{position.z} + CRASH_DEPTH < ground) {
      position.z = ground + 1024;
      body.damage = wrap_add(body.damage_limit, 1024);
      velocity = vec_negate(velocity);
      send_now = 1;
    }
  }

  const FixVector ahead = vec_add(position, {wrap_mul(velocity.x, 3), wrap_mul(velocity.y, 3), wrap_mul(velocity.z, 3)});
  const int32_t want = terrain_height(ahead.x, ahead.y) + hover_height - (velocity.z >> 1);
  const int32_t error = wrap_sub(want, position.z);

  if (landing) {
    if (error > 512) force.z = wrap_add(force.z, LANDING_PUSH);
    if (error < 0) force.z = wrap_sub(force.z, LANDING_PUSH);
    return;
  }

  int32_t e = std::clamp(error, -512, 512);
  if (e < 0) e *= 2;  // sinks harder than it climbs
  force.z = wrap_add(force.z, e * 20);

  // Ground rising round the unit tilts it away from the slope.
  const FixVector front = vec_add(position, vec_scale(orientation.axis1, 0x2000));
  const FixVector back = vec_sub(position, vec_scale(orientation.axis1, 0x1400));
  const FixVector left = vec_sub(position, vec_scale(orientation.axis0, 0x1400));
  const FixVector right = vec_add(position, vec_scale(orientation.axis0, 0x1400));
  if (terrain_height(front.x, front.y) > position.z) pitch_rate += PROBE_RATE;
  if (terrain_height(back.x, back.y) > position.z) pitch_rate -= PROBE_RATE;
  if (terrain_height(left.x, left.y) > position.z) roll_rate -= PROBE_RATE;
  if (terrain_height(right.x, right.y) > position.z) roll_rate += PROBE_RATE;
}

int AirBot::Avoid_Collisions() {
  const int cell = Grid_Cell(position);
  // Only what is nearer than four times the two radii pushes; a fast length is never below the
  // largest component, so the units further than that in x or y are left out.
  auto pushes = [this](const GameObject* o) {
    return vec_length_fast(vec_sub(o->position, position)) < 4 * int64_t{wrap_add(o->radius, radius)};
  };
  auto push_off = [this](const GameObject* o, int32_t push) {
    const FixVector d = vec_sub(o->position, position);
    const int32_t r = wrap_add(o->radius, radius);
    const int32_t dist = std::max(vec_length_fast(d), MIN_PUSH_DISTANCE);
    force = vec_negate(vec_scale(vec_normalize_fast(d), fix_div(push, dist)));
    if (dist >= r) return false;

    destination = vec_dot(orientation.axis1, d) > 0 ? vec_sub(position, vec_scale(orientation.axis1, BACK_OFF))
                                                    : vec_add(position, vec_scale(orientation.axis1, BACK_OFF));
    if (vec_dot(velocity, d) > 0) velocity = vec_scale(vec_negate(velocity), 512);  // bounce off, halved
    net_state.speed = speed;
    net_state.velocity = velocity;
    net_state.destination = destination;
    net_state.ai_mode = ai_mode;
    send_now = 1;
    destination_set = 0;
    return true;
  };
  bool touched = false;
  Visit_Cell_Units(cell, position, 4 * (int64_t{Unit_Index_Max_Radius()} + radius), this, pushes,
                   [&](GameObject* o) { return touched = push_off(o, UNIT_PUSH); });
  if (touched) return 1;
  const int slot = GRID_LAYER + cell;
  for (ObjectListNode* n = sector_grid[slot] ? sector_grid[slot]->next : nullptr; n; n = n->next)
    if (n->object != this && pushes(n->object) && push_off(n->object, BUILDING_PUSH)) return 1;
  return 0;
}

// A received velocity is held to what the step cap can use, so a hostile or corrupt record
// cannot overflow the drone's integration; the record itself is left as sent.
void AirBot::Apply_Net_State(const BotNetState& record) {
  Bot::Apply_Net_State(record);
  velocity = {std::clamp(velocity.x, -AIR_MAX_VELOCITY, AIR_MAX_VELOCITY),
              std::clamp(velocity.y, -AIR_MAX_VELOCITY, AIR_MAX_VELOCITY),
              std::clamp(velocity.z, -AIR_MAX_VELOCITY, AIR_MAX_VELOCITY)};
}
