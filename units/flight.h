// The flight model of the five aircraft classes. Three hover (the light craft and the two
// gunships), two have wings (the jet and the unarmed aircraft). Every class flies the same two
// steps, Move and Follow_Terrain, told apart by a table of class values: how the craft is
// damped, what losing an engine does to it, how its angles are held and how it meets the
// ground. The craft steers by its pitch and roll rates alone: tilting gives thrust.
#pragma once

#include <cstdint>

#include "units/unit.h"

enum FlightClass : uint8_t {
  FLIGHT_LIGHT_VTOL,
  FLIGHT_GUNSHIP,
  FLIGHT_MISSILE_GUNSHIP,
  FLIGHT_JET_FIGHTER,
  FLIGHT_UNARMED_AIRCRAFT,
};

// What a craft does when it is below the floor (terrain + 1024) and not landing.
enum GroundContact : uint8_t {
  CONTACT_BOUNCE_CRASH_IF_ENGINE_LOST,  // more than 256 below: bounce; a crash with an engine lost
  CONTACT_BOUNCE_ALWAYS_CRASH,          // more than 256 below: bounce and crash, engines or not
  CONTACT_LIFT_256,                     // below: 256 above the floor, bounced up unharmed
  CONTACT_LIFT_TO_FLOOR,                // more than 512 below: at the floor, bounced up unharmed
  CONTACT_LIFT_256_NO_PITCH,            // below: 256 above the floor, bounced up, pitch untouched
};

struct FlightClassValues {
  bool hovering;            // no damping and no thrust while an engine part is lost
  bool engine_lost_hidden;  // an engine part is lost once hidden, else once its explosion runs
  bool loss_turns;          // a lost engine part also sets the turn rate (+-128, 0 while dying)
  int32_t roll_rate_limit;  // of the damping
  int32_t loss_roll_rate;   // to the side of the lost part (left positive)
  int32_t fall_force;       // taken off force.z every frame an engine part is lost
  int32_t pitch_limit;      // clamp before integration, 0 = none
  int32_t roll_limit;       // clamp before integration
  bool pitch_band;          // pitch clamped to pitch_min..pitch_max after integration
  int32_t pitch_min, pitch_max;
  int32_t forward_factor;   // thrust per unit of nose-down pitch
  GroundContact contact;
  int32_t look_ahead;       // x velocity / 1024 ahead for the target height
  int32_t hold_bias;
  int32_t hold_clamp;
  int32_t hold_negative_factor;  // too high sinks harder than too low climbs
  int32_t hold_gain;
  int32_t landed_lift, landed_sink;
};

const FlightClassValues& Flight_Class(FlightClass cls);

// The mass, drag and cruise height the constructors set.
struct FlightVariantValues {
  int32_t mass, drag, hover_height;
};
FlightVariantValues Flight_Variant(FlightClass cls, int32_t variant);
void Set_Flight_Variant(AirBot& craft, FlightClass cls, int32_t variant);

// The engine parts in the order they are tested, each with its side: +1 left, -1 right.
constexpr int MAX_ENGINE_PARTS = 4;
struct EngineParts {
  ModelPart* part[MAX_ENGINE_PARTS] = {};
  int8_t side[MAX_ENGINE_PARTS] = {};
  int count = 0;
};

// The engine parts of a class's part array (parts[0] is its part 0).
EngineParts Engine_Parts(FlightClass cls, ModelPart* parts);
// Index into engines of the first lost part, or -1.
int Lost_Engine(const FlightClassValues& values, const EngineParts& engines);

// Each frame after the AI: Follow_Terrain gathers the height hold into the force, Move turns
// the force and the two rates into attitude, velocity and position.
// Follow_Terrain answers whether the craft touched down to rest this frame (it is landing and
// reached the floor), which the classes with touchdown sounds need.
enum FlightTouch { TOUCH_NONE = 0, TOUCH_RESTED = 1 };
void Flight_Move(AirBot& craft, FlightClass cls, const EngineParts& engines);
int Flight_Follow_Terrain(AirBot& craft, FlightClass cls, const EngineParts& engines);
// The winged steering: a wider roll, arrival within the cruise height + 10240.
void Flight_Steer_Winged(AirBot& craft);

// A flying unit class flies with the model through this base: its constructor names its class
// and its engine parts.
class FlyingUnit : public VehicleSlots<AirBot> {
 public:
  void Move() override { Flight_Move(*this, flight_class, engines); }
  void Follow_Terrain() override { Flight_Follow_Terrain(*this, flight_class, engines); }

  FlightClass flight_class = FLIGHT_LIGHT_VTOL;
  EngineParts engines;

 protected:
  FlyingUnit() = default;
  // Class and the variant's mass, drag and cruise height; with `parts` (the class's part 0
  // first) also its engine parts.
  void Set_Flight(FlightClass cls, int32_t variant);
  void Set_Flight(FlightClass cls, int32_t variant, ModelPart* parts);
  // One engine part more, in testing order; side +1 left, -1 right.
  void Add_Engine(ModelPart* part, int8_t side);
  // Every class's hit box around its body and this radius, at the origin, unturned, no id.
  void Set_Frame(int32_t radius);
  // At rest and unaimed, not landing, no death events, owned here with its state sends
  // staggered; the parts fitted and the AI at its default.
  void Start_At_Rest();
};
