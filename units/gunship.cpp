/*
 * Builds, runs and draws the gunship from a per-variant table of body, nine parts, weapon, gun
 * offset, skill base and armour. The constructor fills the parts from the table and sets the
 * flight class and its engine parts, then starts the craft at rest under its script; the
 * destructor gives back the sound it requested. Each frame Update refreshes the parts and gun,
 * Place_Parts builds the aim and hangs the gun from part 0, and Attack aims, fires in bursts and
 * moves the destination with the target.
 */
#include "units/gunship.h"

#include "machine/machine.h"
#include "net/net.h"
#include "objects/ai.h"
#include "objects/damage.h"
#include "objects/factory.h"
#include "objects/world.h"
#include "platform/fade.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/lights.h"
#include "render/marks.h"
#include "units/aircraft.h"

namespace {

struct PartSpec {
  int32_t model, damage_limit;
  FixVector offset;
  int32_t yaw, roll;
  bool hidden;
};

struct VariantSpec {
  int32_t body_model, hit_points;
  PartSpec parts[GUNSHIP_PARTS];
  int32_t weapon;
  FixVector gun_offset;
  int32_t level_base;  // level = this + difficulty
  int32_t armour;
};

// Indexed by variant; each row's parts follow the order of parts[], and in row 0 the last two
// parts start hidden.
const VariantSpec VARIANTS[2] = {
    {61,
     6144,
     {{62, 6144, {0, 1297, -87}, 0, 0, false},
      {63, 5120, {-792, -3, -48}, 0, 0, false},
      {60, 3072, {792, -3, -48}, 0, 0, false},
      {64, 3072, {-1177, 698, -765}, 0, 0, false},
      {59, 3072, {1151, 723, -773}, 0, 0, false},
      {58, 3072, {0, -1221, -524}, 2048, 0, false},
      {57, 6144, {0, -1193, -858}, 2048, 0, false},
      {64, 5120, {-800, -1166, -375}, 0, 0, true},
      {64, 5120, {800, -1127, 307}, -90, -1711, true}},
     63,
     {0, 0, -100},
     3,
     6},
    {253,
     9216,
     {{254, 9216, {14, -903, 269}, 0, 0, false},
      {258, 8192, {-1230, 1785, -292}, 0, 0, false},
      {262, 8192, {1112, 1623, -265}, 0, 0, false},
      {256, 8192, {-1622, 2186, 382}, 0, 0, false},
      {260, 8192, {1584, 2164, 410}, 0, 0, false},
      {257, 8192, {-834, 814, -204}, 0, 0, false},
      {261, 8192, {810, 718, -178}, 0, 0, false},
      {255, 8192, {-1070, 740, 265}, 0, 0, false},
      {259, 8192, {1135, 776, 263}, 0, 0, false}},
     69,
     {0, 3500, 0},
     6,
     8},
};

constexpr int32_t RADIUS = 2048;
constexpr int32_t BOLT_JITTER = 100;

}  // namespace

Gunship::Gunship(int32_t variant_number) : variant(variant_number) {
  Hang_Parts(parts, GUNSHIP_PARTS);
  Carry_Damage(parts, GUNSHIP_PARTS);
  Take_Blasts(parts, GUNSHIP_PARTS);
  hit_box_at_body_ = true;
  blast_at_body_ = true;
  flight_class = FLIGHT_GUNSHIP;
  engines = Engine_Parts(FLIGHT_GUNSHIP, parts);  // its side parts

  Set_Frame(RADIUS);
  body.offset = zero_vector;
  // Variants the factory never passes keep the parts and gun unset.
  if (variant == 0 || variant == 1) {
    const VariantSpec& v = VARIANTS[variant];
    Set_Body(v.body_model, v.hit_points);
    for (int i = 0; i < GUNSHIP_PARTS; ++i) {
      const PartSpec& p = v.parts[i];
      Set_Parts(&parts[i], 1, p.model, p.damage_limit);
      parts[i].offset = p.offset;
      // Only yaw and roll come from the table; pitch is always 0.
      parts[i].local_orientation = mat_from_angles(p.yaw, 0, p.roll);
      parts[i].hidden = p.hidden ? 1 : 0;
    }
    gun.Set_Type(v.weapon);
    gun.offset = v.gun_offset;
    Set_Flight(FLIGHT_GUNSHIP, variant);  // mass, drag and cruise height
    // For example a level_base of 3 at difficulty 2 gives skill 5.
    skill = v.level_base + difficulty;
    armour_class = v.armour;
  } else {
    // Re-applies whatever model and limit the body already holds.
    Set_Body(body.model, body.damage_limit);
  }
  gun.local_orientation = mat_identity;
  Start_At_Rest();
  aircraft::Start_Scripted(*this);
  Request_Sound(SOUND_GUNSHIP_ENGINE);
}

Gunship::~Gunship() {
  gun.Release_Sounds();
  if (loop_sound.active) Stop_Loop_Sound(&loop_sound);
  Unrequest_Sound(SOUND_GUNSHIP_ENGINE);
}

void Gunship::Update() {
  AirBot::Update();
  // No part loss kills it outright: it dies when its body gives.
  for (ModelPart& part : parts) part.Update();
  gun.Update();
  // Refilled after gun.Update each frame, so whatever the gun drew this frame is restored before
  // the next.
  gun.reserve = aircraft::GUN_RESERVE;  // the zap gun reloads from it; the flamethrower cannot
  aircraft::Shadow_And_Loop(*this, SOUND_GUNSHIP_ENGINE);
}

void Gunship::Place_Parts() {
  // Base placement first, because Place_Gun needs part 0's new position and orientation.
  FlyingUnit::Place_Parts();
  aim_orientation = mat_from_angles(aim_yaw, aim_pitch, 0);
  aircraft::Place_Gun(*this, parts[0], gun);
}

void Gunship::Draw() {
  aircraft::Queue_With_Gun(*this, parts, GUNSHIP_PARTS, gun);
  aircraft::Flush(*this);
  // Only variant 1 draws lightning, after the parts have been flushed.
  if (variant != 1) return;
  // Two bolts from the left parts to a right part chosen afresh each frame; a destroyed part
  // still holds its end.
  draw_lightning(parts[1].position, (rtl_rand() & 1) ? parts[2].position : parts[4].position, BOLT_JITTER);
  // Each bolt picks its end with its own random bit, so both may end on the same part.
  draw_lightning(parts[3].position, (rtl_rand() & 1) ? parts[2].position : parts[4].position, BOLT_JITTER);
}

int Gunship::Hit_Segment(FixVector p0, FixVector p1, FixVector* hit) {
  if (!aircraft::Reaches_Box(*this, p0, p1, hit)) return 0;
  // Anything that reaches the box makes it look round, whether a part is struck or not; a
  // line-of-fire probe is no shot.
  if (!trace_probe && !remote_owned) Acquire_Target();
  if (!aircraft::Hits_Parts(*this, parts, GUNSHIP_PARTS, p0, p1, hit)) return 0;
  return Report_Hit(*this);
}

int Gunship::Blast_Hit(FixVector centre, int32_t blast_radius, int32_t amount) {
  return aircraft::Blast_Looks_Round(*this, centre, blast_radius, amount);
}

void Gunship::Dying_Step() {
  aircraft::Dying_Step(*this, parts[2], parts[3]);
  if (body.hidden) remove = 1;
}

void Gunship::Export_Net_Damage() {
  FlyingUnit::Export_Net_Damage();
  // Written after the base export so the moving destination travels with the state.
  net_state.destination = destination;
}

void Gunship::Acquire_Target() { AirBot::Acquire_Target(); }

void Gunship::Attack() {
  hover_height = aircraft::ATTACK_HEIGHT;
  landing = 0;
  // hover_height and landing are set before the early return, so a spent burst or a dropped target
  // still leaves it at attack height.
  if (aircraft::Bursts_Spent(*this) || !aircraft::Keep_Target(*this)) return;
  const FixVector m = aircraft::Aim_Gun(*this, gun, *target, aircraft::HOVER_AIM);
  // It fires only when the aim offset's x and z both lie within 64 and the craft is locally owned;
  // burst_count counts only shots that Fire_As accepted.
  if (m.x > -64 && m.x < 64 && m.z > -64 && m.z < 64 && !remote_owned && Fire_As(*this, gun)) burst_count += 1;
  // The destination moves with the target.
  const FixVector toward = vec_normalize_fast(vec_sub(target->position, position));
  // For example, a target 20000 along x from the craft gives a destination near 11808 on that
  // line, 8192 short.
  destination = vec_sub(target->position, vec_scale(toward, GUNSHIP_STAND_OFF));
  Steer_To(aircraft::ATTACK_SPEED);
}
