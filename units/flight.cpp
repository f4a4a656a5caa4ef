#include "units/flight.h"

#include <algorithm>
#include <limits>

#include "machine/machine.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "platform/fade.h"
#include "render/terrain.h"

namespace {

using fixmath_detail::wrap_add;
using fixmath_detail::wrap_sub;

constexpr int32_t FLOOR_CLEARANCE = 1024;  // a craft rests this far above the terrain
constexpr int32_t MAX_PITCH_RATE = 32;
constexpr int32_t MAX_ACCELERATION = 1024;
constexpr int32_t MAX_STEP = 3072;
constexpr int32_t SLIDE_TURN_THRESHOLD = 16;
constexpr int32_t MAX_SLIDE_TURN = 128;
constexpr int32_t LOSS_TURN_RATE = 128;
constexpr int32_t FEELER_RATE = 64;
constexpr int32_t FEELER_AHEAD = 8192;
constexpr int32_t FEELER_BEHIND = -5120;
constexpr int32_t FEELER_SIDE = 5120;
constexpr int32_t CRASH_EXTRA_DAMAGE = 1024;
// Across a jet's full-roll turn at its cruising speed, rounded up: about 115 cells.
constexpr int32_t JET_TURN_DIAMETER = 118 * 1024;

//                     hover  hidden turns  rlim  loss  fall   plim rlim band  pmin  pmax  F    contact                               L     B    E     N  G   lift   sink
constexpr FlightClassValues CLASS_VALUES[] = {
    {true, false, false, 32, 230, 15360, 256, 256, false, 0, 0, 128, CONTACT_BOUNCE_CRASH_IF_ENGINE_LOST, 3072, 256, 512, 3, 20, 5120, 5120},
    {true, true, false, 32, 230, 15360, 256, 256, false, 0, 0, 128, CONTACT_BOUNCE_ALWAYS_CRASH, 3072, 0, 512, 2, 20, 5120, 5120},
    {true, true, false, 32, 230, 15360, 256, 256, false, 0, 0, 128, CONTACT_LIFT_256, 3072, 0, 2048, 2, 5, 8192, 8192},
    {false, true, false, 64, 150, 30720, 0, 600, true, -256, -128, 256, CONTACT_LIFT_TO_FLOOR, 8192, 0, 2048, 2, 5, 5120, 10240},
    {false, false, true, 32, 80, 30720, 0, 256, true, -256, 256, 128, CONTACT_LIFT_256_NO_PITCH, 3072, 0, 2048, 2, 5, 10240, 10240},
};

// Variant 0, then every other variant.
constexpr FlightVariantValues VARIANT_VALUES[][2] = {
    {{10240, 4096, 5120}, {5120, 2048, 7168}},
    {{10240, 4096, 5120}, {2048, 2048, 7168}},
    {{10240, 5120, 8192}, {9216, 3072, 12288}},
    {{6144, 3072, 7168}, {6144, 2048, 6144}},
    {{10240, 5120, 15360}, {10240, 5120, 15360}},
};

int32_t saturating_add(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return static_cast<int32_t>(std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

// v at most `limit` long by the fast length, keeping its direction. The exact normalisation
// gives up on vectors whose squares overflow, so those are first brought into range.
FixVector cap_length(FixVector v, int32_t limit) {
  if (vec_length_fast(v) <= limit) return v;
  while (std::max({v.x < 0 ? -int64_t{v.x} : v.x, v.y < 0 ? -int64_t{v.y} : v.y, v.z < 0 ? -int64_t{v.z} : v.z}) >
         (int64_t{1} << 20)) {
    v = {v.x >> 1, v.y >> 1, v.z >> 1};
  }
  return vec_scale(vec_normalize(v), limit);
}

bool part_lost(const FlightClassValues& values, const ModelPart& part) {
  return values.engine_lost_hidden ? part.hidden != 0 : part.explode_time != 0;
}

// The nose follows the bounce: the pitch rate from how far the craft moves along its nose.
void pitch_from_bounce(AirBot& craft) {
  craft.pitch_rate = -2 * vec_dot(vec_normalize_fast(craft.velocity), craft.orientation.axis1);
}

void crash(AirBot& craft) {
  craft.body.damage = saturating_add(craft.body.damage_limit, CRASH_EXTRA_DAMAGE);
}

void crash_effects(AirBot& craft) {
  const FixVector& at = craft.position;
  Spawn_Effect(EffectKind::GroundFire, at.x, at.y, at.z, craft.body.size, No_Effect_Owner);
  Spawn_Effect(EffectKind::Explosion, at.x, at.y, at.z, craft.body.size, No_Effect_Owner);
}

int32_t terrain_at(FixVector p) { return terrain_height(p.x, p.y); }

}  // namespace

const FlightClassValues& Flight_Class(FlightClass cls) {
  return CLASS_VALUES[std::min<int>(cls, FLIGHT_UNARMED_AIRCRAFT)];
}

FlightVariantValues Flight_Variant(FlightClass cls, int32_t variant) {
  return VARIANT_VALUES[std::min<int>(cls, FLIGHT_UNARMED_AIRCRAFT)][variant == 0 ? 0 : 1];
}

void Set_Flight_Variant(AirBot& craft, FlightClass cls, int32_t variant) {
  const FlightVariantValues v = Flight_Variant(cls, variant);
  craft.mass = v.mass;
  craft.drag = v.drag;
  craft.hover_height = v.hover_height;
}

int Lost_Engine(const FlightClassValues& values, const EngineParts& engines) {
  for (int i = 0; i < engines.count && i < MAX_ENGINE_PARTS; ++i)
    if (engines.part[i] && part_lost(values, *engines.part[i])) return i;
  return -1;
}

void Flight_Move(AirBot& craft, FlightClass cls, const EngineParts& engines) {
  const FlightClassValues& c = Flight_Class(cls);
  const int32_t dt = time_step;
  const int lost = Lost_Engine(c, engines);
  const bool powerless = c.hovering && lost >= 0;

  if (!powerless) {
    craft.force = vec_sub(craft.force, vec_scale(craft.velocity, craft.drag));
    craft.pitch_rate -= fix_mul(dt >> 4, craft.pitch) + fix_mul(dt >> 2, craft.pitch_rate);
    craft.roll_rate -= fix_mul(dt >> 2, craft.roll_rate) + fix_mul(dt >> 4, craft.roll);
    craft.pitch_rate = std::clamp(craft.pitch_rate, -MAX_PITCH_RATE, MAX_PITCH_RATE);
    craft.roll_rate = std::clamp(craft.roll_rate, -c.roll_rate_limit, c.roll_rate_limit);
  }

  if (lost >= 0) {
    const int32_t side = engines.side[lost];
    craft.roll_rate = side * c.loss_roll_rate;
    craft.force.z = wrap_sub(craft.force.z, c.fall_force);
    craft.landing = 0;
    craft.body.damage = saturating_add(craft.body.damage, dt >> 2);
    if (c.loss_turns) craft.turn_rate = craft.dying_time != 0 ? 0 : -side * LOSS_TURN_RATE;
  } else {
    if (c.pitch_limit != 0) craft.pitch = std::clamp(craft.pitch, -c.pitch_limit, c.pitch_limit);
    craft.roll = std::clamp(craft.roll, -c.roll_limit, c.roll_limit);
  }

  craft.pitch = wrap_add(craft.pitch, fix_mul(craft.pitch_rate, dt));
  craft.roll = wrap_add(craft.roll, fix_mul(craft.roll_rate, dt));
  if (c.pitch_band) craft.pitch = std::clamp(craft.pitch, c.pitch_min, c.pitch_max);

  // Thrust along the attitude of the last frame, level only: the hold does the height.
  FixVector thrust = mat_mul_vec(craft.orientation, {-craft.roll * 32, -craft.pitch * c.forward_factor, 0});
  thrust.z = 0;
  if (!powerless) craft.force = vec_add(craft.force, thrust);

  craft.acceleration = craft.mass != 0 ? vec_div(craft.force, craft.mass) : zero_vector;
  craft.acceleration = cap_length(craft.acceleration, MAX_ACCELERATION);

  craft.heading = Turn_Heading(craft.heading, fix_mul(craft.turn_rate, dt));
  craft.orientation = mat_from_angles(craft.heading, craft.pitch, craft.roll);

  craft.velocity = {saturating_add(craft.velocity.x, craft.acceleration.x),
                    saturating_add(craft.velocity.y, craft.acceleration.y),
                    saturating_add(craft.velocity.z, craft.acceleration.z)};

  craft.travel = cap_length(vec_scale(craft.velocity, 64), MAX_STEP);

  // A sliding craft turns into its slide, unless the attack is turning it.
  const FixVector slide = in_axes(craft.orientation, craft.travel);
  if (vec_length_fast(slide) > SLIDE_TURN_THRESHOLD && craft.ai_mode != AI_ATTACK)
    craft.turn_rate = std::clamp(-vec_normalize_fast(slide).x >> 3, -MAX_SLIDE_TURN, MAX_SLIDE_TURN);

  craft.position = vec_add(craft.position, vec_scale(craft.travel, dt));
  craft.force = zero_vector;
}

int Flight_Follow_Terrain(AirBot& craft, FlightClass cls, const EngineParts& engines) {
  const FlightClassValues& c = Flight_Class(cls);
  int touch = TOUCH_NONE;

  const int32_t floor = wrap_add(terrain_at(craft.position), FLOOR_CLEARANCE);
  const int32_t z = craft.position.z;
  if (z < floor) {
    if (craft.landing) {
      craft.position.z = floor;
      craft.velocity = zero_vector;
      touch = TOUCH_RESTED;
    } else {
      switch (c.contact) {
        case CONTACT_BOUNCE_CRASH_IF_ENGINE_LOST:
        case CONTACT_BOUNCE_ALWAYS_CRASH:
          if (int64_t{z} + 256 < floor) {
            craft.position.z = floor + 100;
            const bool crashes = c.contact == CONTACT_BOUNCE_ALWAYS_CRASH || Lost_Engine(c, engines) >= 0;
            if (crashes) crash(craft);
            // A wreck already dying keeps its count, or each bounce would start its death over
            // and it might never be removed.
            if (c.contact == CONTACT_BOUNCE_ALWAYS_CRASH && craft.dying_time == 0) craft.dying_time = 1;
            craft.velocity.z = static_cast<int32_t>((-int64_t{craft.velocity.z} * 550) >> 10);
            pitch_from_bounce(craft);
            if (crashes) crash_effects(craft);
          }
          break;
        case CONTACT_LIFT_256:
          craft.position.z = floor + 256;
          if (craft.velocity.z < 0) craft.velocity.z = wrap_sub(0, craft.velocity.z);
          pitch_from_bounce(craft);
          break;
        case CONTACT_LIFT_TO_FLOOR:
          if (int64_t{z} + 512 < floor) {
            craft.position.z = floor;
            if (craft.velocity.z < 0) craft.velocity.z = wrap_sub(0, craft.velocity.z);
          }
          break;
        case CONTACT_LIFT_256_NO_PITCH:
          craft.position.z = floor + 256;
          if (craft.velocity.z < 0) craft.velocity.z = wrap_sub(0, craft.velocity.z);
          break;
      }
    }
  }

  // The height the craft wants: over the ground it is about to reach, damped by its climb.
  const FixVector look = vec_add(craft.position, vec_scale(craft.velocity, c.look_ahead));
  const int64_t target = int64_t{terrain_at(look)} + craft.hover_height - (craft.velocity.z >> 1);
  const int64_t error = target - craft.position.z;

  if (craft.landing) {
    if (error > 512) craft.force.z = wrap_add(craft.force.z, c.landed_lift);
    if (error < 0) craft.force.z = wrap_sub(craft.force.z, c.landed_sink);
    return touch;
  }

  int64_t e = std::clamp<int64_t>(error - c.hold_bias, -c.hold_clamp, c.hold_clamp);
  if (e < 0) e *= c.hold_negative_factor;
  craft.force.z = wrap_add(craft.force.z, static_cast<int32_t>(e * c.hold_gain));

  // Ground above the craft round about pushes it away: nose up before a rise ahead.
  const FixMatrix& m = craft.orientation;
  const int32_t h_front = terrain_at(vec_add(craft.position, vec_scale(m.axis1, FEELER_AHEAD)));
  const int32_t h_back = terrain_at(vec_add(craft.position, vec_scale(m.axis1, FEELER_BEHIND)));
  const int32_t h_right = terrain_at(vec_add(craft.position, vec_scale(m.axis0, FEELER_SIDE)));
  const int32_t h_left = terrain_at(vec_add(craft.position, vec_scale(m.axis0, -FEELER_SIDE)));
  const int32_t cz = craft.position.z;
  if (h_front > cz) craft.pitch_rate += FEELER_RATE;
  if (h_back > cz) craft.pitch_rate -= FEELER_RATE;
  if (h_left > cz) craft.roll_rate -= FEELER_RATE;
  if (h_right > cz) craft.roll_rate += FEELER_RATE;
  return touch;
}

void Flight_Steer_Winged(AirBot& craft) {
  const FixVector lead = vec_scale(craft.velocity, 4096);
  const FixVector d = in_axes(craft.orientation, vec_sub(vec_sub(craft.destination, craft.position), lead));
  const int32_t distance = vec_length_fast(d);
  craft.destination_distance = distance;
  // The jet turns wider than it arrives: a destination it has passed counts as reached once it
  // lies behind within its turning circle, or it would circle that point for ever.
  const FixVector from_here = in_axes(craft.orientation, vec_sub(craft.destination, craft.position));
  const bool passed = from_here.y < 0 && vec_length_fast(from_here) < JET_TURN_DIAMETER;
  if (int64_t{distance} < int64_t{craft.hover_height} + 10240 || passed) {
    craft.arrived = 1;
    // The next waypoint line must choose its own destination.
    craft.destination_set = 0;
  } else {
    craft.arrived = 0;
  }
  craft.pitch_rate = std::clamp(-(d.y >> 7), -32, 32);
  craft.roll_rate = std::clamp(-(d.x >> 7), -64, 64);
}

EngineParts Engine_Parts(FlightClass cls, ModelPart* parts) {
  // Part numbers and sides in the order they are tested: the hovering craft and the jet test
  // their left engines before their right ones, the unarmed aircraft its parts in order.
  struct Engine {
    int part;
    int8_t side;
  };
  static constexpr Engine HOVERING[] = {{1, 1}, {3, 1}, {2, -1}, {4, -1}};
  static constexpr Engine WINGS[] = {{1, 1}, {2, -1}};
  static constexpr Engine UNARMED[] = {{0, 1}, {1, -1}, {2, 1}, {3, -1}};
  const Engine* list = HOVERING;
  int count = 4;
  if (cls == FLIGHT_JET_FIGHTER) {
    list = WINGS;
    count = 2;
  } else if (cls == FLIGHT_UNARMED_AIRCRAFT) {
    list = UNARMED;
  }
  EngineParts engines;
  if (!parts) return engines;
  for (int i = 0; i < count; ++i) {
    engines.part[i] = parts + list[i].part;
    engines.side[i] = list[i].side;
  }
  engines.count = count;
  return engines;
}

void FlyingUnit::Set_Flight(FlightClass cls, int32_t variant) {
  flight_class = cls;
  Set_Flight_Variant(*this, cls, variant);
}

void FlyingUnit::Set_Flight(FlightClass cls, int32_t variant, ModelPart* parts) {
  Set_Flight(cls, variant);
  engines = Engine_Parts(cls, parts);
}

void FlyingUnit::Set_Frame(int32_t unit_radius) {
  radius = unit_radius;
  box_min = {-1000, -1000, -512};
  box_max = {1000, 1000, 512};
  position = zero_vector;
  orientation = mat_identity;
  net_id = 0;
}

void FlyingUnit::Start_At_Rest() {
  speed = 0;
  force = push_force = acceleration = travel = velocity = zero_vector;
  turn_rate = pitch_rate = roll_rate = 0;
  landing = 0;
  aim_yaw = aim_pitch = 0;
  death_event_1 = death_event_2 = 0;
  send_timer = (state_send_period << 10) + (rtl_rand() & 0xFFF);
  remote_owned = 0;
  Fit_All();
  Reset_AI(AI_DEFAULT);
}

void FlyingUnit::Add_Engine(ModelPart* part, int8_t side) {
  if (engines.count >= MAX_ENGINE_PARTS) return;
  engines.part[engines.count] = part;
  engines.side[engines.count] = side;
  ++engines.count;
}
