#include "objects/airbot.h"

#include <algorithm>

#include "mission/mission.h"
#include "net/net.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"

namespace {

using fixmath_detail::wrap_add;

// Flying units keep x and y in this range, as ground units do.
constexpr int32_t AIR_MAP_MIN = 5120;
constexpr int32_t AIR_MAP_MAX = 0x7E400;

}  // namespace

AirBot::AirBot() {
  position = zero_vector;
  orientation = mat_identity;
  net_id = 0;
  radius = 0x800;
  box_min = {-1024, -1024, -1024};
  box_max = {1024, 1024, 1024};
  remove = 0;
  body.damage_limit = 0x2800;
  body.damage = 0;
  body.offset = {0, 0, 1024};
  body.Fit_Bounds();
  speed = 0;
  mass = 0x2800;
  drag = 0xC00;
  push_force = acceleration = travel = zero_vector;
  hover_height = 0x1400;
  landing = 0;
  target = nullptr;
  ai_mode = AI_DEFAULT;
  destination_distance = 0;
  script_slot = 1;
  script_line = 1;
  step_done = 0;
  arrived = 0;
  wait_timer = 0;
  waypoint = 0;
  ai_word_a = ai_word_b = 0;
  dying_time = 0;
  death_event_1 = death_event_2 = 0;
  air_path_marker = -1;
  send_now = 0;
  send_timer = state_send_period << 10;
  skill = 6;
  remote_owned = 0;
  destination_set = 0;
  last_attacker = 0;
  armour_class = 0;
  loop_sound = LoopSoundHandle{};
}

AirBot::~AirBot() { Stop_Loop_Sound(&loop_sound); }

// The frame update without flight: the flight model and the AI come with the aircraft.
void AirBot::Update() {
  position.x = std::clamp(position.x, AIR_MAP_MIN, AIR_MAP_MAX);
  position.y = std::clamp(position.y, AIR_MAP_MIN, AIR_MAP_MAX);
  position.z = std::clamp(position.z, 0, MAP_HEIGHT_MAX);
  if (play_mode != 0) {
    Fill_Net_State();
    if (!remote_owned) Net_Sync_Timer();
  }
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

void AirBot::Place_Parts() {
  body.position = vec_add(position, mat_mul_vec(orientation, body.offset));
  body.orientation = mat_mul(orientation, body.local_orientation);
}

void AirBot::Draw() {
  light_level_at(position.x, position.y, position.z);
  if (!body.hidden) draw_list_insert(&body);
  if (draw_far) draw_list_flush();
  else draw_list_flush_clipped();
}

void AirBot::Draw_Parts() {}
void AirBot::Animate(int32_t, int32_t, int32_t) {}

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
  if (!body.Hit_Segment(p0, p1, hit, false)) return 0;
  if (remote_owned) hit_part = &drone_hit_part;
  Export_Net_Damage();
  send_now = 2;
  hit_armour = armour_class;
  return 1;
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
  if (death_event_1 != 0) {
    const int32_t row = death_event_1;
    death_event_1 = 0;
    run_event_hook(position.x, position.y, row);
  }
  if (death_event_2 != 0) {
    const int32_t row = death_event_2;
    death_event_2 = 0;
    run_event_hook(position.x, position.y, row);
  }
  const int32_t t = dying_time >> 10;
  if (body.hidden) remove = 1;
  if (t < 4) terrain_paint_shadow(position.x >> 10, position.y >> 10, t + 5);
  dying_time = wrap_add(dying_time, time_step);
  send_now = 1;
}

void AirBot::Run_AI() {}
void AirBot::Attack() {}
void AirBot::Acquire_Target() {}
void AirBot::Move() {}
int AirBot::Avoid_Collisions() { return 0; }
void AirBot::Default_Behaviour() {}
void AirBot::Follow_Script() {}
void AirBot::Go_To_Waypoint() {}
void AirBot::Evade() {}
void AirBot::Wander() {}
void AirBot::Steer_To(int32_t) {}
void AirBot::Wait() {}
void AirBot::Mode_Two_Behaviour() {}
void AirBot::Follow_Terrain() {}
