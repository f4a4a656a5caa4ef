/*
 * Builds one of two unarmed ground vehicles from fixed tables of models and offsets, and runs it
 * each tick. The constructor picks the small or large table, gives the body and all five parts the
 * same damage limit, and hands the parts to the shared ground shell. Update syncs the vehicle and
 * updates its visible parts. While it lives, it drives under the AI; once its body or cab
 * explodes, it steps through dying instead. Either way it then places its parts from the new
 * position, paints an arrow ahead on the ground and runs the engine loop.
 */
#include "units/unarmedvehicle.h"

#include <algorithm>
#include <climits>

#include "machine/machine.h"
#include "mission/state.h"
#include "net/net.h"
#include "platform/fade.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/groundbot.h"
#include "objects/world.h"
#include "render/marks.h"

namespace {

// One part's model, its offset from the body, and whether it starts hidden.
struct PartSpec {
  int32_t model;
  FixVector offset;
  bool hidden;
};

struct VariantSpec {
  int32_t body_model;
  FixVector body_offset;
  PartSpec parts[UNARMED_VEHICLE_PARTS];
};

// Variant 0's layout; the other variant's layout has the same part models in slots 0 to 2 and 4,
// with its own offsets.
const VariantSpec SMALL = {77,
                           {0, -512, 512},
                           {{78, {51, 768, 614}, false},
                            {77, {-305, 400, -225}, true},
                            {77, {305, 400, -225}, true},
                            {79, {102, -256, 512}, false},
                            {79, {0, 0, 800}, true}}};
const VariantSpec LARGE = {80,
                           {0, 0, 175},
                           {{78, {0, 552, 765}, false},
                            {77, {-610, 800, -450}, true},
                            {77, {610, 800, -450}, true},
                            {81, {-39, -392, 686}, false},
                            {79, {0, 0, 800}, true}}};

// The body and every part break at the same damage, so one blast that reaches the body and its
// blast parts wears all of them down at the same rate.
constexpr int32_t HIT_POINTS = 6144, PART_LIMIT = 6144;
// Indices into parts: the vital and spare vital parts end the vehicle when they explode, the cab's
// explosion starts its dying, and the breaking part is wrecked partway through dying.
constexpr int VITAL_PART = 3, SPARE_VITAL_PART = 4, CAB = 0, BREAKING_PART = 1;
// The arrow on the ground runs from 3 to 12 map cells ahead.
constexpr int32_t ARROW_NEAR = 3072, ARROW_FAR = 12288;
constexpr int32_t ARROW_TABLE = 42;

}  // namespace

UnarmedVehicle::UnarmedVehicle(int32_t variant_number) : variant(variant_number) {
  // Any variant other than 0 gets the large layout.
  const VariantSpec& v = variant == 0 ? SMALL : LARGE;
  Set_Body(v.body_model, HIT_POINTS);
  body.offset = v.body_offset;
  for (int i = 0; i < UNARMED_VEHICLE_PARTS; ++i) {
    Set_Parts(parts + i, 1, v.parts[i].model, PART_LIMIT);
    parts[i].offset = v.parts[i].offset;
    parts[i].hidden = v.parts[i].hidden ? 1 : 0;
  }
  // Parts are handed over only after each has its model, limit, offset and hidden flag.
  Take_Parts(parts, UNARMED_VEHICLE_PARTS);
  // Removed when its body's or its cab's explosion is over, and only then.
  dying_limit_ = INT32_MAX;
  radius = 1500;
  armour_class = 0;
  Finish_Setup(500, 256);
}

void UnarmedVehicle::Update() {
  Hold_And_Sync();
  // Its vital part gone, its death events fire at once and the body gives way.
  if (parts[VITAL_PART].explode_time != 0 || parts[SPARE_VITAL_PART].explode_time != 0) {
    // One above the limit, so the body counts as beyond its damage limit from this tick on,
    // whatever damage it held before.
    body.damage = body.damage_limit + 1;
    Fire_Death_Events(*this, position.x, position.y);
  }
  if (!body.hidden) body.Update();
  for (ModelPart& part : parts)
    if (!part.hidden) part.Update();
  // A dying_time of zero means alive; any other value sends the tick to the dying branch.
  if (dying_time == 0) {
    Run_AI();
    Follow_Terrain();
    Move();
    Avoid_Collisions();
    // The first tick on which the body or cab is exploding starts the death: the explosion and
    // ground fire are sized from the body, and dying_time becomes 1, so from the next tick only
    // Dying_Step runs.
    if (parts[CAB].explode_time != 0 || body.explode_time != 0) {
      Spawn_Effect(EffectKind::Explosion, position.x, position.y, position.z, body.size / 2, No_Effect_Owner);
      Spawn_Effect(EffectKind::GroundFire, position.x, position.y, position.z, body.size, No_Effect_Owner);
      dying_time += 1;
      Dying_Step();
    }
  } else {
    Dying_Step();
  }
  // Placed after movement and dying so the parts follow this tick's position.
  Place_Parts();
  // Both arrow ends lie along axis1 from the position; the shift by 10 turns them into map cells,
  // so a vehicle at x 10240 facing along +x gives ends at cells 13 and 22.
  const FixVector near_point = vec_add(position, vec_scale(orientation.axis1, ARROW_NEAR));
  const FixVector far_point = vec_add(position, vec_scale(orientation.axis1, ARROW_FAR));
  terrain_paint_arrow(near_point.x >> 10, near_point.y >> 10, far_point.x >> 10, far_point.y >> 10, 2, ARROW_TABLE);
  Run_Engine();
}

void UnarmedVehicle::Dying_Step() {
  // The breaking part is wrecked once dying_time reaches 2048: 2047 >> 10 is 1 and keeps it, while
  // 2048 >> 10 is 2 and breaks it.
  if ((dying_time >> 10) > 1) parts[BREAKING_PART].damage = parts[BREAKING_PART].damage_limit + 1;
  // The vehicle is removed only once its cab is hidden, since its dying limit is set too high to
  // remove it by time.
  if (parts[CAB].hidden) remove = 1;
  Dying_Step_Silenced();
}
