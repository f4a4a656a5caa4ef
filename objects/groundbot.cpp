#include "objects/groundbot.h"

#include <algorithm>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/unit_index.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/marks.h"
#include "render/terrain.h"

int32_t gravity = 10035;

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

// Distance of the four terrain samples from the unit.
constexpr int32_t SLOPE_SAMPLE = 2048;
// A drop steeper than this in the direction of travel turns the unit back.
constexpr int32_t MAX_DROP = 4096;
constexpr int32_t MAX_TILT = 512;
constexpr int32_t MAX_SPEED_STEP = 256;
constexpr int32_t MAX_SPEED = 2048;
// Distances below this count as this in the push-apart forces.
constexpr int32_t MIN_PUSH_DISTANCE = 0x800;
constexpr int32_t UNIT_PUSH = 0x2800;
constexpr int32_t BUILDING_PUSH = 0xC800;
// Backing-off points after a contact, and how long the evasion runs.
constexpr int32_t UNIT_BACK_OFF = 0x5000;
constexpr int32_t BUILDING_BACK_OFF = 0xC00;
constexpr int32_t EVADE_TIME = 0xC800;
// Scorch marks grow from 5 to 8 map cells over the first four nominal frames of dying.
constexpr int32_t SCORCH_FRAMES = 4;
constexpr int32_t SCORCH_BASE_RADIUS = 5;
// Demand of a scripted move, and how near its point counts as reached.
constexpr int32_t STEER_SPEED = 10000;
constexpr int32_t ARRIVAL_DISTANCE = 5120;

// Whether the last unit to avoid collisions touched another unit; the next, likely its neighbour,
// then looks for a touched unit first.
bool last_search_touched = false;

int32_t clamp32(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

FixVector along(FixVector axis, int32_t length) { return vec_scale(axis, length); }

}  // namespace

void groundbot_reset() { gravity = 10035; }

GroundBot::GroundBot() {
  orientation = mat_from_angles(0, 0, 0);
  heading = pitch = roll = 0;
  mass = 0x19000;
  drag = 350;
  thrust = 0;
  push_force = zero_vector;
  on_ground = 1;
  path_marker = -1;
  voice_sound = step_sound = 0;
  climb_limit = 256;
  blocked = 0;
  // The first sends of many units are spread over four periods.
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  Reset_Net_State();
}

GroundBot::~GroundBot() = default;

void GroundBot::Update() {
  Hold_And_Sync();
  if (!body.hidden) body.Update();

  if (dying_time == 0) {
    Run_AI();
    Follow_Terrain();
    Move();
    Avoid_Collisions();
    if (body.explode_time != 0) {
      dying_time = 1;
      Dying_Step();
    }
  } else {
    Dying_Step();  // a dying ground unit stands still
  }

  Place_Parts();
}

void GroundBot::Fill_Net_State() {
  net_state.position = position;
  net_state.velocity = zero_vector;
  net_state.heading = heading;
  net_state.pitch = 0;
  net_state.roll = 0;
  net_state.speed = speed;
  net_state.aim_yaw = serial_link ? 0 : aim_yaw;
  net_state.aim_pitch = serial_link ? 0 : aim_pitch;
}

void GroundBot::Move() {
  thrust = wrap_sub(thrust, fix_mul(speed, drag));
  const int32_t dv = clamp32(fix_mul(thrust, time_step), -MAX_SPEED_STEP, MAX_SPEED_STEP);
  speed = clamp32(speed + dv, -MAX_SPEED, MAX_SPEED);

  velocity = along(orientation.axis1, speed);
  if (mass != 0) velocity = vec_add(velocity, vec_div(push_force, mass));

  heading = wrap_add(heading, fix_mul(turn_rate, time_step));
  orientation = mat_from_angles(heading, pitch, roll);
  position = vec_add(position, vec_scale(velocity, time_step));

  push_force = zero_vector;
  thrust = 0;
}

void GroundBot::Follow_Terrain() {
  const FixVector ahead = along(orientation.axis1, SLOPE_SAMPLE);
  const FixVector side = along(orientation.axis0, SLOPE_SAMPLE);
  const FixVector front = vec_add(position, ahead), back = vec_sub(position, ahead);
  const FixVector right = vec_add(position, side), left = vec_sub(position, side);
  const int32_t h_front = terrain_height(front.x, front.y), h_back = terrain_height(back.x, back.y);
  const int32_t h_right = terrain_height(right.x, right.y), h_left = terrain_height(left.x, left.y);

  const int32_t slope_f = (h_back - h_front) >> 2;  // negative when the ground rises ahead
  const int32_t slope_s = (h_left - h_right) >> 2;  // negative when it rises to the right

  FixVector slide = vec_add(along(orientation.axis1, slope_f), along(orientation.axis0, slope_s));
  slide.z = 0;  // points downhill
  thrust = wrap_add(thrust, slope_f >> 4);
  slide = vec_scale(vec_scale(slide, fix_mul(mass, gravity)), 16);
  push_force = vec_add(push_force, slide);

  pitch = clamp32(-slope_f, -MAX_TILT, MAX_TILT);
  roll = clamp32((-slope_s) >> 2, -MAX_TILT, MAX_TILT);

  position.z = terrain_height(position.x, position.y);

  blocked = 0;
  if ((speed > 0 && -slope_f > climb_limit) || (speed < 0 && slope_f > climb_limit)) blocked = 1;
  if ((speed > 0 && slope_f > MAX_DROP) || (speed < 0 && slope_f < -MAX_DROP)) speed = -speed;
}

namespace {

FixVector building_place(const CellBuildings& b, int32_t i) { return {b.x[i], b.y[i], b.z[i]}; }

// For the buildings first..first + BUILDING_LANES - 1 of a cell: whether each is near enough to
// push a unit at `p` of radius `pr` (its fast length below eight times the two radii) and whether
// it is touched (below the two radii, no nearer than MIN_PUSH_DISTANCE counted), as the fast
// length and the wrapping sums have it. In 32 bits only when the places and radii are small,
// where nothing wraps and both widths agree; the plain loop is then vectorised.
template <typename Int>
void building_contacts(const CellBuildings& b, int32_t first, FixVector p, int32_t pr, int32_t* __restrict near,
                       int32_t* __restrict touched) {
  for (int32_t i = 0; i < BUILDING_LANES; ++i) {
    const int32_t k = first + i;
    const Int dx = wrap_sub(b.x[k], p.x), dy = wrap_sub(b.y[k], p.y), dz = wrap_sub(b.z[k], p.z);
    const Int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy, az = dz < 0 ? -dz : dz;
    const Int big = std::max(ax, std::max(ay, az));
    const auto dist = static_cast<int32_t>(big + (ax >> 2) + (ay >> 2) + (az >> 2) - (big >> 2));
    const int32_t r = wrap_add(b.radius[k], pr);
    const bool is_near = Int{dist} < 8 * Int{r};
    near[i] = is_near;
    touched[i] = is_near & (std::max(dist, MIN_PUSH_DISTANCE) < r);
  }
}

}  // namespace

int GroundBot::Avoid_Collisions() {
  const int cell = Grid_Cell(position);

  // Every unit and building near enough sets the push force in turn, so only the last one's
  // counts: it is worked out once, at the end (the divisions cost more than the walks).
  FixVector push_from = zero_vector;
  int32_t push_distance = 0, push = 0;
  auto near_enough = [&](FixVector d, int32_t dist, int32_t strength) {
    push_from = d;
    push_distance = std::max(dist, MIN_PUSH_DISTANCE);
    push = strength;
  };
  auto push_off = [&] {
    if (push != 0) push_force = vec_negate(vec_scale(vec_normalize_fast(push_from), fix_div(push, push_distance)));
  };

  // Only units nearer than twice the two radii push; a fast length is never below the largest
  // component, so the units further than that in x or y are left out. A unit is touched when
  // it pushes and is nearer than the two radii (no nearer than MIN_PUSH_DISTANCE counted).
  struct Contact {
    FixVector d;
    int32_t distance;
    bool pushes, touched;
  };
  auto contact = [&](const PlacedUnit& o) {
    const FixVector d = vec_sub(o.position, position);
    const int32_t length = vec_length_fast(d);
    const int32_t r = wrap_add(o.radius, radius);
    const bool pushes = length < 2 * int64_t{r};
    const int32_t distance = std::max(length, MIN_PUSH_DISTANCE);
    return Contact{d, distance, pushes, (int{pushes} & int{distance < r}) != 0};
  };
  // Each unit's range test takes its push when it has one, without a branch on it (which units
  // push is anybody's guess), and passes only a unit it touches, the push of which is then the
  // last taken.
  auto touches = [&](const PlacedUnit& o) {
    const Contact c = contact(o);
    const int32_t take = -int32_t{c.pushes};  // every bit when it pushes
    auto pick = [take](int32_t now, int32_t was) { return (now & take) | (was & ~take); };
    push_from = {pick(c.d.x, push_from.x), pick(c.d.y, push_from.y), pick(c.d.z, push_from.z)};
    push_distance = pick(c.distance, push_distance);
    push = pick(UNIT_PUSH, push);
    return c.touched;
  };
  int touched = 0;
  // Kept out of line, so that the range tests stay in the search's loop.
  auto back_off = [&]() __attribute__((noinline)) {
    const int32_t facing = vec_dot(orientation.axis1, push_from);
    if (speed > 0 && facing > 0) {  // driving into it
      speed = -(speed >> 1);
      destination = vec_sub(position, along(orientation.axis1, UNIT_BACK_OFF));
      wait_timer = EVADE_TIME;
      ai_mode = AI_EVADE;
    } else if (speed < 0 && facing < 0) {  // backing into it
      speed = -(speed >> 1);
      destination = vec_add(position, along(orientation.axis1, UNIT_BACK_OFF));
      wait_timer = EVADE_TIME;
      ai_mode = AI_EVADE;
    }
    net_state.speed = speed;
    net_state.destination = destination;
    net_state.ai_mode = ai_mode;
    destination_set = 0;
    send_now = 1;
    touched = 1;
  };
  // The first unit touched ends the walk with its own push, whatever pushed before it, and a
  // touched unit lies within the two radii in x and y, a quarter of the box of those that push:
  // after a unit that touched another (among units crowded together) that nearer search comes
  // first, and the last push is looked for only when nothing is touched.
  const int64_t touch_reach = int64_t{Unit_Index_Max_Radius()} + radius;
  if (last_search_touched)
    Visit_Placed_Cell_Units(
        cell, position, touch_reach, this, [&](const PlacedUnit& o) { return contact(o).touched; },
        [&](const PlacedUnit& o) {
          const Contact c = contact(o);
          push_from = c.d;
          push_distance = c.distance;
          push = UNIT_PUSH;
          back_off();
          return true;
        });
  if (!touched)
    Visit_Placed_Cell_Units(cell, position, 2 * touch_reach, this, touches, [&](const PlacedUnit&) {
      back_off();
      return true;
    });
  last_search_touched = touched != 0;
  if (touched) {
    push_off();
    return 1;
  }

  // Only the last building near enough before the first one touched sets the push. A cell's
  // buildings are compared a block at a time, without branching on each.
  const CellBuildings buildings = Cell_Buildings(cell);
  const bool small = buildings.small && Small_For_Lanes(position, radius);
  int32_t last_near = -1;
  for (int32_t first = 0; first < buildings.count; first += BUILDING_LANES) {
    int32_t near[BUILDING_LANES], touched_here[BUILDING_LANES];
    if (small) building_contacts<int32_t>(buildings, first, position, radius, near, touched_here);
    else building_contacts<int64_t>(buildings, first, position, radius, near, touched_here);
    for (int32_t i = 0; i < BUILDING_LANES && first + i < buildings.count; ++i) {
      last_near = near[i] ? first + i : last_near;
      if (!touched_here[i]) continue;
      const FixVector d = vec_sub(building_place(buildings, first + i), position);
      near_enough(d, vec_length_fast(d), BUILDING_PUSH);
      const int32_t facing = vec_dot(orientation.axis1, d);
      destination = facing > 0 ? vec_sub(position, along(orientation.axis1, BUILDING_BACK_OFF))
                               : vec_add(position, along(orientation.axis1, BUILDING_BACK_OFF));
      if ((speed > 0 && facing > 0) || (speed < 0 && facing < 0)) speed = -(speed >> 1);
      net_state.speed = speed;
      net_state.destination = destination;
      net_state.ai_mode = ai_mode;
      send_now = 1;
      destination_set = 0;
      push_off();
      return 1;
    }
  }
  if (last_near >= 0) {
    const FixVector d = vec_sub(building_place(buildings, last_near), position);
    near_enough(d, vec_length_fast(d), BUILDING_PUSH);
  }
  push_off();
  return 0;
}

int GroundBot::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  // The box is taken as axis-aligned around the body.
  if (!Segment_Enters_Box(body.position, box_min, box_max, p0, p1, hit) || body.hidden) return 0;
  return Body_Hit(p0, p1, hit);
}

int GroundBot::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  if (vec_length_fast(vec_sub(centre, body.position)) >= int64_t{blast_radius} + radius) return 0;
  if (!remote_owned) {
    body.damage = wrap_add(body.damage, amount);
    Export_Net_Damage();
    send_now = 2;
  }
  return 1;
}

void GroundBot::Dying_Step() {
  const int32_t t = dying_time >> 10;
  Fire_Death_Events(*this, position.x, position.y);
  if (body.hidden) remove = 1;
  if (t < SCORCH_FRAMES) {
    terrain_paint_shadow(position.x >> 10, position.y >> 10, t + SCORCH_BASE_RADIUS);
    send_now = 1;
  }
  dying_time = wrap_add(dying_time, time_step);
}

void GroundBot::Acquire_Target() {
  if (path_marker == 1) return;  // a P command has the search off
  Search_Nearest_Target(*this);
}

void GroundBot::Default_Behaviour() { Run_Script(path_marker); }

void GroundBot::Wait() {
  wait_timer = wrap_sub(wait_timer, time_step);
  if (wait_timer < 1) {
    wait_timer = 0;
    path_marker = -1;
    step_done = 1;
    net_state.path_marker = -1;
    send_now = 1;
  }
}

void GroundBot::Evade() {
  Steer_To(STEER_SPEED);
  wait_timer = wrap_sub(wait_timer, time_step);
  if (wait_timer < 0) {
    wait_timer = 0;
    ai_mode = AI_DEFAULT;
    net_state.destination = destination;
    net_state.ai_mode = 0;
    send_now = 1;
  }
}

void GroundBot::Steer_To(int32_t steer_speed) {
  const FixVector d = vec_sub(destination, position);
  const FixVector local = {vec_dot(orientation.axis0, d), vec_dot(orientation.axis1, d),
                           vec_dot(orientation.axis2, d)};
  destination_distance = vec_length_fast(local);
  if (destination_distance < ARRIVAL_DISTANCE) {
    arrived = 1;
    destination_set = 0;
  }
  throttle = clamp32(local.y > 0 ? steer_speed : -steer_speed, -5120, 10240);
  if (mass != 0) thrust = wrap_add(thrust, fix_div(throttle, mass));
  turn_rate = local.x > 1024 ? -16 : (local.x < -1024 ? 16 : 0);

  if (blocked) {  // too steep: give the point up and wander off to the right
    ai_mode = AI_WANDER;
    arrived = 0;
    destination = vec_add(position, along(orientation.axis0, wander_range));
    wait_timer = ((rtl_rand() & 63) << 10) + 0x7800;
    net_state.destination = destination;
    net_state.ai_mode = ai_mode;
    send_now = 1;
  }
}
